/*
 * Checks conversions between text and values: cast reports failure by returning false, safe_cast
 * by throwing, and to_string goes the other way.
 */
#include <framework/stdext/cast.h>

#include <gtest/gtest.h>

namespace {

struct DoubleCase
{
    const char* text;
    bool ok;
    double value;
};

TEST(CastTest, DoubleFollowsTheDigitRules)
{
    // A point needs digits on both sides and a minus may only come first; plus signs, exponents
    // and commas are refused. Empty text and a lone minus count as 0.
    const DoubleCase cases[] = {
        { "1.5", true, 1.5 },
        { "-2.25", true, -2.25 },
        { "", true, 0.0 },
        { "-", true, 0.0 },
        { "42", true, 42.0 },
        { "1.", false, 0 },
        { ".5", false, 0 },
        { "1.2.3", false, 0 },
        { "1-", false, 0 },
        { "+1", false, 0 },
        { "1e5", false, 0 },
        { "1,5", false, 0 },
    };
    for (const auto& c : cases) {
        // No case expects -99, so a cast that reports success without writing the value is
        // noticed.
        double value = -99;
        EXPECT_EQ(stdext::cast(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

TEST(CastTest, StreamCastsConsumeTheWholeText)
{
    int value = 0;
    EXPECT_TRUE(stdext::cast("1500", value));
    EXPECT_EQ(value, 1500);
    EXPECT_FALSE(stdext::cast("1500 ", value));
    EXPECT_FALSE(stdext::cast("12x", value));
    // Unlike the double cast above, the integer cast refuses empty text.
    EXPECT_FALSE(stdext::cast("", value));

    uint16_t small = 0;
    EXPECT_TRUE(stdext::cast("65535", small));
    EXPECT_EQ(small, 65535);
    EXPECT_FALSE(stdext::cast("65536", small));
}

TEST(CastTest, SafeCastThrowsTheCastException)
{
    EXPECT_EQ(stdext::safe_cast<int>("7"), 7);
    try {
        (void)stdext::safe_cast<int>("seven");
        FAIL() << "no exception";
    } catch (const stdext::cast_exception& e) {
        EXPECT_STREQ(e.what(), "failed to cast value");
    }
}

TEST(CastTest, IntegersToText)
{
    EXPECT_EQ(stdext::to_string(-1234567), "-1234567");
    // The largest 64-bit value would print as -1 if it passed through a signed type.
    EXPECT_EQ(stdext::to_string(uint64_t { 18446744073709551615ull }), "18446744073709551615");
}

} // namespace
