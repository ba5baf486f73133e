// The client's picture of the world (g_map): the tiles the server described near the player on
// every floor, the creatures it knows by id, the missiles in flight and the widgets scripts pin to
// map objects. A central position and an aware range decide what it may hold; whatever leaves the
// range is dropped. Every tile change is told to the registered views, the minimap and the sound
// side. Logic thread only.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include <client/core/const.h>

#include <framework/ui/declarations.h>
#include <framework/util/size.h>

#include <client/core/position.h>
#include <client/objects/declarations.h>
#include <client/things/declarations.h>

#include "declarations.h"
#include "mapsession.h"

// Tiles kept west, north, east and south of the central position.
struct AwareRange
{
    uint8_t left { 0 };
    uint8_t top { 0 };
    uint8_t right { 0 };
    uint8_t bottom { 0 };
    bool operator==(const AwareRange&) const = default;
};

// What a tile change means to the views: a thing added, a thing removed, or the tile cleaned (or
// entered or left by a walking creature).
enum class TileUpdate : uint8_t
{
    Add = 0,
    Remove = 1,
    Clean = 2,
};

// The minimap's record of one position as the map computes it from the tile.
struct MinimapTile
{
    uint8_t flags { 0 };
    uint8_t color { 255 };
    uint8_t speed { 10 };
    bool operator==(const MinimapTile&) const = default;
};

namespace Qrv {

// The answer of a path search.
enum PathFindResult : uint8_t
{
    PathFindResultOk = 0,
    PathFindResultSamePosition = 1,
    PathFindResultImpossible = 2,
    PathFindResultTooFar = 3,
    PathFindResultNoWay = 4,
};

// What findPath may cross or enter besides walkable, pathable, free positions it knows.
enum PathFindFlags : uint32_t
{
    PathFindAllowNotSeenTiles = 1,
    PathFindAllowCreatures = 2,
    PathFindAllowNonPathable = 4,
    PathFindAllowNonWalkable = 8,
    PathFindIgnoreCreatures = 16,
};

} // namespace Qrv

// What an asynchronous path search hands back to its callback on the logic thread.
struct PathFindResult
{
    Qrv::PathFindResult status { Qrv::PathFindResultNoWay };
    std::vector<Qrv::Direction> path;
    int complexity { 0 };
    Position start;
    Position destination;
};
using PathFindResultPtr = std::shared_ptr<PathFindResult>;

class Map
{
public:
    // Floors are cut into square blocks of this many positions a side.
    static constexpr int BlockSize = 32;
    using TileBlock = std::array<TilePtr, BlockSize * BlockSize>;
    // The minimap takes each recomputed record; the sound side hears of each changed tile.
    using MinimapHook = std::function<void(const Position&, const MinimapTile&)>;
    using TileSoundHook = std::function<void(const Position&)>;

    static void setSession(MapSession* session) { MapSession::setCurrent(session); }
    static MapSession* getSession() { return MapSession::current(); }

    // After the game configuration was read: sizes the floors and sets the configured range.
    void init();
    void terminate();

    void setMinimapHook(MinimapHook hook)
    {
        m_minimapHook = std::move(hook);
        invalidateMinimapRecords();
    }
    // The minimap changed other than through the hook (a load, a clean, a script's write): every
    // tile's next record goes to it, even one that is the same as the tile's last.
    void invalidateMinimapRecords() { ++m_minimapGeneration; }
    void setTileSoundHook(TileSoundHook hook) { m_tileSoundHook = std::move(hook); }

    // The tile at a position, or the null tile; nothing is created.
    const TilePtr& getTile(const Position& position) const;
    const TilePtr& getOrCreateTile(const Position& position);
    // A new tile in place of whatever stood there.
    const TilePtr& createTile(const Position& position);
    // Every tile of one floor, or of every floor for a negative one.
    std::vector<TilePtr> getTiles(int8_t floor) const;
    // The inclusive box of positions covered by the blocks a floor holds (every tile of the floor
    // lies inside); false when it holds none.
    bool getBlockBounds(uint8_t floor, Position& low, Position& high) const;
    // Whether the position's floor holds a block for it; for tests and the benchmarks.
    size_t getBlockCount(uint8_t floor) const;

