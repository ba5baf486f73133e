// findPath across a 60 x 60 maze of grass (speed 150) at maxComplexity 50,000, beside a plain A*
// over the same cells held in arrays, with the same costs, heuristic and neighbour order (limit 3x).
// The maze's walls are positions without a tile inside the map's range, which the search refuses
// as it refuses any unwalkable tile. The ratio counter is findPath's time over the plain search's.
#include <algorithm>
#include <cmath>
#include <queue>
#include <vector>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <client/map/map.h>
#include <client/map/tile.h>
#include <client/objects/item.h>

#include "mapbenchtypes.h"

namespace {

constexpr int Side = 60;
constexpr int Origin = 1000;

// A maze of one-wide corridors carved by a depth-first walk from a fixed seed: true is open.
std::vector<bool> carveMaze()
{
    std::vector<bool> open(Side * Side, false);
    uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    std::vector<std::pair<int, int>> stack { { 1, 1 } };
    open[Side + 1] = true;
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        std::vector<std::pair<int, int>> choices;
        for (const auto [dx, dy] : { std::pair { 2, 0 }, { -2, 0 }, { 0, 2 }, { 0, -2 } }) {
            const int nx = x + dx, ny = y + dy;
            if (nx > 0 && ny > 0 && nx < Side - 1 && ny < Side - 1 && !open[ny * Side + nx])
                choices.emplace_back(nx, ny);
        }
        if (choices.empty()) {
            stack.pop_back();
            continue;
        }
        const auto [nx, ny] = choices[next() % choices.size()];
        open[((y + ny) / 2) * Side + (x + nx) / 2] = true;
        open[ny * Side + nx] = true;
        stack.emplace_back(nx, ny);
    }
    return open;
}

// The plain search: the cost of the step into a cell is 1.5 straight and 4.5 diagonal.
size_t gridAStar(const std::vector<bool>& open, const int start, const int goal)
{
    static constexpr int Offsets[8][2]
        = { { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, -1 }, { 0, 1 }, { 1, -1 }, { 1, 0 }, { 1, 1 } };
    std::vector<float> cost(open.size(), 1e30f);
    std::vector<int> previous(open.size(), -1);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
    const int gx = goal % Side, gy = goal / Side;
    cost[start] = 0;
    heap.emplace(0.0f, start);
    while (!heap.empty()) {
        const auto [total, cell] = heap.top();
        heap.pop();
        if (cell == goal)
            break;
        const int x = cell % Side, y = cell / Side;
        for (const auto& [dx, dy] : Offsets) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= Side || ny >= Side || !open[ny * Side + nx])
                continue;
            const int n = ny * Side + nx;
            const float c = cost[cell] + (dx && dy ? 4.5f : 1.5f);
            if (c >= cost[n])
                continue;
            cost[n] = c;
            previous[n] = cell;
            const float h = std::sqrt(static_cast<float>((nx - gx) * (nx - gx) + (ny - gy) * (ny - gy)));
            heap.emplace(c + h, n);
        }
    }
    size_t steps = 0;
    for (int cell = goal; previous[cell] != -1; cell = previous[cell])
        ++steps;
    return steps;
}

void BM_MapFindPathMaze(benchmark::State& state)
{
    mapbench::loadTypes();
    g_map.clean();
    g_map.init();
    g_map.setAwareRange({ 255, 255, 255, 255 });
    g_map.setCentralPosition(Position(Origin + Side / 2, Origin + Side / 2, 7));
    const std::vector<bool> open = carveMaze();
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            if (open[y * Side + x])
                g_map.addThing(Item::create(mapbench::GroundId), Position(Origin + x, Origin + y, 7));
        }
    }
    const int startCell = Side + 1;
    const int goalCell = (Side - 3) * Side + Side - 3;
    const Position start(Origin + 1, Origin + 1, 7);
    const Position goal(Origin + Side - 3, Origin + Side - 3, 7);

    size_t mapSteps = 0, gridSteps = 0;
    bool found = true;
    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                decltype(g_map.findPath(start, goal, 50000, 0)) result;
                const double elapsed = bench::secondsOf([&] { result = g_map.findPath(start, goal, 50000, 0); });
                mapSteps = result.first.size();
                found = found && result.second == Qrv::PathFindResultOk;
                return elapsed;
            },
            [&] { gridSteps = gridAStar(open, startCell, goalCell); });
    }
    if (!found)
        state.SkipWithError("findPath found no way through the maze");
    if (mapSteps != gridSteps)
        state.SkipWithError("the two searches disagree on the length of the way");
    state.counters["steps"] = static_cast<double>(mapSteps);
    const auto count = static_cast<double>(pair.rounds());
    pair.report(state, "us_per_search", "limit_us", 1e6, count);
    g_map.clean();
}
BENCHMARK(BM_MapFindPathMaze)->Unit(benchmark::kMicrosecond);

} // namespace
