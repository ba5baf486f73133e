/*
 * Checks how InputMessage hands out a received body: little-endian reads, the limits at the end of
 * the valid bytes and of the buffer, and RSA blocks opened in place. Bytes go in through
 * fillBuffer, directly or by way of fillWith, and reads then move a single read position, so the
 * order of calls inside a test matters. Reads that run short throw, and expectEof pins the text of
 * that exception. Offsets written with a literal 8 assume a client version below 1405.
 */
#include <framework/net/inputmessage.h>

#include <cmath>

#include <gtest/gtest.h>

#include <framework/stdext/exception.h>
#include <framework/util/crypt.h>

#include "framework/net/nettestsupport.h"
#include "framework/util/rsatestkey.h"

namespace {

using nettest::bytes;
using nettest::ScopedClientVersion;

// A message whose unread bytes are exactly `hex`, as the codec leaves a decoded body.
void fillWith(InputMessage& message, const std::string_view hex)
{
    // The unread bytes match the string only on a new or reset message. bytes() takes digits in
    // pairs, so an odd last digit would be dropped.
    const auto data = bytes(hex);
    message.fillBuffer(data.data(), static_cast<uint32_t>(data.size()));
}

void expectEof(const std::function<void()>& read)
{
    // Another exception type is not caught here and fails the test in GoogleTest. ADD_FAILURE is
    // not fatal, so the checks after a missing exception still run.
    try {
        read();
        ADD_FAILURE() << "no exception";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "InputMessage eof reached");
    }
}

TEST(InputMessageTest, NewMessageIsExhausted)
{
    InputMessage message;
    EXPECT_TRUE(message.eof());
    EXPECT_EQ(message.getUnreadSize(), 0);
    expectEof([&] { message.getU8(); });
}

// Up to 1404 the 8 bytes hold a 2-byte size, a 4-byte checksum or sequence word and the 2-byte
// inner length of encrypted frames. From 1405 a one-byte padding count replaces the inner length,
// which leaves 7.
TEST(InputMessageTest, HeaderReserveFollowsTheClientVersion)
{
    {
        const ScopedClientVersion version(1404);
        InputMessage message;
        EXPECT_EQ(message.getHeaderPos(), 8u);
        EXPECT_EQ(message.getReadPos(), 8u);
    }
    {
        const ScopedClientVersion version(1405);
        InputMessage message;
        EXPECT_EQ(message.getHeaderPos(), 7u);
        // An older message takes the new reserve at its next reset.
        const ScopedClientVersion older(1098);
        // The inner version object is destroyed first, so 1405 comes back before the outer one
        // restores the version found at the start.
        message.reset();
        EXPECT_EQ(message.getHeaderPos(), 8u);
    }
}

TEST(InputMessageTest, TypedReadsAreLittleEndianAndPeekDoesNotAdvance)
{
    InputMessage message;
    fillWith(message,
        "01"
        "0203"
        "04050607"
        "08090a0b0c0d0e0f"
        "0300616263");
    EXPECT_EQ(message.peekU8(), 0x01);
    EXPECT_EQ(message.getU8(), 0x01);
    EXPECT_EQ(message.peekU16(), 0x0302);
    EXPECT_EQ(message.getU16(), 0x0302);
    EXPECT_EQ(message.peekU32(), 0x07060504u);
    // Peeking twice shows that the first peek left the position alone.
    EXPECT_EQ(message.peekU32(), 0x07060504u);
    EXPECT_EQ(message.getU32(), 0x07060504u);
    EXPECT_EQ(message.peekU64(), 0x0f0e0d0c0b0a0908ull);
    EXPECT_EQ(message.getU64(), 0x0f0e0d0c0b0a0908ull);
    // 1 + 2 + 4 + 8 = 15: the count starts at the body, so the header reserve is not part of it.
    EXPECT_EQ(message.getReadSize(), 15);
    EXPECT_EQ(message.getString(), "abc");
    EXPECT_TRUE(message.eof());
}

TEST(InputMessageTest, ReadsStopAtTheLastValidByte)
{
    InputMessage message;
    fillWith(message, "aabbcc");
    message.getU16();
    expectEof([&] { message.getU16(); }); // one byte short
    EXPECT_EQ(message.getReadSize(), 2) << "a refused read does not move";
    EXPECT_EQ(message.getU8(), 0xcc);
    expectEof([&] { message.peekU8(); });
    expectEof([&] { message.getU64(); });
}

TEST(InputMessageTest, WideReadsNearTheBufferEndAreRefused)
{
    // With the reserve of 8 this fills the buffer to its end: 8 + 65528 = 65536. At position 65535
    // a two-byte read would end at 65537, which wraps to 1 in 16 bits, so a bounds check done in
    // that width would let it through.
    const std::vector<uint8_t> fill(InputMessage::BufferSize - 8, 0x5a);
    InputMessage message;
    message.fillBuffer(fill.data(), static_cast<uint32_t>(fill.size()));
    message.skipBytes(65535 - 8);
    EXPECT_EQ(message.getReadPos(), 65535u);
    expectEof([&] { message.getU16(); });
    EXPECT_EQ(message.getU8(), 0x5a) << "the last byte of the buffer is readable";

    message.reset();
    message.fillBuffer(fill.data(), static_cast<uint32_t>(fill.size()));
    // Three bytes are left for a four-byte read here, and seven for an eight-byte read at 65529
    // below.
    message.skipBytes(65533 - 8);
    expectEof([&] { message.getU32(); });
    message.reset();
    message.fillBuffer(fill.data(), static_cast<uint32_t>(fill.size()));
    message.skipBytes(65529 - 8);
    expectEof([&] { message.getU64(); });

    // Filling past the buffer is refused.
    try {
        message.fillBuffer(fill.data(), 16);
        ADD_FAILURE() << "no exception";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "InputMessage max buffer size reached");
    }
}

