#include <framework/net/packetrecorder.h>

#include <framework/net/inputmessage.h>
#include <framework/net/outputmessage.h>

#include "recordfixture.h"

namespace {

namespace fs = std::filesystem;

// A received message as the frame codec leaves it: a header in front of the reserve's end, the body behind.
void received(InputMessage& message, const std::vector<uint8_t>& header, const std::vector<uint8_t>& body)
{
    message.reset();
    message.setHeaderSize(static_cast<uint32_t>(header.size()));
    std::vector<uint8_t> frame = header;
    frame.insert(frame.end(), body.begin(), body.end());
    message.fillBuffer(frame.data(), static_cast<uint32_t>(frame.size()));
}

void built(OutputMessage& message, const std::vector<uint8_t>& body)
{
    message.reset();
    for (const uint8_t byte : body)
        message.addU8(byte);
}

using PacketRecorderTest = RecordTest;

TEST_F(PacketRecorderTest, WritesEachMessageAsALineButNeverTheLogin)
{
    InputMessage in;
    OutputMessage out;
    setMillis(1000);
    {
        PacketRecorder recorder("session.rec");
        ASSERT_TRUE(recorder.isOpen());
        built(out, { 0x0A, 's', 'e', 'c', 'r', 'e', 't' });
        recorder.addOutputPacket(out);
        setMillis(1250);
        received(in, { 0xEE, 0xEE }, { 0x01, 0xAB, 0x0F });
        recorder.addInputPacket(in);
        received(in, {}, { 0x0A, 0x00, 0xFF });
        recorder.addInputPacket(in);
        setMillis(2534);
        built(out, { 0x14 });
        recorder.addOutputPacket(out);
        // An empty message has no line of its own.
        built(out, {});
        recorder.addOutputPacket(out);
    }
    EXPECT_EQ(readRecord("session.rec"), "< 250 01ab0f\n< 250 0a00ff\n> 1534 14\n");

    // In front of the login goes the raw world-name line; it is written, the login after it is not.
    {
        PacketRecorder recorder("session.rec");
        built(out, { 'W', '\n' });
        recorder.addOutputPacket(out, true);
        built(out, { 0x0A, 's', 'e', 'c', 'r', 'e', 't' });
        recorder.addOutputPacket(out);
        built(out, { 0x1E });
        recorder.addOutputPacket(out);
    }
    EXPECT_EQ(readRecord("session.rec"), "> 0 570a\n> 0 1e\n") << "an existing file is truncated";

    const auto folderPerms = fs::status(recordsFolder()).permissions();
    const auto filePerms = fs::status(recordsFolder() / "session.rec").permissions();
    EXPECT_EQ(folderPerms & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(filePerms & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PacketRecorderTest, NamesStayInsideTheRecordsFolder)
{
    for (const std::string name :
        { "../escape.rec", "..", ".", "", "a/b.rec", "a\\b.rec", "/tmp/abs.rec", "x..y", "c:drive.rec" }) {
        PacketRecorder recorder(name);
        EXPECT_FALSE(recorder.isOpen()) << name;
        InputMessage in;
        received(in, {}, { 1 });
        recorder.addInputPacket(in);
    }
    EXPECT_FALSE(fs::exists(m_root / "write" / "escape.rec"));
    EXPECT_FALSE(fs::exists(recordsFolder() / "a"));
    EXPECT_TRUE(PacketRecorder::isValidFileName("2026-12-31 session.rec"));
}

} // namespace
