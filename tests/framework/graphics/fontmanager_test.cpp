// The font manager with bitmap font files made by the fixture maker and a real TrueType font:
// names, defaults and replacement, the rasterised glyphs against FreeType's own figures for the
// same size, outlines, refusals, and the glyph sheet as uploaded to GL.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include <GL/glew.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/ttfloader.h>
#include <framework/qvml/qvmlexception.h>

#include "fontfixture.h"
#include "glfixture.h"
#include "testsupport.h"

namespace {

constexpr const char* DejaVuPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontManagerTest : public FontFilesOn<GraphicsTest>
{
protected:
    void SetUp() override
    {
        FontFilesOn<GraphicsTest>::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::string ttf = readRealFile(DejaVuPath);
        ASSERT_FALSE(ttf.empty()) << DejaVuPath;
        // Where the loader looks for a bare file name.
        makeFile("data/data/fonts/ttf/DejaVuSans.ttf", ttf);
        g_fonts.clearFonts();
        m_log.restart();
    }
    void TearDown() override
    {
        g_fonts.clearFonts();
        FontFilesOn<GraphicsTest>::TearDown();
    }

    // A bitmap font file /fonts/<file> over the standard sheet, named name.
    void writeBitmapFont(const std::string& file, const std::string& name, const std::vector<std::string>& keys = {})
    {
        const auto sheet = fixtures::standardGlyphSheet();
        const auto png = fixtures::glyphSheetPng(sheet);
        makeFile("data/fonts/sheet.png", std::string(png.begin(), png.end()));
        makeFile("data/fonts/" + file, fixtures::fontMarkup(name, "sheet.png", sheet, keys));
    }

    LogCapture m_log;
};

// FreeType's own figures for one character of the face at a pixel size.
struct FreeTypeGlyph
{
    int width;
    int rows;
    int left;
    int top;
    int advance;
};

class FreeTypeFace
{
public:
    explicit FreeTypeFace(const int size)
    {
        EXPECT_EQ(FT_Init_FreeType(&m_library), 0);
        EXPECT_EQ(FT_New_Face(m_library, DejaVuPath, 0, &m_face), 0);
        EXPECT_EQ(FT_Set_Pixel_Sizes(m_face, 0, size), 0);
    }
    ~FreeTypeFace()
    {
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    FreeTypeGlyph glyph(const uint8_t code) const
    {
        EXPECT_EQ(FT_Load_Char(m_face, code, FT_LOAD_RENDER), 0);
        const FT_GlyphSlot slot = m_face->glyph;
        return { static_cast<int>(slot->bitmap.width), static_cast<int>(slot->bitmap.rows), slot->bitmap_left,
            slot->bitmap_top, static_cast<int>((slot->advance.x + 32) >> 6) };
    }
    int ascender() const { return static_cast<int>(m_face->size->metrics.ascender >> 6); }
    int lineHeight() const { return static_cast<int>(m_face->size->metrics.height >> 6); }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// The RGBA texels of a GL texture, top row first.
std::vector<uint32_t> texelsOf(const Texture& texture)
{
    std::vector<uint32_t> texels(static_cast<size_t>(texture.getWidth()) * texture.getHeight());
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

} // namespace

TEST_F(FontManagerTest, BitmapFontsAreNamedByTheirFileTheFirstTwoBecomeTheDefaultsAndANameIsReplaced)
{
    writeBitmapFont("first.qvfont", "first");
    writeBitmapFont("second.qvfont", "second");
    writeBitmapFont("third.otf.qvfont", "third", { "default: true" });
    writeBitmapFont("fourth.qvfont", "fourth", { "widget-default: true" });

    // A name without extension reads the ".qvfont" file; one holding ".otf" but ending in
    // ".qvfont" is a font file too.
    for (const char* file : { "/fonts/first", "/fonts/second.qvfont", "/fonts/third.otf.qvfont", "/fonts/fourth" })
        EXPECT_TRUE(g_fonts.importFont(file)) << file;
    ASSERT_EQ(g_fonts.getFonts().size(), 4u);
    EXPECT_EQ(g_fonts.getDefaultFont()->getName(), "third");
    EXPECT_EQ(g_fonts.getDefaultWidgetFont()->getName(), "fourth");
    EXPECT_EQ(g_fonts.getFont("second")->getGlyphSize('A'), Size(5, 10));

    // The same name again takes the old font's place at the end; the defaults stay.
    const BitmapFontPtr oldFirst = g_fonts.getFont("first");
    const BitmapFontPtr oldDefault = g_fonts.getDefaultFont();
    EXPECT_TRUE(g_fonts.importFont("/fonts/first"));
    ASSERT_EQ(g_fonts.getFonts().size(), 4u);
    EXPECT_EQ(g_fonts.getFonts().back()->getName(), "first");
    EXPECT_NE(g_fonts.getFont("first"), oldFirst);
    EXPECT_EQ(g_fonts.getDefaultFont(), oldDefault);

    // A name not loaded is the default font, with the error logged.
    EXPECT_FALSE(g_fonts.fontExists("nothere"));
    EXPECT_EQ(g_fonts.getFont("nothere"), oldDefault);
    EXPECT_TRUE(m_log.containsErrorExactly("Font 'nothere' not found"));

    // Broken markup reaches the caller; nothing is added.
    makeFile("data/fonts/broken.qvfont", "Font\n  texture: sheet.png\n");
    EXPECT_THROW(g_fonts.importFont("/fonts/broken"), QVMLException);
    EXPECT_EQ(g_fonts.getFonts().size(), 4u);

    // So does a font file refused only by a default switch that is no boolean: the font of that
    // name stays the one already loaded, and the defaults stay.
    const BitmapFontPtr keptSecond = g_fonts.getFont("second");
    for (const char* key : { "default: maybe", "widget-default: trwe" }) {
        writeBitmapFont("second.qvfont", "second", { key });
        EXPECT_THROW(g_fonts.importFont("/fonts/second"), QVMLException) << key;
        EXPECT_EQ(g_fonts.getFonts().size(), 4u) << key;
        EXPECT_EQ(g_fonts.getFont("second"), keptSecond) << key;
        EXPECT_EQ(g_fonts.getDefaultFont(), oldDefault) << key;
    }

    g_fonts.clearFonts();
    EXPECT_TRUE(g_fonts.getFonts().empty());
    EXPECT_FALSE(g_fonts.getDefaultFont());
    EXPECT_FALSE(g_fonts.getDefaultWidgetFont());
}

TEST_F(FontManagerTest, TrueTypeGlyphsHaveFreeTypesSizesAdvancesAndPlacesForTheSize)
{
    for (const int size : { 11, 16 }) {
        SCOPED_TRACE(size);
        g_fonts.clearFonts();
        ASSERT_TRUE(g_fonts.importFontWithSize("DejaVuSans.ttf", size));
        const std::string name = "DejaVuSans_" + std::to_string(size);
        ASSERT_TRUE(g_fonts.fontExists(name));
        const BitmapFontPtr font = g_fonts.getFont(name);
        EXPECT_EQ(g_fonts.getDefaultFont(), font);

        const FreeTypeFace face(size);
        EXPECT_GE(font->getGlyphHeight(), face.lineHeight());
        EXPECT_EQ(font->getFirstGlyph(), 32);
        EXPECT_GE(font->getYOffset(), 0);
        const Size cell(font->getTexture()->getWidth() / 16, font->getTexture()->getHeight() / 16);
        for (const uint8_t code : std::initializer_list<uint8_t> { 'A', 'g', 'j', 'W', '.', '1', '{', 0xE9, 0xFF }) {
            SCOPED_TRACE(code);
            const FreeTypeGlyph expected = face.glyph(code);
            EXPECT_EQ(font->getGlyphSize(code), Size(expected.width, expected.rows));
            EXPECT_EQ(font->getGlyphAdvance(code), expected.advance);
            // The offset below the font's top line is the glyph's own place under the ascender.
            EXPECT_EQ(font->getGlyphOffset(code).x, expected.left);
            EXPECT_EQ(font->getGlyphOffset(code).y - font->getYOffset(), face.ascender() - expected.top);
            EXPECT_LE(font->getGlyphOffset(code).y + expected.rows, font->getGlyphHeight());
            // Each glyph starts at the top-left of its cell, column code mod 16, row code div 16.
            const Rect& coords = font->getGlyphTextureCoords(code);
            EXPECT_EQ(coords.topLeft(), Point((code % 16) * cell.width(), (code / 16) * cell.height()));
            EXPECT_EQ(coords.size(), font->getGlyphSize(code));
            EXPECT_LE(expected.width + 2, cell.width());
            EXPECT_LE(expected.rows + 2, cell.height());
        }
        // The space advances by the face's figure and draws nothing; 127 and the newline are fixed.
        EXPECT_EQ(font->getGlyphAdvance(' '), face.glyph(' ').advance);
        EXPECT_EQ(font->getGlyphSize(' ').width(), 0);
        EXPECT_EQ(font->getGlyphSize(127).width(), 1);
        EXPECT_EQ(font->getGlyphAdvance(127), 1);
        EXPECT_EQ(font->getGlyphSize('\n'), Size(1, font->getGlyphHeight()));
        EXPECT_EQ(font->getGlyphAdvance('\n'), 0);
        // A character the face lacks (the C1 controls) is empty and does not move the pen.
        EXPECT_EQ(font->getGlyphSize(0x85), Size(0, 0));
        EXPECT_EQ(font->getGlyphAdvance(0x85), 0);
        EXPECT_FALSE(font->getGlyphTextureCoords(0x85).isValid());
        // Text is laid out with those advances.
        EXPECT_EQ(font->calculateTextBoxSize("Ag").width(), face.glyph('A').advance + face.glyph('g').advance);
    }
}

TEST_F(FontManagerTest, AnOutlinedFontIsNamedByItsStrokeGrowsByItAndShowsTheStrokeColourAroundWhite)
{
    struct NameCase
    {
        const char* file;
        int size;
        int stroke;
        Color color;
        const char* name;
    };
    const NameCase names[] = {
        { "fonts/Sans.ttf", 14, 1, Color::black, "Sans_14_s1_000000ff" },
        { "C:\\fonts\\Sans.otf", 9, 0, Color::black, "Sans_9" },
        { "Sans", 12, 2, Color::from8bit(255, 16, 0, 128), "Sans_12_s2_ff100080" },
        { "/a.b/c.d.ttf", 10, 3, Color::white, "c.d_10_s3_ffffffff" },
    };
    for (const NameCase& c : names)
        EXPECT_EQ(TTFLoader::fontName(c.file, c.size, c.stroke, c.color), c.name) << c.file;

    ASSERT_EQ(g_fonts.loadTTFFont("DejaVuSans.ttf", 20, 0, Color::black), "DejaVuSans_20");
    ASSERT_EQ(g_fonts.loadTTFFont("DejaVuSans.ttf", 20, 2, Color::red), "DejaVuSans_20_s2_ff0000ff");
    const BitmapFontPtr plain = g_fonts.getFont("DejaVuSans_20");
    const BitmapFontPtr outlined = g_fonts.getFont("DejaVuSans_20_s2_ff0000ff");
    ASSERT_TRUE(plain && outlined);
    EXPECT_EQ(g_fonts.getDefaultFont(), plain);
    for (const uint8_t code : { 'O', 'l', 'x' }) {
        SCOPED_TRACE(code);
        EXPECT_EQ(outlined->getGlyphAdvance(code), plain->getGlyphAdvance(code) + 2);
        // A round outline of radius 2 adds about two pixels on each side.
        EXPECT_NEAR(outlined->getGlyphSize(code).width(), plain->getGlyphSize(code).width() + 4, 1);
        EXPECT_NEAR(outlined->getGlyphSize(code).height(), plain->getGlyphSize(code).height() + 4, 1);
    }

    // Across the middle row of the 'O': red outline outside, white fill, red again, in that order.
    const std::vector<uint32_t> texels = texelsOf(*outlined->getTexture());
    const Rect& o = outlined->getGlyphTextureCoords('O');
    const int width = outlined->getTexture()->getWidth();
    std::string pattern;
    for (int x = o.left(); x <= o.right(); ++x) {
        const Color texel(texels[static_cast<size_t>(o.top() + o.height() / 2) * width + x]);
        const char kind = texel.a8() < 200        ? '.'
            : texel.g8() > 200                    ? 'w'
            : texel.r8() > 200 && texel.g8() < 60 ? 'r'
                                                  : '-';
        if (pattern.empty() || pattern.back() != kind)
            pattern += kind;
    }
    EXPECT_NE(pattern.find("rw"), std::string::npos) << pattern;
    EXPECT_NE(pattern.find("wr"), std::string::npos) << pattern;
}

TEST_F(FontManagerTest, AMissingOrBrokenTrueTypeFileIsRefusedWithItsReasonAndNothingIsAdded)
{
    makeFile("data/fonts/notafont.ttf", std::string(4096, 'x'));
    makeFile("data/fonts/empty.ttf", "");
    struct Refusal
    {
        std::string file;
        int size;
        std::string reason;
    };
    const Refusal refusals[] = {
        { "nothere.ttf", 12, "TTF font file not found: nothere.ttf (searched in /data/fonts/ and other locations)" },
        // ".ttf" is added to a name that has neither ending.
        { "nothere", 12, "TTF font file not found: nothere (searched in /data/fonts/ and other locations)" },
        { "/fonts/notafont.ttf", 12, "Failed to load TTF font: /fonts/notafont.ttf" },
        { "/fonts/empty.ttf", 12, "Failed to read TTF file: /fonts/empty.ttf" },
        { "DejaVuSans.ttf", 0, "Failed to set font size: DejaVuSans.ttf" },
        { "DejaVuSans.ttf", -5, "Failed to set font size: DejaVuSans.ttf" },
        { "DejaVuSans.ttf", 100000, "Failed to set font size: DejaVuSans.ttf" },
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.file + " " + std::to_string(refusal.size));
        m_log.restart();
        EXPECT_EQ(g_fonts.loadTTFFont(refusal.file, refusal.size, 0, Color::black), "");
        EXPECT_TRUE(m_log.containsErrorExactly(refusal.reason)) << m_log.last();
        EXPECT_TRUE(m_log.containsErrorExactly("Failed to load TTF font: " + refusal.file)) << m_log.last();
    }
    // Through the import, by its ending.
    EXPECT_FALSE(g_fonts.importFontWithSize("/fonts/notafont.ttf", 12));
    EXPECT_TRUE(g_fonts.getFonts().empty());
    EXPECT_FALSE(g_fonts.getDefaultFont());

    // Without FreeType nothing is rasterised.
    TTFLoader::terminate();
    m_log.restart();
    EXPECT_EQ(g_fonts.loadTTFFont("DejaVuSans.ttf", 12, 0, Color::black), "");
    EXPECT_TRUE(m_log.containsErrorExactly("FreeType library not initialized. Call TTFLoader::init() first"));
    TTFLoader::init();
    EXPECT_EQ(g_fonts.loadTTFFont("DejaVuSans.ttf", 12, 0, Color::black), "DejaVuSans_12");
}

// A face whose em square is tiny next to its outlines (here DejaVu with 16 units to the em in
// place of 2048) draws every glyph a hundred times too large; each such glyph is left blank with
// a warning, so the glyph sheet stays the size of the font and not of the outlines.
TEST_F(FontManagerTest, GlyphsFarLargerThanTheFontSizeAreLeftBlank)
{
    std::string ttf = readRealFile(DejaVuPath);
    const auto u16At = [&ttf](const size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(ttf[at]) << 8 | static_cast<uint8_t>(ttf[at + 1]));
    };
    const auto u32At = [&](const size_t at) { return u16At(at) << 16 | u16At(at + 2); };
    size_t head = 0;
    for (size_t table = 0; table < u16At(4); ++table) {
        const size_t record = 12 + table * 16;
        if (ttf.compare(record, 4, "head") == 0)
            head = u32At(record + 8);
    }
    ASSERT_NE(head, 0u);
    ttf[head + 18] = 0;
    ttf[head + 19] = 16;
    makeFile("data/fonts/huge.ttf", ttf);

