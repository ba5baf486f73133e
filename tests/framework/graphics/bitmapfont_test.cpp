// Bitmap fonts from a glyph sheet made by the fixture maker: glyph sizes as loaded, refused fonts,
// glyph positions and text boxes for the alignments, the glyph quads clipped to a rectangle, and
// the quads split by colour. None needs GL; the pixels of a drawn text are in the drawing tests.
#include <gtest/gtest.h>

#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/texture.h>
#include <framework/qvml/qvmlexception.h>

#include "fontfixture.h"
#include "testsupport.h"

using fontfixture::Quad;
using fontfixture::quadsOf;

namespace {

struct GlyphCase
{
    const char* keys;
    uint8_t glyph;
    Size size;
    int advance;
};

} // namespace

TEST_F(FontFiles, GlyphSizesComeFromTheSheetOrTheFixedWidthAndKeepTheFixedEntries)
{
    const GlyphCase cases[] = {
        // Measured: the ink's rightmost column; a transparent cell keeps the full cell width.
        { "", 'A', { 5, 10 }, 5 },
        { "", 'B', { 6, 10 }, 6 },
        { "", '~', { 8, 10 }, 8 },
        { "", ' ', { 8, 10 }, 8 },
        { "space-width: 3", ' ', { 3, 10 }, 3 },
        { "", 127, { 1, 10 }, 1 },
        { "", '\n', { 1, 10 }, 0 },
        { "", 31, { 0, 0 }, 0 },
        // One width for all, but the space keeps its own.
        { "fixed-glyph-width: 7", 'A', { 7, 10 }, 7 },
        { "fixed-glyph-width: 7", '~', { 7, 10 }, 7 },
        { "fixed-glyph-width: 7\nspace-width: 3", ' ', { 3, 10 }, 3 },
        { "fixed-glyph-width: 7", 127, { 1, 10 }, 1 },
    };
    for (const GlyphCase& test : cases) {
        SCOPED_TRACE(std::string(test.keys) + " glyph " + std::to_string(test.glyph));
        std::vector<std::string> keys;
        std::istringstream lines(test.keys);
        for (std::string line; std::getline(lines, line);)
            keys.push_back(line);
        const BitmapFontPtr font = loadFont(keys);
        EXPECT_EQ(font->getGlyphSize(test.glyph), test.size);
        EXPECT_EQ(font->getGlyphAdvance(test.glyph), test.advance);
    }

    // Glyph 'A' (33 after the first glyph 32) lies in the third row, second column of cells.
    const BitmapFontPtr font = loadFont({ "y-offset: 2", "spacing: 1 2" });
    EXPECT_EQ(font->getGlyphTextureCoords('A'), Rect(8, 20, 5, 10));
    EXPECT_EQ(font->getGlyphOffset('A'), Point(0, 0));
    EXPECT_EQ(font->getGlyphHeight(), 10);
    EXPECT_EQ(font->getYOffset(), 2);
    EXPECT_EQ(font->getGlyphSpacing(), Size(1, 2));
    EXPECT_EQ(font->getFirstGlyph(), 32);
    ASSERT_NE(font->getTexture(), nullptr);
    EXPECT_EQ(font->getTexture()->getSize(), Size(128, 140));
}

TEST_F(FontFiles, ASheetNamedWithoutItsExtensionIsMeasuredAsTheTextureFindsIt)
{
    const fixtures::GlyphSheet sheet = fixtures::standardGlyphSheet();
    const BitmapFontPtr named = loadFont({}, sheet, "sheet.png");
    const BitmapFontPtr bare = loadMarkup(fixtures::fontMarkup("test", "sheet", sheet));
    ASSERT_NE(bare->getTexture(), nullptr);
    for (const uint8_t glyph : { 'A', 'B', 'D', '~', 'z', ' ' }) {
        SCOPED_TRACE(std::string(1, static_cast<char>(glyph)));
        EXPECT_EQ(bare->getGlyphSize(glyph), named->getGlyphSize(glyph));
        EXPECT_EQ(bare->getGlyphAdvance(glyph), named->getGlyphAdvance(glyph));
        EXPECT_EQ(bare->getGlyphTextureCoords(glyph), named->getGlyphTextureCoords(glyph));
    }
    EXPECT_EQ(bare->getGlyphSize('A'), Size(5, 10));
    EXPECT_EQ(bare->calculateTextBoxSize("AB"), named->calculateTextBoxSize("AB"));
}