    void addThing(const ThingPtr& thing, const Position& position, int16_t stackPos = -1);
    ThingPtr getThing(const Position& position, int16_t stackPos) const;
    bool removeThing(const ThingPtr& thing);
    bool removeThingByPos(const Position& position, int16_t stackPos);
    void colorizeThing(const ThingPtr& thing, const Color& color);
    void removeThingColor(const ThingPtr& thing);
    const std::vector<ThingPtr>& getFloorMissiles(uint8_t floor) const;
    // Texts over a position. Both are placed at the map dispatcher's next poll, so that the lists
    // never change while a view draws them; refused, with an error, off the configured floors. A
    // bubble joins the one of the same speaker and mode there; a number merges into a young one of
    // the same colour there, and another text starts below the last one there.
    void addStaticText(const StaticTextPtr& text, const Position& position);
    void addAnimatedText(const AnimatedTextPtr& text, const Position& position);
    bool removeStaticText(const StaticTextPtr& text);
    bool removeAnimatedText(const AnimatedTextPtr& text);
    void cleanTexts();
    const std::vector<StaticTextPtr>& getStaticTexts() const { return m_staticTexts; }
    const std::vector<AnimatedTextPtr>& getAnimatedTexts() const { return m_animatedTexts; }

    void cleanTile(const Position& position);
    // The clean before a tile record that beginTileFill then reads: the fill's end tells the minimap of
    // the position, so the clean writes no record of its own (neither the empty position's nor one per
    // thing of a stack cleaned thing by thing), unless scripts hear the tile's things.
    void cleanTileToFill(const Position& position);
    // A tile record read thing by thing right after its clean: while it lasts the minimap hears of the
    // tile once, at its end, and the tile's sounds rest on the clean's invalidation, instead of both
    // per thing. Nothing watches in between unless scripts hear the tile's things, and then every
    // thing is announced as it comes. Ends with endTileFill, also when the record was refused.
    void beginTileFill(const Position& position);
    // The next thing of the record at its stack position: an item goes on top of the tile in one step,
    // anything else, and everything when scripts hear of the tile's things, through addThing.
    void addFilledThing(ThingPtr&& thing, int16_t stackPos);
    void endTileFill();
    // What a session leaves behind: creatures, missiles, tiles, pinned widgets.
    void cleanDynamicThings();
    void clean();

    void notifyTileUpdate(const Position& position, const ThingPtr& thing, TileUpdate kind);
    void notifyCameraMove();
    void addMapView(const MapListenerPtr& view);
    void removeMapView(const MapListenerPtr& view);
    const std::vector<MapListenerPtr>& getMapViews() const { return m_mapViews; }

    void setCentralPosition(const Position& position);
    const Position& getCentralPosition() const { return m_centralPosition; }
    void resetAwareRange();
    void setAwareRange(const AwareRange& range);
    const AwareRange& getAwareRange() const { return m_awareRange; }
    bool isAwareOfPosition(const Position& position) const;
    uint8_t getFirstAwareFloor() const;
    uint8_t getLastAwareFloor() const;
    void removeUnawareThings();

    void addCreature(const CreaturePtr& creature);
    CreaturePtr getCreatureById(uint32_t id) const;
    void removeCreatureById(uint32_t id);
    size_t getKnownCreatureCount() const { return m_knownCreatures.size(); }

    bool isWidgetAttached(const UIWidgetPtr& widget) const;
    void addAttachedWidget(const UIWidgetPtr& widget, const AttachableObjectPtr& object);
    bool removeAttachedWidget(const UIWidgetPtr& widget);

    void setLight(const Light& light);
    const Light& getLight() const { return m_light; }
    // Everything drawn from now on at the opacity, until the ghost mode ends.
    static void beginGhostMode(float opacity);
    static void endGhostMode();
    void setWidth(const uint16_t width) { m_width = width; }
    void setHeight(const uint16_t height) { m_height = height; }
    Size getSize() const { return { m_width, m_height }; }
    void setFloatingEffect(const bool enable) { m_floatingEffect = enable; }
    bool isDrawingFloatingEffects() const { return m_floatingEffect; }

