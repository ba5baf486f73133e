// The trackers, the payloads read only to keep in step, rewards and the quest log through the
// dispatcher: every catalogue body at every profile read to its last byte, and the layouts where a
// version or a flag changes them.
#include <gtest/gtest.h>

#include "client/things/thingsfixture.h"
#include "gameeventtest.h"

namespace {

using gameserver::Profile;

// Feeds message bodies written as hex or taken from the catalogue to a protocol, and checks two
// things: that the parser stops exactly on the last byte, and which Lua events it raised. Payloads
// that raise nothing are judged by their length alone, so a field read too wide or too narrow
// shows up as a failed consumption.
class TrackerMessages : public GameEventTest
{
protected:
    TrackerMessages()
        : GameEventTest({ "onQuickLootContainers", "onImpactTracker", "onUpdateQuestTracker", "onQuestTracker",
            "onOpenRewardWall", "onDailyReward", "onRewardHistory", "onQuestLog", "onQuestLine",
            "onRuleViolationRemove", "onRuleViolationLock", "onCloseChannel", "onTutorialHint" })
    { }

    void TearDown() override
    {
        // The things go before the base teardown; m_vfs is a member, so its files are still there
        // at this point.
        g_things.terminate();
        GameEventTest::TearDown();
    }

    // Runs one body, opcode included, at a version with no features set. Only the events list is
    // emptied first: args keeps the last arguments of each event, which lets a test look at them
    // after later bodies have run.
    bool consumed(const uint16_t version, const gameserver::Bytes& body)
    {
        setVersion(version, {});
        run("events = {}");
        return consumedExactly(ProtocolGame::create(), body);
    }

