// The map's hot lookups and stack changes with no view registered, each beside its limit in the
// same run: getTile hits and misses over a 128 x 128 area beside an absl::flat_hash_map lookup of
// the same positions (limit 2x), and a thing added to and removed from stacks of 1, 6 and 11 things
// through the map beside two implementations of a stack change reached through a hash map of tiles.
// The complete one does all that every change must (limit 1.5x: limit_ns and ratio): the place by
// priority, the highlighted thing's mark, the stack insert and erase, each thing's stack position,
// the flag word, the creature indices, the stack limit, the thing told where it stands and of its
// appearance, the draw elevation, the selection recomputed from the stack, the switch of the tile's
// script events, the views, the minimap record (written when it changed) and the sounds. The plain
// one keeps only the stack, the stack positions, the flag word with a count per bit, the creature
// indices, the selected stack position shifted by one and the minimap record (plain_ns,
// plain_ratio). A bare std::vector insert and erase of the same sizes stands beside them for scale
// (vector_ns). Each ratio is the map's time over the implementation's.
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <bench/alternatingpair.h>
#include <client/core/gameconfig.h>
#include <client/game/game.h>
#include <client/map/map.h>
#include <client/map/tile.h>
#include <client/objects/item.h>
#include <client/things/thingtypemanager.h>
#include <framework/core/filestream.h>

#include "mapbenchtypes.h"

namespace {

constexpr int Side = 128;
constexpr int Origin = 1000;
using mapbench::CommonId;
using mapbench::GroundId;
using mapbench::loadTypes;

uint64_t packed(const Position& position)
{
    return (static_cast<uint64_t>(position.x) << 24) ^ (static_cast<uint64_t>(position.y) << 8) ^ position.z;
}

// The area around the centre, a tile with a ground on every position; returns the same positions.
std::vector<Position> fillArea()
{
    loadTypes();
    g_map.clean();
    g_map.init();
    g_map.setAwareRange({ 255, 255, 255, 255 });
    g_map.setCentralPosition(Position(Origin + Side / 2, Origin + Side / 2, 7));
    std::vector<Position> positions;
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            const Position position(Origin + x, Origin + y, 7);
            g_map.getOrCreateTile(position)->addThing(Item::create(GroundId), -1);
            positions.push_back(position);
        }
    }
    return positions;
}

void lookups(benchmark::State& state, const bool hits)
{
    const std::vector<Position> area = fillArea();
    absl::flat_hash_map<uint64_t, TilePtr> table;
    for (const Position& position : area)
        table[packed(position)] = g_map.getTile(position);

    // Misses: the same pattern shifted off the area, half into blocks that hold tiles' neighbours
    // and half where no block is.
    std::vector<Position> probes;
    for (const Position& position : area) {
        probes.push_back(
            hits ? position : Position(position.x + (position.y % 2 ? Side : -Side / 2), position.y + Side, 7));
    }

    bench::AlternatingPair pair;
    double count = 0;
    for (auto _ : state) {
        pair.round(
            [&] {
                for (const Position& position : probes)
                    benchmark::DoNotOptimize(g_map.getTile(position).get());
            },
            [&] {
                for (const Position& position : probes) {
                    const auto it = table.find(packed(position));
                    benchmark::DoNotOptimize(it == table.end() ? nullptr : it->second.get());
                }
            });
        count += static_cast<double>(probes.size());
    }
    pair.report(state, "ns_per_lookup", "limit_ns", 1e9, count);
    g_map.clean();
}

void BM_MapGetTileHit(benchmark::State& state)
{
    lookups(state, true);
}
BENCHMARK(BM_MapGetTileHit)->Unit(benchmark::kMicrosecond);

void BM_MapGetTileMiss(benchmark::State& state)
{
    lookups(state, false);
}
BENCHMARK(BM_MapGetTileMiss)->Unit(benchmark::kMicrosecond);