TEST_F(FontFiles, CellsPastTheSheetMoveThePenButDrawNothing)
{
    // Six rows hold the bytes 32 to 127; the glyphs above have no cell in the picture.
    fixtures::GlyphSheet sheet = fixtures::standardGlyphSheet();
    sheet.rows = 6;
    const BitmapFontPtr font = loadFont({}, sheet);
    EXPECT_EQ(font->getGlyphSize('A'), Size(5, 10));
    EXPECT_EQ(font->getGlyphAdvance(200), 8);
    EXPECT_EQ(font->getGlyphSize(200).height(), 0);

    std::vector<Point> positions;
    Size box;
    font->calculateGlyphsPositions("\xC8"
                                   "A",
        Fw::AlignTopLeft, positions, &box);
    CoordsBuffer coords;
    font->fillTextCoords(coords,
        "\xC8"
        "A",
        box, Fw::AlignTopLeft, Rect(0, 0, 100, 20), positions);
    EXPECT_EQ(quadsOf(coords), (std::vector<Quad> { { Rect(8, 0, 5, 10), Rect(8, 20, 5, 10) } }));
}

TEST_F(FontFiles, AnImpossibleFirstGlyphCellOrGridIsRefusedByItsKey)
{
    struct Refusal
    {
        fixtures::GlyphSheet sheet;
        std::vector<std::string> keys;
        const char* key;
    };
    fixtures::GlyphSheet sheet = fixtures::standardGlyphSheet();
    const auto withCell = [&](const int width, const int height) {
        fixtures::GlyphSheet other = sheet;
        other.cellWidth = width;
        other.cellHeight = height;
        return other;
    };
    const auto withFirst = [&](const int first) {
        fixtures::GlyphSheet other = sheet;
        other.firstGlyph = first;
        return other;
    };
    const Refusal refusals[] = {
        { withFirst(300), {}, "first-glyph" },
        { withFirst(-1), {}, "first-glyph" },
        { withCell(0, 10), {}, "glyph-size" },
        { withCell(8, 0), {}, "glyph-size" },
        { withCell(-8, 10), {}, "glyph-size" },
        // Wider than the whole picture: no column of cells.
        { withCell(200, 10), {}, "glyph-size" },
        // Measures no texture can hold, which would overflow the pen.
        { withCell(8, 20000), {}, "glyph-size" },
        { sheet, { "spacing: 1 99999" }, "spacing" },
        { sheet, { "fixed-glyph-width: -70000" }, "fixed-glyph-width" },
        { sheet, { "y-offset: 2000000000" }, "y-offset" },
    };
    const auto png = fixtures::glyphSheetPng(sheet);
    makeFile("data/fonts/sheet.png", std::string(png.begin(), png.end()));
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.key);
        try {
            loadMarkup(fixtures::fontMarkup("test", "sheet.png", refusal.sheet, refusal.keys));
            ADD_FAILURE() << "the font was taken";
        } catch (const QVMLException& error) {
            EXPECT_NE(std::string(error.what()).find(std::string("'") + refusal.key + "'"), std::string::npos)
                << error.what();
            EXPECT_NE(std::string(error.what()).find("/fonts/test.qvfont"), std::string::npos) << error.what();
        }
    }
    // A missing required key is the markup layer's error; a good font loads after all of them.
    EXPECT_THROW(loadMarkup("Font\n  texture: sheet.png\n  glyph-size: 8 10\n"), QVMLException);
    EXPECT_EQ(loadFont()->getGlyphSize('A'), Size(5, 10));
}

TEST_F(FontFiles, AnUndecodableSheetLeavesTheTablesEmpty)
{
    makeFile("data/fonts/broken.png", "\x89PNG\r\n\x1a\n not a picture");
    const LogCapture log;
    const BitmapFontPtr font = loadMarkup("Font\n  texture: broken.png\n  glyph-size: 8 10\n  height: 10\n");
    EXPECT_EQ(font->getTexture(), nullptr);
    EXPECT_EQ(font->getGlyphAdvance('A'), 0);
    EXPECT_EQ(font->calculateTextBoxSize("AB"), Size(0, 10));
    EXPECT_TRUE(log.contains("broken.png"));
}

