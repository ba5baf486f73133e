// A map frame of 10,000 things of 100 types drawn through their thing types from warm textures,
// beside its limit: the draw pool's own add loop for the same quads (the same destination and source
// rectangles, textures and colour), which is what the thing layer adds its work to. The types come
// from a thing-type file and a sprite file the fixture maker writes; the pools run without GL, as the
// builder's side needs none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <framework/core/filestream.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>

#include <client/core/gameconfig.h>
#include <client/game/game.h>
#include <client/things/spritemanager.h>
#include <client/things/thingtype.h>
#include <client/things/thingtypemanager.h>

#include <tools/fixturemaker/datwriter.h>
#include <tools/fixturemaker/fixtureset.h>
#include <tools/fixturemaker/sprwriter.h>

#include "benchthings.h"

namespace {

constexpr int TypeCount = 100;
constexpr int Things = 10'000;

// Files, types and pools, made once and let go of at the end of the program.
class Scene
{
public:
    static Scene& get()
    {
        static Scene scene;
        return scene;
    }

    ~Scene()
    {
        g_drawPool.terminate();
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    bool ready() const { return m_ready; }
    const ThingTypePtr& type(const int i) const { return m_types[static_cast<size_t>(i % TypeCount)]; }

    static Point tile(const int i, const int frame) { return benchthings::tile(i, frame); }

private:
    Scene()
    {
        m_folder = benchthings::folder("things");
        benchthings::enterGame();
        // Items of the common kinds: most one tile, some 2 x 1 and 2 x 2 with a displacement.
        const fixtures::DatSpec dat = benchthings::commonItems(TypeCount);
        const fixtures::FixtureFiles files = fixtures::writeFixtureSet(m_folder, "bench", dat);

        g_resources.init(nullptr);
        g_resources.addSearchPath(m_folder.string());
        g_things.init();
        if (g_things.loadDat("/bench.dat") && g_sprites.loadSpr("/bench")) {
            g_drawPool.init(0);
            for (int i = 0; i < TypeCount; ++i)
                m_types.push_back(g_things.getThingType(static_cast<uint16_t>(100 + i), ThingCategoryItem));
            // Warm: every type's texture is built. The types are held here; the files are no
            // longer needed, and other benchmarks use the services.
            m_ready = std::all_of(m_types.begin(), m_types.end(),
                [](const ThingTypePtr& type) { return type->getTexture(0)->texture != nullptr; });
        }
        g_sprites.terminate();
        g_things.terminate();
        g_resources.terminate();
    }

    std::filesystem::path m_folder;
    std::vector<ThingTypePtr> m_types;
    bool m_ready { false };
};

void BM_ThingTypeDraw(benchmark::State& state)
{
    const Scene& scene = Scene::get();
    if (!scene.ready()) {
        state.SkipWithError("the generated thing files did not load");
        return;
    }
    benchthings::drawFrames(state, Things,
        [&](const int i, const int frame) { scene.type(i)->draw(Scene::tile(i, frame), 0, 0, 0, 0, 0); });
}
BENCHMARK(BM_ThingTypeDraw)->Unit(benchmark::kMicrosecond);

// The limit: the same quads added to the same pool straight, their rectangles worked out before.
void BM_ThingTypeDrawPoolLimit(benchmark::State& state)
{
    const Scene& scene = Scene::get();
    if (!scene.ready()) {
        state.SkipWithError("the generated thing files did not load");
        return;
    }
    struct Quad
    {
        Rect dest; // at frame 0
        Rect src;
        TexturePtr texture;
    };
    std::vector<Quad> quads;
    quads.reserve(Things);
    for (int i = 0; i < Things; ++i) {
        const ThingType& type = *scene.type(i);
        const PhaseTexturePtr record = type.getPhaseTexture(0);
        const FrameRect& frame = record->frames.front();
        const Point anchor = Point(32 * (type.getWidth() - 1), 32 * (type.getHeight() - 1)) + type.getDisplacement();
        quads.push_back(
            { Rect(Scene::tile(i, 0) + frame.offset - anchor, frame.rect.size()), frame.rect, record->texture });
    }
    DrawPool& pool = *g_drawPool.get(MAP);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        const Point shift(frame % 32, 0);
        g_drawPool.preDraw(MAP, [&] {
            for (const Quad& quad : quads)
                g_drawPool.addTexturedRect(quad.dest.translated(shift), quad.texture, quad.src, Color::white);
        });
        pool.takeFrame();
    }
    state.counters["ns_per_thing"] = benchmark::Counter(static_cast<double>(state.iterations()) * Things,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_ThingTypeDrawPoolLimit)->Unit(benchmark::kMicrosecond);

} // namespace
