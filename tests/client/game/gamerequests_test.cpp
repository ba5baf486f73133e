// The session's plain requests as scripts make them, against the game-server stand-in: what each call
// sends as the stand-in reads it, the calls whose arguments say nothing is to be sent, the task board's
// mapping with its logged lines, and a session that may not act, which sends nothing at all.
#include <gtest/gtest.h>

#include <client/game/client.h>
#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/objects/creature.h>
#include <framework/events/eventdispatcher.h>
#include <framework/net/clientversion.h>

#include "client/game/sessionevents.h"
#include "client/game/sessionstate.h"
#include "client/game/standinrequests.h"
#include "client/game/standinsession.h"
#include "client/objects/objectsfixture.h"
#include "framework/lua/luaapifixture.h"
#include "testsupport.h"

namespace {

using namespace std::chrono_literals;
using gameserver::Profile;
using nlohmann::json;

class GameRequestsTest : public StandInRequestsTest
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, since the next line assigns into the scripts' g_game
        // table.
        StandInRequestsTest::SetUp();
        // The handler looks up the global `events` when it is called, not when it is defined, so a
        // test may replace the table with a fresh one and still have the call recorded.
        run("g_game.onMarketLeave = function() events[#events + 1] = 'onMarketLeave' end");
        // Drops what setting up has logged, so that the tests' checks for warnings and errors see
        // only their own calls.
        m_log.restart();
    }
};

