// The player's actions as scripts make them, against the game-server stand-in: steps, turns, the stop and
// the auto-walk path, the fight modes sent only on a change, looking at, moving, using and equipping
// things, the attack's sequence number by protocol version, and the player's own walking as the server
// confirms, refuses and holds it back.
#include <gtest/gtest.h>

#include <client/objects/creature.h>
#include <client/objects/localplayer.h>
#include <framework/events/eventdispatcher.h>

#include "client/game/standinrequests.h"
#include "client/objects/objectsfixture.h"

namespace {

using gameserver::Profile;
using nlohmann::json;

class GameActionsTest : public StandInRequestsTest
{
protected:
    void SetUp() override
    {
        StandInRequestsTest::SetUp();
        // Each action event appends its name and plain arguments (a creature by its id).
        run(R"lua(
ACTIONS = {}
local function text(v)
  if type(v) == 'userdata' then return v:isCreature() and ('c' .. v:getId()) or ('t' .. v:getId()) end
  if type(v) == 'table' then return v.x and (v.x .. ':' .. v.y .. ':' .. v.z) or ('#' .. #v) end
  return tostring(v)
end
for _, name in ipairs({ 'onWalk', 'onForceWalk', 'onAutoWalk', 'onFightModeChange', 'onChaseModeChange',
                        'onSafeFightChange', 'onPVPModeChange', 'onUse', 'onUseWith', 'onAttackingCreatureChange' }) do
  g_game[name] = function(...)
    local parts = { name }
    for i = 1, select('#', ...) do parts[#parts + 1] = text((select(i, ...))) end
    ACTIONS[#ACTIONS + 1] = table.concat(parts, ' ')
  end
end
)lua");
    }
    void TearDown() override
    {
        run("ACTIONS = nil RAT = nil");
        StandInRequestsTest::TearDown();
    }

    static std::string actions()
    {
        run("R = table.concat(ACTIONS, ',') ACTIONS = {}");
        g_lua.getGlobal("R");
        return g_lua.popString();
    }

    // The stand-in world's monster, from the map, as the scripts' RAT; made here as the server knows it
    // when the map holds none.
    static CreaturePtr rat()
    {
        CreaturePtr found = g_map.getCreatureById(RatId);
        if (!found) {
            found = std::make_shared<Monster>();
            found->setId(RatId);
            found->setPosition(Position(102, 103, 7));
            found->setStackPos(1);
            found->onAppear();
        }
        push_luavalue(found);
        g_lua.setGlobal("RAT");
        return found;
    }

    static constexpr uint32_t RatId = 0x40000001;

    // The server's cancel of the attack, with the bug-report flag after it to show it was read.
    void serverCancelsAttack(const uint32_t sequence)
    {
        g_game.setCanReportBugs(false);
        m_server->post(
            gameserver::Step::raw({ 0xA3, static_cast<uint8_t>(sequence), static_cast<uint8_t>(sequence >> 8),
                static_cast<uint8_t>(sequence >> 16), static_cast<uint8_t>(sequence >> 24), 0x1A, 0x01 }));
        ASSERT_TRUE(sessiontest::pollUntil([] { return g_game.canReportBugs(); }, std::chrono::seconds(15)));
    }

    struct Case
    {
        const char* chunk;
        const char* sent; // the [name, fields] pairs the stand-in reads
        const char* actions;
    };
    void expectCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            EXPECT_EQ(sentBy(c.chunk), json::parse(c.sent)) << c.chunk;
            EXPECT_EQ(actions(), c.actions) << c.chunk;
        }
    }
};

// An older server for the version thresholds: the 860 features with the attack's sequence number.
Profile profileAt(const uint16_t version)
{
    return Profile::make(std::to_string(version), version, version, { 1, 4, 22, 32, 43, 44, 46, 47, 63, 79 });
}

TEST_F(GameActionsTest, StepsTurnsStopAndModesSendWhatTheyAsk)
{
    ASSERT_NO_FATAL_FAILURE(startSession(Profile::byName("1098")));
    expectCases({
        { "assert(g_game.walk(8) == false)", "[]", "" },
        { "assert(g_game.walk(0) == true)", R"([["walkNorth",{}]])", "onWalk 0,onForceWalk 0" },
        { "g_game.forceWalk(9)", "[]", "onForceWalk 9" },
        { "g_game.forceWalk(6) g_game.forceWalk(7)", R"([["walkSouthWest",{}],["walkNorthWest",{}]])",
            "onForceWalk 6,onForceWalk 7" },
        { "g_game.turn(3) g_game.turn(4)", R"([["turnWest",{}]])", "" },
        { "g_game.stop()", R"([["stop",{}]])", "" },
        // The modes start as the session resets them: balanced, standing, safe, peaceful.
        { "g_game.setFightMode(2) g_game.setChaseMode(0) g_game.setSafeFight(true) g_game.setPVPMode(0)", "[]", "" },
        { "g_game.setFightMode(1)", R"([["changeFightModes",{"fightMode":1,"chaseMode":0,"safeFight":1,"pvpMode":0}]])",
            "onFightModeChange 1" },
        { "g_game.setChaseMode(1) g_game.setSafeFight(false) g_game.setPVPMode(2)",
            R"([["changeFightModes",{"fightMode":1,"chaseMode":1,"safeFight":1,"pvpMode":0}],
                ["changeFightModes",{"fightMode":1,"chaseMode":1,"safeFight":0,"pvpMode":0}],
                ["changeFightModes",{"fightMode":1,"chaseMode":1,"safeFight":0,"pvpMode":2}]])",
            "onChaseModeChange 1,onSafeFightChange false,onPVPModeChange 2" },
        { "g_game.setFightMode(1)", "[]", "" },
    });
    // Without the PvP feature the mode stays.
    g_game.disableFeature(Qrv::GamePVPMode);
    expectCases({ { "g_game.setPVPMode(3)", "[]", "" } });
    EXPECT_EQ(g_game.getPVPMode(), Qrv::PvpAggressive);
}