    ASSERT_EQ(g_fonts.loadTTFFont("/fonts/huge.ttf", 14, 0, Color::black), "huge_14");
    const BitmapFontPtr font = g_fonts.getFont("huge_14");
    EXPECT_TRUE(m_log.contains(
        "TTF font /fonts/huge.ttf: glyph 65 is far larger than the font size and is left blank", Fw::LogWarning))
        << m_log.last();
    EXPECT_EQ(font->getGlyphSize('A'), Size(0, 0));
    // A cell of at most 4 x 14 + 8 pixels and its border.
    EXPECT_LE(font->getTexture()->getWidth(), 16 * (4 * 14 + 8 + 2));
}

TEST_F(FontManagerTest, TheUploadedGlyphSheetHasInkInPrintableCellsAndNoneInTheFirstTwoRows)
{
    ASSERT_TRUE(g_fonts.importFontWithSize("DejaVuSans.ttf", 14));
    const BitmapFontPtr font = g_fonts.getFont("DejaVuSans_14");
    const TexturePtr& texture = font->getTexture();
    ASSERT_NE(texture->getId(), 0u);
    EXPECT_TRUE(texture->isSmooth());
    const std::vector<uint32_t> texels = texelsOf(*texture);
    const Size cell(texture->getWidth() / 16, texture->getHeight() / 16);
    const auto inkIn = [&](const int code) {
        int ink = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x) {
                const uint32_t texel = texels[static_cast<size_t>((code / 16) * cell.height() + y) * texture->getWidth()
                    + (code % 16) * cell.width() + x];
                ink += (texel >> 24) != 0;
            }
        return ink;
    };
    for (int code = 0; code < 32; ++code)
        EXPECT_EQ(inkIn(code), 0) << code;
    for (int code = 33; code < 127; ++code)
        EXPECT_GT(inkIn(code), 0) << code;
    for (const int code : { 0xC0, 0xE9, 0xFF })
        EXPECT_GT(inkIn(code), 0) << code;
    for (const int code : { int { ' ' }, 0x85 })
        EXPECT_EQ(inkIn(code), 0) << code;
    // Ink is white with the coverage as alpha: the colour comes from the text.
    EXPECT_TRUE(std::ranges::all_of(
        texels, [](const uint32_t texel) { return (texel >> 24) == 0 || (texel & 0xffffff) == 0xffffff; }));
}
