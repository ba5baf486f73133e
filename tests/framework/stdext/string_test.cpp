/*
 * Checks the text helpers: splitting and joining, edits in place, paths, dates, type names,
 * numbers in text and character encodings. Most tests walk a table of inputs and wanted results
 * and print the input of a failing row. Failure shows in different ways, which callers must know:
 * paths, dates and hexadecimal input throw string_error, the lenient number readers fall back to
 * 0, and the encoding conversions return an empty text.
 */
#include <framework/stdext/demangle.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/string.h>

#include <map>

#include <gtest/gtest.h>

namespace {

using Tokens = std::vector<std::string>;

TEST(StringTest, SplitDropsEmptyTokens)
{
    // Each character of separators splits by itself, so " \t" means space or tab. Without
    // separators the text stays whole.
    const struct
    {
        const char* text;
        const char* separators;
        Tokens want;
    } cases[] = {
        { "a,,b,", ",", { "a", "b" } },
        { "", ",", {} },
        { ",,,", ",", {} },
        { "one two\tthree", " \t", { "one", "two", "three" } },
        { "abc", "", { "abc" } },
        { " x ", " ", { "x" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::split(c.text, c.separators), c.want) << c.text;

    EXPECT_EQ(stdext::join({ "a", "b", "c" }, ", "), "a, b, c");
    EXPECT_EQ(stdext::join({}, ","), "");
    // A list with one empty text joins to the same result as an empty list, so the two cannot be
    // told apart afterwards.
    EXPECT_EQ(stdext::join({ "" }, ","), "");
}

TEST(StringTest, InPlaceEditsUseTheClassicWhiteSpace)
{
    using Edit = void (*)(std::string&);
    // ucwords raises the first letter of each word and leaves the rest, so "wORLD" becomes
    // "WORLD". The case changes touch ASCII letters only: the bytes 0xc4 and 0xe4 stay.
    const struct
    {
        Edit edit;
        const char* text;
        const char* want;
    } cases[] = {
        { stdext::trim, " \t\n\v\f\rab c\r\n", "ab c" },
        { stdext::trim, " \t ", "" },
        { stdext::trim_spaces, "  x y  ", "x y" },
        { stdext::ltrim, "  x  ", "x  " },
        { stdext::rtrim, "  x  ", "  x" },
        { stdext::erase_whitespace, " a b\tc\n", "abc" },
        // A non-breaking space of Latin-1 is not white space.
        { stdext::trim, "\xa0x\xa0", "\xa0x\xa0" },
        { stdext::ucwords, "hello  wORLD\tx", "Hello  WORLD\tX" },
        { stdext::ucwords, "", "" },
        { stdext::tolower, "MiXeD 1\xc4", "mixed 1\xc4" },
        { stdext::toupper, "MiXeD 1\xe4", "MIXED 1\xe4" },
    };
    for (const auto& c : cases) {
        // The edits change their argument, so each works on a copy and the table text remains for
        // the message.
        std::string text = c.text;
        c.edit(text);
        EXPECT_EQ(text, c.want) << c.text;
    }
}

TEST(StringTest, AsciiSpaceTrimTakesEveryControlByteAndKeepsHighBytes)
{
    // The length is passed because the last byte is zero. Trimming from the end removes that zero
    // and stops at 0x7f, which also keeps the space before it.
    EXPECT_EQ(stdext::trim_ascii_space(std::string_view("\x01\x1f a b\x20\x7f\x00", 9)), "a b\x20\x7f");
    // Where char is signed these bytes are negative, and a plain comparison with the space would
    // trim them.
    EXPECT_EQ(stdext::trim_ascii_space("\xa0x\x80"), "\xa0x\x80");
    EXPECT_EQ(stdext::trim_ascii_space(" \t\v "), "");
}

TEST(StringTest, ReplaceAllNeverSearchesInsertedText)
{
    // Searching goes on behind the inserted text: "aaa" with "a" to "aa" ends at six letters
    // instead of growing forever. An empty search text changes nothing.
    const struct
    {
        const char* text;
        const char* search;
        const char* replacement;
        const char* want;
    } cases[] = {
        { "aaa", "a", "aa", "aaaaaa" },
        { "abab", "ab", "b", "bb" },
        { "xx", "x", "", "" },
        { "hello", "", "z", "hello" },
        { "a.b.c", ".", "::", "a::b::c" },
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        stdext::replace_all(text, c.search, c.replacement);
        EXPECT_EQ(text, c.want) << c.text;
    }
}

TEST(StringTest, ResolvePath)
{
    // A relative path is put behind the source's folder, which is everything up to the last slash.
    // An absolute one is returned as it is, whatever the source.
    EXPECT_EQ(stdext::resolve_path("b.png", "/ui/x.qvui"), "/ui/b.png");
    EXPECT_EQ(stdext::resolve_path("/b.png", ""), "/b.png");
    EXPECT_EQ(stdext::resolve_path("b.png", "/x"), "/b.png");
    // The ".." is kept, as the paths are joined but not simplified.
    EXPECT_EQ(stdext::resolve_path("../b.png", "a/c/"), "a/c/../b.png");
    // A source without a slash has no folder to resolve against.
    try {
        (void)stdext::resolve_path("b.png", "x");
        FAIL() << "no exception";
    } catch (const stdext::string_error& e) {
        EXPECT_STREQ(e.what(), "Invalid source path 'x' for file 'b.png'");
    }
    EXPECT_THROW((void)stdext::resolve_path("b.png", ""), stdext::string_error);
}

TEST(StringTest, DateTimeString)
{
    const std::string year = stdext::date_time_string("%Y");
    ASSERT_EQ(year.size(), 4u);
    EXPECT_GE(std::stoi(year), 2024);
    EXPECT_THROW((void)stdext::date_time_string(""), stdext::string_error);
    // More than 128 bytes does not fit.
    EXPECT_THROW((void)stdext::date_time_string(std::string(200, 'x').c_str()), stdext::string_error);
}

struct Widget
{
};
namespace inner {
struct Thing
{
};
} // namespace inner

TEST(StringTest, DemangleGivesReadableNames)
{
    EXPECT_EQ(stdext::demangle_name(typeid(int).name()), "int");
    EXPECT_EQ(stdext::demangle_type<unsigned int>(), "unsigned int");
    EXPECT_EQ(stdext::demangle_type<Widget>(), "(anonymous namespace)::Widget");
    EXPECT_EQ(stdext::demangle_type<inner::Thing>(), "(anonymous namespace)::inner::Thing");
    // Only the first 17 characters are compared, since the template arguments follow. The inner
    // namespace is that of libstdc++.
    EXPECT_EQ(stdext::demangle_type<std::string>().substr(0, 17), "std::__cxx11::bas");
    // A name that cannot be demangled gives an empty text.
    EXPECT_EQ(stdext::demangle_name("_Z"), "");
}

struct HexCase
{
    const char* text;
    uint64_t value;
};

TEST(NumberTextTest, HexToDec)
{
    // Reading stops at the first character that is no hexadecimal digit, so "1fz" is 0x1f, or 31.
    // Leading zeros do not count towards the 16 digits that fit.
    const HexCase cases[] = {
        { "00", 0 },
        { "0z", 0 },
        { "1fz", 31 },
        { "FF", 255 },
        { "aB", 171 },
        { "0000000000000000000ffffffffffffffff", 0xffffffffffffffffull },
        { "123456789abcdef0", 0x123456789abcdef0ull },
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::hex_to_dec(c.text), c.value) << c.text;

    // At least one digit must come first, without sign, space or prefix. The last text is 2^64,
    // one more than fits.
    for (const char* bad : { "z", "", " 1", "-1", "x0", "10000000000000000" }) {
        try {
            (void)stdext::hex_to_dec(bad);
            ADD_FAILURE() << "no exception for '" << bad << "'";
        } catch (const stdext::string_error& e) {
            EXPECT_STREQ(e.what(), "Invalid hexadecimal input");
        }
    }

    EXPECT_EQ(stdext::dec_to_hex(0), "0");
    EXPECT_EQ(stdext::dec_to_hex(0xabc), "abc");
    EXPECT_EQ(stdext::dec_to_hex(0xffffffffffffffffull), "ffffffffffffffff");
}

TEST(NumberTextTest, ToRoundedInt)
{
    // Halves round away from zero, so -2.5 gives -3. Letters are skipped, and so is a minus after
    // a digit, which makes "1-2" 12. Zeros behind the point count: 1.05 read as 1.5 would give 2.
    // Too large a number is held at the int maximum.
    const std::map<std::string, int> cases = {
        { "12px", 12 },
        { "-2.5em", -3 },
        { "1.49", 1 },
        { "1.05", 1 },
        { "0.5", 1 },
        { "-0.5", -1 },
        { ".7", 1 },
        { "abc", 0 },
        { "1-2", 12 },
        { "", 0 },
        { "2.5", 3 },
        { "1.2.9", 1 },
        { "-", 0 },
        { "99999999999999999999", 2147483647 },
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(stdext::to_rounded_int(text), value) << text;
}

TEST(NumberTextTest, ExtractNumbers)
{
    // The result is never empty: text without digits gives a single 0. A minus counts only
    // directly before a digit and not directly after one, so "1-2" is 1 and 2. Too large a number
    // stops at the 64-bit maximum.
    const struct
    {
        const char* text;
        std::vector<int64_t> want;
    } cases[] = {
        { "no digits", { 0 } },
        { "", { 0 } },
        { "a1b22c333", { 1, 22, 333 } },
        { "-5 and -x6", { -5, 6 } },
        { "1-2", { 1, 2 } },
        { "--3", { -3 } },
        { "x-10y", { -10 } },
        { "99999999999999999999", { 9223372036854775807 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::extract_numbers(c.text), c.want) << c.text;
}

TEST(NumberTextTest, Adler32)
{
    EXPECT_EQ(stdext::adler32(""), 1u);
    // The low half is 1 plus the sum of the bytes: 1 + 919 = 920, or 0x398.
    EXPECT_EQ(stdext::adler32("Wikipedia"), 0x11E60398u);
}

TEST(TextEncodingTest, Utf8AndUtf16)
{
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"; // a, e acute, euro sign, U+1F600
    const std::u16string wide = stdext::utf8_to_utf16(text);
    // U+1F600 lies above 0xFFFF and takes two units. Less 0x10000 it is 0xF600, whose upper ten
    // bits, 0x3D, give 0xD83D and lower ten, 0x200, give 0xDE00.
    EXPECT_EQ(wide, (std::u16string { u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00 }));
    EXPECT_EQ(stdext::utf16_to_utf8(wide), text);

    // Invalid input gives an empty result.
    EXPECT_EQ(stdext::utf8_to_utf16("ok\xff"), u"");
    // The sequence is cut off after its first byte.
    EXPECT_EQ(stdext::utf8_to_utf16("\xc3"), u"");
    // A surrogate without its partner is refused, here a high one at the end and next a low one at
    // the start.
    EXPECT_EQ(stdext::utf16_to_utf8(std::u16string { u'x', 0xD800 }), "");
    EXPECT_EQ(stdext::utf16_to_utf8(std::u16string { 0xDC00, u'x' }), "");

    EXPECT_TRUE(stdext::is_valid_utf8(text));
    EXPECT_TRUE(stdext::is_valid_utf8(""));
    EXPECT_FALSE(stdext::is_valid_utf8("\xc0\xaf")); // overlong
    EXPECT_FALSE(stdext::is_valid_utf8("\xed\xa0\x80")); // surrogate
    EXPECT_FALSE(stdext::is_valid_utf8("abc\x80"));
}

TEST(TextEncodingTest, Latin1)
{
    EXPECT_EQ(stdext::latin1_to_utf8("a\xe9\xff"), "a\xc3\xa9\xc3\xbf");
    EXPECT_EQ(stdext::utf8_to_latin1("a\xc3\xa9\xc3\xbf"), "a\xe9\xff");
    // Control characters other than tab, line feed and carriage return, 128 to 159 and everything
    // above 255 are dropped.
    EXPECT_EQ(stdext::utf8_to_latin1("\t\n\r\x01\x7f\xc2\x80\xc2\x9f\xc2\xa0\xe2\x82\xac."), "\t\n\r\x7f\xa0.");
    // Invalid input loses the whole text, whereas a valid character that Latin-1 lacks is only
    // left out.
    EXPECT_EQ(stdext::utf8_to_latin1("bad\xff"), "");
    EXPECT_EQ(stdext::latin1_to_utf16("\xe9"), u"\u00e9");
    EXPECT_EQ(stdext::utf16_to_latin1(u"\u00e9\u20ac!"), "\xe9!");

    std::string every;
    for (int c = 1; c < 256; ++c)
        every += char(c);
    // Every byte from 1 to 255 must turn into valid UTF-8, including the control range that the
    // way back drops.
    EXPECT_TRUE(stdext::is_valid_utf8(stdext::latin1_to_utf8(every)));
}

} // namespace
