/*
 * Checks how a colour is read from text, written back and stored. Reading is tried through
 * stdext::cast, through the stream operator and through the text constructor, which treat a bad
 * text differently: the cast returns false, the stream fails or throws, and the constructor gives
 * white. Tables pair a text with the channels it must give, and a helper compares them one by one.
 * The rest covers the written form, the packed and float channels, and named colours used while
 * static objects are built.
 */
#include <framework/stdext/cast.h>
#include <framework/stdext/exception.h>
#include <framework/util/color.h>

#include <sstream>

#include <gtest/gtest.h>

namespace {

// The wanted channels from 0 to 255, with alpha last as in the texts; alpha 0 is fully
// transparent.
struct Rgba
{
    int r, g, b, a;
};

// The checks do not stop the test, so one run reports each channel that differs, along with the
// text it came from.
void expectChannels(const Color& color, const Rgba& want, const std::string& text)
{
    EXPECT_EQ(color.r8(), want.r) << text;
    EXPECT_EQ(color.g8(), want.g) << text;
    EXPECT_EQ(color.b8(), want.b) << text;
    EXPECT_EQ(color.a8(), want.a) << text;
}

struct ParseCase
{
    const char* text;
    Rgba want;
};

// Names are first matched exactly and then, ignoring case, against the CSS names. So "green" is
// (0, 255, 0), while "Green" falls through to the CSS value (0, 128, 0). Short hex doubles each
// digit: the 8 in "#f008" is 0x88 = 136.
TEST(ColorTest, CastReadsEveryNotation)
{
    // An alpha written as a whole number is a byte, so "4" stays 4; with a point or an exponent it
    // is a fraction, limited to 1, so "2.5" gives 255. Percentages are rounded: 12.5% of 255 is
    // 31.875 and gives 32. Hues wrap around the circle, so 480 is 120 and -120 is 240.
    const ParseCase cases[] = {
        { "#f00", { 255, 0, 0, 255 } },
        { "#f008", { 255, 0, 0, 136 } },
        { "#ff000080", { 255, 0, 0, 128 } },
        { "#ff00", { 255, 255, 0, 0 } },
        { "#FF8C00", { 255, 140, 0, 255 } },
        { "# 102030", { 16, 32, 48, 255 } },
        { "green", { 0, 255, 0, 255 } },
        { "Green", { 0, 128, 0, 255 } },
        { "gray", { 160, 160, 160, 255 } },
        { "GRAY", { 128, 128, 128, 255 } },
        { "darkRed", { 128, 0, 0, 255 } },
        { "darkred", { 139, 0, 0, 255 } },
        { "orange", { 255, 140, 0, 255 } },
        { "Orange", { 255, 165, 0, 255 } },
        { "alpha", { 0, 0, 0, 0 } },
        { "transparent", { 0, 0, 0, 0 } },
        { "Transparent", { 0, 0, 0, 0 } },
        { "aqua", { 0, 255, 255, 255 } },
        { "cyan", { 0, 255, 255, 255 } },
        { "fuchsia", { 255, 0, 255, 255 } },
        { "magenta", { 255, 0, 255, 255 } },
        { "rebeccapurple", { 102, 51, 153, 255 } },
        { "aliceblue", { 240, 248, 255, 255 } },
        { "yellowgreen", { 154, 205, 50, 255 } },
        { "rgb(255, 0, 0)", { 255, 0, 0, 255 } },
        { "rgb( 1 , 2 , 3 )", { 1, 2, 3, 255 } },
        { "rgba(255,0,0,0.5)", { 255, 0, 0, 128 } },
        { "rgba(255,0,0,50%)", { 255, 0, 0, 128 } },
        { "rgba(255,0,0,1e0)", { 255, 0, 0, 255 } },
        { "rgba(1,2,3,4)", { 1, 2, 3, 4 } },
        { "rgba(1,2,3,2.5)", { 1, 2, 3, 255 } },
        { "rgb(300,-5,100%)", { 255, 0, 255, 255 } },
        { "rgb(50%,0%,12.5%)", { 128, 0, 32, 255 } },
        { "hsl(120,100%,50%)", { 0, 255, 0, 255 } },
        { "hsl(-120,100%,50%)", { 0, 0, 255, 255 } },
        { "hsl(0,0%,50%)", { 128, 128, 128, 255 } },
        { "hsl(480, 100%, 25%)", { 0, 128, 0, 255 } },
        { "hsl(0,1,0.5)", { 255, 0, 0, 255 } },
        { "hsla(240,100%,50%,0.25)", { 0, 0, 255, 64 } },
        { "  red", { 255, 0, 0, 255 } },
        { "#12345z", { 0x12, 0x34, 0x05, 255 } },
    };
    for (const auto& c : cases) {
        // Each row starts from black, so a channel left over from the row before cannot pass.
        Color color = Color::black;
        ASSERT_TRUE(stdext::cast(c.text, color)) << c.text;
        expectChannels(color, c.want, c.text);
    }
}

TEST(ColorTest, UnreadableTextFailsAndLeavesTheColourUnchanged)
{
    const char* const cases[] = {
        "#ff000",
        "#",
        "#ff0000 x",
        "",
        "  ",
        "rgb(255,0)",
        "rgba(1,2,3)",
        "rgb(1,2,3,4)",
        "rgb()",
        "rgb(1,2,3",
        "rgb(a,0,0)",
        "rgb(,0,0)",
        "rgb(1,2,x%)",
        "rgba(1,2,3,.)",
        "hsl(x,1,1)",
        "hsl(0,nan,1)",
        "rgb(99999999999,0,0)",
        "hsla(0,0,0)",
        "nocolour",
        "red blue",
        "Alpha",
        "123",
        "inf",
    };
    for (const char* text : cases) {
        Color color = Color::teal;
        EXPECT_FALSE(stdext::cast(text, color)) << text;
        // A text with a blank may have read a whole colour before its remainder fails the cast, as
        // "#ff0000 x" can, so the colour is compared just for texts without one.
        if (std::string_view(text).find(' ') == std::string_view::npos) {
            EXPECT_EQ(color, Color::teal) << text;
        }
    }
}

TEST(ColorTest, BadHexPairThrowsTheStringError)
{
    std::istringstream in("#gg0000");
    Color color = Color::teal;
    // Read straight from a stream, a bad hex pair throws instead of setting the fail bit, so
    // callers of the operator must expect both.
    EXPECT_THROW(in >> color, stdext::string_error);
    EXPECT_EQ(color, Color::teal);

    // To a cast it is a failed cast. Only a pair that begins with a non-digit is refused: the
    // hexadecimal reader ignores what follows the digits, so "#12345z" reads as "#123405".
    EXPECT_FALSE(stdext::cast("#1234z5", color));
    EXPECT_EQ(color, Color::teal);
}

TEST(ColorTest, FailedReadPutsTheWordBack)
{
    std::istringstream in("  nocolour rest");
    Color color = Color::teal;
    in >> color;
    EXPECT_TRUE(in.fail());
    // A failed stream reads nothing more, so its state is cleared before the word is fetched.
    in.clear();
    std::string word;
    in >> word;
    EXPECT_EQ(word, "nocolour");

    std::istringstream hex("#ff000 rest");
    hex >> color;
    hex.clear();
    // get() skips no blanks, so this shows the stream standing exactly on the first character of
    // the refused word.
    EXPECT_EQ(hex.get(), '#');
}

TEST(ColorTest, ReadsSeveralColoursFromOneStream)
{
    // The blanks inside the brackets belong to the colour: the reader must go on to ")" and stop
    // there, or the next colour would be lost.
    std::istringstream in("red rgb(0, 0, 255) #00ff00 navy");
    Color a, b, c, d;
    in >> a >> b >> c >> d;
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(a, Color::red);
    EXPECT_EQ(b, Color::blue);
    EXPECT_EQ(c, Color::green);
    EXPECT_EQ(d, Color::darkBlue);
}

TEST(ColorTest, WriterGivesLowerCaseHexAndResetsTheStream)
{
    std::ostringstream out;
    // The stream is set to hex and zero fill beforehand. After a colour it is back to decimal and
    // a blank fill, not to what the caller had set, so 255 prints as "255".
    out << std::hex << std::setfill('0') << Color::darkRed << ' ' << Color::orange << ' ' << 255;
    EXPECT_EQ(out.str(), "#800000ff #ff8c00ff 255");
    EXPECT_EQ(out.fill(), ' ');

    std::ostringstream alpha;
    // Float channels are cut, not rounded: 0.5 x 255 = 127.5 gives 7f and 0.25 x 255 = 63.75 gives
    // 3f. Reading "50%" gives 128 instead.
    alpha << Color::alpha << Color(0.5f, 1.0f, 0.0f, 0.25f);
    EXPECT_EQ(alpha.str(), "#00000000#7fff003f");
}

TEST(ColorTest, WrittenTextReadsBack)
{
    for (const Color& color : { Color::alpha, Color::orange, Color::from8bit(1, 2, 3, 4), Color(0x80402010u) }) {
        std::ostringstream out;
        out << color;
        // White is not among the colours written, so a read that changed nothing would show.
        Color back = Color::white;
        ASSERT_TRUE(stdext::cast(out.str(), back)) << out.str();
        EXPECT_EQ(back, color) << out.str();
    }
}

TEST(ColorTest, EveryByteSurvivesTheTripThroughFloat)
{
    for (int v = 0; v < 256; ++v) {
        Color color = Color::black;
        color.setRed(uint8_t(v));
        color.setAlpha(uint8_t(255 - v));
        EXPECT_EQ(color.r8(), v);
        EXPECT_EQ(color.a8(), 255 - v);
        EXPECT_FLOAT_EQ(color.r(), v / 255.0f);
        // The constructor cuts fractions off, so a v / 255 that came back just below v would lose
        // one. Every byte value is tried in red, and in alpha in the opposite order.
        const Color rebuilt(color.r(), color.g(), color.b(), color.a());
        EXPECT_EQ(rebuilt.rgba(), color.rgba());
    }
}

TEST(ColorTest, PackedFormAndFloatChannels)
{
    // The packed form has alpha in the highest byte and red in the lowest: orange (255, 140, 0,
    // 255) is ff, 00, 8c, ff.
    EXPECT_EQ(Color::orange.rgba(), 0xff008cffu);
    EXPECT_FLOAT_EQ(Color::orange.g(), 140 / 255.0f);
    const Color packed(0x11223344u);
    EXPECT_EQ(packed.r8(), 0x44);
    EXPECT_EQ(packed.a8(), 0x11);

    // update() truncates and clamps each channel.
    const Color clamped(2.0f, -1.0f, 0.999f, std::numeric_limits<float>::quiet_NaN());
    // 2.0 is limited to ff and -1.0 to 00, 0.999 x 255 = 254.7 is cut to fe, and a NaN alpha
    // becomes 00.
    EXPECT_EQ(clamped.rgba(), 0x00fe00ffu);

    Color color = Color::black;
    color.setGreen(7);
    color.setBlue(9);
    EXPECT_EQ(color.rgba(), 0xff090700u);
}

// A text that does not read leaves the starting white, and the bad hex pair that throws from a
// stream does not throw here.
TEST(ColorTest, TextConstructorStartsWhite)
{
    EXPECT_EQ(Color("#0000ff"), Color::blue);
    EXPECT_EQ(Color("hsl(120,100%,25%)"), Color::darkGreen);
    EXPECT_EQ(Color("not a colour"), Color::white);
    EXPECT_EQ(Color("#zz0000"), Color::white);
    EXPECT_EQ(Color(), Color::white);
}

// A copy made while static objects are built, before main runs.
const Color staticCopy = Color::darkPink;

// C++ does not fix the order in which static objects of different source files are built. The copy
// above is right only if the named colour has its value before that begins, in its packed and its
// float form alike.
TEST(ColorTest, NamedColoursAreReadyBeforeMain)
{
    EXPECT_EQ(staticCopy.rgba(), 0xff800080u);
    EXPECT_FLOAT_EQ(staticCopy.r(), 128 / 255.0f);
}

} // namespace