    // The creatures standing in an area, each once, topmost first on each tile: the map's aware
    // range, a range, or a range per side; on the centre's floor or on every aware floor.
    std::vector<CreaturePtr> getSpectators(const Position& centre, bool multiFloor) const;
    std::vector<CreaturePtr> getSpectatorsInRange(
        const Position& centre, bool multiFloor, int32_t xRange, int32_t yRange) const;
    std::vector<CreaturePtr> getSpectatorsInRangeEx(const Position& centre, bool multiFloor, int32_t minXRange,
        int32_t maxXRange, int32_t minYRange, int32_t maxYRange) const;
    // The creatures on the active cells of a pattern centred on a position: rows of cells from north
    // to south ("1" or "+" active, "0" or "-" not, a direction's letter active when facing it).
    // An uneven or even-sized pattern is refused with a logged error and an empty answer.
    std::vector<CreaturePtr> getSpectatorsByPattern(
        const Position& centre, const std::string& pattern, Qrv::Direction direction) const;

    // The first item of an id on each tile that holds one, until max of them were counted.
    using ItemsByPosition = absl::flat_hash_map<Position, ItemPtr, Position::Hasher>;
    ItemsByPosition findItemsById(uint16_t itemId, uint32_t max) const;
    // The colour of a square: its tile's when it has one, else the minimap's (255 for nothing).
    int getMinimapColor(const Position& position) const;

    // Sight and cover over the map's tiles, looked up in place.
    bool isLookPossible(const Position& position) const;
    bool isSightClear(const Position& from, const Position& to) const;
    bool isCovered(const Position& position, bool& uncertain, uint8_t firstFloor) const;
    bool isCompletelyCovered(const Position& position, bool& uncertain, uint8_t firstFloor) const;

    // Path searches on the start's floor, over the map's tiles where the map is aware and the
    // minimap's elsewhere. findPath is an A* bounded by the nodes it creates; findEveryPath floods
    // up to maxDistance steps and answers, by "x,y,z", (cost, steps, last direction or -1, the
    // previous key); findPathAsync reads a snapshot of the floor on the thread pool and answers
    // through the dispatcher.
    using EveryPathResult = std::map<std::string, std::tuple<int, int, int, std::string>>;
    using PathFindCallback = std::function<void(const PathFindResultPtr&)>;
    std::pair<std::vector<Qrv::Direction>, Qrv::PathFindResult> findPath(
        const Position& start, const Position& goal, int maxComplexity, int flags) const;
    EveryPathResult findEveryPath(
        const Position& start, int maxDistance, const std::map<std::string, std::string>& options) const;
    void findPathAsync(const Position& start, const Position& goal, PathFindCallback callback) const;

    // The minimap's record of a position from its tile (null for none).
    static MinimapTile minimapRecord(const TilePtr& tile);

    // Asked by the ambience when the map moved far or dropped tiles.
    bool isSoundRefreshRequested() const { return m_soundRefresh; }
    void clearSoundRefreshRequest() { m_soundRefresh = false; }

private:
    // Whether a tile's record is read with no script hearing its things one by one.
    bool fillsQuietly() const;
    // cleanTile; eventsOff when the caller has just found the session's tile events off (a clean
    // before a quiet fill), else they are asked where a tile is cleaned.
    void cleanPosition(const Position& position, bool eventsOff);
    struct Floor
    {
        std::vector<ThingPtr> missiles;
        // Blocks sit behind a pointer so that tile references stay put while the table grows.
        absl::flat_hash_map<uint32_t, std::unique_ptr<TileBlock>> blocks;
    };

