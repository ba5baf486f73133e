/*
 * Pins the relay's wire format from both sides: the build functions must give exact little-endian
 * frames with a two-byte size in front, and parseBody must classify a body from which that size is
 * already taken. The size counts what follows it, a 12-byte header of three 32-bit fields and then
 * the message.
 */
#include <framework/net/relayframe.h>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(RelayFrameTest, ClientFramesHaveTheirExactBytes)
{
    // Size 12, the session, a zero, then 4000 as 0x0FA0, low byte first.
    EXPECT_EQ(relay::buildOpen(0x01020304, 4000),
        (Bytes { 0x0C, 0x00, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x0F, 0x00, 0x00 }));
    EXPECT_EQ(relay::buildClose(0x01020304),
        (Bytes { 0x0C, 0x00, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00 }));
    // A message opens with its own size: 1, then the one byte 0xAA.
    const Bytes message { 0x01, 0x00, 0xAA };
    EXPECT_EQ(relay::buildData(0x01020304, 1, 0, message),
        (Bytes {
            0x0F, 0x00, 0x04, 0x03, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0xAA }));

    const Bytes ping = relay::buildPing(7, 5000);
    ASSERT_EQ(ping.size(), 18u);
    EXPECT_EQ(ping[0], 16);
    EXPECT_EQ(ping[10], 7);
    // 5000 is 0x1388, so 0x88 comes before 0x13.
    EXPECT_EQ(ping[14], 0x88);
    EXPECT_EQ(ping[15], 0x13);

    EXPECT_TRUE(relay::buildData(1, 1, 0, {}).empty());
    EXPECT_TRUE(relay::buildData(1, 1, 0, Bytes(relay::MaxMessageSize + 1, 0)).empty());
    // The limit itself still fits; the 14 bytes on top are the size field and the header.
    EXPECT_EQ(relay::buildData(1, 1, 0, Bytes(relay::MaxMessageSize, 0)).size(), relay::MaxMessageSize + 14);
}

TEST(RelayFrameTest, RelayFramesAreClassifiedAndChecked)
{
    std::string error;
    // One byte short of the header.
    EXPECT_FALSE(relay::parseBody(Bytes(11, 0), &error));
    EXPECT_NE(error.find("shorter"), std::string::npos);

    const auto ping = relay::parseBody(Bytes(12, 0));
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->kind, relay::FrameKind::PingReply);

    const auto ended = relay::parseBody(Bytes { 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0 });
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->kind, relay::FrameKind::SessionEnded);
    EXPECT_EQ(ended->sessionId, 5u);

    const auto data = relay::parseBody(Bytes { 5, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 0x01, 0x00, 0xAA });
    ASSERT_TRUE(data);
    EXPECT_EQ(data->kind, relay::FrameKind::Data);
    EXPECT_EQ(data->packetId, 2u);
    EXPECT_EQ(data->ack, 9u);
    EXPECT_EQ(data->message, (Bytes { 0x01, 0x00, 0xAA }));

    // A message size that runs past the frame, or no size at all, is refused rather than read.
    EXPECT_FALSE(relay::parseBody(Bytes { 5, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 0x02, 0x00, 0xAA }));
    // Here the message has one byte of its two-byte size.
    EXPECT_FALSE(relay::parseBody(Bytes { 5, 0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 0x01 }));

    const uint8_t header[2] = { 0x0F, 0x01 };
    // Low byte first: 0x0F + 0x01 * 256 = 271.
    EXPECT_EQ(relay::readBodySize(std::span<const uint8_t, 2>(header)), 0x010F);
}

} // namespace