    thingstest::ScopedVfs m_vfs;
};

TEST_F(TrackerMessages, CatalogueBodiesAreConsumedExactlyAtEveryProfile)
{
    const std::vector<std::string> parsers { "parseQuickLootContainers", "parseImpactTracker", "parseQuestTracker",
        "parseLootStats", "parseKillTracker", "skipOpcodeBB", "skipOpcodeC6", "skipOpcodeC7", "parseOpenRewardWall",
        "parseDailyReward", "parseRewardHistory", "parseQuestLog", "parseQuestLine", "parseRuleViolationChannel",
        "parseRuleViolationRemove", "parseRuleViolationCancel", "parseRuleViolationLock", "parseCloseChannel",
        "parsePvpSituations", "parseTutorialHint", "skipOpcode63", "skipOpcode98", "ignoreOpcode9A", "skipOpcode9D",
        "skipOpcodeA8", "skipOpcodeC3", "skipOpcodeD9", "skipOpcodeE1" };
    for (const Profile& profile : Profile::named()) {
        SCOPED_TRACE(profile.name);
        setVersion(profile.clientVersion, profile.featureList());
        // A fatal failure inside a helper only leaves that helper, so without this wrapper the
        // bodies would run against things that did not load.
        ASSERT_NO_FATAL_FAILURE(loadWorldThings(m_vfs.root(), profile));
        expectCatalogueBodiesConsumed({ profile }, parsers, parsers.size());
    }
}

TEST_F(TrackerMessages, LayoutsByVersionAndFlag)
{
    struct Case
    {
        const char* what;
        uint16_t version;
        gameserver::Bytes body;
        // The event name and its plain arguments joined by spaces. Tables are left out, an empty
        // string still leaves its space, and an empty line means that nothing was raised.
        const char* events;
    };
    // Numbers in the bodies are little-endian, so 64000000 is 100. Arguments need not follow wire
    // order: the reward wall with D = 0 sends 04, 05000000, 0600, 0900 and raises 6 5 9 4 after
    // the empty text.
    const std::vector<Case> cases {
        { "0xBB kind 5 before 1285: one u32 after the two u16", 1284, wire("BB 00 05 0100 00 0200 0300 04000000"), "" },
        { "from 1285 a u8 and a u32", 1285, wire("BB 00 05 0100 00 0200 0300 01 04000000"), "" },
        { "0xC7 kind 0 with an empty text: nothing after its two bytes", 1340,
            wire("C7 0100 01000000 00 00 0000 01 00"), "" },
        { "0xC7 kind 0 with a text and its flag", 1340,
            wire("C7 0100 01000000 00 00 0100 41 01 00 02000000 0300000000000000 0400000000000000"), "" },
        { "impact kind 0: element 0 and no name", 1340, wire("CC 00 64000000"), "onImpactTracker 0 100 0 " },
        { "impact kind 2", 1340, wire("CC 02 64000000 03 0300 526174"), "onImpactTracker 2 100 3 Rat" },
        { "quest tracker list before 1410: no X", 1409, wire("D0 01 05 01 0700 0100 41 0100 42 0100 43"),
            "onQuestTracker 5" },
        { "the reward wall with D = 1 and E = 0", 1340, wire("E2 01 02000000 03 01 0100 53 00 0900"),
            "onOpenRewardWall 1 2 3 1 S 0 0 9 0" },
        { "the reward wall with D = 0", 1340, wire("E2 01 02000000 03 00 04 05000000 0600 0900"),
            "onOpenRewardWall 1 2 3 0  6 5 9 4" },
        { "a rule-violation removal from 1200: two u64 and nothing raised", 1200,
            wire("AF 0100000000000000 0200000000000000"), "" },
        { "before 1200 a name", 1199, wire("AF 0200 4869"), "onRuleViolationRemove Hi" },
        { "before 1310 0xB1 is the rule-violation lock", 1300, wire("B1"), "onRuleViolationLock" },
        { "0xC3 with flag 1: seven bytes", 1340, wire("C3 01000000 01 05 06"), "" },
        { "with flag 0: six", 1340, wire("C3 01000000 00 06"), "" },
        { "0x63 with count 0: the count only", 1340, wire("63 00000000"), "" },
        { "0x63 with three bytes", 1340, wire("63 03000000 010203"), "" },
        { "a channel closes", 1340, wire("B3 0A00"), "onCloseChannel 10" },
        { "a tutorial hint", 1340, wire("DC 07"), "onTutorialHint 7" },
        { "a quest line before 1200 has no mission ids", 1199, wire("F1 0500 01 0100 41 0100 42"), "onQuestLine 5" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_TRUE(consumed(test.version, test.body));
        EXPECT_EQ(events(), test.events);
    }
    // Still readable after the later cases, because a single row raises this event. The body's
    // 0700 is the 7.
    EXPECT_EQ(lua("args.onQuestTracker[2][1][1] .. ',' .. args.onQuestTracker[2][1][2]"), "0,7")
        << "X comes first, 0 before 1410";
    // The entry keeps its third place without a mission id on the wire, filled with 0.
    EXPECT_EQ(lua("table.concat(args.onQuestLine[2][1], ',')"), "A,B,0");
}

TEST_F(TrackerMessages, AForgedSkipCountEndsAtTheMessageEnd)
{
    // 00286BEE is 4000000000, more than a signed 32-bit count can hold, with two bytes behind it.
    EXPECT_FALSE(consumed(1340, wire("63 00286BEE 0102")));
    // A false result could also come from bytes left over; the logged error shows that the read
    // ran out.
    EXPECT_TRUE(m_log.contains("eof", Fw::LogError));
}

TEST_F(TrackerMessages, DailyRewardRecordKeepsEmptyLists)
{
    // One day: a free reward with one selectable item, a premium reward with nothing; no bonuses.
    ASSERT_TRUE(consumed(1340, wire("E4 01 01 01 01 0B0C 0100 41 64000000 00 00 00 00 00 00 07")));
    EXPECT_EQ(events(), "onDailyReward");
    EXPECT_EQ(keys("args.onDailyReward[1]"), "bonuses,days,freeRewards,maxUnlockableDragons,premiumRewards");
    // The length of nil is an error in Lua, so 0 proves that an empty table is there.
    EXPECT_EQ(lua("#args.onDailyReward[1].bonuses"), "0");
    EXPECT_EQ(lua("#args.onDailyReward[1].premiumRewards[1].selectableItems"), "0");
    EXPECT_EQ(lua("#args.onDailyReward[1].premiumRewards[1].bundleItems"), "0");
    // 0B0C on the wire is 0x0C0B, which is 3083.
    EXPECT_EQ(lua("args.onDailyReward[1].freeRewards[1].selectableItems[1].itemId"), "3083");
    // This is the last byte of the body, after the run of zeros, so it comes out as 7 only if the
    // empty lists before it were read at their right widths.
    EXPECT_EQ(lua("args.onDailyReward[1].maxUnlockableDragons"), "7");
}

} // namespace
