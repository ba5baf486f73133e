/*
 * Checks base64 encoding and decoding with fixed texts, a large round trip and malformed texts
 * that the decoder must refuse by throwing.
 */
#include <framework/stdext/base64.h>
#include <framework/stdext/exception.h>

#include <gtest/gtest.h>

namespace {

TEST(Base64Test, KnownTexts)
{
    const struct
    {
        // A std::string and not a C string, because the last case holds a zero byte and is built
        // with its length, 3.
        std::string bytes;
        const char* text;
    } cases[] = {
        { "", "" },
        { "f", "Zg==" },
        { "fo", "Zm8=" },
        { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" },
        { "foobar", "Zm9vYmFy" },
        { std::string("\0\xff\xfe", 3), "AP/+" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stdext::base64_encode(c.bytes), c.text);
        EXPECT_EQ(stdext::base64_decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64Test, LargeInputRoundTrips)
{
    std::string bytes(200001, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 251);
    const std::string text = stdext::base64_encode(bytes);
    // Every started group of three bytes gives four characters: 200001 bytes are exactly 66667
    // groups, so 266668 characters.
    EXPECT_EQ(text.size(), (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(stdext::base64_decode(text), bytes);
}

TEST(Base64Test, InvalidTextThrows)
{
    // Padding that is missing, misplaced or alone is refused, and so are white space and the URL
    // alphabet's '-' and '_'.
    for (const char* bad :
        { "Zg=", "Zg", "Z===", "Zm9v YmFy", "Zm9v\nYmFy", "Zm8=Zm8=", "Zm-v", "Zm_v", "====", "Zm9v====" })
        EXPECT_THROW((void)stdext::base64_decode(bad), stdext::exception) << bad;
}

} // namespace