TEST_F(GameActionsTest, AnAutoWalkPathHasFewerThan128Steps)
{
    ASSERT_NO_FATAL_FAILURE(startSession(Profile::byName("1098")));
    const auto path = [](const int steps) {
        return "local p = {} for i = 1, " + std::to_string(steps)
            + " do p[i] = i % 8 end g_game.autoWalk(p, g_game.getLocalPlayer():getPosition())";
    };
    json directions = json::array();
    for (int i = 1; i <= 127; ++i)
        directions.push_back(i % 8);
    EXPECT_EQ(sentBy(path(127)), json::array({ { "autoWalk", { { "count", 127 }, { "directions", directions } } } }));
    const Position start = g_game.getLocalPlayer()->getPosition();
    EXPECT_EQ(actions(), "onAutoWalk c" + std::to_string(g_game.getLocalPlayer()->getId()) + " #127");
    m_log.restart();
    EXPECT_EQ(sentBy(path(128)), json::array());
    EXPECT_TRUE(m_log.containsErrorExactly("Auto walk path too great"));
    EXPECT_EQ(sentBy(path(0)), json::array());
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(g_game.getLocalPlayer()->getPosition(), start);
}

TEST_F(GameActionsTest, ThingActionsSendPositionIdAndStackOrTheCreatureId)
{
    ASSERT_NO_FATAL_FAILURE(startSession(Profile::byName("1098"), {}, true));
    rat();
    run("COINS = Item.create(103) COINS:setCount(30) SWORD = Item.create(108)");
    expectCases({
        // Not on the map: sent at the invalid position as it stands (whose z is the stack position of an
        // item off the map), or in uses at (65535, 0, 0).
        { "g_game.look(COINS, false)", R"([["look",{"position":[65535,65535,255],"itemId":103,"stackPosition":255}]])",
            "" },
        { "g_game.look(RAT, true)", R"([["lookCreature",{"creatureId":1073741825}]])", "" },
        { "g_game.look(RAT, false)", R"([["look",{"position":[102,103,7],"itemId":99,"stackPosition":1}]])", "" },
        { "g_game.move(RAT, {x = 101, y = 103, z = 7}, 0)",
            R"([["move",{"from":[102,103,7],"itemId":99,"stackPosition":1,"to":[101,103,7],"count":1}]])", "" },
        { "g_game.move(RAT, {x = 102, y = 103, z = 7}, 5) g_game.moveToParentContainer(RAT, 0)", "[]", "" },
        { "g_game.moveToParentContainer(COINS, 7)",
            R"([["move",{"from":[65535,65535,255],"itemId":103,"stackPosition":255,"to":[65535,65535,254],"count":7}]])",
            "" },
        { "g_game.rotate(SWORD) g_game.wrap(SWORD)",
            R"([["rotateItem",{"position":[65535,65535,255],"itemId":108,"stackPosition":255}],
                ["wrapableItem",{"position":[65535,65535,255],"itemId":108,"stackPosition":255}]])",
            "" },
        { "g_game.use(SWORD)", R"([["useItem",{"position":[65535,0,0],"itemId":108,"stackPosition":255,"index":0}]])",
            "onUse 65535:0:0 108 255 0" },
        { "g_game.useInventoryItem(0) g_game.useInventoryItem(100000)", "[]", "" },
        { "g_game.useInventoryItem(103)",
            R"([["useItem",{"position":[65535,0,0],"itemId":103,"stackPosition":0,"index":0}]])",
            "onUse 65535:0:0 103 0 0" },
        { "g_game.useWith(SWORD, RAT)",
            R"([["useOnCreature",{"position":[65535,0,0],"itemId":108,"stackPosition":255,"creatureId":1073741825}]])",
            "onUseWith 65535:0:0 108 c1073741825 255" },
        { "g_game.useWith(SWORD, COINS)",
            R"([["useItemWith",{"from":[65535,0,0],"itemId":108,"stackPosition":255,"to":[65535,65535,255],
                "toItemId":103,"toStackPosition":255}]])",
            "onUseWith 65535:0:0 108 t103 255" },
        { "g_game.useInventoryItemWith(108, RAT) g_game.useWith(nil, RAT) g_game.useInventoryItemWith(108, nil)",
            R"([["useOnCreature",{"position":[65535,0,0],"itemId":108,"stackPosition":0,"creatureId":1073741825}]])",
            "onUseWith 65535:0:0 108 c1073741825 0" },
        // Without game feature 86 both equip forms send the count (or the tier given).
        { "g_game.equipItem(COINS) g_game.equipItemId(108, 2)",
            R"([["equipItem",{"itemId":103,"count":30}],["equipItem",{"itemId":108,"count":2}]])", "" },
    });
    run("COINS = nil SWORD = nil");
}

