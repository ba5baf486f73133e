/*
 * Checks the clipboard's text conversions: UTF-8 repair, the size cap on results, and Latin-1 in
 * both directions. Text over the cap comes back empty, not cut short.
 */
#include <gtest/gtest.h>

#include <framework/platform/clipboardtext.h>

TEST(ClipboardText, RepairsInvalidUtf8)
{
    // Each byte that cannot be decoded becomes one U+FFFD, and NUL is dropped. "a\xFF" and "b" are
    // separate literals because b is a hex digit and would join the escape; the NUL case passes
    // its length, 10, or the string would end after "nul".
    const struct
    {
        std::string in;
        std::string out;
    } cases[] = {
        { "plain", "plain" },
        { "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80", "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80" },
        { "a\xFF"
          "b",
            "a\xEF\xBF\xBD"
            "b" },
        { "cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD" }, // overlong '/'
        { "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" }, // surrogate
        { "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { std::string("nul\0inside", 10), "nulinside" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.in);
        EXPECT_EQ(ClipboardText::sanitizeUtf8(testCase.in), testCase.out);
    }
}

TEST(ClipboardText, RefusesOversizedText)
{
    EXPECT_EQ(ClipboardText::sanitizeUtf8(std::string(ClipboardText::MaxBytes, 'x')).size(), ClipboardText::MaxBytes);
    EXPECT_EQ(ClipboardText::sanitizeUtf8(std::string(ClipboardText::MaxBytes + 1, 'x')), "");
    // Repair may grow the text past the cap: then it is refused as well.
    EXPECT_EQ(ClipboardText::sanitizeUtf8(std::string(ClipboardText::MaxBytes, '\xFF')), "");
    // Each \xE9 takes two bytes in UTF-8, so the result is twice the cap.
    EXPECT_EQ(ClipboardText::latin1ToUtf8(std::string(ClipboardText::MaxBytes, '\xE9')), "");
}

TEST(ClipboardText, ConvertsLatin1BothWays)
{
    EXPECT_EQ(ClipboardText::latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
    // The euro sign has no Latin-1 code: its three bytes become a single '?'.
    EXPECT_EQ(ClipboardText::utf8ToLatin1("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 ?");
}
