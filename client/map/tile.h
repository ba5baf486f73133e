// One map cell: the stack of things on a position in the order the game draws and addresses them
// (ground at index 0), the creatures passing over it while they walk, the magic effects shown on
// it, a script's text and countdown, and a word of flags that sums up the stack so that drawing,
// walking and selection can skip whole kinds of things. Owned by the map; logic thread only (the
// map view's collection tasks read it while the logic thread waits).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <absl/container/inlined_vector.h>

#include <framework/util/color.h>

#include <client/core/position.h>
#include <client/objects/attachableobject.h>
#include <client/objects/creaturemap.h>
#include <client/objects/declarations.h>

#include "declarations.h"
#include "mapsession.h"

struct AwareRange;

enum TileThingFlags : uint32_t
{
    FullGround = 1u << 0,
    NotWalkable = 1u << 1,
    NotPathable = 1u << 2,
    Overhangs = 1u << 3,
    BlocksProjectile = 1u << 4,
    HasDisplacement = 1u << 5,
    HasLight = 1u << 9,
    Height2 = 1u << 10,
    Width2 = 1u << 11,
    Height3 = 1u << 12,
    Width3 = 1u << 13,
    LargeItem = 1u << 14,
    HookEast = 1u << 15,
    HookSouth = 1u << 16,
    HasCreature = 1u << 17,
    HasCommonItem = 1u << 18,
    HasTopItem = 1u << 19,
    HasBottomItem = 1u << 20,
    HasSmallBorder = 1u << 21,
    HasLargeBorder = 1u << 22,
    ElevatedBelow = 1u << 23,
    IgnoreLook = 1u << 24,
    LyingCorpse = 1u << 25,
};

enum TileSelectType : uint8_t
{
    SelectNone = 0,
    SelectFiltered = 1,
    SelectFull = 2,
};

// Final: the map asks a tile for its position and kind per position of a description.
class Tile final : public AttachableObject, public WalkingTile
{
public:
    // A stack position that asks for the place the thing's priority gives it.
    static constexpr int PlaceByPriority = -1;
    // The same, but after every thing of equal priority.
    static constexpr int PlaceAfterEquals = -2;
    // The longest countdown a script may start.
    static constexpr int MaxTimerMillis = 300000;

    explicit Tile(const Position& position);
    ~Tile() override;

    // The session's switch for the two Lua events.
    static bool raisesLuaEvents()
    {
        const MapSession* const session = MapSession::current();
        return session && session->isTileThingLuaCallbackEnabled();
    }

    bool isTile() const override { return true; }

    void addThing(const ThingPtr& thing, int stackPos);
    // An item (no cast taken: the caller knows) put on top of the stack by a record that fills the
    // tile in order, as addThing at the end of the stack would; the choice of the thing a click takes
    // waits for settleFill. The reference is taken over. False, with nothing done and the reference
    // left, where addThing must place it: a stack at its size limit, or scripts that hear of every
    // thing.
    bool appendFilled(ThingPtr&& thing);
    void settleFill();
    bool removeThing(const ThingPtr& thing);
    // A thing of the stack took another type (an item's id, a creature's outfit): what it adds to
    // the tile's summaries is worked out again; the flag word follows at the next rebuild, as it
    // does for any other change of a type.
    void refreshThing(const Thing& thing);
    // Takes every thing off the stack, bottom first, each as an ordinary removal; effects, walking
    // creatures, the texts and the fill stay.
    void clean();
    // A cleaned tile that the map dropped and nothing else holds, made as a new tile of its position
    // would be, to be filled again by the record that follows the clean: a map description cleans
    // and refills every tile of the view. False, with nothing changed, when anything but the stack
    // could still tell it from a new tile (walking creatures, effects, texts, attachments, fields a
    // script set). The record last given to the minimap is kept: the minimap still holds it.
    bool resetForRefill();

