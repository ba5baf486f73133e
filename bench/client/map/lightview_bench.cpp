// The light view's two frame paths beside their limits in the same run. A changed scene: the light
// map of a 250 x 250 view with 200 sources, beside a plain loop that computes the same fall-off
// into the same buffer tile by tile over every source (limit 1.5x). An unchanged scene: the light
// pass's sources and the draw that finds nothing changed, beside hashing the same sources alone
// in a plain loop (limit 1.2x); ratio_to_collecting sets it beside the same pass without its draw,
// and the collected sources are checked to light the map as the plain loop's.
// The ratio counter is the light view's time over its limit's.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <client/map/lightview.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/stdext/hash.h>

namespace {

constexpr int MapSide = 250;
constexpr int Tile = 32;
constexpr int SourceCount = 200;

struct Scene
{
    std::vector<Point> points;
    std::vector<Light> lights;
};

// Lights of intensity 1 to 8 in palette colours, spread over the map.
Scene makeScene()
{
    std::mt19937 random(76);
    std::uniform_int_distribution<int> place(0, MapSide * Tile - 1);
    std::uniform_int_distribution<int> intensity(1, 8);
    std::uniform_int_distribution<int> color(1, 215);
    Scene scene;
    for (int i = 0; i < SourceCount; ++i) {
        scene.points.emplace_back(place(random), place(random));
        scene.lights.push_back({ static_cast<uint8_t>(intensity(random)), static_cast<uint8_t>(color(random)) });
    }
    return scene;
}

std::shared_ptr<LightView> makeView(const Scene& scene)
{
    auto view = std::make_shared<LightView>(Size(1, 1));
    view->resize(Size(MapSide, MapSide), Tile);
    view->setDark(true);
    view->setGlobalLight(Color(0.1f, 0.1f, 0.1f, 1.0f));
    for (size_t i = 0; i < scene.points.size(); ++i)
        view->addLightSource(scene.points[i], scene.lights[i], 1.0f);
    return view;
}

// The fall-off as written: every tile, every source, the brightest contribution per channel.
void plainLightMap(const Scene& scene, const Color& ambient, std::vector<uint8_t>& pixels)
{
    const double fallOff = static_cast<double>(0.2f);
    for (int y = 0; y < MapSide; ++y) {
        for (int x = 0; x < MapSide; ++x) {
            uint8_t* pixel = &pixels[(static_cast<size_t>(y) * MapSide + x) * 4];
            pixel[0] = static_cast<uint8_t>(ambient.r() * 255);
            pixel[1] = static_cast<uint8_t>(ambient.g() * 255);
            pixel[2] = static_cast<uint8_t>(ambient.b() * 255);
            pixel[3] = 255;
            for (size_t i = 0; i < scene.points.size(); ++i) {
                const Light& light = scene.lights[i];
                const int64_t dx = Tile / 2 + x * Tile - scene.points[i].x;
                const int64_t dy = Tile / 2 + y * Tile - scene.points[i].y;
                const int64_t d2 = dx * dx + dy * dy;
                if (static_cast<int64_t>(Tile) * Tile * light.intensity * light.intensity < d2)
                    continue;
                const double o = (light.intensity - std::sqrt(static_cast<double>(d2)) / Tile) * fallOff;
                if (o < 21474835.0 / 2147483648.0)
                    continue;
                const double r = std::min(1.0, o);
                const int steps[3] = { light.color / 36, (light.color / 6) % 6, light.color % 6 };
                for (int c = 0; c < 3; ++c)
                    pixel[c] = std::max<uint8_t>(pixel[c], static_cast<uint8_t>(r * (steps[c] * 51 / 255.0) * 255));
            }
        }
    }
    benchmark::DoNotOptimize(pixels.data());
}

double seconds(const std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LightViewUpdatePixels(benchmark::State& state)
{
    const Scene scene = makeScene();
    const auto view = makeView(scene);
    std::vector<uint8_t> plain(static_cast<size_t>(MapSide) * MapSide * 4);
    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                view->updatePixels();
                benchmark::DoNotOptimize(view->getPixels().data());
            },
            [&] { plainLightMap(scene, view->getGlobalLightColor(), plain); });
    }
    if (plain != view->getPixels())
        state.SkipWithError("the light map differs from the plain loop's");
    pair.report(state, "us_per_frame", "limit_us", 1e6, static_cast<double>(pair.rounds()));
}
BENCHMARK(BM_LightViewUpdatePixels)->Unit(benchmark::kMillisecond);

