// The spectator query the map views and scripts run every frame: getSpectatorsInRangeEx over the
// default view of 18 x 14 tiles holding 50 creatures (a few sharing tiles, one listed on two tiles as
// while walking), beside a plain scan of the same tiles' creature lists through getTile with no
// repeat check (limit 1.5x). The ratio counter is the query's time over the scan's.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <client/map/map.h>
#include <client/map/tile.h>
#include <client/objects/creature.h>
#include <client/objects/item.h>

#include "mapbenchtypes.h"

namespace {

constexpr int Origin = 1000;
constexpr int Creatures = 50;

void BM_MapSpectatorsInView(benchmark::State& state)
{
    mapbench::loadTypes();
    g_map.clean();
    g_map.init();
    const Position centre(Origin, Origin, 7);
    g_map.setCentralPosition(centre);
    const AwareRange range = g_map.getAwareRange();

    std::vector<Position> area;
    for (int y = centre.y - range.top; y <= centre.y + range.bottom; ++y) {
        for (int x = centre.x - range.left; x <= centre.x + range.right; ++x) {
            const Position position(x, y, 7);
            g_map.addThing(Item::create(mapbench::GroundId), position, -1);
            area.push_back(position);
        }
    }
    std::vector<CreaturePtr> creatures;
    for (int i = 0; i < Creatures; ++i) {
        const auto creature = std::make_shared<Monster>();
        creature->setId(static_cast<uint32_t>(0x40000000 + i));
        g_map.addCreature(creature);
        // Spread over the area with a stride that makes some tiles hold two.
        g_map.addThing(creature, area[static_cast<size_t>(i * 5) % area.size()], -1);
        creatures.push_back(creature);
    }
    g_map.getOrCreateTile(area[1])->addThing(creatures.front(), -1);

    size_t found = 0;
    bench::AlternatingPair pair;
    for (auto _ : state) {
        // Each side's list is let go outside its time.
        pair.round(
            [&] {
                std::vector<CreaturePtr> spectators;
                const double elapsed = bench::secondsOf([&] {
                    spectators
                        = g_map.getSpectatorsInRangeEx(centre, false, range.left, range.right, range.top, range.bottom);
                    benchmark::DoNotOptimize(spectators.data());
                });
                found = spectators.size();
                return elapsed;
            },
            [&] {
                std::vector<CreaturePtr> scanned;
                return bench::secondsOf([&] {
                    scanned.reserve(g_map.getKnownCreatureCount());
                    for (const Position& position : area) {
                        if (const TilePtr& tile = g_map.getTile(position))
                            tile->appendCreatures(scanned);
                    }
                    benchmark::DoNotOptimize(scanned.data());
                });
            });
    }
    if (found != Creatures)
        state.SkipWithError("the query did not find every creature once");
    const auto count = static_cast<double>(pair.rounds());
    pair.report(state, "us_per_query", "limit_us", 1e6, count);
    g_map.clean();
}
BENCHMARK(BM_MapSpectatorsInView)->Unit(benchmark::kMicrosecond);

} // namespace
