// Text as the interface and the game objects draw it, beside its limit: laying a text out and
// building its quads (ns per glyph, for 100 B and 10 kB), and wrapping ASCII and CJK text (MB/s),
// each beside a plain pass over the same bytes that looks every glyph up in a 256-entry table and
// moves a pen. A cached text drawn unchanged is one draw-pool add and no allocation; beside it the
// same draw after the text moved, which builds the quads again. The font is the fixture maker's
// glyph sheet; no GL is needed (only the texture upload would need it).
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <framework/core/resourcemanager.h>
#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/cachedtext.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/texturemanager.h>
#include <framework/qvml/qvmldocument.h>

#include <bench/allocationcounter.h>
#include <tools/fixturemaker/fontwriter.h>

namespace {

class FontScene
{
public:
    static FontScene& get()
    {
        static FontScene scene;
        return scene;
    }

    ~FontScene()
    {
        m_font = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    const BitmapFont& font() const { return *m_font; }
    const BitmapFontPtr& fontPtr() const { return m_font; }

    // Printable ASCII in words of 2 to 9 letters, a newline about every 60 bytes.
    static std::string asciiText(const size_t bytes)
    {
        std::string text;
        uint32_t seed = 12345;
        while (text.size() < bytes) {
            seed = seed * 1103515245u + 12345u;
            const size_t word = 2 + (seed >> 16) % 8;
            for (size_t i = 0; i < word && text.size() < bytes; ++i)
                text += static_cast<char>('a' + (seed >> (i + 3)) % 26);
            if (text.size() < bytes)
                text += text.size() % 60 < 8 ? '\n' : ' ';
        }
        return text;
    }

    // CJK ideographs of three UTF-8 bytes each, without spaces.
    static std::string cjkText(const size_t bytes)
    {
        std::string text;
        for (uint32_t i = 0; text.size() + 3 <= bytes; ++i) {
            const uint32_t codePoint = 0x4E00 + (i * 37) % 0x5000;
            text += static_cast<char>(0xE0 | codePoint >> 12);
            text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (codePoint & 0x3F));
        }
        return text;
    }

private:
    FontScene()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-fontbench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        const fixtures::GlyphSheet sheet = fixtures::standardGlyphSheet();
        const std::vector<uint8_t> png = fixtures::glyphSheetPng(sheet);
        std::ofstream(m_root / "sheet.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        g_resources.init(nullptr);
        g_resources.addSearchPath(m_root.string());
        g_textures.init();
        // Pools without GL keep their rules and draw nothing; the sprite benchmarks bring up their own.
        if (!g_drawPool.isInitialized())
            g_drawPool.init(0);

        std::istringstream in(fixtures::fontMarkup("bench", "sheet.png", sheet, { "spacing: 1 2" }));
        const auto document = QVMLDocument::parse(in, "/bench.qvfont", {});
        m_font = std::make_shared<BitmapFont>("bench");
        m_font->load(*document->at("Font"));
    }

    std::filesystem::path m_root;
    BitmapFontPtr m_font;
};

void setGlyphRate(benchmark::State& state, const size_t glyphs)
{
    state.counters["ns_per_glyph"] = benchmark::Counter(static_cast<double>(state.iterations()) * glyphs,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * glyphs));
}

