// A frame of sprites through the draw pools, as the map view and the interface draw them: building
// it on the builder's side (ns per add, heap allocations per steady frame) and replaying it on the
// render thread, each beside its limit, a hand-written loop that fills one vertex array with the
// same quads and draws it with one call. The sprites come from one atlas layer with one state, so
// the pool's frame is one record: one draw call. Needs an X display (Xvfb with Mesa will do).
#include <cstdlib>
#include <vector>

#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/image.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/paintershaderprogram.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/textureatlas.h>
#include <framework/platform/x11window.h>

#include <bench/allocationcounter.h>

namespace {

constexpr Size Screen { 512, 512 };

// The window, GL and the pools with small atlases, made once; sixteen 8 x 8 sprites already copied
// into both atlases.
class Scene
{
public:
    static Scene* get()
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return nullptr;
        // Let go of before the globals it uses, at the end of the program.
        static Scene scene;
        return scene.m_ready ? &scene : nullptr;
    }

    ~Scene()
    {
        if (!m_ready)
            return;
        m_textures.clear();
        g_drawPool.terminate();
        g_graphics.setAtlasSizes(0, 2048, 8192);
        g_graphics.terminate();
        g_window.terminate();
    }

    // Sprite i of a frame: moved by the frame number, so that every frame is a new one.
    static Rect spriteRect(const int i, const int frame)
    {
        return { (i * 37 + frame) % (Screen.width() - 8), (i * 11 + i / 7) % (Screen.height() - 8), 8, 8 };
    }

    const TexturePtr& texture(const int i) const { return m_textures[i % m_textures.size()]; }

private:
    Scene()
    {
        g_window.init();
        if (!g_x11Window.isCreated())
            return;
        g_graphics.init();
        g_graphics.resize(Screen);
        g_graphics.setAtlasSizes(1024, 1024, 8192);
        g_drawPool.init(0);
        for (uint32_t i = 0; i < 16; ++i) {
            auto image = std::make_shared<Image>(Size(8, 8));
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    image->setPixel(x, y, 0xFF000000u | (i * 16) | (x * 30) << 8);
            auto texture = std::make_shared<Texture>(image);
            texture->allowAtlasCache();
            texture->create();
            g_drawPool.getForegroundAtlas()->addTexture(texture);
            g_drawPool.getMapAtlas()->addTexture(texture);
            m_textures.push_back(std::move(texture));
        }
        g_drawPool.getForegroundAtlas()->flush();
        g_drawPool.getMapAtlas()->flush();
        m_ready = true;
    }

    std::vector<TexturePtr> m_textures;
    bool m_ready { false };
};

void buildFrame(const Scene& scene, const int sprites, const int frame, const DrawPoolType type = FOREGROUND_MAP)
{
    g_drawPool.preDraw(type, [&] {
        for (int i = 0; i < sprites; ++i)
            g_drawPool.addTexturedRect(Scene::spriteRect(i, frame), scene.texture(i), Rect(0, 0, 8, 8));
    });
}

