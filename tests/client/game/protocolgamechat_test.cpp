// The chat messages through the dispatcher: every catalogue body at every profile read to its last byte,
// the talk and text-message layouts by mode, version and feature with the version's mode bytes, the
// numbers that rise over the map, and the unknown modes that end the server message.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <client/game/messagemodetable.h>
#include <client/objects/animatedtext.h>

#include <client/core/displaysettings.h>
#include <framework/events/eventdispatcher.h>

#include "gameeventtest.h"

namespace {

using gameserver::Profile;

// Fixture for the chat tests. It passes the base the Lua event names the tests look at, and keeps
// map texts and the display optimisation from carrying over between tests. A test sets the version
// first, feeds a body to a new protocol, then compares the recorded events or the texts on the
// map.
class ChatMessages : public GameEventTest
{
protected:
    ChatMessages()
        : GameEventTest({ "onTalk", "onChannelList", "onOpenChannel", "onOpenPrivateChannel", "onOpenOwnPrivateChannel",
            "onTextMessage", "onChannelEvent" })
    { }

    void SetUp() override
    {
        GameEventTest::SetUp();
        // Under optimisation a slow frame rate would shorten the texts' lives.
        m_optimized = g_displaySettings.isOptimized();
        // The setting is read into m_optimized before it is switched off here, so TearDown can put
        // back what was there.
        g_displaySettings.optimize(false);
        g_displaySettings.setDrawTexts(true);
        g_map.clean();
        g_map.init();
        m_log.restart();
    }

    void TearDown() override
    {
        // Map work still queued runs before the map is cleaned; left in the queue, it could put
        // texts on the next test's map.
        g_mapDispatcher.poll();
        g_map.clean();
        g_displaySettings.optimize(m_optimized);
        GameEventTest::TearDown();
    }

    // The body with each "MM" replaced by the wire byte of the mode at the version just set.
    static gameserver::Bytes withMode(std::string hex, const int mode)
    {
        // The byte depends on the version, so setVersion must come before this call. It is written
        // as two hex digits, so byte 7 becomes "07" and the body keeps its length.
        const std::string byte = fmt::format("{:02X}", g_messageModes.toByte(static_cast<Qrv::MessageMode>(mode)));
        // The search resumes where the replacement was made. That ends, because hex digits never
        // contain an M and so cannot match again.
        for (size_t at = hex.find("MM"); at != std::string::npos; at = hex.find("MM", at))
            hex.replace(at, 2, byte);
        return wire(hex);
    }

    // Returns the texts in the order the map holds them. The map dispatcher is polled first, since
    // texts still queued there would be missed.
    static std::vector<std::string> risingTexts()
    {
        g_mapDispatcher.poll();
        std::vector<std::string> texts;
        for (const AnimatedTextPtr& text : g_map.getAnimatedTexts())
            texts.push_back(text->getText());
        return texts;
    }