// What both implementations below do alike to a stack: each thing from an index up gets its index
// as its stack position, and the first and last index of a creature are found.
template <typename Stack> void renumberStackFrom(Stack& things, const size_t first)
{
    for (size_t i = first; i < things.size(); ++i)
        things[i]->stackPos = static_cast<decltype(things[i]->stackPos)>(i);
}

template <typename Stack> void findStackCreatures(const Stack& things, int16_t& first, int16_t& last)
{
    first = last = -1;
    for (size_t i = 0; i < things.size(); ++i) {
        if (things[i]->creature) {
            if (first < 0)
                first = static_cast<int16_t>(i);
            last = static_cast<int16_t>(i);
        }
    }
}

// The plain implementation of a stack change, written as the work asks and no more.
namespace plain {

struct Thing
{
    uint32_t flags { 0 }; // the type's flag bits
    uint8_t minimapColor { 0 };
    uint16_t groundSpeed { 0 }; // a ground's speed, 0 for anything else
    bool creature { false };
    bool ground { false };
    int16_t stackPos { -1 };
};
using ThingPtr = std::shared_ptr<Thing>;

struct Record
{
    uint8_t flags { 0 }, color { 255 }, speed { 10 };
    bool operator==(const Record&) const = default;
};

constexpr uint32_t NotWalkable = 1u << 0;
constexpr uint32_t NotPathable = 1u << 1;

struct Tile
{
    std::vector<ThingPtr> things;
    std::array<uint16_t, 32> bitCounts {};
    uint32_t flags { 0 };
    int16_t firstCreature { -1 };
    int16_t lastCreature { -1 };
    int8_t selected { -1 };
    Record sent;
    bool sentOnce { false };

    void count(const Thing& thing, const int step)
    {
        for (uint32_t bits = thing.flags; bits != 0; bits &= bits - 1) {
            const int bit = __builtin_ctz(bits);
            bitCounts[bit] = static_cast<uint16_t>(bitCounts[bit] + step);
            if (bitCounts[bit] == 0)
                flags &= ~(1u << bit);
            else
                flags |= 1u << bit;
        }
    }
    void renumberFrom(const size_t first) { renumberStackFrom(things, first); }
    void findCreatures() { findStackCreatures(things, firstCreature, lastCreature); }
    Record record() const
    {
        Record out;
        out.flags = 1;
        if (flags & NotPathable)
            out.flags |= 2;
        if (flags & NotWalkable)
            out.flags |= 4;
        for (auto it = things.rbegin(); it != things.rend(); ++it) {
            if ((*it)->minimapColor != 0) {
                out.color = (*it)->minimapColor;
                break;
            }
        }
        const uint16_t speed = !things.empty() && things.front()->ground ? things.front()->groundSpeed : 100;
        out.speed = static_cast<uint8_t>(std::min(255, (speed + 9) / 10));
        return out;
    }
};

uint64_t key(const Position& position)
{
    return (static_cast<uint64_t>(position.x) << 24) ^ (static_cast<uint64_t>(position.y) << 8) ^ position.z;
}

class Map
{
public:
    Tile& tileAt(const Position& position) { return m_tiles[key(position)]; }

    // A common thing lands above the ground and below the older common things.
    void add(const ThingPtr& thing, const Position& position)
    {
        const auto found = m_tiles.find(key(position));
        Tile& tile = found != m_tiles.end() ? found->second : tileAt(position);
        const size_t at
            = thing->ground ? 0 : std::min<size_t>(!tile.things.empty() && tile.things[0]->ground, tile.things.size());
        tile.things.insert(tile.things.begin() + static_cast<ptrdiff_t>(at), thing);
        tile.renumberFrom(at);
        tile.count(*thing, 1);
        if (thing->creature || tile.firstCreature >= static_cast<int>(at))
            tile.findCreatures();
        if (tile.selected >= static_cast<int>(at))
            ++tile.selected;
        sendRecord(position, tile);
    }