TEST_F(FontFiles, GlyphPositionsAndTextBoxFollowTheAlignment)
{
    // Advances: A 5, B 6, D 4; spacing 1 between glyphs and 2 between lines; y-offset 3.
    const BitmapFontPtr font = loadFont({ "spacing: 1 2", "y-offset: 3" });
    struct Layout
    {
        std::string text;
        Fw::AlignmentFlag align;
        std::vector<std::pair<size_t, Point>> positions;
        Size box;
    };
    const Layout cases[] = {
        { "", Fw::AlignTopLeft, {}, { 0, 13 } },
        // The width puts the spacing between glyphs only; the pen moves by it after every glyph.
        { "AB", Fw::AlignTopLeft, { { 0, { 0, 0 } }, { 1, { 6, 0 } } }, { 12, 13 } },
        { "A\nBD", Fw::AlignRight, { { 0, { 6, 0 } }, { 2, { 0, 12 } }, { 3, { 7, 12 } } }, { 11, 25 } },
        { "A\nBD", Fw::AlignTopRight, { { 0, { 6, 0 } }, { 2, { 0, 12 } } }, { 11, 25 } },
        // Right is tested before the centre.
        { "A\nBD", Fw::AlignmentFlag(Fw::AlignRight | Fw::AlignHorizontalCenter), { { 0, { 6, 0 } } }, { 11, 25 } },
        { "A\nBD", Fw::AlignCenter, { { 0, { 3, 0 } }, { 2, { 0, 12 } } }, { 11, 25 } },
        { "\nA", Fw::AlignTopLeft, { { 1, { 0, 12 } } }, { 5, 25 } },
        // Bytes below 32 other than the newline take no place.
        { "A\x01"
          "B",
            Fw::AlignTopLeft, { { 0, { 0, 0 } }, { 2, { 6, 0 } } }, { 12, 13 } },
    };
    for (const Layout& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.text) + " align " + std::to_string(test.align));
        std::vector<Point> positions;
        Size box;
        font->calculateGlyphsPositions(test.text, test.align, positions, &box);
        EXPECT_EQ(box, test.box);
        EXPECT_GE(positions.size(), test.text.size());
        for (const auto& [index, position] : test.positions)
            EXPECT_EQ(positions.at(index), position) << "byte " << index;
        // Without a box asked for, the same positions.
        std::vector<Point> again;
        font->calculateGlyphsPositions(test.text, test.align, again, nullptr);
        for (const auto& [index, position] : test.positions)
            EXPECT_EQ(again.at(index), position) << "byte " << index;
    }
    EXPECT_EQ(font->calculateTextBoxSize("A\nBD"), Size(11, 25));
}

