// The map's hot lookups and stack changes with no view registered, each beside its limit in the
// same run: getTile hits and misses over a 128 x 128 area beside an absl::flat_hash_map lookup of
// the same positions (limit 2x), and a thing added to and removed from stacks of 1, 6 and 11 things
// through the map beside a plain implementation of what every change of a stack must keep (limit
// 1.5x): the tile found through a hash map of tiles, the stack insert and erase, each thing's stack
// position, the flag word with a count per bit, the creature indices, the selected stack position
// and the minimap record, written to a minimap table when it changed. A bare std::vector insert and
// erase of the same sizes stands beside both for scale (vector_ns). The ratio counter is the map's
// time over the plain implementation's.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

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

    double mapTime = 0, tableTime = 0, count = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const Position& position : probes)
            benchmark::DoNotOptimize(g_map.getTile(position).get());
        mapTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        start = std::chrono::steady_clock::now();
        for (const Position& position : probes) {
            const auto it = table.find(packed(position));
            benchmark::DoNotOptimize(it == table.end() ? nullptr : it->second.get());
        }
        tableTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        count += static_cast<double>(probes.size());
    }
    state.counters["ns_per_lookup"] = mapTime * 1e9 / count;
    state.counters["limit_ns"] = tableTime * 1e9 / count;
    state.counters["ratio"] = tableTime > 0 ? mapTime / tableTime : 0;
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
    void renumberFrom(const size_t first)
    {
        for (size_t i = first; i < things.size(); ++i)
            things[i]->stackPos = static_cast<int16_t>(i);
    }
    void findCreatures()
    {
        firstCreature = lastCreature = -1;
        for (size_t i = 0; i < things.size(); ++i) {
            if (things[i]->creature) {
                if (firstCreature < 0)
                    firstCreature = static_cast<int16_t>(i);
                lastCreature = static_cast<int16_t>(i);
            }
        }
    }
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

// One common item added on top of a stack that reaches the size, then removed, through the map.
void BM_MapAddRemoveThing(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    loadTypes();
    g_map.clean();
    g_map.init();
    g_map.setCentralPosition(Position(Origin, Origin, 7));
    const Position position(Origin, Origin, 7);
    for (int i = 0; i < size - 1; ++i)
        g_map.addThing(Item::create(i == 0 ? GroundId : CommonId), position, -1);
    const ItemPtr moving = Item::create(CommonId);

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

    constexpr int Rounds = 1000;
    double mapTime = 0, plainTime = 0, vectorTime = 0, count = 0;
    bool mapFirst = true;
    const auto runMap = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Rounds; ++i) {
            g_map.addThing(moving, position, -1);
            benchmark::DoNotOptimize(g_map.removeThing(moving));
        }
        mapTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const auto runPlain = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Rounds; ++i) {
            plainMap.add(plainMoving, position);
            benchmark::DoNotOptimize(plainMap.remove(plainMoving, position));
        }
        plainTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        // The side that goes first changes every round.
        if (mapFirst) {
            runMap();
            runPlain();
        } else {
            runPlain();
            runMap();
        }
        mapFirst = !mapFirst;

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
    // Both ended where they began, and one more add puts the thing at the same place in both.
    g_map.addThing(moving, position, -1);
    plainMap.add(plainMoving, position);
    const TilePtr& tile = g_map.getTile(position);
    const plain::Tile& plainTile = plainMap.tileAt(position);
    if (!tile || tile->getThingCount() != static_cast<int>(plainTile.things.size())
        || moving->getStackPos() != plainMoving->stackPos)
        state.SkipWithError("the map and the plain implementation hold different stacks");
    state.counters["ns_per_add_remove"] = mapTime * 1e9 / count;
    state.counters["limit_ns"] = plainTime * 1e9 / count;
    state.counters["vector_ns"] = vectorTime * 1e9 / count;
    state.counters["ratio"] = plainTime > 0 ? mapTime / plainTime : 0;
    g_map.clean();
}
BENCHMARK(BM_MapAddRemoveThing)->Arg(1)->Arg(6)->Arg(11)->Unit(benchmark::kMicrosecond);

} // namespace
