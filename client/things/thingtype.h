// The shared description of one kind of drawable thing (item, outfit, effect, missile): its
// attributes, sprite layout and ids, and animators. Filled by a reader on the logic thread, then
// read from any thread; owned by g_things.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <framework/graphics/declarations.h>
#include <framework/luaengine/luaobject.h>
#include <framework/qvml/declarations.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include "animator.h"
#include "declarations.h"

namespace quarvel::protobuf::appearances {
class Appearance;
class AppearanceFlags;
} // namespace quarvel::protobuf::appearances

// Bits of the attribute flag set. Most are selected by an attribute code (thingtype.cpp); the
// others are set by the appearances catalogue alone.
enum ThingFlagBit : uint8_t
{
    ThingFlagNotPathable = 16,
    ThingFlagFullGround = 31,
    ThingFlagNpcSaleData = 46,
    ThingFlagAmmo = 47,
    ThingFlagDualWield = 49,
    ThingFlagSkillWheelGem = 50,
    ThingFlagProficiency = 51,
    ThingFlagImbueable = 52,
};

struct MarketData
{
    std::string name;
    uint8_t category { 0 };
    uint16_t requiredLevel { 0 };
    uint16_t restrictVocation { 0 };
    uint16_t showAs { 0 };
    uint16_t tradeAs { 0 };
};

struct NPCData
{
    std::string name;
    std::string location;
    uint32_t salePrice { 0 };
    uint32_t buyPrice { 0 };
    uint32_t currencyObjectTypeId { 0 };
    std::string currencyQuestFlagDisplayName;
};

// Where one frame of an animation phase lies in the phase's texture: its opaque pixels, its whole
// cell, and the offset of the first from the second's top-left corner.
struct FrameRect
{
    Rect rect;
    Rect cell;
    Point offset;
};

// The texture of one animation phase (none until it is built) with every frame of the phase in it.
// A record is never changed once published: a build or the sweep publishes a new one whole.
struct PhaseTexture
{
    TexturePtr texture;
    std::vector<FrameRect> frames;
};
using PhaseTexturePtr = std::shared_ptr<const PhaseTexture>;

// Where one phase's record is published: builders on the thread pool and the sweep replace it whole
// while drawers read it. A short spin lock guards the pointer, so every reader and writer is ordered
// by one lock that the race checker sees; a replaced record is let go of outside it.
class PhaseTextureSlot
{
public:
    PhaseTexturePtr load() const
    {
        const Guard guard(m_busy);
        return m_value;
    }

    void store(PhaseTexturePtr value)
    {
        {
            const Guard guard(m_busy);
            m_value.swap(value);
        }
    }

    // Replaces the record only when it is still expected; otherwise expected becomes the current one.
    bool compareExchange(PhaseTexturePtr& expected, PhaseTexturePtr desired)
    {
        {
            const Guard guard(m_busy);
            if (m_value != expected) {
                expected = m_value;
                return false;
            }
            m_value.swap(desired);
        }
        return true;
    }

private:
    class Guard
    {
    public:
        explicit Guard(std::atomic_flag& busy)
            : m_flag(busy)
        {
            while (m_flag.test_and_set(std::memory_order_acquire))
                m_flag.wait(true, std::memory_order_relaxed);
        }
        ~Guard()
        {
            m_flag.clear(std::memory_order_release);
            m_flag.notify_one();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        std::atomic_flag& m_flag;
    };

