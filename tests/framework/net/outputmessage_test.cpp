/*
 * Checks how OutputMessage builds a frame in a fixed buffer: the body grows forward from the
 * header reserve, while header fields are put in front of it, moving the header position back.
 * Tests compare getBuffer(), which spans both parts, with literal bytes. A write that does not fit
 * must throw and leave the message as it was. Positions written with a literal 8 rely on a client
 * version below 1405.
 */
#include <framework/net/outputmessage.h>

#include <gtest/gtest.h>

#include <framework/net/inputmessage.h>
#include <framework/stdext/exception.h>
#include <framework/util/crypt.h>

#include "framework/net/nettestsupport.h"
#include "framework/util/rsatestkey.h"

namespace {

using nettest::hex;
using nettest::ScopedClientVersion;

TEST(OutputMessageTest, WritersAreLittleEndian)
{
    OutputMessage message;
    message.addU8(0x01);
    message.addU16(0x0302);
    message.addU32(0x07060504);
    message.addU64(0x0f0e0d0c0b0a0908);
    message.addString("ab");
    message.addBytes("cd");
    message.addPaddingBytes(2, 0xee);
    // addString puts a two-byte length in front of its text, while addBytes writes the bytes
    // alone.
    EXPECT_EQ(hex(message.getBuffer()),
        "01"
        "0203"
        "04050607"
        "08090a0b0c0d0e0f"
        "02006162"
        "6364"
        "eeee");
    EXPECT_EQ(message.getMessageSize(), 23);
    EXPECT_EQ(message.getWritePos(), 8 + 23);
}

TEST(OutputMessageTest, HeaderReserveFollowsTheClientVersion)
{
    const ScopedClientVersion version(1405);
    OutputMessage message;
    EXPECT_EQ(message.getHeaderPos(), 7u);
    EXPECT_EQ(message.getWritePos(), 7);
    const ScopedClientVersion older(1404);
    message.reset();
    EXPECT_EQ(message.getHeaderPos(), 8u);
}

TEST(OutputMessageTest, OversizedWritesAreRefusedAndWriteNothing)
{
    OutputMessage message;
    // The first string fails the length limit. The second passes it but needs 8 + 2 + 65530 =
    // 65540 bytes of buffer. The size of 0 afterwards shows that its length field was not left
    // behind, so the room for both parts has to be checked before either is written.
    EXPECT_EQ(errorOf([&] { message.addString(std::string(65537, 'x')); }), "string length > 65536");
    EXPECT_EQ(errorOf([&] { message.addString(std::string(65530, 'x')); }), "OutputMessage max buffer size reached");
    EXPECT_EQ(message.getMessageSize(), 0);

    message.addPaddingBytes(0, 0x11);
    message.addPaddingBytes(-3, 0x11);
    EXPECT_EQ(message.getMessageSize(), 0);

    // Fill to the last byte of the buffer: one more byte of any width is refused.
    message.addPaddingBytes(static_cast<int>(OutputMessage::BufferSize - 8), 0x22);
    EXPECT_EQ(message.getMessageSize(), OutputMessage::BufferSize - 8);
    for (const auto& write : std::vector<std::function<void()>> { [&] { message.addU8(1); }, [&] { message.addU16(1); },
             [&] { message.addU64(1); }, [&] { message.addBytes("z"); } })
        EXPECT_EQ(errorOf(write), "OutputMessage max buffer size reached");
    EXPECT_EQ(message.getMessageSize(), OutputMessage::BufferSize - 8);
}

TEST(OutputMessageTest, HandSetSizesNeverReachPastTheBuffer)
{
    OutputMessage message;
    message.addU32(1);
    // The body would end at 8 + 65535 = 65543, past the 65536-byte buffer, so getBuffer must throw
    // and not copy what lies behind it.
    message.setMessageSize(65535);
    EXPECT_EQ(errorOf([&] { message.getBuffer(); }), "OutputMessage max buffer size reached");
    message.reset();
    message.setWritePos(65535);
    // Position 65535 is the last byte, so this write fits. The next one belongs at 65536 and must
    // be refused, not wrapped round to 0 and written over the front of the buffer.
    message.addU8(7);
    EXPECT_EQ(errorOf([&] { message.addU8(8); }), "OutputMessage max buffer size reached");
}

// The count is 7 - size % 8, because the count byte itself belongs to the first block. Seven bytes
// need no padding (1 + 7 = 8); eight need seven zeros (1 + 8 + 7 = 16).
TEST(OutputMessageTest, PaddingAmountCompletesEightByteBlocks)
{
    const ScopedClientVersion version(1405);
    OutputMessage seven;
    seven.addBytes("1234567");
    seven.writePaddingAmount();
    EXPECT_EQ(hex(seven.getBuffer()),
        "00"
        "31323334353637");

    OutputMessage eight;
    eight.addBytes("12345678");
    eight.writePaddingAmount();
    EXPECT_EQ(eight.getMessageSize(), 16);
    EXPECT_EQ(hex(eight.getBuffer()),
        "07"
        "3132333435363738"
        "00000000000000");
}

TEST(OutputMessageTest, HeaderFieldsArePrepended)
{
    OutputMessage message;
    message.addBytes(std::string("\x01\x02\x03\x04\x05", 5));
    const uint16_t writePos = message.getWritePos();
    // The order matters: the checksum covers the body alone, and the size written after it counts
    // the checksum too, 4 + 5 = 9. Adler-32 here has a low half of 1 + 15 = 16 (0x10) and a high
    // half of 2 + 4 + 7 + 11 + 16 = 40 (0x28).
    message.writeChecksum(); // Adler-32 of 0102030405 is 0x00280010
    message.writeMessageSize();
    EXPECT_EQ(hex(message.getBuffer()),
        "0900"
        "10002800"
        "0102030405");
    EXPECT_EQ(message.getWritePos(), writePos);
    // 8 - 4 - 2 = 2, so just one more 16-bit field fits in front.
    EXPECT_EQ(message.getHeaderPos(), 2u);

    // The reserve is the whole room in front of the body.
    message.writeHeaderU16(0xabcd);
    EXPECT_EQ(errorOf([&] { message.writeSequence(1); }), "OutputMessage max buffer size reached");
}

TEST(OutputMessageTest, RsaBlockIsEncryptedInPlace)
{
    rsatest::installKey(g_crypt);
    OutputMessage message;
    message.addU8(0);
    message.addPaddingBytes(126, 0x41);
    const std::string before = message.getBuffer();
    // 1 + 126 = 127 bytes, one short of the 128-byte block.
    EXPECT_EQ(errorOf([&] { message.encryptRsa(); }), "insufficient bytes in buffer to encrypt");
    EXPECT_EQ(message.getBuffer(), before);

    message.addU8(0x42);
    const std::string plain = message.getBuffer();
    message.encryptRsa();
    EXPECT_NE(message.getBuffer(), plain);

    // The receiving side opens it again.
    InputMessage received;
    const std::string sealed = message.getBuffer();
    received.fillBuffer(reinterpret_cast<const uint8_t*>(sealed.data()), static_cast<uint32_t>(sealed.size()));
    EXPECT_TRUE(received.decryptRsa(128));
    // decryptRsa checked and consumed the leading zero, so reading resumes at the first padding
    // byte.
    EXPECT_EQ(received.getU8(), 0x41);

    // A write position moved in front of the block is refused.
    message.setWritePos(100);
    // The message still counts 128 bytes, but fewer than 128 lie in front of position 100, so
    // checking the message size alone would not be enough.
    EXPECT_EQ(errorOf([&] { message.encryptRsa(); }), "insufficient bytes in buffer to encrypt");
}

} // namespace
