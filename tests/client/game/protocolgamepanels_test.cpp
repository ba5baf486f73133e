// The panel, tracker, prey and imbuement messages through the dispatcher: every catalogue body at every
// profile read to its last byte, the layouts where a version, a feature or a type changes them, the
// party analyser's throttle on a stepped clock, and the bodies that end the server message.
#include <gtest/gtest.h>

#include <client/objects/localplayer.h>

#include "client/things/thingsfixture.h"
#include "gameeventtest.h"

namespace {

using gameserver::Profile;

// Kept at namespace scope because a plain function such as steppedClock can capture nothing. A
// test sets it before each message, and it keeps its last value afterwards.
int64_t s_now = 0;

int64_t steppedClock()
{
    return s_now;
}

// Fixture that records the Lua events a message raises. Checks compare the text from events() for
// names and plain arguments, and look into the Lua table args for the tables passed along.
class PanelMessages : public GameEventTest
{
protected:
    // onTakeScreenshot is not in this list because SetUp installs it on the player itself, as a
    // Lua field.
    PanelMessages()
        : GameEventTest({ "onNpcChatWindow", "onNpcChatWindowClose", "onSupplyStashEnter", "onPartyAnalyzer",
            "onWeaponProficiencyExperience", "onUpdateImbuementTracker", "onPassiveData", "onParseBosstiarySlots",
            "onParseSendBosstiary", "onClientEvent", "onParseCharacterInspection", "onParseItemDetail",
            "onInspectionState", "onEditText", "onEditList", "onUpdateBlessDialog", "onSupplyTracker",
            "onDailyRewardCollectionState", "onPreyFreeRerolls", "onPreyTimeLeft", "onCloseImbuementWindow",
            "onChangeWorldTime", "onPreyLocked", "onPreyInactive", "onPreyActive", "onPreySelection",
            "onPreySelectionChangeMonster", "onPreyListSelection", "onPreyWildcardSelection", "onPreyRerollPrice",
            "onOpenImbuementWindow", "onImbuementScroll", "onImbuementItem" })
    { }

    void SetUp() override
    {
        GameEventTest::SetUp();
        m_player = std::make_shared<LocalPlayer>();
        // Only the last argument is recorded, so whatever is passed ahead of the screenshot type
        // does not show in the text.
        run("function screenshot(...) local a = { ... } events[#events + 1] = 'onTakeScreenshot ' .. a[#a] end");
        // Puts the function on the Lua stack, from where luaSetField on the next line stores it in
        // the player, so nothing may be pushed between the two.
        g_lua.getGlobal("screenshot");
        m_player->luaSetField("onTakeScreenshot");
    }

    // The player, which holds a Lua function, and the loaded things go before the base class tears
    // down, the reverse of the order in SetUp.
    void TearDown() override
    {
        m_player.reset();
        g_things.terminate();
        GameEventTest::TearDown();
    }

    // Events are cleared after the version is set, so that only what the message itself raises is
    // counted. args is left alone, which lets a test look at the arguments of an earlier message
    // once its loop is over.
    ProtocolGamePtr protocol(const uint16_t version, const std::vector<int>& features = {})
    {
        setVersion(version, features);
        run("events = {}");
        const auto made = ProtocolGame::create();
        made->setLocalPlayer(m_player);
        return made;
    }

    // Makes a new protocol on each call, so no state of a protocol object passes from one body to
    // the next. A test that needs such state calls consumedExactly on its own protocol instead.
    bool consumed(const uint16_t version, const gameserver::Bytes& body, const std::vector<int>& features = {})
    {
        return consumedExactly(protocol(version, features), body);
    }

