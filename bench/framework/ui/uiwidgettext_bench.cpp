// Widget text on the paths users take, each beside its limit in the same run. Setting 10 kB of
// wrapped text on a label, beside the font's own wrap and layout of the same bytes (what any label
// must do at least). Drawing 1,000 unchanged labels through g_ui.render, beside 1,000 cached texts
// of the same texts and rects drawn straight into the pool; afterwards a label whose quads were
// emptied must still draw none, which shows that no label laid its text out or built it again.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <framework/core/clock.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/cachedtext.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/texturemanager.h>
#include <framework/ui/uiwidget.h>

#include <tools/fixturemaker/fontwriter.h>

#include "interfacefixture.h"

namespace {

constexpr int WrapWidth = 400;
constexpr size_t TextBytes = 10 * 1024;
constexpr int Labels = 1000;
constexpr int LabelColumns = 20;

// The fixture maker's glyph sheet as the font "label" of g_fonts, from files in a folder of its own.
class LabelFont
{
public:
    static const BitmapFontPtr& get()
    {
        static LabelFont font;
        return font.m_font;
    }

    ~LabelFont()
    {
        m_font = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

private:
    LabelFont()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-labelbench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        const fixtures::GlyphSheet sheet = fixtures::standardGlyphSheet();
        const std::vector<uint8_t> png = fixtures::glyphSheetPng(sheet);
        std::filesystem::create_directories(m_root / "labelbench");
        std::ofstream(m_root / "labelbench" / "sheet.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        std::ofstream(m_root / "labelbench" / "label.qvfont") << fixtures::fontMarkup("label", "sheet.png", sheet);
        g_resources.init(nullptr);
        g_resources.addSearchPath(m_root.string());
        g_textures.init();
        if (!g_fonts.importFont("/labelbench/label"))
            std::abort();
        m_font = g_fonts.getFont("label");
    }

    std::filesystem::path m_root;
    BitmapFontPtr m_font;
};

// Words of 2 to 9 letters with blanks, varied by the seed.
std::string words(const size_t bytes, uint32_t seed)
{
    std::string text;
    while (text.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        const size_t word = 2 + (seed >> 16) % 8;
        for (size_t i = 0; i < word && text.size() < bytes; ++i)
            text += static_cast<char>('a' + (seed >> (i + 3)) % 26);
        if (text.size() < bytes)
            text += ' ';
    }
    return text;
}

// Draw pools without GL keep their rules and draw nothing; a benchmark that brought them up takes
// them down again.
class PoolsUp
{
public:
    PoolsUp()
        : m_owned(!g_drawPool.isInitialized())
    {
        if (m_owned)
            g_drawPool.init(0);
    }
    ~PoolsUp()
    {
        if (m_owned)
            g_drawPool.terminate();
    }
    PoolsUp(const PoolsUp&) = delete;
    PoolsUp& operator=(const PoolsUp&) = delete;

private:
    bool m_owned;
};

void BM_SetTextOfTenKilobytesWrapped(benchmark::State& state)
{
    ensureInterfaceCore();
    const PoolsUp pools;
    const BitmapFontPtr& font = LabelFont::get();
    // Two texts in turn, so that every set is a change.
    const std::string texts[2] = { words(TextBytes, 7), words(TextBytes, 11) };

    const UIWidgetPtr label = std::make_shared<UIWidget>();
    g_ui.getRootWidget()->addChild(label);
    label->setRect(Rect(0, 0, WrapWidth, 600));
    label->setFont("label");
    label->setTextWrap(true);

    std::vector<Point> positions;
    Size box;
    const TextWrapOptions options;
    bench::AlternatingPair pair;
    size_t turn = 0;
    for (auto _ : state) {
        const std::string& text = texts[turn++ % 2];
        pair.round(
            [&] {
                const double elapsed = bench::secondsOf([&] { label->setText(text); });
                benchmark::DoNotOptimize(label->getTextSize());
                return elapsed;
            },
            [&] {
                const double elapsed = bench::secondsOf([&] {
                    const std::string wrapped = font->wrapText(text, WrapWidth, options);
                    font->calculateGlyphsPositions(wrapped, Fw::AlignCenter, positions, &box);
                });
                benchmark::DoNotOptimize(box);
                return elapsed;
            });
    }
    const bool sameLayout = label->getTextSize() == box;
    label->destroy();
    g_dispatcher.poll();

    const auto iterations = static_cast<double>(pair.rounds());
    pair.report(state, "us_per_set", "limit_us", 1e6, iterations);
    state.SetBytesProcessed(static_cast<int64_t>(iterations * TextBytes));
    if (!sameLayout)
        state.SkipWithError("the label's layout differs from the font's");
}

void BM_RedrawOfThousandUnchangedLabels(benchmark::State& state)
{
    ensureInterfaceCore();
    const PoolsUp pools;
    const BitmapFontPtr& font = LabelFont::get();
    DrawPool* pool = g_drawPool.get(FOREGROUND);
    g_fonts.setDefaultWidgetFont(font);

    const UIWidgetPtr panel = std::make_shared<UIWidget>();
    g_ui.getRootWidget()->addChild(panel);
    panel->setRect(g_ui.getRootWidget()->getRect());
    std::vector<UIWidgetPtr> labels;
    std::vector<std::unique_ptr<CachedText>> cached;
    std::vector<Rect> rects;
    for (int i = 0; i < Labels; ++i) {
        const Rect rect((i % LabelColumns) * 64, (i / LabelColumns) * 20, 60, 18);
        const std::string text = "label " + std::to_string(i);
        auto label = std::make_shared<UIWidget>();
        panel->addChild(label);
        label->setRect(rect);
        label->setText(text);
        labels.push_back(label);
        auto same = std::make_unique<CachedText>();
        same->setFont(font);
        same->setText(text);
        cached.push_back(std::move(same));
        rects.push_back(rect);
    }
    g_dispatcher.poll();

    // The clock stands still, as within one frame.
    g_clock.set(g_clock.realMicros());
    const auto frame = [pool](const auto& build) {
        build();
        pool->takeFrame();
    };
    const auto interfaceFrame = [] { g_ui.render(FOREGROUND); };
    const auto cachedFrame = [&] {
        g_drawPool.preDraw(FOREGROUND, [&] {
            for (size_t i = 0; i < cached.size(); ++i)
                cached[i]->draw(rects[i], Color::white);
        });
    };
    frame(interfaceFrame);

    // Each side's frame follows one of the other side's, whichever went first, so that neither
    // finds its own frame in the pool to compare with.
    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                frame(cachedFrame);
                return bench::secondsOf([&] { frame(interfaceFrame); });
            },
            [&] {
                frame(interfaceFrame);
                return bench::secondsOf([&] { frame(cachedFrame); });
            });
    }

    // Emptied quads of an unchanged label stay empty only when nothing rebuilt them.
    labels.front()->getTextCoords()->clear();
    frame(interfaceFrame);
    const bool cacheHeld = labels.front()->getTextCoords()->getVertexCount() == 0;
    panel->destroy();
    g_dispatcher.poll();
    g_fonts.setDefaultWidgetFont(nullptr);
    g_clock.update();

    const auto iterations = static_cast<double>(pair.rounds());
    pair.report(state, "us_per_frame", "limit_us", 1e6, iterations);
    state.SetItemsProcessed(static_cast<int64_t>(iterations * Labels));
    if (!cacheHeld)
        state.SkipWithError("an unchanged label built its text again");
}

} // namespace

BENCHMARK(BM_SetTextOfTenKilobytesWrapped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawOfThousandUnchangedLabels)->Unit(benchmark::kMicrosecond);