// One table of calls run in order in a single session. Most rows pin down how script arguments are
// reordered, converted or counted on their way to the wire; the rest show arguments that must send
// nothing. The Exiva row relies on the permission being off, which is why the permitted call is
// made only after the loop.
TEST_F(GameRequestsTest, ScriptRequestsSendTheirMappedArgumentsOrNothing)
{
    // An ASSERT inside a helper returns only from that helper, so the macro is needed to end the
    // test when the session does not start.
    ASSERT_NO_FATAL_FAILURE(startSession(Profile::byName("1098")));
    // The item requests read their items' types; loaded once the login, which checks the data files
    // the stand-in expects, is over.
    g_things.init();
    // The rows with items depend on these types: whether 103, 106 or 108 sends a count, a fluid or
    // a plain 0 or 1 follows from the type loaded for the id.
    ASSERT_TRUE(thingstest::loadSpec(objectstest::datSpec()));
    struct Case
    {
        // A row may hold several calls; they run in the order written, and their requests are
        // expected in that order.
        const char* chunk;
        // Compared after parsing, so spacing and the order of keys do not matter, while the order
        // of requests and of list entries does. An empty array means the chunk must send nothing.
        const char* sent; // the [name, fields] pairs the stand-in reads
        const char* warning; // a warning the call logs, or nullptr
    };
    // Arguments often change on the way. A count of 300 leaves as subType 44, its low byte (300 -
    // 256). inspectCharacter(7, 1) sends type 1 and player 7, so its arguments swap places. The 9
    // given to the quick loot list is not sent, and the count of 2 comes from the list's length.
    // Difficulties 2 and 7 become 1 and 3, and the invalid 0 also goes out as 1 but with a
    // warning, whereas unknown action types warn and send nothing. Preferred action 5 sends its
    // value 4 and leaves out the 6.
    const std::vector<Case> cases {
        { "g_game.talk('')", "[]", nullptr },
        { "g_game.talk('hi')", R"([["talk",{"mode":1,"modeByte":1,"text":"hi"}]])", nullptr },
        { "g_game.talkChannel(7, 5, 'hi')", R"([["talk",{"mode":7,"modeByte":7,"channelId":5,"text":"hi"}]])",
            nullptr },
        { "g_game.talkChannel(7, 5, '')", "[]", nullptr },
        { "g_game.talkPrivate(5, '', 'hi')", "[]", nullptr },
        { "g_game.talkPrivate(5, 'Bob', '')", "[]", nullptr },
        { "g_game.talkPrivate(5, 'Bob', 'hi')", R"([["talk",{"mode":5,"modeByte":5,"receiver":"Bob","text":"hi"}]])",
            nullptr },
        { "g_game.openPrivateChannel('')", "[]", nullptr },
        { "g_game.inviteToOwnChannel('') g_game.excludeFromOwnChannel('')", "[]", nullptr },
        { "g_game.joinChannel(5) g_game.leaveChannel(5)",
            R"([["joinChannel",{"channelId":5}],["leaveChannel",{"channelId":5}]])", nullptr },
        { "g_game.partyShareExperience(true)", R"([["shareExperience",{"active":1}]])", nullptr },
        { "g_game.sendPartyAnalyzerReset() g_game.sendPartyAnalyzerPriceValue()",
            R"([["partyAnalyzerAction",{"action":0,"count":0,"entries":[]}],
                ["partyAnalyzerAction",{"action":2,"count":0,"entries":[]}]])",
            nullptr },
        { "g_game.mount(true)", R"([["mountStatus",{"mount":1}]])", nullptr },
        { "g_game.changeOutfit({type = 128, head = 78, body = 69, legs = 58, feet = 76, addons = 3, mount = 368})",
            R"([["changeOutfit",{"lookType":128,"head":78,"body":69,"legs":58,"feet":76,"addons":3,"mount":368}]])",
            nullptr },
        { "g_game.inspectCharacter(0, 1)", "[]", nullptr },
        { "g_game.inspectCharacter(7, 1)", R"([["inspectCharacter",{"type":1,"playerId":7}]])", nullptr },
        { "g_game.soulsealFightAction(0)", "[]", nullptr },
        { "g_game.selectImbuementScroll()",
            R"([["selectImbuement",{"type":2,"position":[65535,65535,255],"itemId":0,"stackPosition":0}]])", nullptr },
        { "g_game.selectImbuementItem(3031, {x = 100, y = 200, z = 7}, 1)",
            R"([["selectImbuement",{"type":1,"position":[100,200,7],"itemId":3031,"stackPosition":1}]])", nullptr },
        { "g_game.stashStowItem({x = 100, y = 200, z = 7}, 3031, 5, 1, 2)",
            R"([["stashAction",{"action":2,"position":[100,200,7],"itemId":3031,"stackPosition":1,"count":5}]])",
            nullptr },
        { "g_game.preyAction(1, 2, 5)", R"([["preyAction",{"slot":1,"action":2,"option":0,"raceId":5}]])", nullptr },
        { "g_game.requestQuickLootBlackWhiteList(1, 9, {3031, 3032})",
            R"([["quickLootBlackWhitelist",{"type":1,"count":2,"itemIds":[3031,3032]}]])", nullptr },
        { "g_game.requestGetRewardDaily(1, {[3031] = 2})",
            R"([["getRewardDaily",{"bonusShrine":1,"count":1,"items":[{"itemId":3031,"count":2}]}]])", nullptr },
        { "g_game.requestBestiaryOverview('Rat', true, {1, 2})",
            R"([["requestBestiaryOverview",{"flag":1,"count":2,"raceIds":[1,2],"name":"Rat"}]])", nullptr },
        { "g_game.sendWeaponProficiencyApply(3031, {1, 2}, {3})",
            R"([["weaponProficiencyApply",{"action":3,"itemId":3031,"first":2,"firstList":[1,2],"second":1,"secondList":[3]}]])",
            nullptr },
        { "g_game.sendCyclopediaHouseAuction(1, 2, 3, 500, 'x')",
            R"([["cyclopediaHouseAuction",{"type":1,"houseId":2,"second":3,"third":0,"fourth":0,"text":"x","secondText":"","fifth":0,"bid":500}]])",
            nullptr },
        // Merchant trade and item information take an item; without one nothing is sent.
        { "g_game.inspectNpcTrade(nil) g_game.buyItem(nil, 1, false, false) g_game.sellItem(nil, 1, false) "
          "g_game.requestItemInfo(nil, 1)",
            "[]", nullptr },
        // Coins stack, a sword does not, a vial holds a fluid: count, low byte and subtype differ.
        { "local coins = Item.create(103) coins:setCount(30) g_game.inspectNpcTrade(coins) "
          "g_game.inspectNpcTrade(Item.create(106)) coins:setCount(300) g_game.buyItem(coins, 20, true, false)",
            R"([["inspectNpcTrade",{"itemId":103,"count":30}],["inspectNpcTrade",{"itemId":106,"count":1}],
                ["buyItem",{"itemId":103,"subType":44,"amount":20,"ignoreCapacity":1,"inBackpacks":0}]])",
            nullptr },
        { "local vial = Item.create(108) vial:setCount(5) g_game.sellItem(vial, 7, true) "
          "g_game.requestItemInfo(vial, 2) g_game.sellItem(Item.create(106), 1, false)",
            R"([["sellItem",{"itemId":108,"subType":5,"amount":7,"ignoreEquipped":1}],
                ["requestItemInfo",{"value":2,"itemId":108,"subType":5}],
                ["sellItem",{"itemId":106,"subType":0,"amount":1,"ignoreEquipped":0}]])",
            nullptr },
        // Trade and quick loot name the item by its place: on a tile its position and stack position (a
        // newer item goes over it); quick loot without an item sends the zero place.
        { "local coins = Item.create(103) g_map.addThing(coins, {x = 100, y = 200, z = 7}, -1) "
          "g_map.addThing(Item.create(106), {x = 100, y = 200, z = 7}, -1) local bob = Creature.create() bob:setId(77) "
          "g_game.requestTrade(coins, bob) g_game.requestTrade(nil, bob) g_game.requestTrade(coins, nil) "
          "g_game.sendQuickLoot(1, coins) g_game.sendQuickLoot(2, nil)",
            R"([["requestTrade",{"position":[100,200,7],"itemId":103,"stackPosition":1,"creatureId":77}],
                ["quickLoot",{"position":[100,200,7],"itemId":103,"stackPosition":1}],
                ["quickLoot",{"position":[0,0,0],"itemId":0,"stackPosition":0}]])",
            nullptr },
        { "g_game.debugReport('a', 'b', 'c', 'd')",
            R"([["debugReport",{"first":"a","second":"b","third":"c","fourth":"d"}]])", nullptr },
        // The task board: bounty tasks, difficulties, weekly tasks, the shop, the talisman and preferences.
        { "g_game.bountyTaskAction(3, 0)", R"([["taskBoardAction",{"option":2,"value":1}]])",
            "ToServerDifficulty received invalid UI difficulty 0" },
        { "g_game.bountyTaskAction(3, 7)", R"([["taskBoardAction",{"option":2,"value":3}]])", nullptr },
        { "g_game.bountyTaskAction(3, 2)", R"([["taskBoardAction",{"option":2,"value":1}]])", nullptr },
        { "g_game.bountyTaskAction(1, 300) g_game.bountyTaskAction(0, 9) g_game.bountyTaskAction(5, 9)",
            R"([["taskBoardAction",{"option":5,"value":300}],["taskBoardAction",{"option":3}],
                ["taskBoardAction",{"option":4}]])",
            nullptr },
        { "g_game.bountyTaskAction(6, 1)", "[]", "Unknown bounty task action type 6" },
        { "g_game.weeklyTaskAction(0, 1) g_game.weeklyTaskAction(1, 300) g_game.weeklyTaskAction(2, 9)",
            R"([["taskBoardAction",{"option":9,"value":0}],["taskBoardAction",{"option":8,"value":300}],
                ["taskBoardAction",{"option":1}]])",
            nullptr },
        { "g_game.weeklyTaskAction(3, 1)", "[]", "Unknown weekly task action type 3" },
        { "g_game.taskHuntingShopRequest() g_game.taskHuntingShopPurchase(3)",
            R"([["taskBoardAction",{"option":10}],["taskBoardAction",{"option":11,"value":3}]])", nullptr },
        { "g_game.bountyTalismanUpgrade(3)", R"([["taskBoardAction",{"option":7,"value":3}]])", nullptr },
        { "g_game.bountyTalismanUpgrade(4)", "[]", "BountyTalismanUpgrade: invalid pathIndex 4" },
        { "g_game.bountyPreferredAction(2, 5, 0) g_game.bountyPreferredAction(1, 0, 0)", "[]", nullptr },
        { "g_game.bountyPreferredAction(2, 5, 6)", R"([["taskBoardAction",{"option":15,"value":5,"extra":6}]])",
            nullptr },
        { "g_game.bountyPreferredAction(5, 4, 6) g_game.bountyPreferredAction(0, 4, 6)",
            R"([["taskBoardAction",{"option":14,"value":4}],["taskBoardAction",{"option":0}]])", nullptr },
        { "g_game.bountyPreferredAction(6, 1, 1)", "[]", "Unknown bounty preferred action type 6" },
        // The Exiva options only while the server allows them (it does not here).
        { "g_game.sendExivaOptions(true, false, false, false, false, false, {'A'}, {}, {}, {})", "[]", nullptr },
    };
    // The rows are not isolated from each other: the coins and the sword one row puts on the tile
    // at 100, 200, 7 stay on the map for those after it. A new row that uses this tile has to
    // allow for them in its stack positions.
    for (const Case& test : cases) {
        // Names the failing row by its chunk, since all rows share the same expectations below.
        SCOPED_TRACE(test.chunk);
        // Restarted for each row, so a warning logged by an earlier row cannot satisfy this one's
        // check.
        m_log.restart();
        // The whole list is compared, so an extra request fails the row just as a missing or
        // altered one does.
        EXPECT_EQ(sentBy(test.chunk), json::parse(test.sent));
        // Only rows that name a warning look at the log; a null one leaves the log unchecked for
        // that row.
        if (test.warning) {
            EXPECT_TRUE(m_log.contains(test.warning, Fw::LogWarning));
        }
    }

    // Sets the client's permission directly, without a server message. The call below is the same
    // as in the table's last row, so the flag alone accounts for the different result.
    g_game.setCanExivaOptions(true);
    // The six booleans become the flags as 1 or 0 in argument order, and each of the four lists is
    // sent with its own count, the empty ones as a count of 0.
    EXPECT_EQ(sentBy("g_game.sendExivaOptions(true, false, false, false, false, false, {'A'}, {}, {}, {})"),
        json::parse(R"([["exivaOptions",{"flags":[1,0,0,0,0,0],"lists":[{"count":1,"names":["A"]},
            {"count":0,"names":[]},{"count":0,"names":[]},{"count":0,"names":[]}]}]])"));

    // Leaving the market tells the scripts after the request is out.
    run("events = {}");
    // The record was emptied just before, so the check that follows sees only what this call
    // reports.
    EXPECT_EQ(sentBy("g_game.leaveMarket()"), json::parse(R"([["marketLeave",{}]])"));
    // The whole record is compared, so a second call of the handler would fail this as surely as
    // none.
    EXPECT_EQ(sessiontest::recordedGameEvents(), "onMarketLeave");
}