    ThingPtr getThing(int stackPos) const;
    const std::vector<ThingPtr>& getThings() const { return m_things; }
    int getThingCount() const { return static_cast<int>(m_things.size()); }
    int getThingStackPos(const ThingPtr& thing) const;
    std::vector<ItemPtr> getItems() const;
    std::vector<CreaturePtr> getCreatures() const;
    // Appends the stack's creatures from the highest index down.
    void appendCreatures(std::vector<CreaturePtr>& creatures) const;
    const std::vector<CreaturePtr>& getWalkingCreatures() const { return m_walkingCreatures; }
    const std::vector<ThingPtr>& getEffects() const;
    ThingPtr getEffect(uint16_t effectId) const;
    bool hasEffects() const { return m_effects && !m_effects->empty(); }

    void addWalkingCreature(const CreaturePtr& creature) override;
    void removeWalkingCreature(const CreaturePtr& creature) override;

    ItemPtr getGround() const;
    // What walking over the tile costs: 100 without ground, 0 for a ground without a type.
    uint16_t getGroundSpeed() const;
    // The minimap colour of the highest thing that has one, creatures and common things aside;
    // 255 when none has.
    uint8_t getMinimapColorByte() const;
    // Whether the minimap record differs from the one last handed to the minimap in the same
    // generation of the minimap's contents; the record is kept as the last one.
    bool takeMinimapRecord(const std::array<uint8_t, 3>& record, uint32_t generation)
    {
        const bool changed = generation != m_minimapGeneration || record != m_minimapRecord;
        m_minimapGeneration = generation;
        m_minimapRecord = record;
        m_minimapInputsSent = m_minimapInputs;
        return changed;
    }
    // Whether nothing the record is made of (the ground, the bottom kinds, the walk and path bits)
    // changed since the last record was handed over in this generation.
    bool isMinimapRecordKnown(const uint32_t generation) const
    {
        return generation == m_minimapGeneration && m_minimapInputs == m_minimapInputsSent;
    }

    ThingPtr getTopThing() const;
    ThingPtr getTopLookThing() const;
    ThingPtr getTopUseThing() const;
    CreaturePtr getTopCreature(bool checkAround = false) const;
    ThingPtr getTopMoveThing() const;
    ThingPtr getTopMultiUseThing() const;

    const Position& getPosition() const override { return m_position; }
    uint32_t getFlags() const { return m_flags; }
    bool hasFlag(const uint32_t flag) const { return (m_flags & flag) != 0; }

    bool isEmpty() const { return m_things.empty(); }
    bool hasCreatures() const { return hasFlag(HasCreature); }
    bool isFullGround() const { return hasFlag(FullGround); }
    bool isPathable() const { return !hasFlag(NotPathable); }
    bool isLookPossible() const { return !hasFlag(BlocksProjectile); }
    bool isWalkable(bool ignoreCreatures = false) const;
    // What a path search asks of the tile, in one call: isWalkable(ignoreCreatures), isPathable,
    // hasCreatures and getGroundSpeed.
    void describeForPath(bool ignoreCreatures, bool& walkable, bool& pathable, bool& creatures, uint16_t& speed) const;
    // What the minimap's record is made of, in one call: getMinimapColorByte, isWalkable(true),
    // isPathable and getGroundSpeed.
    void describeForMinimap(uint8_t& color, bool& walkable, bool& pathable, uint16_t& speed) const;
    bool isClickable() const;
    bool isFullyOpaque() const;
    bool hasFloorChange() const;
    bool hasElevation(const int elevation = 1) const { return m_elevationCount >= elevation; }
    uint8_t getDrawElevation() const override { return m_drawElevation; }
    bool hasLoadingThingType() const;
    bool hasBlockingCreature() const;
    bool limitsFloorsView(bool isFreeView = false) const;
    bool hasLargeGround(bool groundOnly = false) const;

    // Whether floors above (down to firstFloor) hide the tile; answers are cached per first floor
    // until a thing type still loading makes one uncertain.
    bool isCovered(int8_t firstFloor);
    bool isCompletelyCovered(uint8_t firstFloor, bool resetCache);