// Positions, the text box and the quads of a text in a rectangle, as a widget's text is drawn.
void BM_TextLayout(benchmark::State& state)
{
    const BitmapFont& font = FontScene::get().font();
    const std::string text = FontScene::asciiText(static_cast<size_t>(state.range(0)));
    std::vector<Point> positions;
    CoordsBuffer coords(text.size() * 12);
    Size box;
    const auto pass = [&] {
        font.calculateGlyphsPositions(text, Fw::AlignCenter, positions, &box);
        font.fillTextCoords(coords, text, box, Fw::AlignCenter, Rect(0, 0, 4096, 4096), positions);
    };
    // The first pass grows the positions and the thread's line widths; none after it allocates.
    pass();
    const uint64_t allocations = bench::allocationCount();
    for (auto _ : state) {
        pass();
        benchmark::DoNotOptimize(coords.getVertices());
    }
    setGlyphRate(state, text.size());
    state.counters["allocs_per_pass"]
        = static_cast<double>(bench::allocationCount() - allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TextLayout)->Arg(100)->Arg(10000);

// The positions and the text box alone, as measuring a widget's text costs.
void BM_GlyphPositions(benchmark::State& state)
{
    const BitmapFont& font = FontScene::get().font();
    const std::string text = FontScene::asciiText(static_cast<size_t>(state.range(0)));
    std::vector<Point> positions;
    Size box;
    for (auto _ : state) {
        font.calculateGlyphsPositions(text, Fw::AlignCenter, positions, &box);
        benchmark::DoNotOptimize(positions.data());
    }
    setGlyphRate(state, text.size());
}
BENCHMARK(BM_GlyphPositions)->Arg(100)->Arg(10000);

// The limit: one table lookup per byte and a pen that moves, with a position written.
void BM_GlyphTableLimit(benchmark::State& state)
{
    const std::string text = state.range(1) == 0 ? FontScene::asciiText(static_cast<size_t>(state.range(0)))
                                                 : FontScene::cjkText(static_cast<size_t>(state.range(0)));
    std::array<int, 256> advances {};
    for (int glyph = 0; glyph < 256; ++glyph)
        advances[glyph] = FontScene::get().font().getGlyphAdvance(static_cast<uint8_t>(glyph));
    std::vector<Point> positions(text.size());
    for (auto _ : state) {
        int x = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            positions[i].x = x;
            x += advances[static_cast<uint8_t>(text[i])];
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
    }
    setGlyphRate(state, text.size());
}
BENCHMARK(BM_GlyphTableLimit)->Args({ 100, 0 })->Args({ 10000, 0 })->Args({ 10000, 1 });

// Wrapping to a widget's width: 0 ASCII words, 1 CJK ideographs.
void BM_WrapText(benchmark::State& state)
{
    const BitmapFont& font = FontScene::get().font();
    const std::string text = state.range(1) == 0 ? FontScene::asciiText(static_cast<size_t>(state.range(0)))
                                                 : FontScene::cjkText(static_cast<size_t>(state.range(0)));
    const TextWrapOptions options;
    for (auto _ : state)
        benchmark::DoNotOptimize(font.wrapText(text, 200, options));
    setGlyphRate(state, text.size());
}
BENCHMARK(BM_WrapText)->Args({ 10000, 0 })->Args({ 10000, 1 });

// A frame of 100 cached texts, unchanged (arg 0) or each moved by a pixel (arg 1).
void BM_CachedTextDraw(benchmark::State& state)
{
    const FontScene& scene = FontScene::get();
    const bool moving = state.range(0) != 0;
    std::vector<CachedText> texts(100);
    for (size_t i = 0; i < texts.size(); ++i) {
        texts[i].setFont(scene.fontPtr());
        texts[i].setText("Creature " + std::to_string(i));
    }
    DrawPool& pool = *g_drawPool.get(FOREGROUND_MAP);
    int frame = 0;
    const auto drawFrame = [&] {
        ++frame;
        g_drawPool.preDraw(FOREGROUND_MAP, [&] {
            for (size_t i = 0; i < texts.size(); ++i) {
                const int shift = moving ? frame % 2 : 0;
                texts[i].draw(
                    Rect(static_cast<int>(i % 10) * 100 + shift, static_cast<int>(i / 10) * 20, 100, 20), Color::white);
            }
        });
        pool.takeFrame();
    };
    for (int warm = 0; warm < 3; ++warm)
        drawFrame();
    const uint64_t allocations = bench::allocationCount();
    for (auto _ : state)
        drawFrame();
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(bench::allocationCount() - allocations) / frames;
    state.counters["records_per_frame"] = static_cast<double>(pool.getRenderedRecordCount());
    state.counters["ns_per_text"] = benchmark::Counter(frames * static_cast<double>(texts.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_CachedTextDraw)->Arg(0)->Arg(1);

} // namespace