// Runs the same long chunk in two states that must both keep it silent: before any session exists,
// and after the player's death in a connected one. A new request of the scripts belongs in the
// chunk, with arguments that get past its own checks, or its silence would prove nothing about the
// session's state.
TEST_F(GameRequestsTest, ASessionThatMayNotActSendsNothing)
{
    // Every request of the scripts, each with arguments it would send.
    const std::string everyRequest = R"lua(
        local here = {x = 100, y = 200, z = 7}
        g_game.talk('hi') g_game.talkChannel(7, 5, 'hi') g_game.talkPrivate(5, 'Bob', 'hi')
        g_game.openPrivateChannel('Bob') g_game.requestChannels() g_game.joinChannel(1) g_game.leaveChannel(1)
        g_game.closeNpcChannel() g_game.openOwnChannel() g_game.inviteToOwnChannel('Bob')
        g_game.excludeFromOwnChannel('Bob') g_game.openRuleViolation('Bob') g_game.closeRuleViolation('Bob')
        g_game.cancelRuleViolation() g_game.partyInvite(1) g_game.partyJoin(1) g_game.partyRevokeInvitation(1)
        g_game.partyPassLeadership(1) g_game.partyLeave() g_game.partyShareExperience(true)
        g_game.sendPartyAnalyzerReset() g_game.sendPartyAnalyzerPriceType() g_game.sendPartyAnalyzerPriceValue()
        g_game.requestOutfit() g_game.mount(true) g_game.closeNpcTrade() g_game.inspectTrade(true, 1)
        g_game.acceptTrade() g_game.rejectTrade() g_game.editText(1, 'a') g_game.editList(1, 1, 'a')
        g_game.reportBug('a') g_game.reportRuleViolation('Bob', 1, 1, 'a', 'b', 1, true)
        g_game.requestQuestLog() g_game.requestQuestLine(1) g_game.answerModalDialog(1, 1, 1)
        g_game.browseField(here) g_game.changeMapAwareRange(1, 1) g_game.sendGmTeleport(here)
        g_game.sendStartOfflineTraining(1) g_game.sendTutorialChangeVocation(1) g_game.requestBless()
        g_game.requestQuickLootBlackWhiteList(1, 1, {1}) g_game.openContainerQuickLoot(1, 1, here, 1, 1, true)
        g_game.requestTrade(Item.create(103), Creature.create()) g_game.sendQuickLoot(1, nil)
        g_game.inspectionNormalObject(here) g_game.inspectionObject(1, 1, 1) g_game.inspectCharacter(1, 1)
        g_game.openStore(1, 'a') g_game.requestStoreOffers('a', 'b', 1, 1) g_game.sendRequestStoreHome()
        g_game.sendRequestStorePremiumBoost() g_game.sendRequestUsefulThings(1)
        g_game.sendRequestStoreOfferById(1, 1, 1) g_game.sendRequestStoreSearch('a', 1, 1)
        g_game.buyStoreOffer(1, 1, 'a', 1, 'b') g_game.transferCoins('Bob', 1) g_game.openTransactionHistory(1)
        g_game.requestTransactionHistory(1, 1) g_game.leaveMarket() g_game.browseMarket(1, 1, 1)
        g_game.createMarketOffer(1, 1, 1, 1, 1, 1) g_game.cancelMarketOffer(1, 1) g_game.acceptMarketOffer(1, 1, 1)
        g_game.preyAction(1, 1, 1) g_game.preyRequest() g_game.bountyTaskAction(3, 0) g_game.weeklyTaskAction(9, 1)
        g_game.taskHuntingShopRequest() g_game.taskHuntingShopPurchase(1) g_game.bountyTalismanUpgrade(9)
        g_game.bountyPreferredAction(9, 1, 1) g_game.soulsealFightAction(1) g_game.openPortableForgeRequest()
        g_game.forgeRequest(1, true, 1, 1, 1, true, true) g_game.sendForgeBrowseHistoryRequest(1)
        g_game.sendExivaOptions(true, true, true, true, true, true, {}, {}, {}, {})
        g_game.applyImbuement(1, 1, true) g_game.clearImbuement(1) g_game.closeImbuingWindow()
        g_game.selectImbuementItem(1, here, 1) g_game.selectImbuementScroll() g_game.imbuementDurations(true)
        g_game.stashWithdraw(1, 1, 1) g_game.stashStowItem(here, 1, 1, 1, 1) g_game.changeOutfit({type = 128})
        local item = Item.create(103) g_game.inspectNpcTrade(item) g_game.buyItem(item, 1, false, false)
        g_game.sellItem(item, 1, false) g_game.requestItemInfo(item, 1)
        g_game.walk(0) g_game.forceWalk(1) g_game.autoWalk({0, 1}, here) g_game.turn(2) g_game.stop()
        g_game.setFightMode(1) g_game.setChaseMode(1) g_game.setSafeFight(false) g_game.setPVPMode(1)
        g_game.look(item, false) g_game.move(item, here, 1) g_game.moveToParentContainer(item, 1)
        g_game.rotate(item) g_game.wrap(item) g_game.use(item) g_game.useInventoryItem(103)
        g_game.useWith(item, item) g_game.useInventoryItemWith(103, item) g_game.equipItem(item)
        g_game.equipItemId(103, 0)
        g_game.requestHighscore(1, 1, 1, 'W', 1, 1, 1, 1) g_game.requestBestiary()
        g_game.requestBestiaryOverview('Rat', true, {1}) g_game.requestBestiarySearch(1) g_game.BuyCharmRune(1, 1, 1)
        g_game.requestCharacterInfo(1, 1, 1, 1) g_game.sendCyclopediaHouseAuction(1, 1, 1, 1, 'a')
        g_game.requestBosstiaryInfo() g_game.requestBossSlootInfo() g_game.requestBossSlotAction(1, 1)
        g_game.sendStatusTrackerBestiary(1, true) g_game.sendOpenRewardWall() g_game.requestOpenRewardHistory()
        g_game.requestGetRewardDaily(1, {[1] = 1}) g_game.sendRequestTrackerQuestLog({1}, 1, 1, 1)
        g_game.openWheel(1) g_game.sendApplyWheelPoints({1}, 1, 1, 1, 1) g_game.gemAction(1, 1, 1)
        g_game.sendWeaponProficiencyAction(1, 1) g_game.sendWeaponProficiencyApply(1, {1}, {1})
    )lua";

    // Without a session nothing can go, and nothing is logged either; the debug report needs only a
    // protocol and has none.
    run(everyRequest);
    // Kept out of the long chunk because it follows another rule: it is still sent after the
    // player's death, where the chunk must send nothing.
    run("g_game.debugReport('a', 'b', 'c', 'd')");
    // The chunk deliberately holds task board calls with values the mapping rejects, such as
    // difficulty 0 and weekly action 9. In an active session these warn, so a silent log shows
    // that the session's state is checked before the arguments are mapped.
    EXPECT_FALSE(m_log.contains("", Fw::LogWarning));
    EXPECT_FALSE(m_log.contains("", Fw::LogError));

    // A dead player's session is still connected, but may not act; the debug report still goes.
    ASSERT_NO_FATAL_FAILURE(startSession(Profile::byName("1098")));
    // The death is applied on the client directly, without the server sending it, so the
    // connection itself is untouched.
    g_game.processDeath(0, 0);
    // With the permission on, the Exiva request in the chunk can be held back only by the player's
    // state and not by its own flag.
    g_game.setCanExivaOptions(true);
    // Clears anything recorded while the session started or the player died, so the check below
    // concerns the chunk alone.
    run("events = {}");
    // Compared with an empty array and not with a default json value, which would be null and
    // unequal to it.
    EXPECT_EQ(sentBy(everyRequest), json::array());
    // The chunk also leaves the market, which in an active session calls the recorded handler.
    // Nothing recorded means the event is held back together with its request.
    EXPECT_EQ(sessiontest::recordedGameEvents(), "");
    // Also serves as a control: the report arriving shows that the connection still carries
    // requests, so the empty result above comes from the player's state and not from a dead link.
    EXPECT_EQ(sentBy("g_game.debugReport('a', 'b', 'c', 'd')"),
        json::parse(R"([["debugReport",{"first":"a","second":"b","third":"c","fourth":"d"}]])"));
}