    void select(TileSelectType selectType = SelectFull);
    void unselect();
    bool isSelected() const { return m_selectType != SelectNone; }
    int getHighlightedStackPos() const { return m_highlightedStackPos; }
    bool updateSelection(TileSelectType selectType);

    void setText(const std::string& text, const Color& color);
    std::string getText() const;
    const Color& getTextColor() const;
    // Refused, with a warning, above MaxTimerMillis.
    void setTimer(int milliseconds, const Color& color);
    int getTimer() const;
    const Color& getTimerColor() const;
    bool hasText() const { return m_text != nullptr; }
    bool hasTimer() const { return m_timerText != nullptr; }

    void setFill(const Color& color) { m_fill = color; }
    const Color& getFill() const { return m_fill; }

    // Whether the local player could shoot at the tile from where it stands, at most distance
    // squares away (0 for any distance).
    bool canShoot(int distance) const;

    void setDrawsOwnCreatures(const bool draws) { m_drawsOwnCreatures = draws; }
    bool drawsOwnCreatures() const { return m_drawsOwnCreatures; }

    // Drawing (tiledraw.cpp), into the calling thread's draw pool. dest is the tile's top-left
    // point; the draw flags are DrawThings plus the creature information bits of the map view, or
    // DrawLightOnly for the light pass.
    static constexpr uint32_t DrawThings = 1;
    static constexpr uint32_t DrawLightOnly = 2;
    void draw(const MapView& mapView, const Point& dest, uint32_t drawFlags, LightSink* lightView = nullptr);
    void drawLight(const MapView& mapView, const Point& dest, LightSink* lightView);
    // The countdown and the text over the tile around the text point.
    void drawTexts(Point dest);
    // Whether the tile still has anything to draw at the edge of the view port; the flags lose what
    // a culled tile cannot show.
    bool canRender(uint32_t& drawFlags, const Position& camera, const AwareRange& viewPort) const;
    // Per frame, before drawing: the tiles a large lying corpse would cover leave their creatures
    // and effects to this tile.
    void prepareDraw();
    const Point& getLastDrawDest() const { return m_lastDrawDest; }
    const std::vector<TilePtr>* getTilesRedraw() const { return m_tilesRedraw.get(); }

private:
    // A script's text or countdown over the tile.
    struct Text
    {
        std::string message;
        Color color { Color::white };
        // Made on the first draw.
        StaticTextPtr view;
    };

    void drawThing(
        const ThingPtr& thing, const Point& dest, uint32_t drawFlags, uint8_t& elevation, LightSink* lightView) const;
    void drawCreatures(const MapView& mapView, const Point& dest, uint32_t drawFlags, bool forced, uint8_t elevation,
        LightSink* lightView);
    void drawTop(const Point& dest, uint32_t drawFlags, bool forced) const;
    void drawWalkingCreature(const MapView& mapView, const CreaturePtr& creature, const Point& dest, uint32_t drawFlags,
        LightSink* lightView);

    // What one thing of the stack adds to the tile's summaries, from its type and kind, kept beside
    // the stack: the stack is ordered and summed up on every change, and each look at a thing's type
    // is a virtual call and a table lookup. Worked out again when the thing takes another type and
    // when any type changed (ThingType::getChangeCount).
    struct ThingInfo
    {
        enum Bits : uint8_t
        {
            Creature = 1 << 0,
            Splash = 1 << 1,
            LyingCorpseType = 1 << 2,
            CountsElevation = 1 << 3,
            BottomKind = 1 << 4,
            Ground = 1 << 5,
            TypeElevation = 1 << 6,
            // A typed thing, neither a creature nor of a bottom kind, that the filtered selection
            // takes when it is shown.
            Pickable = 1 << 7,
        };
        // The flag bits of the type and kind alone (no elevation below, corpse or creature light).
        uint32_t share { 0 };
        uint16_t groundSpeed { 0 };
        // The stack priority, but for the rule on splashes of old versions.
        uint8_t kind { 5 };
        uint8_t bits { 0 };
        // The colour a bottom kind gives the minimap; 0 for none.
        uint8_t minimapColor { 0 };
    };
    static ThingInfo infoOf(const Thing& thing);
    // The info of an item of that type, remembered per type.
    static ThingInfo typedItemInfo(const Thing& item, const ThingType& type);
    static ThingInfo computeInfo(const Thing& thing, const ThingType* type, bool creature);
    // The bits an info is counted under: its share, ElevatedBelow for a thing that counts towards
    // the elevation and LyingCorpse for a thing of a lying corpse's type.
    static uint32_t countedBits(const ThingInfo& info);
    void countInfo(const ThingInfo& info);
    void uncountInfo(const ThingInfo& info);
    // The counts and the creature indices worked out from the infos.
    void recount();
    bool infosCurrent() const;
    // Works the infos out again after a change of types; const readers use the things instead
    // while they are out of date, as they may run on the view's threads.
    void ensureInfos();
    // The bits one thing with its info adds to the flag word.
    static uint32_t flagsOf(const Thing& thing, const ThingInfo& info, bool elevatedBelow);