TEST_F(FontFiles, GlyphQuadsAreAlignedInTheRectangleAndClippedOneTexelPerPixel)
{
    const BitmapFontPtr font = loadFont();
    const Rect a(8, 20, 5, 10);
    struct Case
    {
        const char* name;
        std::string text;
        Rect rect;
        Fw::AlignmentFlag align;
        std::vector<Quad> quads;
    };
    const Case cases[] = {
        { "top left", "A", { 10, 20, 40, 30 }, Fw::AlignTopLeft, { { { 10, 20, 5, 10 }, a } } },
        { "right", "A", { 10, 20, 40, 30 }, Fw::AlignTopRight, { { { 45, 20, 5, 10 }, a } } },
        { "bottom", "A", { 10, 20, 40, 30 }, Fw::AlignBottomLeft, { { { 10, 40, 5, 10 }, a } } },
        { "centre", "A", { 10, 20, 40, 30 }, Fw::AlignCenter, { { { 27, 30, 5, 10 }, a } } },
        { "cut right", "A", { 10, 20, 3, 30 }, Fw::AlignTopLeft, { { { 10, 20, 3, 10 }, { 8, 20, 3, 10 } } } },
        { "cut bottom", "A", { 10, 20, 30, 6 }, Fw::AlignTopLeft, { { { 10, 20, 5, 6 }, { 8, 20, 5, 6 } } } },
        { "cut left", "A", { 10, 20, 3, 30 }, Fw::AlignTopRight, { { { 10, 20, 3, 10 }, { 10, 20, 3, 10 } } } },
        { "cut top", "A", { 10, 20, 30, 6 }, Fw::AlignBottomLeft, { { { 10, 20, 5, 6 }, { 8, 24, 5, 6 } } } },
        // "AB" is 11 x 10: centred in 7 x 6 it loses two texels on every side.
        { "cut all round", "AB", { 22, 22, 7, 6 }, Fw::AlignCenter,
            { { { 22, 22, 3, 6 }, { 10, 22, 3, 6 } }, { { 25, 22, 4, 6 }, { 16, 22, 4, 6 } } } },
        // The second glyph starts past the right edge.
        { "glyph outside", "AB", { 0, 0, 5, 10 }, Fw::AlignTopLeft, { { { 0, 0, 5, 10 }, a } } },
        { "invalid rectangle", "A", Rect(), Fw::AlignTopLeft, {} },
        { "empty text", "", { 0, 0, 50, 50 }, Fw::AlignTopLeft, {} },
        // The space and the transparent cell of '~' are quads of their full width.
        { "space", "A ~", { 0, 0, 50, 50 }, Fw::AlignTopLeft,
            { { { 0, 0, 5, 10 }, a }, { { 5, 0, 8, 10 }, { 0, 0, 8, 10 } },
                { { 13, 0, 8, 10 }, { 112, 50, 8, 10 } } } },
    };
    CoordsBuffer coords;
    coords.addRect(Rect(0, 0, 1, 1), Rect(0, 0, 1, 1));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<Point> positions;
        Size box;
        font->calculateGlyphsPositions(test.text, test.align, positions, &box);
        // No pool is selected: no atlas region.
        EXPECT_EQ(font->fillTextCoords(coords, test.text, box, test.align, test.rect, positions), nullptr);
        EXPECT_EQ(quadsOf(coords), test.quads);
        // Every source is as large as its destination.
        for (const Quad& quad : quadsOf(coords))
            EXPECT_EQ(quad.dest.size(), quad.src.size());
    }
}

TEST_F(FontFiles, ColouredTextGetsOneBufferPerEightBitColour)
{
    const BitmapFontPtr font = loadFont();
    const std::string text = "ABAB";
    std::vector<Point> positions;
    Size box;
    font->calculateGlyphsPositions(text, Fw::AlignTopLeft, positions, &box);

    // The third range's colour is red once it is held in 8 bits; it lasts to the end.
    const Color almostRed(1.0f, 0.0f, 0.001f, 1.0f);
    ASSERT_EQ(almostRed.rgba(), Color::red.rgba());
    const BitmapFont::ColorRanges ranges { { 0, Color::red }, { 1, Color::green }, { 2, almostRed } };
    BitmapFont::ColorCoords colorCoords { { Color::blue, std::make_shared<CoordsBuffer>() } };
    font->fillTextColorCoords(colorCoords, text, ranges, box, Fw::AlignTopLeft, Rect(0, 0, 100, 20), positions);
    ASSERT_EQ(colorCoords.size(), 2u);
    EXPECT_EQ(colorCoords[0].first.rgba(), Color::red.rgba());
    EXPECT_EQ(colorCoords[1].first.rgba(), Color::green.rgba());
    const auto destsOf = [](const CoordsBuffer& coords) {
        std::vector<int> lefts;
        for (const Quad& quad : quadsOf(coords))
            lefts.push_back(quad.dest.left());
        return lefts;
    };
    EXPECT_EQ(destsOf(*colorCoords[0].second), (std::vector<int> { 0, 11, 16 }));
    EXPECT_EQ(destsOf(*colorCoords[1].second), (std::vector<int> { 5 }));

    // The same quads as the plain fill, only split.
    CoordsBuffer plain;
    font->fillTextCoords(plain, text, box, Fw::AlignTopLeft, Rect(0, 0, 100, 20), positions);
    EXPECT_EQ(quadsOf(plain).size(), 4u);
    EXPECT_EQ(quadsOf(plain)[1], quadsOf(*colorCoords[1].second)[0]);
}
