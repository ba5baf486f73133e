// The frames below were worked out independently of this code, with a separate XTEA implementation and
// zlib's own deflate, and are pasted here as literals. XTEA key words are 1, 2, 3, 4 throughout.
#include <framework/net/framecodec.h>

#include <gtest/gtest.h>

#include <framework/net/inputmessage.h>
#include <framework/net/outputmessage.h>
#include <framework/net/xtea.h>
#include <framework/stdext/exception.h>

#include "framework/net/nettestsupport.h"

namespace {

using nettest::bytes;
using nettest::hex;
using nettest::ScopedClientVersion;

constexpr xtea::Key TestKey { 1, 2, 3, 4 };

enum Flags : unsigned
{
    None = 0,
    Checksum = 1,
    Sequenced = 2,
    Xtea = 4,
};

void configure(FrameCodec& codec, const unsigned flags)
{
    codec.enableChecksum(flags & Checksum);
    codec.enableSequencedPackets(flags & Sequenced);
    codec.enableXteaEncryption(flags & Xtea);
    codec.setXteaKey(TestKey);
}

std::string unread(const InputMessage& message)
{
    return hex(message.getReadBuffer(), static_cast<size_t>(std::max(message.getUnreadSize(), 0)));
}

TEST(XteaTest, PublishedVector)
{
    // Key 00010203 04050607 08090a0b 0c0d0e0f, plain words 41424344 45464748.
    auto block = bytes("4443424148474645");
    xtea::encrypt(block.data(), block.size(), { 0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f });
    EXPECT_EQ(hex(block.data(), block.size()), "d0f37d49b52c6172");
    xtea::decrypt(block.data(), block.size(), { 0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f });
    EXPECT_EQ(hex(block.data(), block.size()), "4443424148474645");
}

TEST(XteaTest, LongRunsMatchBlockByBlock)
{
    // Long runs take the several-blocks-at-once path; each block must come out as it does alone.
    std::vector<uint8_t> run(8 * 19);
    for (size_t i = 0; i < run.size(); ++i)
        run[i] = static_cast<uint8_t>(i * 13 + 5);
    std::vector<uint8_t> single = run;
    xtea::encrypt(run.data(), run.size(), TestKey);
    for (size_t offset = 0; offset < single.size(); offset += 8)
        xtea::encrypt(single.data() + offset, 8, TestKey);
    EXPECT_EQ(run, single);
    xtea::decrypt(run.data(), run.size(), TestKey);
    for (size_t offset = 0; offset < single.size(); offset += 8)
        xtea::decrypt(single.data() + offset, 8, TestKey);
    EXPECT_EQ(run, single);
}

struct FrameCase
{
    uint16_t version;
    unsigned flags;
    const char* body;
    const char* frame;
};

// Encoded by a fresh codec each: sequence numbers start at 0.
const FrameCase encodeCases[] = {
    { 1404, None, "0102030405", "05000102030405" },
    { 1404, Checksum, "0102030405", "0900100028000102030405" },
    { 1404, Checksum | Xtea, "0102030405", "0c00be04d913b62b64fb30daf47f" },
    { 1405, Sequenced, "0102030405", "0100000000000201020304050000" },
    { 1405, Sequenced | Xtea, "0102030405", "0100000000001b3cecc187d91432" },
    { 1405, Checksum | Xtea, "0102030405", "0100ab03d2101b3cecc187d91432" },
    { 1405, Checksum, "0102030405", "0100120059000201020304050000" },
};

TEST(FrameCodecTest, EncodesEachLayoutByteForByte)
{
    for (const auto& c : encodeCases) {
        const ScopedClientVersion version(c.version);
        FrameCodec codec;
        configure(codec, c.flags);
        OutputMessage message;
        const auto body = bytes(c.body);
        message.addBytes({ reinterpret_cast<const char*>(body.data()), body.size() });
        codec.encode(message);
        EXPECT_EQ(hex(message.getBuffer()), c.frame) << c.version << " flags " << c.flags;
    }
}

TEST(FrameCodecTest, SequenceNumbersRiseByOnePerFrame)
{
    // Bodies of 5, 7 and 8 bytes: padding counts 2, 0 and 7; the last frame is two blocks.
    const ScopedClientVersion version(1405);
    FrameCodec codec;
    configure(codec, Sequenced | Xtea);
    const char* expected[] = { "0100000000001b3cecc187d91432", "010001000000128ad860a96fc7e3",
        "0200020000006c3ba89ad176cab88dab42f28473df42" };
    const std::string bodies[]
        = { "\x01\x02\x03\x04\x05", "\x01\x02\x03\x04\x05\x06\x07", "\x01\x02\x03\x04\x05\x06\x07\x08" };
    for (int i = 0; i < 3; ++i) {
        OutputMessage message;
        message.addBytes(bodies[i]);
        codec.encode(message);
        EXPECT_EQ(hex(message.getBuffer()), expected[i]) << i;
    }
    EXPECT_EQ(codec.getPacketCounter(), 3u);
}

TEST(FrameCodecTest, DecodesEachLayout)
{
    std::vector<FrameCase> cases(std::begin(encodeCases), std::end(encodeCases));
    // Sequenced before block frames, with no checksum flag: the body must not be four bytes off.
    cases.push_back({ 1300, Sequenced | Xtea, "0102030405", "0c0007000000b62b64fb30daf47f" });
    cases.push_back({ 1404, Sequenced, "0102030405", "0900050000000102030405" });
    for (const auto& c : cases) {
        const ScopedClientVersion version(c.version);
        FrameCodec codec;
        configure(codec, c.flags);
        InputMessage message;
        const auto frame = bytes(c.frame);
        ASSERT_EQ(codec.decode(message, frame), FrameStatus::Ok) << c.frame;
        EXPECT_EQ(unread(message), c.body) << c.frame;
        // The body starts where the header reserve ends: the recorder and the inflater rely on it.
        EXPECT_EQ(message.getReadPos(), message.getHeaderReserve()) << c.frame;
    }
}

TEST(FrameCodecTest, CompleteDeflateStreamsSelectOneShotInflation)
{
    const ScopedClientVersion version(1405);
    FrameCodec codec;
    configure(codec, Sequenced | Xtea);
    InputMessage message;
    // Sequence words 0x80000005 and 0x80000006: the top bit marks a compressed body.
    ASSERT_EQ(
        codec.decode(message, bytes("0400050000802e852948133ed17ac0c821149e6305ae120acb4905e8ceb3be8fa114eeb2ab9c")),
        FrameStatus::Ok);
    EXPECT_EQ(unread(message), hex("hello hello hello compressed world"));
    EXPECT_EQ(codec.getInflateMode(), FrameCodec::InflateWholeStreams);
    ASSERT_EQ(
        codec.decode(message, bytes("0300060000805426a60c91de9ada6fecd4dd9d3919a041ab97a5724d0176")), FrameStatus::Ok);
    EXPECT_EQ(unread(message), hex("second message"));
    EXPECT_EQ(codec.getInflateMode(), FrameCodec::InflateWholeStreams);
}

TEST(FrameCodecTest, SyncFlushedPiecesSelectStreamingInflation)
{
    // One deflate stream cut by sync flushes; the first piece arrives without its 00 00 FF FF tail, the
    // second with it (and must not get a second one). The second piece refers back into the first.
    const ScopedClientVersion version(1404);
    FrameCodec codec;
    configure(codec, Sequenced);
    InputMessage message;
    ASSERT_EQ(codec.decode(message, bytes("2200000000804acb2c2a2e5128c84c4d4e55c84f534854282e294a4dccd5514843480000")),
        FrameStatus::Ok);
    EXPECT_EQ(unread(message), hex("first piece of a stream, first piece"));
    EXPECT_EQ(codec.getInflateMode(), FrameCodec::InflateOneStream);
    ASSERT_EQ(
        codec.decode(message, bytes("1b000100008042622a24a62766e62924e6a528e4e617a502000000ffff")), FrameStatus::Ok);
    EXPECT_EQ(unread(message), hex("first piece again and more"));
    EXPECT_EQ(codec.getInflateMode(), FrameCodec::InflateOneStream);
}

struct BadFrame
{
    uint16_t version;
    unsigned flags;
    const char* frame;
    FrameStatus status;
    const char* logged;
};

TEST(FrameCodecTest, LyingFramesAreRefusedAndLogged)
{
    const BadFrame cases[] = {
        { 1404, None, "0000", FrameStatus::InvalidSize, "invalid packet size = 0" },
        { 1405, Sequenced | Xtea, "0020", FrameStatus::InvalidSize, "invalid packet size = 65540" },
        { 1404, Checksum, "0900100028000102030406", FrameStatus::InvalidChecksum,
            "got a network message with invalid checksum, header: 09 00 10 00 28 00 , size: 11" },
        // Seven encrypted bytes, with a checksum that matches them.
        { 1404, Checksum | Xtea, "0b003f041b0fb62b64fb30daf4", FrameStatus::DecryptFailed,
            "invalid encrypted network message" },
        // Inner length 7 in one 8-byte block.
        { 1404, Checksum | Xtea, "0c009c026d0c3bc3019d20179434", FrameStatus::DecryptFailed,
            "invalid decrypted network message" },
        // Padding count 8 in one 8-byte block.
        { 1405, Sequenced | Xtea, "01000000000006e8e54b5aec5874", FrameStatus::DecryptFailed,
            "invalid decrypted network message" },
        // Nothing behind the sequence word: no padding count to read.
        { 1405, Sequenced | Xtea, "000000000000", FrameStatus::DecryptFailed, "failed to decrypt message" },
        { 1405, Sequenced, "0100000000000901020304050000", FrameStatus::Malformed, "invalid padding" },
        // Shorter than the sequence word.
        { 1404, Sequenced, "03000000aa", FrameStatus::Malformed, "InputMessage eof reached" },
        // 85 bytes of deflate that inflate to 70000 zero bytes.
        { 1404, Sequenced,
            "590000000080edc13101000000c2a0f54f6d094fa00000000000000000000000000000000000000000000000000000000000000000"
            "00"
            "0000000000000000000000000000000000000000000000000000000000000000000080b701",
            FrameStatus::DecompressFailed, "compressed message inflates past 65536 bytes" },
        { 1404, Sequenced, "090000000080ffffffffff", FrameStatus::DecompressFailed, "failed to decompress message - " },
        { 1404, Checksum, "09001000280001020304", FrameStatus::Truncated, "size field names 9" },
    };
    for (const auto& c : cases) {
        const ScopedClientVersion version(c.version);
        FrameCodec codec;
        configure(codec, c.flags);
        InputMessage message;
        const LogCapture log;
        EXPECT_EQ(codec.decode(message, bytes(c.frame)), c.status) << c.frame;
        EXPECT_TRUE(log.contains(c.logged)) << c.frame << " should log: " << c.logged;
    }
}

TEST(FrameCodecTest, BodiesThatCannotFitTheBufferAreRefused)
{
    const ScopedClientVersion version(1404);
    FrameCodec codec;
    InputMessage message;
    // No header fields: the body would start at 8 and end 7 bytes past the buffer.
    std::vector<uint8_t> frame(2 + 65535, 0);
    frame[0] = frame[1] = 0xff;
    EXPECT_EQ(codec.decode(message, frame), FrameStatus::InvalidSize);

    // Streaming mode, and a compressed body that ends where the buffer ends: no room for the flush tail.
    configure(codec, Sequenced);
    ASSERT_EQ(codec.decode(message, bytes("2200000000804acb2c2a2e5128c84c4d4e55c84f534854282e294a4dccd5514843480000")),
        FrameStatus::Ok);
    std::vector<uint8_t> big(2 + 65532, 0x11);
    big[0] = 0xfc;
    big[1] = 0xff;
    big[2] = big[3] = big[4] = 0;
    big[5] = 0x80;
    const LogCapture log;
    EXPECT_EQ(codec.decode(message, big), FrameStatus::DecompressFailed);
    EXPECT_TRUE(log.contains("no room for its flush marker"));
}

TEST(FrameCodecTest, AMessageIsReusableAfterARefusedFrame)
{
    const ScopedClientVersion version(1404);
    FrameCodec codec;
    configure(codec, Checksum | Xtea);
    InputMessage message;
    EXPECT_EQ(codec.decode(message, bytes("0c009c026d0c3bc3019d20179434")), FrameStatus::DecryptFailed);
    ASSERT_EQ(codec.decode(message, bytes("0c00be04d913b62b64fb30daf47f")), FrameStatus::Ok);
    EXPECT_EQ(unread(message), "0102030405");
}

TEST(FrameCodecTest, PaddingThatDoesNotFitRefusesTheWholeMessage)
{
    const ScopedClientVersion version(1405);
    FrameCodec codec;
    configure(codec, Sequenced | Xtea);
    OutputMessage message;
    message.addPaddingBytes(static_cast<int>(OutputMessage::BufferSize - 7), 0x33); // size % 8 == 1
    const uint16_t size = message.getMessageSize();
    EXPECT_THROW(codec.encode(message), stdext::exception);
    EXPECT_EQ(message.getMessageSize(), size);
    EXPECT_EQ(codec.getPacketCounter(), 0u);
}

TEST(FrameCodecTest, EveryLayoutRoundTrips)
{
    const size_t sizes[] = { 0, 1, 5, 7, 8, 9, 100, 1000, 65000 };
    for (const uint16_t clientVersion : { uint16_t(1098), uint16_t(1404), uint16_t(1405) }) {
        for (unsigned flags = 0; flags < 8; ++flags) {
            // Block frames count the size behind the 4-byte field, so they always carry it.
            if (clientVersion >= 1405 && !(flags & (Checksum | Sequenced)))
                continue;
            const ScopedClientVersion version(clientVersion);
            FrameCodec sender;
            FrameCodec receiver;
            configure(sender, flags);
            configure(receiver, flags);
            InputMessage received;
            for (const size_t size : sizes) {
                if (size == 0 && clientVersion < 1405 && !(flags & Xtea))
                    continue; // an empty unencrypted body gives the refused size 0
                std::string body(size, '\0');
                for (size_t i = 0; i < size; ++i)
                    body[i] = static_cast<char>(i * 31 + flags);
                OutputMessage message;
                message.addBytes(body);
                sender.encode(message);
                const std::string frame = message.getBuffer();
                const auto status
                    = receiver.decode(received, { reinterpret_cast<const uint8_t*>(frame.data()), frame.size() });
                ASSERT_EQ(status, FrameStatus::Ok) << clientVersion << " flags " << flags << " size " << size;
                EXPECT_EQ(unread(received), hex(body)) << clientVersion << " flags " << flags << " size " << size;
            }
        }
    }
}

} // namespace
