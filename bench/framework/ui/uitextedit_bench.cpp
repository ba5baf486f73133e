// The text editor on the paths users take, beside its limit in the same run: one character typed
// (and erased again) in the middle of a 50 kB multi-line text, and Down over its 5,000 lines, each
// beside laying out the same text's glyph positions once (the limit). An edit inside one line lays
// out that line alone and moves the positions after it along; only the lines in view get glyph
// rects.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <framework/core/resourcemanager.h>
#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/texturemanager.h>
#include <framework/ui/uitextedit.h>

#include <tools/fixturemaker/fontwriter.h>

#include "interfacefixture.h"

namespace {

constexpr int Lines = 5000;
constexpr size_t LineBytes = 10;

// The fixture maker's glyph sheet as the font "editbench" of g_fonts.
const BitmapFontPtr& editFont()
{
    static const BitmapFontPtr font = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-editbench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        const std::filesystem::path root = pattern;
        const fixtures::GlyphSheet sheet = fixtures::standardGlyphSheet();
        const std::vector<uint8_t> png = fixtures::glyphSheetPng(sheet);
        std::filesystem::create_directories(root / "editbench");
        std::ofstream(root / "editbench" / "sheet.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        std::ofstream(root / "editbench" / "editbench.qvfont") << fixtures::fontMarkup("editbench", "sheet.png", sheet);
        g_resources.init(nullptr);
        g_resources.addSearchPath(root.string());
        g_textures.init();
        if (!g_fonts.importFont("/editbench/editbench"))
            std::abort();
        return g_fonts.getFont("editbench");
    }();
    return font;
}

// 5,000 lines of nine letters and a line feed: 50 kB.
std::string multilineText()
{
    std::string text;
    text.reserve(Lines * LineBytes);
    for (int line = 0; line < Lines; ++line) {
        for (size_t i = 0; i + 1 < LineBytes; ++i)
            text += static_cast<char>('a' + (line * 7 + static_cast<int>(i)) % 26);
        text += '\n';
    }
    return text;
}

std::shared_ptr<UITextEdit> makeEdit(const std::string& text)
{
    ensureInterfaceCore();
    auto edit = std::make_shared<UITextEdit>();
    g_ui.getRootWidget()->addChild(edit);
    edit->setFont(editFont()->getName());
    edit->setMultiline(true);
    edit->setRect(Rect(0, 0, 400, 300));
    edit->setText(text);
    return edit;
}

// The limit: the glyph positions and text box of the whole text, once.
void BM_TextEditLimitGlyphPositions(benchmark::State& state)
{
    const std::string text = multilineText();
    const BitmapFontPtr& font = editFont();
    std::vector<Point> positions;
    Size box;
    for (auto _ : state) {
        font->calculateGlyphsPositions(text, Fw::AlignTopLeft, positions, &box);
        benchmark::DoNotOptimize(positions.data());
    }
}
BENCHMARK(BM_TextEditLimitGlyphPositions);

// One iteration types a character in the middle and erases it with Backspace: two edits.
void BM_TextEditTypeAndEraseInTheMiddle(benchmark::State& state)
{
    const auto edit = makeEdit(multilineText());
    edit->setCursorPos(Lines * static_cast<int>(LineBytes) / 2 + 4);
    for (auto _ : state) {
        edit->onKeyText("x");
        edit->onKeyPress(Fw::KeyBackspace, Fw::KeyboardNoModifier, 0);
    }
    if (edit->getText().size() != Lines * LineBytes)
        state.SkipWithError("the edit lost or kept a character");
    state.counters["edits"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2);
    edit->destroy();
}
BENCHMARK(BM_TextEditTypeAndEraseInTheMiddle);

// One Down key, turning back to Up at the last line and to Down again at the first.
void BM_TextEditDownOverFiveThousandLines(benchmark::State& state)
{
    const auto edit = makeEdit(multilineText());
    edit->setCursorPos(3);
    bool down = true;
    int line = 0;
    for (auto _ : state) {
        edit->onKeyPress(down ? Fw::KeyDown : Fw::KeyUp, Fw::KeyboardNoModifier, 0);
        line += down ? 1 : -1;
        if (line == Lines || line == 0)
            down = !down;
    }
    edit->destroy();
}
BENCHMARK(BM_TextEditDownOverFiveThousandLines);

} // namespace