    mutable std::atomic_flag m_busy;
    PhaseTexturePtr m_value;
};

namespace thingtypedetail {

constexpr uint64_t bit(const int n)
{
    return uint64_t { 1 } << n;
}

// Mask of each attribute code, indexed by code + 5 as an unsigned byte: codes 251 to 255 come first,
// then 0 to 44. The bits are not in code order: stored data and scripts rely on this layout.
inline constexpr std::array<uint64_t, 50> AttrMasks = {
    bit(44), // 251 default action
    bit(48), // 252 floor change
    0, // 253 no movement animation
    bit(9), // 254 chargeable
    0, // 255 end of list
    bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), bit(6), bit(7), // 0 to 7
    bit(8), bit(10), bit(11), bit(12), bit(13), bit(14), bit(15), bit(16), // 8 to 15
    bit(17), bit(18), bit(19), bit(20), bit(21), bit(22), bit(23), bit(24), // 16 to 23
    bit(25), bit(26), bit(27), bit(28), bit(29), bit(30), bit(31), bit(32), // 24 to 31
    bit(33), bit(34), bit(35), bit(36), bit(37), bit(43), 0, bit(38), // 32 to 39 (38 has no bit)
    bit(39), bit(40), bit(41), bit(42), bit(45), // 40 to 44
};

} // namespace thingtypedetail

class ThingType : public LuaObject
{
public:
    ThingType();
    ~ThingType() override = default;

    // Fills the type from the stream position of its record in the thing-type file.
    void unserialize(uint16_t clientId, ThingCategory category, FileStream& in);
    // Fills the type from an entry of the appearances catalogue; its sprite size in tiles comes
    // from the registered sprite sheet of its first sprite. Throws on a layout it cannot hold.
    void unserializeAppearance(
        uint16_t clientId, ThingCategory category, const quarvel::protobuf::appearances::Appearance& appearance);
    // Applies the attribute flags of a catalogue entry.
    void unserializeAppearanceFlags(const quarvel::protobuf::appearances::AppearanceFlags& flags);
    // Applies the markup overrides of one type (opacity, custom image, full ground).
    void unserializeQvml(const QVMLNodePtr& node);

    // The mask of the attribute code's bit; 0 for codes that select none. Inline: every attribute
    // getter asks it, and tiles ask many of them on each change of their stack.
    static constexpr uint64_t attrMask(const int attr)
    {
        const auto index = static_cast<uint8_t>(attr + 5);
        return index < thingtypedetail::AttrMasks.size() ? thingtypedetail::AttrMasks[index] : 0;
    }
    bool hasAttribute(const int attr) const { return (m_flags & attrMask(attr)) != 0; }
    bool hasFlagBit(const int bit) const { return bit >= 0 && bit < 64 && (m_flags >> bit & 1) != 0; }
    uint64_t getFlags() const { return m_flags; }
    void setPathable(bool pathable);
    // Counts every change to any type's attributes, and every type made (a load makes new ones):
    // the tiles keep what each thing's type adds to their summaries and work it out again when the
    // count moved.
    static uint32_t getChangeCount() { return s_changeCount.load(std::memory_order_relaxed); }

    bool isNull() const { return m_null; }
    uint16_t getId() const { return m_id; }
    ThingCategory getCategory() const { return m_category; }