    bool remove(const ThingPtr& thing, const Position& position)
    {
        const auto found = m_tiles.find(key(position));
        if (found == m_tiles.end())
            return false;
        Tile& tile = found->second;
        const int at = thing->stackPos;
        if (at < 0 || at >= static_cast<int>(tile.things.size()) || tile.things[static_cast<size_t>(at)] != thing)
            return false;
        tile.things.erase(tile.things.begin() + at);
        thing->stackPos = -1;
        tile.renumberFrom(static_cast<size_t>(at));
        tile.count(*thing, -1);
        if (thing->creature || tile.firstCreature > at)
            tile.findCreatures();
        if (tile.selected == at)
            tile.selected = -1;
        else if (tile.selected > at)
            --tile.selected;
        sendRecord(position, tile);
        return true;
    }

    size_t minimapWrites() const { return m_minimapWrites; }

private:
    void sendRecord(const Position& position, Tile& tile)
    {
        const Record record = tile.record();
        if (tile.sentOnce && record == tile.sent)
            return;
        tile.sent = record;
        tile.sentOnce = true;
        m_minimap[key(position)] = record;
        ++m_minimapWrites;
    }

    absl::flat_hash_map<uint64_t, Tile> m_tiles;
    absl::flat_hash_map<uint64_t, Record> m_minimap;
    size_t m_minimapWrites { 0 };
};

} // namespace plain

// A complete implementation of what every change of a stack must do, as a careful engineer would
// write it beside the plain one above: the place found by priority, the highlighted thing's mark
// reset, the stack insert and erase, the flag word (added to on an add, rebuilt from counts per bit
// on a removal), the creature indices, the stack limit, each thing's stack position from the index
// that moved, the thing told where it stands and its appearance or disappearance (a virtual call,
// as things of several kinds stand on a tile), the draw elevation, the selection recomputed from
// the stack with each candidate's draw check, the switch of the tile's script events, and through
// the map the views, the minimap record (written when it changed) and the tile's sounds. The flag
// word uses the tile's own bits, so the two can be compared.
namespace complete {

// What a change reads of a thing type, one look per thing.
struct Type
{
    uint32_t flags { 0 }; // the flag bits the type gives, as the tile's flag step sets them
    uint8_t priority { 5 };
    uint8_t elevation { 0 };
    uint8_t minimapColor { 0 };
    uint16_t groundSpeed { 0 };
    float opacity { 1.0f };
    bool ground { false };
    bool bottomKind { false }; // ground, border, on bottom or on top
    bool onBottom { false };
    bool onTop { false };
    bool ignoreLook { false };
    bool usable { false };
    bool fluidContainer { false };
    bool lensHelp { false };
    bool opaque { false };
};

struct Thing
{
    virtual ~Thing() = default;
    virtual void onAppear() { }
    virtual void onDisappear() { }
    virtual bool isItem() const { return true; }

    bool canDraw() const { return type && drawable && id != 0 && type->opacity > 0.003f; }
    void setMarked(const uint32_t color)
    {
        if (marked != color)
            marked = color;
    }

    const Type* type { nullptr };
    Position position;
    uint32_t marked { 0xffffffff };
    uint16_t id { 0 };
    int8_t stackPos { -1 };
    uint8_t priority { 5 };
    bool drawable { true };
    bool creature { false };
    bool light { false };
};
using ThingPtr = std::shared_ptr<Thing>;

// A kind of thing that does something when it appears: with it the calls above are virtual ones,
// as on a tile.
struct Creature final : Thing
{
    void onAppear() override { ++appearances; }
    void onDisappear() override { --appearances; }
    bool isItem() const override { return false; }
    int appearances { 0 };
};

constexpr uint32_t White = 0xffffffff;
constexpr uint32_t Yellow = 0xff00ffff;
constexpr int BitCount = 26;

struct Config
{
    uint8_t maxThings { 10 };
    uint8_t maxElevation { 24 };
    uint16_t clientVersion { 1098 };
    bool tileEvents { false };
};

struct Tile
{
    Position position;
    std::vector<ThingPtr> things;
    std::array<uint16_t, BitCount> bitCounts {};
    // The bits with a count.
    uint32_t countedBits { 0 };
    uint32_t flags { 0 };
    uint8_t elevationCount { 0 };
    uint8_t drawElevation { 0 };
    int16_t firstCreature { -1 };
    int16_t lastCreature { -1 };
    int8_t highlighted { -1 };
    uint8_t selectType { 0 };
    MinimapTile sent;
    bool sentOnce { false };

