#include <framework/net/packetplayer.h>

#include <sstream>

#include <boost/asio/error.hpp>

#include <framework/net/inputmessage.h>
#include <framework/net/outputmessage.h>
#include <framework/net/packetrecorder.h>

#include "recordfixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Replay
{
    std::vector<std::pair<int64_t, Bytes>> packets;
    std::vector<std::pair<int64_t, boost::system::error_code>> errors;
};

void startReplay(PacketPlayer& player, Replay& replay)
{
    player.start([&replay](const SharedBuffer& packet) { replay.packets.emplace_back(g_clock.millis(), *packet); },
        [&replay](const boost::system::error_code& error) { replay.errors.emplace_back(g_clock.millis(), error); });
}

std::vector<std::pair<int64_t, Bytes>> parsed(const std::string& text, bool incoming = true)
{
    std::istringstream in(text);
    std::deque<PacketPlayer::Packet> in_, out_;
    PacketPlayer::parse(in, in_, out_);
    std::vector<std::pair<int64_t, Bytes>> result;
    for (const auto& [time, bytes] : incoming ? in_ : out_)
        result.emplace_back(time, *bytes);
    return result;
}

using PacketPlayerTest = RecordTest;

TEST_F(PacketPlayerTest, ParsesRecordsAndStopsAtTheFirstBrokenOne)
{
    using Packets = std::vector<std::pair<int64_t, Bytes>>;
    struct Case
    {
        const char* what;
        std::string text;
        Packets incoming;
    };
    const std::vector<Case> cases {
        { "three lines", "< 0 0102\n> 10 0300\n< 1000 04\n", { { 0, { 1, 2 } }, { 1000, { 4 } } } },
        { "odd digit count", "< 5 abc\n", { { 5, { 0xAB, 0x0C } } } },
        { "upper case and pieces with bad digits", "< 5 AbZ19g\n", { { 5, { 0xAB, 0x00, 0x09 } } } },
        { "direction words of another length are skipped", "<< 1 01\nx 2 02\n< 3 03\n", { { 3, { 3 } } } },
        { "a time that is no number ends the parse", "< 1 01\n< later 02\n< 3 03\n", { { 1, { 1 } } } },
        { "CRLF line ends", "< 1 01\r\n< -2 02\r\n", { { 1, { 1 } }, { -2, { 2 } } } },
        { "a body larger than any message ends the parse",
            "< 1 01\n< 2 " + std::string(PacketPlayer::MaxPacketSize * 2 + 2, 'a') + "\n< 3 03\n", { { 1, { 1 } } } },
        { "a body of the largest size is kept", "< 1 " + std::string(PacketPlayer::MaxPacketSize * 2, 'a') + "\n",
            { { 1, Bytes(PacketPlayer::MaxPacketSize, 0xAA) } } },
        { "empty text", "", {} },
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(parsed(testCase.text), testCase.incoming) << testCase.what;
    EXPECT_EQ(parsed("< 0 0102\n> 10 0300\n< 1000 04\n", false), (Packets { { 10, { 3, 0 } } }));
}

TEST_F(PacketPlayerTest, RecordingReplaysTheSameMessagesAtTheRecordedPace)
{
    // Record a session: three received messages at 0, 10 and 1000 ms, and messages sent between them.
    {
        setMillis(5000);
        PacketRecorder recorder("replay.rec");
        InputMessage in;
        OutputMessage out;
        out.addU8(0x0A);
        recorder.addOutputPacket(out);
        in.setBuffer(std::string("\x01\x02", 2));
        recorder.addInputPacket(in);
        setMillis(5010);
        out.setBuffer(std::string("\x03\x00", 2));
        recorder.addOutputPacket(out);
        in.setBuffer(std::string("\x05", 1));
        recorder.addInputPacket(in);
        setMillis(6000);
        in.setBuffer(std::string("\x04\xFF", 2));
        recorder.addInputPacket(in);
    }

    const auto player = std::make_shared<PacketPlayer>("replay.rec");
    EXPECT_EQ(player->getIncoming().size(), 3u);
    ASSERT_EQ(player->getOutgoing().size(), 1u);
    EXPECT_EQ(*player->getOutgoing().front().second, (Bytes { 3, 0 }));

    Replay replay;
    setMillis(100000);
    startReplay(*player, replay);
    pollAt(100049);
    EXPECT_TRUE(replay.packets.empty()) << "the first step comes 50 ms after the start";
    // Everything due is handed over in one step, in file order.
    pollAt(100050);
    EXPECT_EQ(replay.packets, (std::vector<std::pair<int64_t, Bytes>> { { 100050, { 1, 2 } }, { 100050, { 5 } } }));
    pollAt(100999);
    EXPECT_EQ(replay.packets.size(), 2u);
    EXPECT_TRUE(replay.errors.empty());
    pollAt(101000);
    ASSERT_EQ(replay.packets.size(), 3u);
    EXPECT_EQ(replay.packets.back(), (std::pair<int64_t, Bytes> { 101000, { 4, 0xFF } }));
    // The last packet ends the replay in the same step.
    EXPECT_EQ(replay.errors,
        (std::vector<std::pair<int64_t, boost::system::error_code>> { { 101000, boost::asio::error::eof } }));
    pollAt(200000);
    EXPECT_EQ(replay.errors.size(), 1u);
}

TEST_F(PacketPlayerTest, OnlyTheLogoutEndsAReplayEarly)
{
    writeRecord("logout.rec", "< 0 01\n< 5000 02\n");
    const auto player = std::make_shared<PacketPlayer>("logout.rec");
    Replay replay;
    startReplay(*player, replay);
    pollAt(50);
    ASSERT_EQ(replay.packets.size(), 1u);

    OutputMessage message;
    player->onOutputPacket(message); // empty: nothing to look at
    message.addU8(0x1E);
    message.addU8(20);
    player->onOutputPacket(message);
    EXPECT_TRUE(replay.errors.empty());

    message.reset();
    message.addU8(20);
    player->onOutputPacket(message);
    EXPECT_EQ(replay.errors.size(), 1u);
    pollAt(10000);
    EXPECT_EQ(replay.packets.size(), 1u) << "nothing is played after the logout";
    EXPECT_EQ(replay.errors.size(), 1u);
}

TEST_F(PacketPlayerTest, NothingToPlayEndsAtTheFirstStep)
{
    writeRecord("sent-only.rec", "> 0 0a\n> 10 14\n");
    for (const char* name : { "missing.rec", "sent-only.rec", "../sent-only.rec" }) {
        const auto player = std::make_shared<PacketPlayer>(name);
        Replay replay;
        setMillis(0);
        startReplay(*player, replay);
        pollAt(49);
        EXPECT_TRUE(replay.errors.empty()) << name;
        pollAt(50);
        EXPECT_EQ(replay.errors,
            (std::vector<std::pair<int64_t, boost::system::error_code>> { { 50, boost::asio::error::eof } }))
            << name;
    }

    // A player let go with a step pending never runs it.
    writeRecord("pending.rec", "< 0 01\n");
    Replay replay;
    {
        const auto player = std::make_shared<PacketPlayer>("pending.rec");
        setMillis(0);
        startReplay(*player, replay);
    }
    pollAt(100);
    EXPECT_TRUE(replay.packets.empty());
    EXPECT_TRUE(replay.errors.empty());
}

} // namespace