    bool m_optimized { false };
};

TEST_F(ChatMessages, CatalogueBodiesAreConsumedExactlyAtEveryProfile)
{
    const std::vector<std::string> parsers { "parseTalk", "parseChannelList", "parseOpenChannel",
        "parseOpenPrivateChannel", "parseOpenOwnPrivateChannel", "parseTextMessage", "parseChannelEvent" };
    // The last argument allows for one body per parser at each profile: seven times the number of
    // profiles.
    expectCatalogueBodiesConsumed(Profile::named(), parsers, Profile::named().size() * parsers.size());
}

TEST_F(ChatMessages, LayoutsByModeVersionAndFeature)
{
    struct Case
    {
        const char* what;
        uint16_t version;
        std::vector<int> features;
        // Fills in "MM" in the body. It is 0 for the channel messages, whose bodies have no "MM",
        // and the value then has no effect.
        int mode;
        // Numbers are little-endian and strings start with a two-byte length: 0700 626F62 20746865
        // is seven characters, "bob the".
        const char* body;
        // The event name followed by its plain arguments. The channel list and the position of
        // onTalk do not show up in this text, so they are checked through args instead.
        const char* events;
    };
    // "Bob" is 0300 426F62, "hi" 0200 6869; positions are 100, 100, 7.
    const std::vector<Case> cases {
        { "said on the map: a position and channel 0", 1098, {}, 1, "AA 0300 426F62 MM 6400 6400 07 0200 6869",
            "onTalk Bob 0 1 hi 0" },
        { "in a channel: the channel id and no position", 1098, {}, 7, "AA 0300 426F62 MM 0500 0200 6869",
            "onTalk Bob 0 7 hi 5" },
        { "a private text: neither", 1098, {}, 4, "AA 0300 426F62 MM 0200 6869", "onTalk Bob 0 4 hi 0" },
        { "the speaker's level with feature 46", 1098, { Qrv::GameMessageLevel }, 4, "AA 0300 426F62 0800 MM 0200 6869",
            "onTalk Bob 8 4 hi 0" },
        { "statement id 0 at 1281: no byte after the name", 1281, { Qrv::GameMessageStatements }, 4,
            "AA 00000000 0300 426F62 MM 0200 6869", "onTalk Bob 0 4 hi 0" },
        { "a statement id at 1281: one byte skipped", 1281, { Qrv::GameMessageStatements }, 4,
            "AA 07000000 0300 426F62 01 MM 0200 6869", "onTalk Bob 0 4 hi 0" },
        { "before 1281 a statement id has no byte after it", 1280, { Qrv::GameMessageStatements }, 4,
            "AA 07000000 0300 426F62 MM 0200 6869", "onTalk Bob 0 4 hi 0" },
        { "mode 47 carries a u32", 860, {}, 47, "AA 0300 426F62 MM 01020304 0200 6869", "onTalk Bob 0 47 hi 0" },
        { "feature 22 capitalises the speaker", 1098, { Qrv::GameFormatCreatureName }, 4,
            "AA 0700 626F62 20746865 MM 0200 6869", "onTalk Bob The 0 4 hi 0" },
        // At 860 the byte of mode 14 is also that of mode 15, which has no talk layout: the first decides.
        { "two modes on one byte: the first of the table", 860, {}, 15, "AA 0300 426F62 MM 0200 6869",
            "onTalk Bob 0 14 hi 0" },
        { "a channel list", 1098, {}, 0, "AB 02 0000 0300 416C6C 0500 0100 48", "onChannelList" },
        { "an opened channel drops its player lists with feature 11", 1098, { Qrv::GameChannelPlayerList }, 0,
            "AC 0500 0400 48656C70 0100 0300 426F62 0000", "onOpenChannel 5 Help" },
        { "without it there are none", 1098, {}, 0, "AC 0500 0400 48656C70", "onOpenChannel 5 Help" },
        { "a private channel's name is formatted", 1098, { Qrv::GameFormatCreatureName }, 0, "AD 0300 626F62",
            "onOpenPrivateChannel Bob" },
        { "the own channel", 1098, { Qrv::GameChannelPlayerList }, 0, "B2 0A00 0100 43 0000 0100 0300 416E6E",
            "onOpenOwnPrivateChannel 10 C" },
        { "a channel event", 1098, {}, 0, "F3 0500 0300 426F62 02", "onChannelEvent 5 Bob 2" },
        { "a text in a channel", 1098, {}, 6, "B4 MM 0500 0200 6869", "onTextMessage 6 hi" },
        { "damage with two numbers", 1098, {}, 21, "B4 MM 6400 6400 07 00000000 B4 0F000000 1E 0200 6869",
            "onTextMessage 21 hi" },
        { "healing with one", 1098, {}, 23, "B4 MM 6400 6400 07 0A000000 1E 0200 6869", "onTextMessage 23 hi" },
        { "experience below 1332: four bytes", 1331, {}, 24, "B4 MM 6400 6400 07 64000000 D7 0200 6869",
            "onTextMessage 24 hi" },
        { "from 1332: eight", 1332, {}, 24, "B4 MM 6400 6400 07 6400000000000000 D7 0200 6869", "onTextMessage 24 hi" },
        { "a counted text", 1098, {}, 31, "B4 MM 0100 0200 6869", "onTextMessage 31 hi" },
        { "any other mode: the text only", 1098, {}, 18, "B4 MM 0200 6869", "onTextMessage 18 hi" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Must precede withMode below, which looks up the mode's byte at the version in force.
        setVersion(test.version, test.features);
        // Clearing args as well matters for the position check: a position left by an earlier case
        // would hide that this one passed none.
        run("events = {} args = {}");
        EXPECT_TRUE(consumedExactly(ProtocolGame::create(), withMode(test.body, test.mode)));
        EXPECT_EQ(events(), test.events);
        if (std::string_view(test.events).starts_with("onTalk")) {
            const bool spoken = test.mode == 1;
            // The sixth argument is the position. Only the mode 1 body carries one, and its 6400
            // reads as 0x0064, which is 100; in the other talk cases the expression yields nil.
            EXPECT_EQ(lua("args.onTalk[6] and args.onTalk[6].x"), spoken ? "100" : "nil");
        }
    }
    // The streamed part is evaluated only when the check fails, so front() is reached only with at
    // least one message in the log.
    EXPECT_TRUE(m_log.messages().empty()) << m_log.messages().front().message;
}

TEST_F(ChatMessages, AChannelListReachesLuaAsIdNamePairs)
{
    setVersion(1098, {});
    ASSERT_TRUE(consumedExactly(ProtocolGame::create(), wire("AB 02 0000 0300 416C6C 0500 0100 48")));
    EXPECT_EQ(lua("#args.onChannelList[1]"), "2");
    // Lua counts from 1: the first index picks the event's first argument, the second the channel,
    // the third its id or its name.
    EXPECT_EQ(lua("args.onChannelList[1][1][1] .. ',' .. args.onChannelList[1][1][2]"), "0,All");
    EXPECT_EQ(lua("args.onChannelList[1][2][1] .. ',' .. args.onChannelList[1][2][2]"), "5,H");
}

TEST_F(ChatMessages, NumbersOfTextMessagesRiseOverTheMap)
{
    struct Case
    {
        const char* what;
        uint16_t version;
        int mode;
        const char* body;
        // The expected texts in map order. In the first body 00000000 is 0 and gives no text,
        // while 0F000000 is 15 and gives "15"; each number is followed by one more byte.
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases {
        { "of two numbers only the one that is not 0", 1098, 21, "B4 MM 6400 6400 07 00000000 B4 0F000000 1E 0000",
            { "15" } },
        { "both when neither is 0", 1098, 22, "B4 MM 6400 6400 07 07000000 B4 0F000000 1E 0000", { "7", "15" } },
        { "a single number even when 0", 1098, 26, "B4 MM 6400 6400 07 00000000 1E 0000", { "0" } },
        { "experience of 64 bits in full", 1332, 27, "B4 MM 6400 6400 07 FFFFFFFFFFFFFFFF D7 0000",
            { "18446744073709551615" } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        setVersion(test.version, {});
        EXPECT_TRUE(consumedExactly(ProtocolGame::create(), withMode(test.body, test.mode)));
        EXPECT_EQ(risingTexts(), test.texts);
        // Every case uses tile 100, 100, 7, so texts left from one case would be counted in the
        // next or merge with its numbers.
        g_map.clean();
        g_map.init();
    }
    // The events are not cleared between cases, so this counts one per message: an empty text
    // (length 0000) still raises its event.
    EXPECT_EQ(lua("#events"), "4");
}

TEST_F(ChatMessages, RisingNumbersOnOneTileMergeOnlyWhileTheSumIsAWholeNumber)
{
    // Two experience numbers on one tile become their sum; two of 64 bits beyond what the sum can hold
    // stay apart, and nothing breaks.
    setVersion(1332, {});
    const auto protocol = ProtocolGame::create();
    EXPECT_TRUE(consumedExactly(protocol, withMode("B4 MM 6400 6400 07 6400000000000000 D7 0000", 24)));
    EXPECT_TRUE(consumedExactly(protocol, withMode("B4 MM 6400 6400 07 C800000000000000 D7 0000", 24)));
    // 64 hex is 100 and C8 hex is 200, so a single text of 300 remains.
    EXPECT_EQ(risingTexts(), std::vector<std::string> { "300" });

    // Without this the 300 would still be on the tile when the large numbers arrive.
    g_map.clean();
    g_map.init();
    EXPECT_TRUE(consumedExactly(protocol, withMode("B4 MM 6400 6400 07 FFFFFFFFFFFFFF7F D7 0000", 24)));
    EXPECT_TRUE(consumedExactly(protocol, withMode("B4 MM 6400 6400 07 FFFFFFFFFFFFFFFF D7 0000", 24)));
    // The trailing 7F is the highest byte, so the first number is 2^63 - 1; the second is 2^64 -
    // 1. Their sum does not fit in 64 bits, so both texts stay, in order of arrival.
    EXPECT_EQ(risingTexts(), (std::vector<std::string> { "9223372036854775807", "18446744073709551615" }));
}

TEST_F(ChatMessages, UnknownModesEndTheServerMessage)
{
    struct Case
    {
        const char* what;
        const char* body;
        const char* error;
    };
    // At 1098 no mode has byte 200; mode 0 has byte 0 and no talk layout.
    const std::vector<Case> cases {
        { "talk with a byte no mode has", "AA 0300 426F62 C8 0200 6869",
            "ProtocolGame::parseTalk: unknown message mode 200" },
        { "talk in a mode without a layout", "AA 0300 426F62 00 0200 6869",
            "ProtocolGame::parseTalk: unknown message mode 0" },
        { "a text message with a byte no mode has", "B4 C8 0200 6869",
            "ProtocolGame::parseTextMessage: unknown message mode 200" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        setVersion(1098, {});
        run("events = {}");
        // The log is restarted for each case, so an error from the previous one cannot satisfy the
        // check below.
        m_log.restart();
        // These bodies hold their mode byte directly, so wire is enough. Parsing stops at that
        // byte and leaves the text after it unread, hence the expected false, and no event reaches
        // Lua.
        EXPECT_FALSE(consumedExactly(ProtocolGame::create(), wire(test.body)));
        EXPECT_EQ(events(), "");
        EXPECT_TRUE(m_log.contains(test.error, Fw::LogError));
    }
}

} // namespace