    void markHighlighted(const uint32_t color) const
    {
        if (highlighted >= 0 && highlighted < static_cast<int>(things.size()))
            things[static_cast<size_t>(highlighted)]->setMarked(color);
    }
    void count(const Thing& thing, const int step)
    {
        uint32_t bits = thing.type->flags | (thing.light ? HasLight : 0u);
        if (thing.type->elevation != 0)
            bits |= ElevatedBelow; // counted per elevated thing; the order decides the flag
        for (; bits != 0; bits &= bits - 1) {
            const int bit = std::countr_zero(bits);
            uint16_t& counted = bitCounts[static_cast<size_t>(bit)];
            counted = static_cast<uint16_t>(counted + step);
            if (counted == 0)
                countedBits &= ~(1u << bit);
            else
                countedBits |= 1u << bit;
        }
    }
    void renumberFrom(const size_t first) { renumberStackFrom(things, first); }
    void findCreatures() { findStackCreatures(things, firstCreature, lastCreature); }
    void rebuildFlags()
    {
        // An elevated thing sets the bit for the things above it.
        uint32_t rebuilt = countedBits & ~static_cast<uint32_t>(ElevatedBelow);
        elevationCount = static_cast<uint8_t>(bitCounts[std::countr_zero(static_cast<uint32_t>(ElevatedBelow))]);
        if (elevationCount != 0) {
            for (size_t i = 0; i + 1 < things.size(); ++i) {
                if (things[i]->type->elevation != 0) {
                    rebuilt |= ElevatedBelow;
                    break;
                }
            }
        }
        flags = rebuilt;
    }
    void addElevation(const uint8_t elevation, const uint8_t cap)
    {
        drawElevation = std::min(cap, static_cast<uint8_t>(drawElevation + elevation));
    }
    // The filtered selection: a creature first, else the first shown common thing the filter takes
    // from the bottom, else the highest shown on-bottom thing, else the highest shown on-top one.
    void updateSelection()
    {
        highlighted = -1;
        Thing* chosen = nullptr;
        if (flags & HasCreature) {
            if (firstCreature >= 0)
                chosen = things[static_cast<size_t>(firstCreature)].get();
        } else if (flags & HasCommonItem) {
            for (const ThingPtr& thing : things) {
                const Type& type = *thing->type;
                if (thing->creature || type.bottomKind || !thing->canDraw())
                    continue;
                if (!type.ignoreLook || type.usable || thing->light) {
                    chosen = thing.get();
                    break;
                }
            }
        } else if (flags & HasBottomItem) {
            for (auto it = things.rbegin(); it != things.rend(); ++it) {
                const Type& type = *(*it)->type;
                if ((*it)->creature || !type.onBottom || !(*it)->canDraw())
                    continue;
                if (!type.ignoreLook && !type.fluidContainer) {
                    chosen = it->get();
                    break;
                }
            }
        } else if (flags & HasTopItem) {
            for (auto it = things.rbegin(); it != things.rend() && !(*it)->creature && (*it)->type->onTop; ++it) {
                const Type& type = *(*it)->type;
                if ((*it)->canDraw() && !type.ignoreLook && type.lensHelp) {
                    chosen = it->get();
                    break;
                }
            }
        }
        if (!chosen || chosen->stackPos < 0)
            return;
        highlighted = chosen->stackPos;
        if (selectType != 0)
            chosen->setMarked(Yellow);
    }
    MinimapTile record() const
    {
        MinimapTile out;
        out.flags = 1;
        if (flags & NotPathable)
            out.flags |= 2;
        const bool ground = !things.empty() && things.front()->type->ground && !things.front()->creature;
        if ((flags & NotWalkable) || !ground)
            out.flags |= 4;
        for (auto it = things.rbegin(); it != things.rend(); ++it) {
            if (!(*it)->creature && (*it)->type->bottomKind && (*it)->type->minimapColor != 0) {
                out.color = (*it)->type->minimapColor;
                break;
            }
        }
        const int speed = ground ? things.front()->type->groundSpeed : 100;
        out.speed = static_cast<uint8_t>(std::min(255, (speed + 9) / 10));
        return out;
    }
};
using TilePtr = std::shared_ptr<Tile>;

class Map
{
public:
    explicit Map(const Config& config)
        : m_config(config)
    { }

