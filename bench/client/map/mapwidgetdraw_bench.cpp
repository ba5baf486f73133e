// The map widget's draw pools for a full 15 x 11 screen of the dense map parsed from the wire (map,
// creature information and light, as UIMap::draw builds them each frame), beside its limit in the same
// run: a minimal loop that emits the very quads the widget's pools held, with the same textures and
// colours, into the same pools (the limit: 3x). The ratio counter is the widget's time over the loop's.
#include <algorithm>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/map/mapview.h>
#include <client/ui/uimap.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/net/inputmessage.h>

#include "densemap.h"

namespace {

using namespace densemap;

constexpr DrawPoolType Pools[] = { MAP, CREATURE_INFORMATION, LIGHT };

// One quad of a pool's frame as the loop emits it again.
struct Quad
{
    DrawPoolType pool;
    TexturePtr texture;
    Color color;
    Rect dest;
    Rect src;
};

// The quads of the frames the pools hold now, each record's coordinates cut into their quads.
std::vector<Quad> quadsOfFrames()
{
    std::vector<Quad> quads;
    for (const DrawPoolType type : Pools) {
        for (const DrawPool::DrawObject& record : g_drawPool.get(type)->getRenderList()) {
            if (!record.coords)
                continue;
            const float* v = record.coords->getVertices();
            const float* t = record.coords->isTextured() ? record.coords->getTextureCoords() : nullptr;
            for (size_t first = 0; first + 6 <= record.coords->getVertexCount(); first += 6) {
                float left = v[first * 2], top = v[first * 2 + 1], right = left, bottom = top;
                float u1 = t ? t[first * 2] : 0, v1 = t ? t[first * 2 + 1] : 0, u2 = u1, v2 = v1;
                for (size_t i = first; i < first + 6; ++i) {
                    left = std::min(left, v[i * 2]);
                    right = std::max(right, v[i * 2]);
                    top = std::min(top, v[i * 2 + 1]);
                    bottom = std::max(bottom, v[i * 2 + 1]);
                    if (t) {
                        u1 = std::min(u1, t[i * 2]);
                        u2 = std::max(u2, t[i * 2]);
                        v1 = std::min(v1, t[i * 2 + 1]);
                        v2 = std::max(v2, t[i * 2 + 1]);
                    }
                }
                const auto rect = [](const float l, const float tp, const float r, const float b) {
                    return Rect(
                        static_cast<int>(l), static_cast<int>(tp), static_cast<int>(r - l), static_cast<int>(b - tp));
                };
                quads.push_back({ type, record.state.texture, record.state.color, rect(left, top, right, bottom),
                    t ? rect(u1, v1, u2, v2) : Rect() });
            }
        }
    }
    return quads;
}

void BM_MapWidgetDrawPools(benchmark::State& state)
{
    const Scene scene;
    if (!scene.loaded() || !Scene::fullRange()) {
        state.SkipWithError("the thing types did not load, or the aware range is not a full description's");
        return;
    }
    const auto protocol = ProtocolGame::create();
    const auto message = InputMessage::create();
    scene.refill(*message);
    if (!Scene::parse(*protocol, message)) {
        state.SkipWithError("the description did not parse whole");
        return;
    }
    g_drawPool.init(0);
    const auto map = std::make_shared<UIMap>();
    map->setRect(Rect(0, 0, 15 * 32, 11 * 32));
    map->setVisibleDimension(Size(15, 11));
    map->setCameraPosition(Centre);

    // One frame of the widget, as the client's step and its pool builders run it.
    const auto widgetFrame = [&] {
        map->updateMapRect();
        map->getMapView()->preLoad();
        map->draw(MAP);
        map->draw(LIGHT);
    };
    widgetFrame();
    for (const DrawPoolType type : Pools)
        g_drawPool.get(type)->takeFrame();
    const std::vector<Quad> quads = quadsOfFrames();
    const auto loopFrame = [&] {
        for (const DrawPoolType type : Pools)
            g_drawPool.preDraw(type, [&] {
                DrawPool& pool = *g_drawPool.get(type);
                for (const Quad& quad : quads)
                    if (quad.pool == type)
                        pool.add(quad.color, quad.texture, DrawPool::DrawCall::rectangle(quad.dest, quad.src));
            });
    };

    // Each frame is taken from the pools outside its time, as the render thread would.
    const auto timed = [](const auto& frame) {
        const double elapsed = bench::secondsOf(frame);
        for (const DrawPoolType type : Pools)
            g_drawPool.get(type)->takeFrame();
        return elapsed;
    };
    bench::AlternatingPair pair;
    for (auto _ : state)
        pair.round([&] { return timed(widgetFrame); }, [&] { return timed(loopFrame); });
    const auto frames = static_cast<double>(pair.rounds());
    if (quads.empty())
        state.SkipWithError("the widget drew nothing");
    pair.report(state, "us_per_frame", "limit_us", 1e6, frames);
    state.counters["quads"] = static_cast<double>(quads.size());
    map->destroy();
    g_drawPool.terminate();
}
BENCHMARK(BM_MapWidgetDrawPools)->Unit(benchmark::kMicrosecond);

} // namespace