// One attack and one follow target: a new one of either ends the other, choosing the same again
// lets it go, the protocol from 963 on sends the target's id as the sequence number, and a target
// that leaves the map for good is let go with a request of its own.
TEST_F(GameRequestsTest, TargetsEndEachOtherAndGoWithTheirCreature)
{
    // At this version a request to let go carries creature id 0 but keeps the sequence of the
    // creature released: ending the attack on the rat sends 0 with sequence 5, and ending the
    // follow of the wolf sends 0 with sequence 6.
    startSession(Profile::byName("1098"));
    // The creatures are made here and not announced by the server, which gives them the short ids
    // 5 and 6 that the expected requests and events name.
    const auto rat = std::make_shared<Monster>();
    rat->setId(5);
    rat->onAppear();
    const auto wolf = std::make_shared<Monster>();
    wolf->setId(6);
    wolf->onAppear();
    // Converted to the base pointer type before the push. The converted pointer shares ownership
    // with the local one, so the test and the scripts refer to the same creature.
    push_luavalue(CreaturePtr(rat));
    // Names the value pushed just before, so each push must stay directly ahead of its setGlobal.
    g_lua.setGlobal("RAT");
    push_luavalue(CreaturePtr(wolf));
    g_lua.setGlobal("WOLF");
    // Each handler records its kind, the new target and then the old one, with 'nil' where there
    // is none. So "attack 5 nil" is an attack begun on creature 5 with no earlier target, and
    // "attack nil 5" is the end of it.
    run(R"lua(
TARGETS = {}
local function id(c) return c and tostring(c:getId()) or 'nil' end
function g_game.onAttackingCreatureChange(c, old) TARGETS[#TARGETS + 1] = 'attack ' .. id(c) .. ' ' .. id(old) end
function g_game.onFollowingCreatureChange(c, old) TARGETS[#TARGETS + 1] = 'follow ' .. id(c) .. ' ' .. id(old) end
function g_game.onCancelAttackAndFollow() TARGETS[#TARGETS + 1] = 'cancel' end
)lua");
    // Joins the events recorded since the last call and starts a new list, so each row is checked
    // against its own events only. Replacing the table works because the handlers look up the
    // global TARGETS on every call.
    const auto targets = [] {
        run("R = table.concat(TARGETS, ',') TARGETS = {}");
        g_lua.getGlobal("R");
        return g_lua.popString();
    };

    // A row pairs the requests a chunk sends with the events the scripts hear, because the two can
    // differ: cancelling everything is one request but ends the follow and reports the cancel as
    // two events.
    struct Case
    {
        const char* chunk;
        const char* sent;
        // The records in the order the handlers were called, joined by commas; when targets
        // change, the old one's end comes before the new one's start.
        const char* events;
    };
    // The rows tell one story and cannot be reordered. The attack on the rat is ended by following
    // the wolf, and following the wolf again lets it go. Attacking the player's own character does
    // nothing. The sixth row follows the wolf and cancels with the single combined request, with
    // no separate follow of id 0. The last row attacks the rat again, and the steps after the loop
    // need that attack still running.
    const Case cases[] = {
        { "g_game.attack(RAT)", R"([["attack",{"creatureId":5,"sequence":5}]])", "attack 5 nil" },
        { "assert(g_game.isAttacking() and g_game.getAttackingCreature() == RAT and not g_game.isFollowing())", "[]",
            "" },
        { "g_game.follow(WOLF)",
            R"([["attack",{"creatureId":0,"sequence":5}],["follow",{"creatureId":6,"sequence":6}]])",
            "attack nil 5,follow 6 nil" },
        { "g_game.follow(WOLF)", R"([["follow",{"creatureId":0,"sequence":6}]])", "follow nil 6" },
        { "g_game.attack(g_game.getLocalPlayer())", "[]", "" },
        { "g_game.follow(WOLF) g_game.cancelAttackAndFollow()",
            R"([["follow",{"creatureId":6,"sequence":6}],["cancelAttackAndFollow",{}]])",
            "follow 6 nil,follow nil 6,cancel" },
        { "g_game.attack(RAT)", R"([["attack",{"creatureId":5,"sequence":5}]])", "attack 5 nil" },
    };
    for (const Case& c : cases) {
        // Runs the chunk, so it has to come before the events are read on the next line.
        EXPECT_EQ(sentBy(c.chunk), json::parse(c.sent)) << c.chunk;
        EXPECT_EQ(targets(), c.events) << c.chunk;
    }

    // The rat leaves the map; at the next pass it is gone and the attack with it.
    rat->onDisappear();
    // Runs the dispatcher's pending work, which is where the creature's departure takes effect for
    // the attack.
    g_dispatcher.poll();
    // No script call is made here; the request comes from the client itself. It still carries
    // sequence 5, the id of the creature that has just left.
    EXPECT_EQ(sentBy(""), json::parse(R"([["attack",{"creatureId":0,"sequence":5}]])"));
    // The handler is still given the old creature and can read its id, even though it is already
    // off the map.
    EXPECT_EQ(targets(), "attack nil 5");
    // The local pointer still keeps the rat alive at this point, so an empty target means the game
    // has let go of it, not that the object was destroyed.
    EXPECT_FALSE(g_game.getAttackingCreature());
    // Releases the scripts' references, so the Lua globals do not keep the two creatures alive
    // after the test.
    run("RAT = nil WOLF = nil");
}

} // namespace