    TilePtr& tileAt(const Position& position)
    {
        TilePtr& tile = m_tiles[key(position)];
        if (!tile) {
            tile = std::make_shared<Tile>();
            tile->position = position;
        }
        return tile;
    }

    void add(const ThingPtr& thing, const Position& position, const int stackPos)
    {
        if (!thing || thing->id == 0)
            return;
        Tile& tile = *tileAt(position);
        addToTile(tile, thing, stackPos);
        notify(tile, *thing, false);
    }

    bool remove(const ThingPtr& thing)
    {
        if (!thing)
            return false;
        const auto found = m_tiles.find(key(thing->position));
        if (found == m_tiles.end() || !removeFromTile(*found->second, thing))
            return false;
        notify(*found->second, *thing, true);
        return true;
    }

    std::function<void(const Position&)> tileSoundHook;
    absl::flat_hash_map<uint64_t, MinimapTile> minimap;
    size_t minimapWrites { 0 };
    size_t coveredResets { 0 };

private:
    static uint64_t key(const Position& position)
    {
        return (static_cast<uint64_t>(position.x) << 24) ^ (static_cast<uint64_t>(position.y) << 8) ^ position.z;
    }

    void addToTile(Tile& tile, const ThingPtr& thing, const int stackPos)
    {
        const auto count = static_cast<uint8_t>(tile.things.size());
        size_t at = count;
        if (stackPos >= 0 && stackPos != 255) {
            at = std::min<size_t>(static_cast<size_t>(stackPos), count);
        } else {
            const uint8_t priority = thing->priority;
            const bool beforeEquals
                = stackPos != -2 && (priority == 5 || (priority == 4 && m_config.clientVersion < 854));
            for (size_t i = 0; i < count; ++i) {
                const uint8_t other = tile.things[i]->priority;
                if (beforeEquals ? other >= priority : other > priority) {
                    at = i;
                    break;
                }
            }
        }
        tile.markHighlighted(White);
        tile.things.insert(tile.things.begin() + static_cast<ptrdiff_t>(at), thing);
        const auto index = static_cast<int16_t>(at);
        if (tile.firstCreature >= index)
            ++tile.firstCreature;
        if (tile.lastCreature >= index)
            ++tile.lastCreature;
        if (thing->creature) {
            if (tile.firstCreature == -1 || tile.firstCreature > index)
                tile.firstCreature = index;
            if (tile.lastCreature < index)
                tile.lastCreature = index;
        }
        tile.count(*thing, 1);
        tile.flags |= thing->type->flags | (thing->light ? HasLight : 0u)
            | (tile.elevationCount != 0 ? static_cast<uint32_t>(ElevatedBelow) : 0u);
        if (thing->type->elevation != 0)
            ++tile.elevationCount;
        if (count > m_config.maxThings) {
            const ThingPtr surplus = tile.things[m_config.maxThings];
            removeFromTile(tile, surplus);
            if (surplus == thing)
                return;
        }
        tile.renumberFrom(at);
        thing->position = tile.position;
        thing->onAppear();
        if (thing->type->elevation != 0)
            tile.addElevation(thing->type->elevation, m_config.maxElevation);
        tile.updateSelection();
        if (m_config.tileEvents)
            ++m_events;
    }