    // The ground without a reference taken: walking and path searches ask for it per position.
    const Item* groundItem() const;
    void addEffect(const ThingPtr& effect);
    // Adds the bits one thing contributes; effects add only light and displacement.
    void setThingFlag(const ThingPtr& thing);
    // Empties a stack of items in one pass when nothing can watch it; false when it left the stack to
    // the removals one by one.
    bool cleanItemsAtOnce();
    // Puts a thing at index of the stack with its info and adds what it brings to the tile's
    // summaries: the flag word and its counts, the creature indices, the elevation count and the
    // minimap's inputs. The stack positions are the caller's.
    template <typename ThingRef> void insertCounted(ThingRef&& thing, const ThingInfo& info, int index);
    // A thing placed at its stack position: told where it stands, appearing, raising the elevation.
    void appearHere(Thing& thing, const ThingInfo& info, int index);
    void rebuildThingFlags();
    // Gives every thing from the index up its index as stack position.
    void renumberFrom(int first);
    // updateSelection(SelectFiltered) after a change of the stack.
    void reselect();
    void recomputeDrawElevation();
    void addElevation(int elevation);
    void markHighlighted(const Color& color) const;
    TilePtr self();

    std::vector<CreaturePtr> m_walkingCreatures;
    std::vector<ThingPtr> m_things;
    // One per thing of the stack, in the same order; a common stack's in the tile itself, which every
    // change reads anyway, rather than in a block of their own.
    absl::InlinedVector<ThingInfo, 4> m_infos;
    // Per bit of the flag word, how many infos of the stack are counted under it; the bits with a
    // count.
    std::array<uint16_t, 26> m_bitCounts {};
    uint32_t m_countedBits { 0 };
    std::unique_ptr<std::vector<ThingPtr>> m_effects;
    std::unique_ptr<Text> m_timerText;
    std::unique_ptr<Text> m_text;
    std::unique_ptr<std::vector<TilePtr>> m_tilesRedraw;
    Point m_lastDrawDest;
    Color m_fill { Color::alpha };
    uint32_t m_completelyCoveredCache { 0 };
    uint32_t m_coveredCache { 0 };
    int64_t m_timerEnd { 0 };
    uint32_t m_flags { 0 };
    uint32_t m_infoChanges { 0 };
    uint32_t m_minimapGeneration { 0 };
    // Counts the changes of the record's inputs; the count at the last record handed over.
    uint32_t m_minimapInputs { 0 };
    uint32_t m_minimapInputsSent { 0 };
    std::array<uint8_t, 3> m_minimapRecord {};
    const Position m_position;
    uint8_t m_drawElevation { 0 };
    uint8_t m_elevationCount { 0 };
    int16_t m_firstCreature { -1 };
    int16_t m_lastCreature { -1 };
    int8_t m_highlightedStackPos { -1 };
    TileSelectType m_selectType { SelectNone };
    bool m_drawsOwnCreatures { true };
    bool m_selectionPending { false };
};
