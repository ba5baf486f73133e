// The map's hot lookups and stack changes with no view registered, each beside its limit in the
// same run: getTile hits and misses over a 128 x 128 area beside an absl::flat_hash_map lookup of
// the same positions (limit 2x), and a thing added to and removed from stacks of 1, 6 and 11 things
// through the map beside a std::vector insert and erase of the same sizes (limit 3x). The ratio
// counter is the map's time over the limit's.
#include <algorithm>
#include <chrono>
#include <cstdint>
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

    constexpr int Rounds = 1000;
    double mapTime = 0, vectorTime = 0, count = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Rounds; ++i) {
            g_map.addThing(moving, position, -1);
            benchmark::DoNotOptimize(g_map.removeThing(moving));
        }
        mapTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        start = std::chrono::steady_clock::now();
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
    state.counters["ns_per_add_remove"] = mapTime * 1e9 / count;
    state.counters["limit_ns"] = vectorTime * 1e9 / count;
    state.counters["ratio"] = vectorTime > 0 ? mapTime / vectorTime : 0;
    g_map.clean();
}
BENCHMARK(BM_MapAddRemoveThing)->Arg(1)->Arg(6)->Arg(11)->Unit(benchmark::kMicrosecond);

} // namespace