// One light pass of an unchanged scene in the light pool: the sources offered, the draw finding the
// frame's hash unchanged. The pool's own frame start and hand-over, the same for every pool, are
// outside both times, and each time is taken by one pair of clock reads.
void BM_LightViewUnchangedScene(benchmark::State& state)
{
    const bool ownPools = !g_drawPool.isInitialized();
    if (ownPools)
        g_drawPool.init(0);
    const Scene scene = makeScene();
    const auto view = makeView(scene);
    const Rect screen(0, 0, MapSide * Tile, MapSide * Tile);
    // The scene's arrays are read through locals, as the plain loop's are once the compiler hoists
    // them: a call per source would otherwise read them anew each time.
    const auto collect = [&] {
        LightView& light = *view;
        const Point* const points = scene.points.data();
        const Light* const lights = scene.lights.data();
        const size_t count = scene.points.size();
        light.clearSources();
        for (size_t i = 0; i < count; ++i)
            light.addLightSource(points[i], lights[i], 1.0f);
    };
    g_drawPool.preDraw(LIGHT, [&] {
        collect();
        view->draw(screen, screen);
    });

    bench::AlternatingPair pair;
    uint64_t hashed = 0;
    for (auto _ : state) {
        pair.round(
            [&] {
                double elapsed = 0;
                g_drawPool.preDraw(LIGHT, [&] {
                    elapsed = bench::secondsOf([&] {
                        collect();
                        view->draw(screen, screen);
                    });
                });
                return elapsed;
            },
            [&] {
                uint64_t running = 0;
                for (size_t i = 0; i < scene.points.size(); ++i) {
                    const Point& p = scene.points[i];
                    auto hash = static_cast<uint64_t>(static_cast<int64_t>(p.x * 15 + p.y + 1575));
                    hash = stdext::hash_combine(hash, scene.lights[i].intensity);
                    hash = stdext::hash_combine(hash, scene.lights[i].color);
                    running = stdext::hash_combine(running, hash);
                }
                benchmark::DoNotOptimize(running);
                hashed += running;
            });
    }
    if (view->getPixelUpdateCount() != 1)
        state.SkipWithError("an unchanged scene was computed again");
    pair.report(state, "us_per_frame", "limit_us", 1e6, static_cast<double>(pair.rounds()));

    // What the unchanged frame adds to collecting its sources: the draw that finds nothing new,
    // timed apart so that its clock read stays out of the ratio.
    constexpr int SplitPasses = 1000;
    double collectTime = 0, drawTime = 0;
    for (int pass = 0; pass < SplitPasses; ++pass) {
        g_drawPool.preDraw(LIGHT, [&] {
            const auto start = std::chrono::steady_clock::now();
            collect();
            const auto collected = std::chrono::steady_clock::now();
            view->draw(screen, screen);
            collectTime += seconds(start);
            drawTime += seconds(collected);
        });
    }
    state.counters["draw_us"] = drawTime * 1e6 / SplitPasses;
    state.counters["ratio_to_collecting"] = collectTime > 0 ? (collectTime + drawTime) / collectTime : 0;

    // The sources the fast path kept light the map as the plain loop does.
    std::vector<uint8_t> plain(static_cast<size_t>(MapSide) * MapSide * 4);
    plainLightMap(scene, view->getGlobalLightColor(), plain);
    view->updatePixels();
    if (plain != view->getPixels())
        state.SkipWithError("the collected sources light the map otherwise than the plain loop");
    benchmark::DoNotOptimize(hashed);
    if (ownPools)
        g_drawPool.terminate();
}
BENCHMARK(BM_LightViewUnchangedScene)->Unit(benchmark::kMicrosecond);

} // namespace
