// Text wrapping with a font whose every glyph is 4 pixels wide (so a UTF-8 character of n bytes is
// 4n wide): where lines break for each option, the invisible and the unbreakable characters, and
// the colour ranges that follow the characters they started at.
#include <gtest/gtest.h>

#include <framework/graphics/bitmapfont.h>

#include "fontfixture.h"

namespace {

TextWrapOptions options(const int32_t overflowWrap, const int32_t hyphens, const bool keepCjk = false)
{
    TextWrapOptions result;
    result.overflowWrap = overflowWrap;
    result.hyphens = hyphens;
    result.keepCjk = keepCjk;
    return result;
}

class FontWrap : public FontFiles
{
protected:
    void SetUp() override
    {
        FontFiles::SetUp();
        m_font = loadFont({ "fixed-glyph-width: 4", "space-width: 4" });
    }

    BitmapFontPtr m_font;
};

} // namespace

TEST_F(FontWrap, LinesBreakAtOpportunitiesOrBeforeTheCharacterThatDoesNotFit)
{
    using O = TextWrapOptions;
    const TextWrapOptions defaults;
    const TextWrapOptions autoHyphens = options(O::OverflowWrapBreakWord, O::HyphensAuto);
    const TextWrapOptions noOverflowWrap = options(O::OverflowWrapNormal, O::HyphensAuto);
    TextWrapOptions breakAll = noOverflowWrap;
    breakAll.wordBreak = O::WordBreakAll;
    TextWrapOptions plain = defaults;
    plain.handleNbsp = plain.handleSoftHyphen = plain.handleZeroWidthSpace = plain.handleWordJoiner = false;
    struct Case
    {
        const char* name;
        std::string text;
        int width;
        TextWrapOptions options;
        std::string wrapped;
    };
    const Case cases[] = {
        { "space stays at the line's end", "abc def", 20, defaults, "abc \ndef" },
        { "fits", "abc def", 28, defaults, "abc def" },
        { "long word cut", "abcdefg", 20, defaults, "abcde\nfg" },
        { "automatic hyphen", "abcdefg", 20, autoHyphens, "abcde-\nfg" },
        { "forced without overflow-wrap", "abcdefg", 20, noOverflowWrap, "abcde\nfg" },
        { "break-all hyphenates", "abcdefg", 20, breakAll, "abcde-\nfg" },
        { "a break prefers the opportunity", "ab cdefgh", 20, autoHyphens, "ab \ncdefg-\nh" },
        { "after a hyphen", "ab-cdefg", 20, defaults, "ab-\ncdefg" },
        { "overflowing space starts the line", "abcde fg", 20, defaults, "abcde\n fg" },
        { "tab is a space", "ab\tcd", 40, defaults, "ab cd" },
        { "newlines kept and restart the width", "ab\ncdefgh", 20, defaults, "ab\ncdefg\nh" },
        { "soft hyphen where it breaks",
            "abc\xC2\xAD"
            "defgh",
            20, defaults, "abc-\ndefgh" },
        { "soft hyphen where it does not",
            "ab\xC2\xAD"
            "cd",
            40, defaults, "abcd" },
        { "soft hyphen without hyphens",
            "abc\xC2\xAD"
            "defgh",
            20, options(O::OverflowWrapBreakWord, O::HyphensNone), "abc\ndefgh" },
        { "Latin-1 soft hyphen",
            "abc\xAD"
            "defgh",
            20, defaults, "abc-\ndefgh" },
        { "soft hyphen unhandled",
            "ab\xC2\xAD"
            "cd",
            40, plain,
            "ab\xC2\xAD"
            "cd" },
        { "zero-width space breaks",
            "abc\xE2\x80\x8B"
            "defgh",
            20, defaults, "abc\ndefgh" },
        { "zero-width space vanishes",
            "ab\xE2\x80\x8B"
            "cd",
            40, defaults, "abcd" },
        // The no-break space is 8 pixels wide here and no opportunity: the break goes back to the
        // plain space.
        { "no-break space",
            "aa bb\xC2\xA0"
            "cc",
            28, defaults,
            "aa \nbb\xC2\xA0"
            "cc" },
        { "plain space instead", "aa bb cc", 28, defaults, "aa bb \ncc" },
        { "word joiner moves with its word",
            "aa b\xE2\x81\xA0"
            "c",
            20, defaults,
            "aa \nb\xE2\x81\xA0"
            "c" },
        // Each CJK character is 12 pixels wide: they break anywhere unless kept.
        { "CJK breaks", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 30, noOverflowWrap,
            "\xE4\xB8\xAD\xE6\x96\x87-\n\xE5\xAD\x97" },
        { "CJK kept", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 30, options(O::OverflowWrapNormal, O::HyphensAuto, true),
            "\xE4\xB8\xAD\xE6\x96\x87\n\xE5\xAD\x97" },
        // A lead byte whose sequence would run past the end is one Latin-1 byte.
        { "cut sequence", "abcd\xE4\xB8", 20, defaults, "abcd\xE4\n\xB8" },
        // Narrower than one glyph: one glyph a line, and no empty first line.
        { "narrower than a glyph", "abc", 2, defaults, "a\nb\nc" },
        { "empty", "", 20, defaults, "" },
        { "no width", "abc def", 0, defaults, "abc def" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(m_font->wrapText(test.text, test.width, test.options), test.wrapped);
    }
}

TEST_F(FontWrap, ColourRangesKeepPointingAtTheirCharacters)
{
    struct Case
    {
        std::string text;
        int width;
        TextWrapOptions options;
        BitmapFont::ColorRanges ranges;
        std::string wrapped;
        std::vector<int> starts;
    };
    const Color r = Color::red, g = Color::green, b = Color::blue;
    const Case cases[] = {
        // Newlines put in at opportunities: a range that starts at the character after one keeps
        // its start, which the newline now holds; later ones move by one per newline.
        { "aaa bbb ccc", 16, {}, { { 0, r }, { 4, g }, { 8, b } }, "aaa \nbbb \nccc", { 0, 4, 9 } },
        // A newline appended before the character that does not fit.
        { "abcdefgh", 16, {}, { { 0, r }, { 4, g }, { 5, b } }, "abcd\nefgh", { 0, 4, 6 } },
        // A hyphen and a newline appended.
        { "abcdefgh", 16, options(TextWrapOptions::OverflowWrapBreakWord, TextWrapOptions::HyphensAuto),
            { { 0, r }, { 4, g }, { 6, b } }, "abcd-\nefgh", { 0, 4, 8 } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        BitmapFont::ColorRanges ranges = test.ranges;
        const std::string wrapped = m_font->wrapText(test.text, test.width, test.options, &ranges);
        ASSERT_EQ(wrapped, test.wrapped);
        std::vector<int> starts;
        for (const auto& range : ranges)
            starts.push_back(range.first);
        EXPECT_EQ(starts, test.starts);

        // Every character of the text has the same colour before and after: the characters put in
        // are skipped.
        const auto colourAt = [](const BitmapFont::ColorRanges& list, const size_t index) {
            uint32_t colour = list.front().second.rgba();
            for (const auto& [start, value] : list)
                if (static_cast<int>(index) >= start)
                    colour = value.rgba();
            return colour;
        };
        size_t in = 0;
        for (size_t out = 0; out < wrapped.size(); ++out) {
            if (in < test.text.size() && wrapped[out] == test.text[in]) {
                EXPECT_EQ(colourAt(ranges, out), colourAt(test.ranges, in)) << "character " << in;
                ++in;
            }
        }
        EXPECT_EQ(in, test.text.size());
    }
}

TEST_F(FontWrap, MeasuredFontsWrapByAdvanceAndSpacing)
{
    // A 5, B 6, D 4, each with a spacing of 1: "AB" is 13 wide, "ABD" 18.
    const BitmapFontPtr font = loadFont({ "spacing: 1 0" }, fixtures::standardGlyphSheet(), "measured.png");
    EXPECT_EQ(font->wrapText("ABD", 13), "AB\nD");
    EXPECT_EQ(font->wrapText("ABD", 18), "ABD");
}

// Glyphs measured from the sheet (2 to 6 pixels wide) with the spacing real fonts have between
// glyphs: a text wrapped at the width of its own box stays one line, one pixel less breaks it, and
// no wrapped line is wider than the width it was wrapped to.
TEST_F(FontFiles, ATextWrapsInsideTheWidthOfItsOwnBox)
{
    const char* texts[] = { "alpha", "One", "Two", "ab cd", "x-ray", "a\xC3\xA9b", "A B D" };
    for (const int spacing : { 1, 2 }) {
        const BitmapFontPtr font = loadFont({ "spacing: " + std::to_string(spacing) + " 0", "space-width: 3" });
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(text) + " with spacing " + std::to_string(spacing));
            const int width = font->calculateTextBoxSize(text).width();
            EXPECT_EQ(font->wrapText(text, width), text);
            EXPECT_NE(font->wrapText(text, width - 1).find('\n'), std::string::npos);
            for (int maxWidth = width - 1; maxWidth >= 12; --maxWidth) {
                const std::string wrapped = font->wrapText(text, maxWidth);
                std::istringstream lines(wrapped);
                for (std::string line; std::getline(lines, line);)
                    EXPECT_LE(font->calculateTextBoxSize(line).width(), maxWidth) << "'" << line << "' of " << wrapped;
            }
        }
    }
}