void BM_DrawPoolBuild(benchmark::State& state)
{
    const Scene* scene = Scene::get();
    if (!scene) {
        state.SkipWithError("no X display");
        return;
    }
    const int sprites = static_cast<int>(state.range(0));
    // The foreground-map pool, or the map pool with its frame hash and frame buffer.
    const auto type = static_cast<DrawPoolType>(state.range(1));
    DrawPool& pool = *g_drawPool.get(type);
    int frame = 0;
    // Warm the free lists and record storage, as the frames before do in the program.
    for (; frame < 3; ++frame) {
        buildFrame(*scene, sprites, frame, type);
        pool.takeFrame();
    }
    const uint64_t allocations = bench::allocationCount();
    for (auto _ : state) {
        buildFrame(*scene, sprites, ++frame, type);
        // The render thread takes each frame, as it does once a frame.
        pool.takeFrame();
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(bench::allocationCount() - allocations) / frames;
    state.counters["records"] = static_cast<double>(pool.getRenderedRecordCount());
    state.counters["ns_per_add"] = benchmark::Counter(
        frames * sprites, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_DrawPoolBuild)
    ->Args({ 1000, FOREGROUND_MAP })
    ->Args({ 10000, FOREGROUND_MAP })
    ->Args({ 1000, MAP })
    ->Args({ 10000, MAP })
    ->Unit(benchmark::kMicrosecond);

// The limit of building: the same quads written by hand into one vertex array.
void BM_HandWrittenBuild(benchmark::State& state)
{
    const int sprites = static_cast<int>(state.range(0));
    CoordsBuffer buffer(static_cast<size_t>(sprites) * 12);
    int frame = 0;
    for (auto _ : state) {
        buffer.clear();
        ++frame;
        for (int i = 0; i < sprites; ++i) {
            const Rect dest = Scene::spriteRect(i, frame);
            const int u = (i % 16) * 8;
            buffer.addQuad(dest.left(), dest.top(), dest.right() + 1, dest.bottom() + 1, u, 0, u + 8, 8);
        }
        benchmark::DoNotOptimize(buffer.getVertices());
    }
    state.counters["ns_per_add"] = benchmark::Counter(static_cast<double>(state.iterations()) * sprites,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_HandWrittenBuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The render thread's replay of the pool's frame, finished by the driver.
void BM_DrawPoolReplay(benchmark::State& state)
{
    const Scene* scene = Scene::get();
    if (!scene) {
        state.SkipWithError("no X display");
        return;
    }
    const int sprites = static_cast<int>(state.range(0));
    buildFrame(*scene, sprites, 0);
    g_painter->setResolution(Screen);
    g_drawPool.drawPool(FOREGROUND_MAP);
    for (auto _ : state) {
        // A pool without a frame buffer draws its last frame again.
        g_drawPool.drawPool(FOREGROUND_MAP);
        glFinish();
    }
    state.counters["draw_calls"] = static_cast<double>(g_drawPool.get(FOREGROUND_MAP)->getRenderedRecordCount());
}
BENCHMARK(BM_DrawPoolReplay)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The limit of replaying: the quads from one vertex array in one raw draw call, with the painter's
// textured program and the atlas layer bound once.
void BM_HandWrittenReplay(benchmark::State& state)
{
    const Scene* scene = Scene::get();
    if (!scene) {
        state.SkipWithError("no X display");
        return;
    }
    const int sprites = static_cast<int>(state.range(0));
    const AtlasRegion* region = TextureAtlas::usableRegion(*scene->texture(0), Texture::ForegroundAtlas);
    CoordsBuffer buffer(static_cast<size_t>(sprites) * 12);
    for (int i = 0; i < sprites; ++i) {
        const Rect dest = Scene::spriteRect(i, 0);
        const AtlasRegion* sprite = TextureAtlas::usableRegion(*scene->texture(i), Texture::ForegroundAtlas);
        buffer.addQuad(dest.left(), dest.top(), dest.right() + 1, dest.bottom() + 1, sprite->x, sprite->y,
            sprite->x + 8, sprite->y + 8);
    }
    g_painter->resetState();
    g_painter->setResolution(Screen);
    g_painter->setTexture(region->layerTexture.get());
    // One draw through the painter sets the program and its uniforms; the loop then only draws.
    g_painter->drawCoords(buffer);
    for (auto _ : state) {
        glVertexAttribPointer(PainterShaderProgram::VertexAttribute, 2, GL_FLOAT, GL_FALSE, 0, buffer.getVertices());
        glVertexAttribPointer(
            PainterShaderProgram::TextureCoordAttribute, 2, GL_FLOAT, GL_FALSE, 0, buffer.getTextureCoords());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(buffer.getVertexCount()));
        glFinish();
    }
    state.counters["draw_calls"] = 1;
}
BENCHMARK(BM_HandWrittenReplay)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
