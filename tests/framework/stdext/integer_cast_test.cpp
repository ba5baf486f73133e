/*
 * Checks text to integer conversion at the limits of each width, with tables of text, expected
 * success and expected value run through one helper.
 */
#include <framework/stdext/cast.h>

#include <gtest/gtest.h>

namespace {

template <typename T> struct IntCase
{
    const char* text;
    bool ok;
    T value;
};

// The type has to be named in the call, since it cannot be deduced from nested braces.
template <typename T> void expectCasts(std::initializer_list<IntCase<T>> cases)
{
    for (const auto& c : cases) {
        T value {};
        EXPECT_EQ(stdext::cast(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(IntegerCastTest, NegativeTextNeverWrapsIntoAnUnsignedType)
{
    // White space and a plus may lead, but nothing may trail. For unsigned types any minus fails,
    // even in "-0".
    expectCasts<uint16_t>({ { "-1", false, 0 }, { "65535", true, 65535 }, { "+7", true, 7 }, { " 8", true, 8 },
        { "-0", false, 0 }, { "1 ", false, 0 }, { "0x10", false, 0 } });
    expectCasts<uint32_t>({ { "-1", false, 0 }, { "4294967295", true, 4294967295u }, { "4294967296", false, 0 } });
    expectCasts<int>({ { "-1", true, -1 }, { "+-1", false, 0 }, { "--1", false, 0 }, { "+", false, 0 },
        { "-", false, 0 }, { "\t\n-12", true, -12 }, { "2147483648", false, 0 } });
    expectCasts<int64_t>({ { "-9223372036854775808", true, INT64_MIN }, { "9223372036854775808", false, 0 } });
}

TEST(IntegerCastTest, OneByteTypesAreNumbersNotCharacters)
{
    // Read as characters, "5" would give its code 53 and "A" would succeed.
    expectCasts<uint8_t>(
        { { "65", true, 65 }, { "5", true, 5 }, { "255", true, 255 }, { "256", false, 0 }, { "A", false, 0 } });
    expectCasts<int8_t>({ { "-128", true, -128 }, { "127", true, 127 }, { "128", false, 0 } });
}

} // namespace