    Size getSize() const { return { m_width, m_height }; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    Point getDisplacement() const { return m_displacement; }
    int getDisplacementX() const { return m_displacement.x; }
    int getDisplacementY() const { return m_displacement.y; }
    int getRealSize() const { return m_realSize; }
    int getLayers() const { return m_layers; }
    int getNumPatternX() const { return m_numPatternX; }
    int getNumPatternY() const { return m_numPatternY; }
    int getNumPatternZ() const { return m_numPatternZ; }
    int getAnimationPhases() const;
    int getIdleAnimationPhases() const;
    const AnimatorPtr& getIdleAnimator() const { return m_idleAnimator; }
    const AnimatorPtr& getAnimator() const { return m_animator; }
    // A type whose layout has no cell cannot be laid out in a texture or drawn.
    bool isDrawable() const;
    // 1 opaque, 0 not, 255 until a texture build decides it.
    uint8_t getOpaqueState() const { return m_opaque.load(std::memory_order_relaxed); }
    uint8_t getExactSizeCache() const { return m_exactSize.load(std::memory_order_relaxed); }
    // A texture build of the type is under way, so what it will show is not known yet.
    bool isLoading() const { return m_loading.load(std::memory_order_acquire); }

    uint16_t getGroundSpeed() const { return m_groundSpeed; }
    uint16_t getMaxTextLength() const { return m_maxTextLength; }
    const Light& getLight() const { return m_light; }
    int getMinimapColor() const { return m_minimapColor; }
    int getLensHelp() const { return m_lensHelp; }
    int getClothSlot() const { return m_clothSlot; }
    int getElevation() const { return m_elevation; }
    int getDefaultAction() const { return m_defaultAction; }
    uint16_t getClassification() const { return m_upgradeClassification; }
    int32_t getCyclopediaType() const { return m_cyclopediaType; }
    uint32_t getProficiencyId() const { return m_proficiencyId; }
    uint32_t getWeaponType() const { return m_weaponType; }
    uint32_t getMinimumLevel() const { return m_minimumLevel; }
    uint32_t getImbueSlots() const { return m_imbueSlots; }
    const std::vector<int32_t>& getRestrictVocation() const { return m_restrictVocation; }
    const MarketData& getMarketData() const { return m_market; }
    const std::vector<NPCData>& getNpcSaleData() const { return m_npcData; }
    int getMeanPrice() const;
    const std::vector<uint32_t>& getSprites() const { return m_spritesIndex; }
    float getOpacity() const { return m_opacity; }
    const std::string& getCustomImage() const { return m_customImage; }
    const std::string& getName() const { return m_name; }
    const std::string& getDescription() const { return m_description; }
    uint32_t getSkillWheelGemQualityId() const { return m_skillWheelGemQualityId; }
    uint32_t getSkillWheelGemVocationId() const { return m_skillWheelGemVocationId; }

    // Drawing. dest is the top-left corner, in the current draw pool's coordinates, of the tile the
    // thing stands on (its bottom-right tile). drawThings false adds only the light. The texture of
    // the phase is built on first use, on the thread pool when textures load asynchronously; until
    // it is there nothing is drawn. Logic thread and the threads that build draw pools.
    void draw(const Point& dest, int layer, int xPattern, int yPattern, int zPattern, int animationPhase,
        const Color& color = Color::white, bool drawThings = true, LightSink* lightView = nullptr);
    // The phase's record, building it when it has no texture; the shared empty record while it is
    // not ready. Restarts the last-use timer.
    PhaseTexturePtr getTexture(int phase);
    // Builds the texture of one phase now, on the calling thread; nothing when it is there.
    void loadTexture(int phase);
    // The visible height in pixels of the first frame of phase 0; 0 until phase 0 was built.
    int getExactSize();

    // The record of a phase as it is, without building; null when none was ever made.
    PhaseTexturePtr getPhaseTexture(int phase) const;
    // Publishes a record for a phase (tests and tools; builds publish their own).
    void setPhaseTexture(int phase, PhaseTexture texture);
    int getPhaseTextureCount() const { return static_cast<int>(m_phaseTextureCount); }
    // Whether the first phase has its texture.
    bool hasTexture() const;
    // Drops the texture of every phase; the frame rectangles stay. The periodic sweep calls it for
    // types not drawn for a while.
    void unloadTextures();
    // Restarted by every texture request of the type; read by the sweep. Any thread.
    void restartLastUse();
    int64_t getLastUseElapsed() const;
    // Texture layers of a phase: a creature with colour masks has its outfit and four masks.
    int getTextureLayers() const { return m_category == ThingCategoryCreature && m_layers > 1 ? 5 : 1; }
    // The empty record every request gets while a texture is not ready.
    static const PhaseTexturePtr& emptyPhaseTexture();

    // Setters for the other readers (markup overrides, appearances catalogue).
    void setOpacity(const float opacity) { m_opacity = opacity; }
    void setCustomImage(std::string path) { m_customImage = std::move(path); }
    void setFlagBit(int bit, bool value);

    // Index into getSprites() of one sprite; w = h = -1 gives the frame's own index.
    int getSpriteIndex(int w, int h, int l, int x, int y, int z, int a) const;
    // Position of a frame in the texture of its phase.
    int getTextureIndex(int l, int x, int y, int z) const;

    // Attribute tests, one per attribute.
    bool isGround() const { return hasAttribute(ThingAttrGround); }
    bool isGroundBorder() const { return hasAttribute(ThingAttrGroundBorder); }
    bool isOnBottom() const { return hasAttribute(ThingAttrOnBottom); }
    bool isOnTop() const { return hasAttribute(ThingAttrOnTop); }
    bool isContainer() const { return hasAttribute(ThingAttrContainer); }
    bool isStackable() const { return hasAttribute(ThingAttrStackable); }
    bool isForceUse() const { return hasAttribute(ThingAttrForceUse); }
    bool isMultiUse() const { return hasAttribute(ThingAttrMultiUse); }
    bool isWritable() const { return hasAttribute(ThingAttrWritable); }
    bool isChargeable() const { return hasAttribute(ThingAttrChargeable); }
    bool isWritableOnce() const { return hasAttribute(ThingAttrWritableOnce); }
    bool isFluidContainer() const { return hasAttribute(ThingAttrFluidContainer); }
    bool isSplash() const { return hasAttribute(ThingAttrSplash); }
    bool isNotWalkable() const { return hasAttribute(ThingAttrNotWalkable); }
    bool isNotMoveable() const { return hasAttribute(ThingAttrNotMoveable); }
    bool blockProjectile() const { return hasAttribute(ThingAttrBlockProjectile); }
    bool isNotPathable() const { return hasAttribute(ThingAttrNotPathable); }
    bool isPickupable() const { return hasAttribute(ThingAttrPickupable); }
    bool isHangable() const { return hasAttribute(ThingAttrHangable); }
    bool isHookSouth() const { return hasAttribute(ThingAttrHookSouth); }
    bool isHookEast() const { return hasAttribute(ThingAttrHookEast); }
    bool isRotateable() const { return hasAttribute(ThingAttrRotateable); }
    bool hasLight() const { return hasAttribute(ThingAttrLight); }
    bool isDontHide() const { return hasAttribute(ThingAttrDontHide); }
    bool isTranslucent() const { return hasAttribute(ThingAttrTranslucent); }
    bool hasDisplacement() const { return hasAttribute(ThingAttrDisplacement); }
    bool hasElevation() const { return hasAttribute(ThingAttrElevation); }
    bool isLyingCorpse() const { return hasAttribute(ThingAttrLyingCorpse); }
    bool isAnimateAlways() const { return hasAttribute(ThingAttrAnimateAlways); }
    bool hasMiniMapColor() const { return hasAttribute(ThingAttrMinimapColor); }
    bool hasLensHelp() const { return hasAttribute(ThingAttrLensHelp); }
    bool isFullGround() const { return hasAttribute(ThingAttrFullGround); }
    bool isIgnoreLook() const { return hasAttribute(ThingAttrLook); }
    bool isCloth() const { return hasAttribute(ThingAttrCloth); }
    bool isMarketable() const { return hasAttribute(ThingAttrMarket); }
    bool isUsable() const { return hasAttribute(ThingAttrUsable); }
    bool isWrapable() const { return hasAttribute(ThingAttrWrapable); }
    bool isUnwrapable() const { return hasAttribute(ThingAttrUnwrapable); }
    bool isTopEffect() const { return hasAttribute(ThingAttrTopEffect); }
    bool hasWearOut() const { return hasAttribute(ThingAttrWearOut); }
    bool hasClockExpire() const { return hasAttribute(ThingAttrClockExpire); }
    bool hasExpire() const { return hasAttribute(ThingAttrExpire); }
    bool hasExpireStop() const { return hasAttribute(ThingAttrExpireStop); }
    bool isPodium() const { return hasAttribute(ThingAttrPodium); }
    bool isDecoKit() const { return hasAttribute(ThingAttrDecoKit); }
    bool hasFloorChange() const { return hasAttribute(ThingAttrFloorChange); }
    bool isAmmo() const { return hasFlagBit(ThingFlagAmmo); }
    bool isDualWield() const { return hasFlagBit(ThingFlagDualWield); }
    bool hasSkillWheelGem() const { return hasFlagBit(ThingFlagSkillWheelGem); }
    // Items of imbuable types carry one more 16-bit field in the server's item records.
    bool hasExtraItemField() const { return hasFlagBit(ThingFlagImbueable); }

private:
    static void noteChange() { s_changeCount.fetch_add(1, std::memory_order_relaxed); }
    static inline std::atomic<uint32_t> s_changeCount { 0 };
    static int remapAttr(int attr, uint16_t clientVersion);
    // One empty slot per animation phase; the loaders call it once the layout is known, before any
    // drawing.
    void preparePhaseTextures();
    void buildAllPhases();
    // The phase's texture and frames, or null (the reason logged) when it cannot be built now.
    std::shared_ptr<PhaseTexture> buildPhase(int phase);
    bool drawSprites(Image& image, int phase, int columns);
    void readAttributes(FileStream& in);
    void readFrameGroups(FileStream& in);
    void rebuildAppearanceGroups(const std::vector<std::array<int, 5>>& groupLayouts);
    void rebuildMixedGroups(const std::vector<Size>& groupSizes, const std::vector<size_t>& groupSpriteCounts);

    ThingCategory m_category { ThingInvalidCategory };
    bool m_null { true };
    std::atomic<uint8_t> m_opaque { 255 };
    int32_t m_width { -1 };
    int32_t m_height { -1 };
    Point m_displacement;
    AnimatorPtr m_animator;
    AnimatorPtr m_idleAnimator;
    uint8_t m_animationPhases { 0 };
    uint8_t m_realSize { 0 };
    uint8_t m_numPatternX { 0 };
    uint8_t m_numPatternY { 0 };
    uint8_t m_numPatternZ { 0 };
    uint8_t m_layers { 0 };
    std::atomic<uint8_t> m_exactSize { 0 };
    uint8_t m_minimapColor { 0 };
    uint8_t m_clothSlot { 0 };
    uint8_t m_lensHelp { 0 };
    uint8_t m_elevation { 0 };
    uint8_t m_defaultAction { 0 };
    uint16_t m_id { 0 };
    uint16_t m_groundSpeed { 0 };
    uint16_t m_maxTextLength { 0 };
    uint16_t m_upgradeClassification { 0 };
    int32_t m_cyclopediaType { 0 };
    uint32_t m_proficiencyId { 0 };
    uint32_t m_weaponType { 0 };
    uint32_t m_minimumLevel { 0 };
    uint32_t m_imbueSlots { 0 };
    std::vector<int32_t> m_restrictVocation;
    uint64_t m_flags { 0 };
    MarketData m_market;
    std::vector<NPCData> m_npcData;
    Light m_light;
    float m_opacity { 1.0f };
    std::string m_customImage;
    std::vector<uint32_t> m_spritesIndex;
    std::string m_name;
    std::string m_description;
    uint32_t m_skillWheelGemQualityId { 0 };
    uint32_t m_skillWheelGemVocationId { 0 };
    // Built on the logic thread or the thread pool and dropped by the sweep at the same time, so
    // each phase's record is published through an atomic pointer.
    std::unique_ptr<PhaseTextureSlot[]> m_phaseTextures;
    size_t m_phaseTextureCount { 0 };
    // One build of the type at a time.
    std::atomic<bool> m_loading { false };
    // Frames past the grid are logged once per type.
    std::atomic<bool> m_overflowLogged { false };
    std::atomic<int64_t> m_lastUse { 0 };
};