// With game feature 86 a classified item is equipped by its tier, anything else by its count.
TEST_F(GameActionsTest, EquipSendsTheTierOfAClassifiedItemElseTheCount)
{
    const Profile& profile = Profile::byName("1281");
    ASSERT_NO_FATAL_FAILURE(startSession(profile));
    ASSERT_NO_FATAL_FAILURE(loadThings(profile));
    run("AXE = Item.create(116) AXE:setTier(3) COINS = Item.create(103) COINS:setCount(7)");
    expectCases({
        { "g_game.equipItem(AXE) g_game.equipItemId(116, 2)",
            R"([["equipItem",{"itemId":116,"tier":3}],["equipItem",{"itemId":116,"tier":2}]])", "" },
        { "g_game.equipItem(COINS) g_game.equipItemId(103, 2) g_game.equipItem(nil)",
            R"([["equipItem",{"itemId":103,"count":7}],["equipItem",{"itemId":103,"count":2}]])", "" },
    });
    run("AXE = nil COINS = nil");
}

TEST_F(GameActionsTest, TheAttackSequenceCountsBelow963AndIsTheTargetFromIt)
{
    struct Case
    {
        uint16_t version;
        const char* sent; // attack, attack again (a cancel), attack, then the server's cancels
        const char* look; // a look at the creature from the battle list
    };
    const Case cases[] = {
        { 960,
            R"([["attack",{"creatureId":1073741825,"sequence":1}],["attack",{"creatureId":0,"sequence":2}],
                ["attack",{"creatureId":1073741825,"sequence":3}],["attack",{"creatureId":0,"sequence":4}]])",
            R"([["look",{"position":[102,103,7],"itemId":99,"stackPosition":1}]])" },
        { 962,
            R"([["attack",{"creatureId":1073741825,"sequence":1}],["attack",{"creatureId":0,"sequence":2}],
                ["attack",{"creatureId":1073741825,"sequence":3}],["attack",{"creatureId":0,"sequence":4}]])",
            R"([["lookCreature",{"creatureId":1073741825}]])" },
        { 963,
            R"([["attack",{"creatureId":1073741825,"sequence":1073741825}],["attack",{"creatureId":0,"sequence":1073741825}],
                ["attack",{"creatureId":1073741825,"sequence":1073741825}],["attack",{"creatureId":0,"sequence":1073741825}]])",
            R"([["lookCreature",{"creatureId":1073741825}]])" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        if (m_server) {
            g_game.forceLogout();
            m_server.reset();
        }
        ASSERT_NO_FATAL_FAILURE(startSession(profileAt(c.version)));
        rat();
        EXPECT_EQ(sentBy("g_game.look(RAT, true)"), json::parse(c.look));
        json sent = sentBy("g_game.attack(RAT) g_game.attack(RAT) g_game.attack(RAT)");
        // The server's cancel of another sequence leaves the target; one of 0 always ends it.
        const size_t mark = logMark();
        ASSERT_NO_FATAL_FAILURE(serverCancelsAttack(12345));
        EXPECT_TRUE(g_game.isAttacking());
        ASSERT_NO_FATAL_FAILURE(serverCancelsAttack(0));
        EXPECT_FALSE(g_game.isAttacking());
        for (const json& request : sentBy("", mark))
            sent.push_back(request);
        EXPECT_EQ(sent, json::parse(c.sent));
        EXPECT_EQ(actions(),
            "onAttackingCreatureChange c1073741825 nil,onAttackingCreatureChange nil c1073741825,"
            "onAttackingCreatureChange c1073741825 nil,onAttackingCreatureChange nil c1073741825");
        // The matching sequence ends it too, and a choice of target ends the player's auto-walk.
        g_game.getLocalPlayer()->autoWalk(Position(110, 210, 7));
        EXPECT_EQ(sentBy("g_game.attack(RAT)").size(), 1u);
        EXPECT_FALSE(g_game.getLocalPlayer()->isAutoWalking());
        const size_t matched = logMark();
        ASSERT_NO_FATAL_FAILURE(serverCancelsAttack(c.version < 963 ? 5 : RatId));
        EXPECT_FALSE(g_game.isAttacking());
        EXPECT_EQ(sentBy("", matched).size(), 1u);
        actions();
    }
}