    bool removeFromTile(Tile& tile, const ThingPtr& thing)
    {
        // The stack position the tile keeps finds the thing; the check makes it an identity search.
        const int at = thing->stackPos;
        if (at < 0 || at >= static_cast<int>(tile.things.size()) || tile.things[static_cast<size_t>(at)] != thing)
            return false;
        tile.markHighlighted(White);
        tile.things.erase(tile.things.begin() + at);
        tile.highlighted = -1;
        thing->stackPos = -1;
        thing->setMarked(White);
        tile.count(*thing, -1);
        if (thing->creature)
            tile.findCreatures();
        else {
            if (tile.firstCreature > at)
                --tile.firstCreature;
            if (tile.lastCreature > at)
                --tile.lastCreature;
        }
        tile.rebuildFlags();
        tile.renumberFrom(static_cast<size_t>(at));
        tile.updateSelection();
        if (thing->type->elevation != 0) {
            tile.drawElevation = 0;
            for (const ThingPtr& other : tile.things) {
                if (other->type->elevation != 0)
                    tile.addElevation(other->type->elevation, m_config.maxElevation);
            }
        }
        thing->onDisappear();
        if (m_config.tileEvents)
            ++m_events;
        return true;
    }

    void notify(Tile& tile, const Thing& thing, const bool removal)
    {
        if (removal && !m_views.empty() && thing.type->opaque)
            coveredResets += m_views.size();
        if (!thing.isItem())
            return;
        const MinimapTile record = tile.record();
        if (!tile.sentOnce || !(record == tile.sent)) {
            tile.sent = record;
            tile.sentOnce = true;
            minimap[key(tile.position)] = record;
            ++minimapWrites;
        }
        if (tileSoundHook)
            tileSoundHook(tile.position);
    }

    const Config& m_config;
    absl::flat_hash_map<uint64_t, TilePtr> m_tiles;
    std::vector<int> m_views;
    size_t m_events { 0 };
};

} // namespace complete