    // The block of a position: its column and row of blocks, in 32 bits, so that no two positions
    // of a floor share a block.
    // Of valid positions only, whose coordinates are never negative: unsigned, the division and the
    // remainder are shifts and masks.
    static uint32_t blockKey(const Position& position)
    {
        return static_cast<uint32_t>(position.x) / BlockSize + static_cast<uint32_t>(position.y) / BlockSize * 2048u;
    }
    static size_t slotOf(const Position& position)
    {
        return static_cast<size_t>(
            static_cast<uint32_t>(position.y) % BlockSize * BlockSize + static_cast<uint32_t>(position.x) % BlockSize);
    }
    // Position::isValid, spelt out, for a floor the map holds: every lookup and change asks it.
    bool holdsFloorOf(const Position& position) const;
    TilePtr* findSlot(const Position& position);
    TilePtr& slotFor(const Position& position);
    // A new tile for the position: the one kept for a refill there, else newTile's.
    TilePtr makeTile(const Position& position);
    TilePtr newTile(const Position& position);
    // The block of a valid position through the one the last change reached; adds and removals
    // mostly follow each other on one tile or its neighbours. Made when create is set.
    TileBlock* blockFor(const Position& position, const bool create)
    {
        if (m_lastBlock.block && m_lastBlock.key == blockKey(position) && m_lastBlock.z == position.z
            && m_lastBlock.drops == m_blockDrops) [[likely]]
            return m_lastBlock.block;
        return reachBlock(position, create);
    }
    // The table lookup behind blockFor, which it remembers.
    TileBlock* reachBlock(const Position& position, bool create);
    // getTile through blockFor, for the logic thread's own changes (getTile may be asked from the
    // view's threads, and leaves the last block alone).
    const TilePtr& tileAt(const Position& position);
    // notifyTileUpdate of an add or a removal at a valid position; item tells the thing's kind.
    void notifyThingChange(
        const Position& position, const ThingPtr& thing, bool item, TileUpdate kind, const TilePtr* tileAtPosition);
    // The awareness test with a range; the floor limits apply only with the map's own range.
    bool isInRange(const Position& position, const AwareRange& range, bool limitFloors) const;
    void updateMinimap(const Position& position, const TilePtr& tile) const;
    static MinimapTile recordOf(const Tile& tile);
    // tileAtPosition, when given, is the tile the map holds at the position.
    void notifyTileUpdate(
        const Position& position, const ThingPtr& thing, TileUpdate kind, const TilePtr* tileAtPosition);
    void notifyTileClean(const Position& position) const;
    void invalidateTileSounds(const Position& position) const;
    void requestSoundRefresh();
    void repairLocalPlayerPosition() const;
    // Whether texts are shown and the position lies on a floor the map has (else an error).
    bool acceptsText(const char* kind, const Position& position) const;
    // Places a text at the map dispatcher's poll.
    void placeStaticText(const StaticTextPtr& text, const Position& position);
    void placeAnimatedText(const AnimatedTextPtr& text, const Position& position);
    // Drops the bubbles of plain messages (mode 0) that match; speech stays until it expires.
    template <typename Predicate> void removePlainStaticTexts(Predicate predicate);

    std::vector<Floor> m_floors;
    std::vector<MapListenerPtr> m_mapViews;
    std::vector<AnimatedTextPtr> m_animatedTexts;
    std::vector<StaticTextPtr> m_staticTexts;
    // The texts shown and those whose placement is still queued: the queue runs on the thread that
    // draws the map, the protocol asks from its own.
    std::atomic<size_t> m_staticTextsHeld { 0 };
    absl::flat_hash_map<uint32_t, CreaturePtr> m_knownCreatures;
    absl::flat_hash_map<UIWidgetPtr, AttachableObjectPtr> m_attachedWidgets;
    MinimapHook m_minimapHook;
    // Tiles remember the record they last gave the minimap in this generation.
    uint32_t m_minimapGeneration { 1 };
    // Counts every tile taken out of its slot or replaced, so that a caller holding a tile across
    // scripts knows whether it is still the one at its position.
    uint32_t m_tileReplacements { 0 };
    // Counts every drop of blocks: the last block reached stays valid while it is unchanged.
    uint32_t m_blockDrops { 0 };
    struct LastBlock
    {
        TileBlock* block { nullptr };
        uint32_t key { 0 };
        uint32_t drops { 0 };
        uint8_t z { 0 };
    } m_lastBlock;
    TileSoundHook m_tileSoundHook;
    Position m_fillPosition;
    TilePtr m_fillTile;
    // The tile the clean before the record dropped, kept for the record's first thing until its end.
    TilePtr m_spareTile;
    uint32_t m_fillTileReplacements { 0 };
    bool m_filling { false };
    bool m_fillMinimapPending { false };
    // A clean before a fill runs: the minimap record of the fill's position waits for the fill's end.
    bool m_holdingMinimap { false };
    uint16_t m_width { 0 };
    uint16_t m_height { 0 };
    Light m_light { 0, 215 };
    Position m_centralPosition;
    AwareRange m_awareRange;
    bool m_floatingEffect { true };
    bool m_soundRefresh { false };
};

extern Map g_map;