// The stand-in confirms a walk with the player's move and refuses the one the scenario says, and holds
// walking back when asked.
TEST_F(GameActionsTest, TheServerConfirmsRefusesAndHoldsBackThePlayersSteps)
{
    gameserver::Scenario scenario;
    scenario.replies.walks = { "confirm", "refuse" };
    ASSERT_NO_FATAL_FAILURE(startSession(Profile::byName("1098"), std::move(scenario), true));
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    const Position start = player->getMapPosition();
    ASSERT_TRUE(start.isValid());
    run(R"lua(
WALKS = {}
local player = g_game.getLocalPlayer()
function player:onCancelWalk(direction) WALKS[#WALKS + 1] = 'cancel ' .. direction end
)lua");

    // The step shows at once and the server's move confirms it: the player stands there on the map.
    player->preWalk(Qrv::East);
    ASSERT_TRUE(g_game.walk(Qrv::East));
    const Position east = start.translatedToDirection(Qrv::East);
    EXPECT_EQ(player->getPosition(), east);
    ASSERT_TRUE(sessiontest::pollUntil([&] { return player->getMapPosition() == east; }, std::chrono::seconds(15)));
    EXPECT_FALSE(player->isPreWalking());
    EXPECT_FALSE(m_log.contains("unable to remove"));
    EXPECT_FALSE(m_log.contains("", Fw::LogError));

    // The next one is refused: the player turns back to it and hears of it.
    player->setDirection(Qrv::North);
    player->preWalk(Qrv::South);
    ASSERT_TRUE(g_game.walk(Qrv::South));
    ASSERT_TRUE(sessiontest::pollUntil(
        [&] {
            g_lua.evaluateExpression("#WALKS");
            return g_lua.popInteger() > 0;
        },
        std::chrono::seconds(15)));
    g_lua.evaluateExpression("table.concat(WALKS, ',')");
    EXPECT_EQ(g_lua.popString(), "cancel 2");
    EXPECT_FALSE(player->isPreWalking());
    EXPECT_EQ(player->getPosition(), east);
    EXPECT_EQ(player->getDirection(), Qrv::South);

    // The server's walk wait locks walking for its milliseconds.
    player->unlockWalk();
    m_server->post(gameserver::Step::raw({ 0xB6, 0x30, 0x75 }));
    ASSERT_TRUE(sessiontest::pollUntil([&] { return player->isWalkLocked(); }, std::chrono::seconds(15)));
    EXPECT_FALSE(player->canWalk());

    // The map's own path search: a reachable square gets its path sent, a wall ends the walk at once.
    run("local player = g_game.getLocalPlayer() "
        "function player:onAutoWalkFail(status) WALKS[#WALKS + 1] = 'fail ' .. status end");
    const Position twoEast = east.translatedToDirection(Qrv::East).translatedToDirection(Qrv::East);
    ASSERT_TRUE(player->autoWalk(twoEast));
    ASSERT_TRUE(
        sessiontest::pollUntil([&] { return !m_server->received("autoWalk").empty(); }, std::chrono::seconds(15)));
    EXPECT_EQ(m_server->received("autoWalk").back().value("fields", json()),
        json::parse(R"({"count":2,"directions":[1,1]})"));
    EXPECT_TRUE(player->isAutoWalking());
    ASSERT_TRUE(player->autoWalk(Position(103, 98, 7)));
    ASSERT_TRUE(sessiontest::pollUntil([&] { return !player->isAutoWalking(); }, std::chrono::seconds(15)));
    g_lua.evaluateExpression("table.concat(WALKS, ',')");
    EXPECT_EQ(g_lua.popString(), "cancel 2,fail 4");
    run("WALKS = nil");
}

} // namespace
