// The map view's collection of visible tiles per camera step, beside its limit in the same run: a
// plain loop that visits the same cells of the same tiles in the same order and keeps every tile
// it finds (limit 2x, at 15 x 11 where the collection is serial). At 121 x 121 and 251 x 201 the
// collection runs on the thread pool; there the limit is the same view collecting serially, which
// the parallel run must beat. The ratio counter is the view's time over the limit's.
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <client/core/gameconfig.h>
#include <client/map/map.h>
#include <client/map/mapview.h>
#include <client/map/tile.h>
#include <client/objects/item.h>
#include <framework/core/threadpool.h>

#include "mapbenchtypes.h"

namespace {

constexpr int Origin = 2000;
using mapbench::CommonId;
using mapbench::GroundId;

// A dense world around the origin: a ground on three of every five positions of the sea floor, a
// common item on every third of them, and a few roofs one floor up.
void fillWorld(const int halfWidth, const int halfHeight)
{
    mapbench::loadTypes();
    g_map.clean();
    g_map.init();
    g_map.setAwareRange({ 255, 255, 255, 255 });
    g_map.setCentralPosition(Position(Origin, Origin, 7));
    for (int y = Origin - halfHeight - 4; y <= Origin + halfHeight + 4; ++y) {
        for (int x = Origin - halfWidth - 4; x <= Origin + halfWidth + 4; ++x) {
            const int cell = x * 7 + y * 13;
            if (cell % 5 < 3) {
                const TilePtr& tile = g_map.getOrCreateTile(Position(x, y, 7));
                tile->addThing(Item::create(GroundId), -1);
                if (cell % 3 == 0)
                    tile->addThing(Item::create(CommonId), -1);
            }
            if (cell % 17 == 0)
                g_map.getOrCreateTile(Position(x + 1, y + 1, 6))->addThing(Item::create(GroundId), -1);
        }
    }
}

MapViewPtr makeView(const int width, const int height)
{
    auto view = std::make_shared<MapView>();
    view->setLimitVisibleDimension(false);
    view->setVisibleDimension(Size(width, height));
    view->setCameraPosition(Position(Origin, Origin, 7));
    view->updateRect(Rect(0, 0, 800, 600));
    view->updateVisibleTiles();
    return view;
}

// One camera step of the view: the camera moves by a tile, back and forth, and the tiles are
// collected again. Returns the seconds it took.
double stepView(MapView& view, const int step)
{
    view.setCameraPosition(Position(Origin + (step % 2), Origin, 7));
    view.updateRect(view.getDestRect());
    const auto start = std::chrono::steady_clock::now();
    view.updateVisibleTiles();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The cells the view walks, in its order, with nothing decided per tile but its presence.
double plainLoop(const MapView& view, const int step, std::vector<Tile*>& found)
{
    const Size grid = view.getDrawDimension();
    const Point centre = view.getVirtualCenterOffset();
    const Position camera(Origin + (step % 2), Origin, 7);
    const auto start = std::chrono::steady_clock::now();
    found.clear();
    for (int floor = view.getCachedLastVisibleFloor(); floor >= view.getCachedFirstVisibleFloor(); --floor) {
        for (int diagonal = 0; diagonal < grid.width() + grid.height() - 1; ++diagonal) {
            const int advance = diagonal < grid.height() ? 0 : diagonal - grid.height();
            for (int x = advance, y = diagonal - advance; x < grid.width() && y >= 0; ++x, --y) {
                Position position(camera.x + x - centre.x, camera.y + y - centre.y, camera.z);
                if (!position.upDiagonal(static_cast<int8_t>(camera.z - floor)))
                    continue;
                if (const TilePtr& tile = g_map.getTile(position))
                    found.push_back(tile.get());
            }
        }
    }
    benchmark::DoNotOptimize(found.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(benchmark::State& state, const double viewTime, const double limitTime, const double steps)
{
    state.counters["us_per_step"] = viewTime * 1e6 / steps;
    state.counters["limit_us"] = limitTime * 1e6 / steps;
    state.counters["ratio"] = limitTime > 0 ? viewTime / limitTime : 0;
}

void BM_MapViewUpdateVisibleTilesSerial(benchmark::State& state)
{
    fillWorld(12, 10);
    const MapViewPtr view = makeView(15, 11);
    std::vector<Tile*> found;
    bench::AlternatingPair pair;
    int step = 0;
    for (auto _ : state) {
        ++step;
        pair.round([&] { return stepView(*view, step); }, [&] { return plainLoop(*view, step, found); });
    }
    report(state, pair.measured(), pair.reference(), static_cast<double>(pair.rounds()));
    g_map.clean();
}
BENCHMARK(BM_MapViewUpdateVisibleTilesSerial)->Unit(benchmark::kMicrosecond);

// The parallel collection beside the same view collecting serially, which it does while the pool
// is stopped. The serial steps are timed once, before the rounds, rather than in turns with them:
// stopping and starting the pool in every round would hand the parallel side workers just started.
void BM_MapViewUpdateVisibleTilesParallel(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    fillWorld(width / 2 + 2, height / 2 + 2);
    const MapViewPtr view = makeView(width, height);

    constexpr int SerialSteps = 8;
    g_threadPool.terminate();
    double serialTime = 0;
    for (int step = 0; step < SerialSteps; ++step)
        serialTime += stepView(*view, step);
    g_threadPool.start();

    double viewTime = 0, steps = 0;
    int step = 0;
    for (auto _ : state) {
        viewTime += stepView(*view, ++step);
        ++steps;
    }
    report(state, viewTime, serialTime * steps / SerialSteps, steps);
    state.counters["tasks"] = static_cast<double>(view->getCollectionTaskCount());
    g_map.clean();
}
BENCHMARK(BM_MapViewUpdateVisibleTilesParallel)
    ->Args({ 121, 121 })
    ->Args({ 251, 201 })
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