// One common item added on top of a stack that reaches the size, then removed, through the map,
// with the minimap taking its records as in the client.
void BM_MapAddRemoveThing(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    loadTypes();
    g_map.clean();
    g_map.init();
    absl::flat_hash_map<uint64_t, MinimapTile> minimap;
    g_map.setMinimapHook([&minimap](const Position& at, const MinimapTile& record) { minimap[packed(at)] = record; });
    g_map.setCentralPosition(Position(Origin, Origin, 7));
    const Position position(Origin, Origin, 7);
    for (int i = 0; i < size - 1; ++i)
        g_map.addThing(Item::create(i == 0 ? GroundId : CommonId), position, -1);
    // Held as the map takes it, as the protocol and scripts hand things over: no conversion per call.
    const ThingPtr moving = Item::create(CommonId);

    std::vector<ThingPtr> stack;
    for (int i = 0; i < size - 1; ++i)
        stack.push_back(Item::create(CommonId));

    // The plain map with the same stack: a ground of speed 150, then common items.
    plain::Map plainMap;
    for (int i = 0; i < size - 1; ++i) {
        auto thing = std::make_shared<plain::Thing>();
        thing->ground = i == 0;
        thing->groundSpeed = i == 0 ? 150 : 0;
        plainMap.add(thing, position);
    }
    const auto plainMoving = std::make_shared<plain::Thing>();
    plainMap.tileAt(position).selected = static_cast<int8_t>(size - 2);

    // The complete map with the same types, configuration and stack.
    complete::Type groundType;
    groundType.priority = 0;
    groundType.ground = true;
    groundType.bottomKind = true;
    groundType.groundSpeed = 150;
    complete::Type commonType;
    commonType.flags = HasCommonItem;
    complete::Config config;
    config.maxThings = g_gameConfig.getTileMaxThings();
    config.maxElevation = g_gameConfig.getTileMaxElevation();
    config.clientVersion = g_game.getClientVersion();
    complete::Map completeMap(config);
    const auto completeItem = [&](const complete::Type& type, const uint16_t id) {
        auto thing = std::make_shared<complete::Thing>();
        thing->type = &type;
        thing->id = id;
        thing->priority = type.priority;
        return thing;
    };
    for (int i = 0; i < size - 1; ++i)
        completeMap.add(i == 0 ? completeItem(groundType, GroundId) : completeItem(commonType, CommonId), position, -1);
    const complete::ThingPtr completeMoving = completeItem(commonType, CommonId);
    // A creature on the next position, as the map holds things of several kinds.
    complete::Type creatureType;
    creatureType.priority = 4;
    creatureType.flags = HasCreature | HasLight;
    const auto creature = std::make_shared<complete::Creature>();
    creature->type = &creatureType;
    creature->id = 1;
    creature->priority = 4;
    creature->creature = true;
    completeMap.add(creature, Position(Origin + 1, Origin, 7), -1);

    constexpr int Rounds = 1000;
    double mapTime = 0, plainTime = 0, completeTime = 0, vectorTime = 0, count = 0;
    const auto timed = [](double& total, const auto& work) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Rounds; ++i)
            work();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const std::array<std::function<void()>, 3> sides {
        [&] {
            timed(mapTime, [&] {
                g_map.addThing(moving, position, -1);
                benchmark::DoNotOptimize(g_map.removeThing(moving));
            });
        },
        [&] {
            timed(plainTime, [&] {
                plainMap.add(plainMoving, position);
                benchmark::DoNotOptimize(plainMap.remove(plainMoving, position));
            });
        },
        [&] {
            timed(completeTime, [&] {
                completeMap.add(completeMoving, position, -1);
                benchmark::DoNotOptimize(completeMap.remove(completeMoving));
            });
        },
    };
    size_t first = 0;
    for (auto _ : state) {
        // The side that goes first changes every round.
        for (size_t i = 0; i < sides.size(); ++i)
            sides[(first + i) % sides.size()]();
        first = (first + 1) % sides.size();

        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Rounds; ++i) {
            // A common item lands below the older ones, just above the ground.
            const auto at = stack.begin() + std::min<ptrdiff_t>(1, static_cast<ptrdiff_t>(stack.size()));
            stack.insert(at, moving);
            benchmark::DoNotOptimize(stack.data());
            stack.erase(std::find(stack.begin(), stack.end(), moving));
        }
        vectorTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        count += Rounds;
    }
    // All ended where they began, and one more add puts the thing at the same place in each; the
    // complete one also holds the same flags, selection and minimap records.
    g_map.addThing(moving, position, -1);
    plainMap.add(plainMoving, position);
    completeMap.add(completeMoving, position, -1);
    const TilePtr& tile = g_map.getTile(position);
    const plain::Tile& plainTile = plainMap.tileAt(position);
    const complete::Tile& completeTile = *completeMap.tileAt(position);
    if (!tile || tile->getThingCount() != static_cast<int>(plainTile.things.size())
        || moving->getStackPos() != plainMoving->stackPos)
        state.SkipWithError("the map and the plain implementation hold different stacks");
    else if (tile->getThingCount() != static_cast<int>(completeTile.things.size())
        || moving->getStackPos() != completeMoving->stackPos || tile->getFlags() != completeTile.flags
        || tile->getHighlightedStackPos() != completeTile.highlighted || minimap != completeMap.minimap)
        state.SkipWithError("the map and the complete implementation hold different tiles");
    state.counters["ns_per_add_remove"] = mapTime * 1e9 / count;
    state.counters["limit_ns"] = completeTime * 1e9 / count;
    state.counters["ratio"] = completeTime > 0 ? mapTime / completeTime : 0;
    state.counters["plain_ns"] = plainTime * 1e9 / count;
    state.counters["plain_ratio"] = plainTime > 0 ? mapTime / plainTime : 0;
    state.counters["vector_ns"] = vectorTime * 1e9 / count;
    g_map.setMinimapHook(nullptr);
    g_map.clean();
}
BENCHMARK(BM_MapAddRemoveThing)->Arg(1)->Arg(6)->Arg(11)->Unit(benchmark::kMicrosecond);

} // namespace