TEST(InputMessageTest, DoublesCarryTheirPrecision)
{
    // The value is (raw - 2147483647) / 10^precision. For the first row that is 12345 / 100 =
    // 123.45; a raw value below the offset gives a negative number, as in the last row, where
    // precision 0 leaves -7 undivided.
    const struct
    {
        uint8_t precision;
        uint32_t raw;
        double expected;
    } cases[] = {
        { 2, 2147483647u + 12345u, 123.45 },
        { 2, 2147483647u, 0.0 },
        { 3, 0, -2147483647.0 / 1000.0 },
        { 0, 2147483647u - 7u, -7.0 },
    };
    for (const auto& c : cases) {
        InputMessage message;
        const uint8_t data[5] = { c.precision, static_cast<uint8_t>(c.raw), static_cast<uint8_t>(c.raw >> 8),
            static_cast<uint8_t>(c.raw >> 16), static_cast<uint8_t>(c.raw >> 24) };
        message.fillBuffer(data, 5);
        EXPECT_DOUBLE_EQ(message.getDouble(), c.expected) << c.raw;
    }
    InputMessage shortDouble;
    // A precision byte and only two of the four value bytes.
    fillWith(shortDouble, "02ffff");
    expectEof([&] { shortDouble.getDouble(); });
    EXPECT_EQ(shortDouble.getReadSize(), 1) << "the precision byte is consumed first";
}

TEST(InputMessageTest, StringLengthsAreChecked)
{
    InputMessage empty;
    // The trailing ff must stay unread: a zero length consumes its own two bytes and nothing more.
    fillWith(empty, "0000ff");
    EXPECT_EQ(empty.getString(), "");
    EXPECT_EQ(empty.getReadSize(), 2);

    InputMessage lying;
    fillWith(lying, "0500616263");
    expectEof([&] { lying.getString(); });
    EXPECT_EQ(lying.getReadSize(), 2) << "the length field stays consumed";
}

TEST(InputMessageTest, SetBufferLeavesTheMessageReadAndSkipsStayInTheBuffer)
{
    InputMessage message;
    message.setBuffer(std::string("\x01\x02\x03", 3));
    EXPECT_TRUE(message.eof());
    EXPECT_EQ(message.getUnreadSize(), 0);
    EXPECT_EQ(message.getBuffer(), std::string("\x01\x02\x03", 3));
    // One byte too many: 8 + 65529 = 65537.
    EXPECT_THROW(message.setBuffer(std::string(InputMessage::BufferSize - 7, 'x')), stdext::exception);

    InputMessage skipped;
    fillWith(skipped, "0102");
    // The two skips add up to 8 + 120000 = 120008, which would wrap to 54472 in 16 bits and land
    // back inside the buffer. The position has to stop at 65536 instead.
    skipped.skipBytes(60000);
    skipped.skipBytes(60000);
    EXPECT_EQ(skipped.getReadPos(), InputMessage::BufferSize);
    EXPECT_TRUE(skipped.eof());
    expectEof([&] { skipped.getU8(); });
    EXPECT_EQ(skipped.getBuffer(), std::string("\x01\x02", 2));
}

TEST(InputMessageTest, RsaBlocksAreDecryptedInPlace)
{
    rsatest::installKey(g_crypt);
    const int size = g_crypt.rsaGetSize();
    ASSERT_EQ(size, 128);

    std::vector<uint8_t> block(size);
    for (int i = 0; i < size; ++i)
        block[i] = static_cast<uint8_t>(i + 1);
    // A zero first byte keeps the block, read as a big-endian number, below the modulus, and it is
    // also what decryptRsa looks for after decrypting.
    block[0] = 0;
    std::vector<uint8_t> sealed = block;
    ASSERT_TRUE(g_crypt.rsaEncrypt(sealed.data(), sealed.size()));

    InputMessage message;
    message.fillBuffer(sealed.data(), static_cast<uint32_t>(sealed.size()));
    EXPECT_TRUE(message.decryptRsa(size));
    EXPECT_EQ(message.getReadSize(), 1) << "one byte past the start of the block";
    // The zero byte is already consumed, so the next one is block[1], which the loop set to 2.
    EXPECT_EQ(message.getU8(), 2);

    // A block that opens to a non-zero first byte is refused.
    block[0] = 1;
    sealed = block;
    ASSERT_TRUE(g_crypt.rsaEncrypt(sealed.data(), sealed.size()));
    message.reset();
    message.fillBuffer(sealed.data(), static_cast<uint32_t>(sealed.size()));
    EXPECT_FALSE(message.decryptRsa(size));

    // A block the key cannot take reports failure instead of reading the undecrypted bytes.
    message.reset();
    message.fillBuffer(block.data(), 64);
    // With a zero in front, the raw bytes would pass the first-byte check, so the false below has
    // to come from the decryption itself, which cannot work on 64 bytes with a 128-byte key.
    block[0] = 0;
    message.reset();
    message.fillBuffer(block.data(), 64);
    EXPECT_FALSE(message.decryptRsa(64));
    EXPECT_EQ(message.getReadSize(), 0);
    // Asking for more bytes than are unread, 128 of 64, throws like any short read and does not
    // return false.
    expectEof([&] { message.decryptRsa(size); });
}

} // namespace