    // One player serves all protocols made by protocol() in a test, so the screenshot field has to
    // be set only once.
    LocalPlayerPtr m_player;
    thingstest::ScopedVfs m_vfs;
};

TEST_F(PanelMessages, CatalogueBodiesAreConsumedExactlyAtEveryProfile)
{
    // The task board's body ends the server message by design and has its own case below.
    const std::vector<std::string> parsers { "parseNpcChatWindow", "parseSupplyStash", "parsePartyAnalyzer",
        "parseWeaponProficiencyExperience", "parseImbuementTracker", "parsePassiveData", "skipOpcode61",
        "parseBosstiarySlots", "parseBosstiaryInfo", "parseClientEvent", "parseInspectionList", "parseInspectionState",
        "parseEditText", "parseEditList", "parseBlessDialog", "skipOpcode9E", "parseSupplyTracker",
        "parseDailyRewardCollectionState", "parsePreyFreeRerolls", "parsePreyTimeLeft", "parseCloseImbuementWindow",
        "parseWorldTime", "parsePreyData", "parsePreyRerollPrice", "parseImbuementWindow" };
    for (const Profile& profile : Profile::named()) {
        SCOPED_TRACE(profile.name);
        setVersion(profile.clientVersion, profile.featureList());
        // A fatal failure inside a helper only leaves the helper. Without this wrapper the test
        // would carry on with things that did not load.
        ASSERT_NO_FATAL_FAILURE(loadWorldThings(m_vfs.root(), profile));
        expectCatalogueBodiesConsumed({ profile }, parsers, parsers.size());
        // Drops this profile's things before the next profile loads its own. If the load above
        // fails, TearDown does it.
        g_things.terminate();
    }
}

TEST_F(PanelMessages, LayoutsByVersionFeatureAndType)
{
    struct Case
    {
        const char* what;
        uint16_t version;
        std::vector<int> features;
        gameserver::Bytes body;
        // The exact text expected from events(): the name, then the arguments parted by blanks.
        // Tables are left out, and an empty string still leaves its blank, hence the one at the
        // end of "onEditText 7 100 10 t w ". An empty text means nothing may be raised.
        const char* events;
    };
    // Bodies start with the opcode; numbers are little-endian and texts follow a u16 length, so
    // 6400 is 100 and 0200 6869 is "hi". Many cases come in pairs on both sides of a version, such
    // as 1149 and 1150 for prey state 2: the trailing byte 04 arrives as the last argument, which
    // is 0 where the older layout lacks it. Likewise E8030000 at 1229 gives 1000 and two zeros.
    const std::vector<Case> cases {
        { "client event 1 above the screenshot types is an event", 1521, {}, wire("75 01 09"), "onClientEvent 1 9" },
        { "client event 1 up to 8 is a screenshot", 1521, {}, wire("75 01 03"), "onTakeScreenshot 3" },
        { "before 1521 a screenshot type alone", 1520, {}, wire("75 09"), "onTakeScreenshot 9" },
        { "client event 2: a text", 1521, {}, wire("75 02 0200 6869"), "onClientEvent 2 hi" },
        { "client event 5: u8 and u16", 1521, {}, wire("75 05 07 FFFF"), "onClientEvent 5 7 65535" },
        { "client event 9: u16, text, u8", 1521, {}, wire("75 09 0100 0100 41 02"), "onClientEvent 9 1 A 2" },
        { "client event 13: a whole u32", 1521, {}, wire("75 0D FFFFFFFF"), "onClientEvent 13 4294967295" },
        { "0x9E before 1097: count 2 takes four bytes", 1096, {}, wire("9E 02 01 02 03"), "" },
        { "0x9E from 1097: three", 1097, {}, wire("9E 02 01 02"), "" },
        { "the stash before protocol 1410 ends with a u16", 1409, {}, wire("29 0100 6400 05000000 0000"),
            "onSupplyStashEnter" },
        { "from 1410 it does not", 1410, {}, wire("29 0100 6400 05000000"), "onSupplyStashEnter" },
        { "edit text before 1010 carries a u16 item id", 1000, {}, wire("96 07000000 6400 0A00 0100 74 0100 77"),
            "onEditText 7 100 10 t w " },
        { "with the writable date", 1000, { Qrv::GameWritableDate },
            wire("96 07000000 6400 0A00 0100 74 0100 77 0200 3031"), "onEditText 7 100 10 t w 01" },
        { "an edit list", 1340, {}, wire("97 03 08000000 0100 78"), "onEditList 8 3 x" },
        { "the NPC dialogue closes", 1340, {}, wire("1C 01"), "onNpcChatWindowClose" },
        { "passive data kind 0", 1340, {}, wire("5E 00 00 01000000 02000000 01"), "onPassiveData 1 2 true" },
        { "passive data of another kind reads nothing more", 1340, {}, wire("5E 00 07"), "" },
        { "0x61: eighteen u16", 1340, {}, wire("61" + std::string(18 * 4, '0')), "" },
        { "free rerolls", 1340, {}, wire("E6 01 3C00"), "onPreyFreeRerolls 1 60" },
        { "with their u32 form nothing is raised", 1340, { Qrv::GamePreyFreeRerollU32 }, wire("E6 01020304"), "" },
        { "prey state 2 before 1150 ends with a u16", 1149, {},
            wire("E8 00 02 0100 52 80 00010203 01 0500 02 1000 3C00"), "onPreyActive 0 R 1 5 2 16 60 0 0" },
        { "from 1150 with a u32 and a u8", 1150, {}, wire("E8 00 02 0100 52 80 00010203 01 0500 02 1000 3C000000 04"),
            "onPreyActive 0 R 1 5 2 16 60 0 4" },
        { "prey list selection", 1340, {}, wire("E8 01 05 0200 1500 1600 3C000000 01"), "onPreyListSelection 1 60 1" },
        { "an unknown prey state reads nothing more", 1340, {}, wire("E8 01 09"), "" },
        { "the reroll price before protocol 1230: four bytes", 1229, {}, wire("E9 E8030000"),
            "onPreyRerollPrice 1000 0 0" },
        { "from 1230 with feature 134: two values", 1230, { Qrv::GameSoulseals }, wire("E9 E8030000 01 02"),
            "onPreyRerollPrice 1000 1 2" },
        { "without it ten bytes more are dropped", 1230, {}, wire("E9 E8030000 01 02 00000000 00000000 00 00"),
            "onPreyRerollPrice 1000 1 2" },
        { "an imbuement window of type 3 reads its type only", 1510, {}, wire("EB 03"), "" },
        { "type 0 opens the window", 1510, {}, wire("EB 00 00 0100 02000000"), "onOpenImbuementWindow 1 2" },
        { "an item window whose slots are all empty", 1340, {}, wire("EB 6400 02 00 00 0000 00000000"),
            "onImbuementItem 100 0 2" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Must come before the events check, since it empties the list and then fills it from this
        // body.
        EXPECT_TRUE(consumed(test.version, test.body, test.features));
        EXPECT_EQ(events(), test.events);
    }
    // These arguments come from the last case, the only one that raises onImbuementItem.
    EXPECT_EQ(keys("args.onImbuementItem[4]"), "") << "no active slot";
    // Two lengths joined as text, not added: both lists are empty.
    EXPECT_EQ(lua("#args.onImbuementItem[5]") + lua("#args.onImbuementItem[6]"), "00");
    // Both stash cases carry the same entry, 6400 and 05000000, so it does not matter which of
    // them left its arguments here.
    EXPECT_EQ(lua("args.onSupplyStashEnter[1][1][1] .. ',' .. args.onSupplyStashEnter[1][1][2]"), "100,5");
    // The log is not restarted between the cases, so the warning from body EB 03 can still be
    // found after the loop.
    EXPECT_TRUE(m_log.contains("ProtocolGame::parseImbuementWindow: unexpected windowType 3", Fw::LogWarning));
}

TEST_F(PanelMessages, UnknownBodiesEndTheServerMessage)
{
    struct Case
    {
        const char* what;
        uint16_t version;
        gameserver::Bytes body;
        // Text looked for in the log, which must appear at the level given below.
        const char* log;
        Fw::LogLevel level;
    };
    // Each body is followed by 1A 01 in the same server message, which must not run.
    const std::vector<Case> cases {
        { "client event 14", 1521, wire("75 0E"), "[ProtocolGame::parseClientEvent] Unknown event type 14",
            Fw::LogWarning },
        { "client event 0", 1521, wire("75 00 64"), "[ProtocolGame::parseClientEvent] Unknown event type 0",
            Fw::LogWarning },
        { "task board subtype 3", 1340, wire("5B 03"), "[ProtocolGame::parseTaskBoardData] Unknown subtype 3",
            Fw::LogError },
        { "task board subtype 1 has no known layout", 1340, wire("5B 01 0102"),
            "ProtocolGame::parseTaskBoardData: no layout for the records of subtype 1, 4 bytes skipped",
            Fw::LogWarning },
        { "an item window at 1510 for an unknown item", 1510, wire("EB 01 00 FFFF 00 0000 00000000"),
            "ProtocolGame::parseImbuementWindow: unable to resolve thing type for item id 65535", Fw::LogError },
        { "needed items announced beyond the message", 1340, wire("EB 6400 00 0000 00286BEE 6400"), "eof",
            Fw::LogError },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Without the restart, a line logged by an earlier case could satisfy the check of a later
        // one.
        m_log.restart();
        EXPECT_FALSE(consumed(test.version, test.body));
        // The following 1A 01 counts towards what is skipped: for task board subtype 1, the two
        // bytes 0102 and those two make the 4 bytes in the text.
        EXPECT_TRUE(m_log.contains(test.log, test.level));
        // Nothing half read may reach Lua. In the last case 00286BEE announces 4,000,000,000
        // needed items with a single id behind it; reading runs out and no window is raised.
        EXPECT_EQ(events(), "");
    }
}

TEST_F(PanelMessages, PartyAnalyzerReportsAtMostOncePerSecond)
{
    // One protocol for all steps, because consumed() would make a new one each time, without the
    // stepped clock.
    const auto analyzer = protocol(1340);
    analyzer->setMillisSource(&steppedClock);
    // One member with a loot of 2^40 and highlight 1, and one name.
    const gameserver::Bytes body = wire("2B 00100000 07000000 02 01 07000000 01 0000000000010000 0200000000000000 "
                                        "0300000000000000 0400000000000000 01 01 07000000 0300 416E6E");
    struct Step
    {
        int64_t now;
        bool reported;
    };
    // The second is counted from the last report, not from the last message. After the report at
    // 200, 1199 is 999 ms later and silent, while 1200 is a full 1000 ms and reported. If
    // throttled messages moved the mark, 1200 would come 1 ms after 1199 and stay silent. The
    // first step shows that a first report at 200 is not held back by a mark at zero.
    const std::vector<Step> steps { { 200, true }, { 700, false }, { 1199, false }, { 1200, true }, { 5000, true } };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        s_now = step.now;
        // Cleared by hand, since protocol() is not called again inside the loop.
        run("events = {}");
        EXPECT_TRUE(consumedExactly(analyzer, body)) << "a throttled report is read completely";
        // The three numbers are the head of the body: 00100000 is 4096, 07000000 is 7 and the byte
        // 02 is 2.
        EXPECT_EQ(events(), step.reported ? "onPartyAnalyzer 4096 7 2" : "");
    }
    // Compared inside Lua, so number formatting plays no part. The low 32 bits of 2^40 are all
    // zero, so a loot cut to 32 bits would arrive as 0.
    EXPECT_EQ(lua("args.onPartyAnalyzer[4][1].loot == 2^40"), "true");
    // The type is part of the check because the highlight has to arrive as a number, not as a
    // boolean.
    EXPECT_EQ(lua("type(args.onPartyAnalyzer[4][1].highlight) .. args.onPartyAnalyzer[4][1].highlight"), "number1");
    EXPECT_EQ(lua("args.onPartyAnalyzer[5][1].memberName .. args.onPartyAnalyzer[5][1].memberID"), "Ann7");
    // The checks above are all EXPECTs, so this is reached even when one of them fails.
    analyzer->setMillisSource(nullptr);
}

TEST_F(PanelMessages, BossSlotsAndInspection)
{
    // Slot one unlocked without a boss, slot two unlocked with boss 5, today's slot locked; no unlocked list.
    ASSERT_TRUE(consumed(1340,
        wire("62 64000000 C8000000 0100 0200 01 00000000 01 05000000 "
             "03 09000000 0A00 0B 0C 0D000000 00 00 00000000 00")));
    // The full key list also proves what is absent: slot one has boss 0 and today's slot is
    // locked, so slotTwoData is the only slot table.
    EXPECT_EQ(keys("args.onParseBosstiarySlots[1]"),
        "boostedBossId,bossIdSlotOne,bossIdSlotTwo,bossesUnlocked,bossesUnlockedData,currentBonus,"
        "isSlotOneUnlocked,isSlotTwoUnlocked,isTodaySlotUnlocked,nextBonus,playerPoints,slotTwoData,"
        "totalPointsNextBonus");
    EXPECT_EQ(lua("args.onParseBosstiarySlots[1].isSlotOneUnlocked"), "true");
    // The u32 09000000 that follows the byte 03 in slot two's data.
    EXPECT_EQ(lua("args.onParseBosstiarySlots[1].slotTwoData.killCount"), "9");

    // Bosstiary info: the tracker byte only from 1320.
    EXPECT_TRUE(consumed(1310, wire("73 0100 B0040000 01 05000000 09")));
    // At 1310 the field still exists and reads 0, though the body has no byte for it.
    EXPECT_EQ(lua("args.onParseSendBosstiary[1][1].isTrackerActived"), "0");
    EXPECT_TRUE(consumed(1320, wire("73 0100 B0040000 01 05000000 09 01")));
    // Two values joined: tracker 1, then race id 1200 from B0040000.
    EXPECT_EQ(
        lua("args.onParseSendBosstiary[1][1].isTrackerActived .. args.onParseSendBosstiary[1][1].raceId"), "11200");

    // The catalogue's item and player inspections with the world's items, and the inspection state.
    const Profile profile = Profile::named().back();
    // The version, the loaded things and the scene below all use this one profile, so the item ids
    // in the rendered bodies match the things they are looked up in.
    setVersion(profile.clientVersion, profile.featureList());
    ASSERT_NO_FATAL_FAILURE(loadWorldThings(m_vfs.root(), profile));
    gameserver::Scene scene(gameserver::World::standard(), profile);
    const gameserver::Catalogue& catalogue = gameserver::Catalogue::instance();
    const auto inspection = ProtocolGame::create();
    gameserver::Bytes body = catalogue.render(*catalogue.find(0x76, "item"), scene).bytes;
    const gameserver::Bytes player = catalogue.render(*catalogue.find(0x76, "player"), scene).bytes;
    // Three messages go into one body, so each parser must stop exactly at the next opcode; a byte
    // too many or too few would derail the one after it.
    body.insert(body.end(), player.begin(), player.end());
    const gameserver::Bytes state = wire("77 2A000000 01");
    body.insert(body.end(), state.begin(), state.end());
    // The boss messages above have left their events in the list.
    run("events = {}");
    ASSERT_TRUE(consumedExactly(inspection, body));
    // Events are joined with "; " in the order of the messages. The 42 is 2A000000 and the 1 is
    // the last byte of the inspection state.
    EXPECT_EQ(events(), "onParseItemDetail; onParseCharacterInspection; onInspectionState 42 1");
    EXPECT_EQ(keys("args.onParseItemDetail[1]"), "creatureId,descriptions,imbuements,inspectionType,item,name");
    EXPECT_EQ(lua("args.onParseItemDetail[1].name .. args.onParseItemDetail[1].imbuements[1]"), "sword1");
    EXPECT_EQ(lua("args.onParseItemDetail[1].descriptions[1].key .. args.onParseItemDetail[1].descriptions[1].value"),
        "Attack10");
    // The item arrives as an object rather than as a bare id.
    EXPECT_EQ(lua("type(args.onParseItemDetail[1].item)"), "userdata");
    EXPECT_EQ(keys("args.onParseCharacterInspection[1]"),
        "creatureId,inspectionType,inventoryItems,outfit,playerDescriptions,playerName");
    EXPECT_EQ(keys("args.onParseCharacterInspection[1].inventoryItems[1]"), "descriptions,imbuements,item,name,slot");
    EXPECT_EQ(lua("args.onParseCharacterInspection[1].playerDescriptions[1].value"), "8");
}

} // namespace
