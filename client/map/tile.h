// One map cell: the stack of things on a position in the order the game draws and addresses them
// (ground at index 0), the creatures passing over it while they walk, the magic effects shown on
// it, a script's text and countdown, and a word of flags that sums up the stack so that drawing,
// walking and selection can skip whole kinds of things. Owned by the map; logic thread only (the
// map view's collection tasks read it while the logic thread waits).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <framework/util/color.h>

#include <client/core/position.h>
#include <client/objects/attachableobject.h>
#include <client/objects/creaturemap.h>
#include <client/objects/declarations.h>

#include "declarations.h"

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

class Tile : public AttachableObject, public WalkingTile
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

    bool isTile() const override { return true; }

    void addThing(const ThingPtr& thing, int stackPos);
    bool removeThing(const ThingPtr& thing);
    // Takes every thing off the stack, bottom first, each as an ordinary removal; effects, walking
    // creatures, the texts and the fill stay.
    void clean();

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
    bool isClickable() const;
    bool isFullyOpaque() const;
    bool hasFloorChange() const;
    bool hasElevation(const int elevation = 1) const { return m_elevationCount >= elevation; }
    uint8_t getDrawElevation() const { return m_drawElevation; }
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

    // The light pass of the tile at dest: the lights of its things, raised by the things below
    // them, then of its effects and attached effects.
    void drawLight(const MapView& mapView, const Point& dest, LightSink* lightView);

    void setDrawsOwnCreatures(const bool draws) { m_drawsOwnCreatures = draws; }
    bool drawsOwnCreatures() const { return m_drawsOwnCreatures; }

private:
    // A script's text or countdown over the tile.
    struct Text
    {
        std::string message;
        Color color { Color::white };
    };

    // The ground without a reference taken: walking and path searches ask for it per position.
    const Item* groundItem() const;
    void addEffect(const ThingPtr& effect);
    // Adds the bits one thing contributes; effects add only light and displacement.
    void setThingFlag(const ThingPtr& thing);
    void rebuildThingFlags();
    void renumber();
    void recomputeDrawElevation();
    void addElevation(int elevation);
    void markHighlighted(const Color& color) const;
    // The session's switch for the two Lua events.
    static bool raisesLuaEvents();
    TilePtr self();

    std::vector<CreaturePtr> m_walkingCreatures;
    std::vector<ThingPtr> m_things;
    std::unique_ptr<std::vector<ThingPtr>> m_effects;
    std::unique_ptr<Text> m_timerText;
    std::unique_ptr<Text> m_text;
    Color m_fill { Color::alpha };
    uint32_t m_completelyCoveredCache { 0 };
    uint32_t m_coveredCache { 0 };
    int64_t m_timerEnd { 0 };
    uint32_t m_flags { 0 };
    const Position m_position;
    uint8_t m_drawElevation { 0 };
    uint8_t m_elevationCount { 0 };
    int16_t m_firstCreature { -1 };
    int16_t m_lastCreature { -1 };
    int8_t m_highlightedStackPos { -1 };
    TileSelectType m_selectType { SelectNone };
    bool m_drawsOwnCreatures { true };
};
