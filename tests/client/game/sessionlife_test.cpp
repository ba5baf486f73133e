// A session's life against the game-server stand-in, several sessions in one process: what one session
// leaves must not reach the next (the server's aware range, its creatures and tiles), the player made at
// login, its death during a step, the server placing it while it walks ahead of the server, a speed
// change during such steps, and the server ending the connection at each point before the game started.
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include <client/map/tile.h>
#include <client/objects/creature.h>
#include <client/objects/localplayer.h>
#include <framework/core/clock.h>

#include "client/game/standinrequests.h"

namespace {

using namespace std::chrono_literals;
using gameserver::Profile;
using gameserver::Step;

constexpr uint32_t RatId = 0x40000001;
const Position RatAt(102, 103, 7);

// What the sound listener was told, move by move.
std::vector<std::pair<Position, Position>> g_listenerMoves;
void recordListener(const Position& newPos, const Position& oldPos)
{
    g_listenerMoves.emplace_back(newPos, oldPos);
}

class SessionLifeTest : public StandInRequestsTest
{
protected:
    void TearDown() override
    {
        LocalPlayer::setPositionListener(nullptr);
        g_listenerMoves.clear();
        StandInRequestsTest::TearDown();
    }

    static bool standsOnItsTile(const CreaturePtr& creature)
    {
        const TilePtr& tile = g_map.getTile(creature->getMapPosition());
        return tile && tile->getThingStackPos(creature) != -1;
    }

    // The message the step sends is written out before the client reads on: the test's next local
    // action comes first, and the message is read at the first poll after it.
    void sentAheadOfTheClient(Step step)
    {
        step.pingAfter = false;
        const size_t mark = m_server->log().size();
        m_server->post(std::move(step));
        size_t seen = 0;
        ASSERT_TRUE(m_server->waitForLog(
            [&](const nlohmann::json& line) { return ++seen > mark && line.value("event", "") == "step done"; }, 15s));
    }

    // The player's step east shown at once and sent; the scenario decides whether the server answers.
    LocalPlayerPtr walkEast()
    {
        const LocalPlayerPtr player = g_game.getLocalPlayer();
        player->preWalk(Qrv::East);
        EXPECT_TRUE(g_game.walk(Qrv::East));
        return player;
    }

    static gameserver::Scenario unansweredWalks()
    {
        gameserver::Scenario scenario;
        scenario.replies.walks = { "ignore", "ignore" };
        return scenario;
    }
};

TEST_F(SessionLifeTest, ASecondSessionStartsFromNothingTheFirstLeft)
{
    // The player made at login is announced before it has its name.
    run("CREATED = {} function LocalPlayer:onCreate() CREATED[#CREATED + 1] = '[' .. self:getName() .. ']' end");
    ASSERT_NO_FATAL_FAILURE(startSession(Profile::byName("1098"), {}, true));
    g_lua.evaluateExpression("table.concat(CREATED, ',')");
    EXPECT_EQ(g_lua.popString(), "[]");
    const CreaturePtr rat = g_map.getCreatureById(RatId);
    ASSERT_NE(rat, nullptr);
    ASSERT_TRUE(standsOnItsTile(rat));

    // This server counts three open PvP situations and widens the aware range to 20 x 16 tiles.
    m_server->post(Step::raw({ 0xB8, 3 }));
    m_server->post(Step::raw({ 0x33, 20, 16 }));
    ASSERT_TRUE(sessiontest::pollUntil([] { return g_map.getAwareRange().left == 9; }, 15s));
    ASSERT_EQ(g_game.getOpenPvpSituations(), 3);
    g_game.forceLogout();
    EXPECT_FALSE(g_game.isOnline());
    // Nothing of the first world is left: no creature, no tile, and the range back to the viewport's.
    EXPECT_EQ(g_map.getKnownCreatureCount(), 0u);
    EXPECT_EQ(g_map.getCreatureById(RatId), nullptr);
    EXPECT_FALSE(g_map.getTile(RatAt));
    EXPECT_TRUE(g_map.getTiles(-1).empty());
    const AwareRange& reset = g_map.getAwareRange();
    EXPECT_EQ(
        (std::vector<int> { reset.left, reset.top, reset.right, reset.bottom }), (std::vector<int> { 8, 6, 9, 7 }));
    // The count of open PvP situations stays with the client.
    EXPECT_EQ(g_game.getOpenPvpSituations(), 3);

    // The next server sends no range: its map of 18 x 14 tiles is read whole.
    m_server.reset();
    ASSERT_NO_FATAL_FAILURE(startSession(Profile::byName("1098"), {}, true));
    EXPECT_FALSE(m_log.contains("parse message exception")) << sessiontest::recordedGameEvents();
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    EXPECT_EQ(player->getMapPosition(), Position(100, 100, 7));
    EXPECT_TRUE(standsOnItsTile(player));
    ASSERT_NE(g_map.getCreatureById(RatId), nullptr);
    EXPECT_NE(g_map.getCreatureById(RatId), rat);
    EXPECT_TRUE(standsOnItsTile(g_map.getCreatureById(RatId)));
    g_lua.evaluateExpression("table.concat(CREATED, ',')");
    EXPECT_EQ(g_lua.popString(), "[],[]");
    run("LocalPlayer.onCreate = nil CREATED = nil");
    m_server->post(Step::raw({ 0xB8, 0 }));
    EXPECT_TRUE(sessiontest::pollUntil([] { return g_game.getOpenPvpSituations() == 0; }, 15s));
}

TEST_F(SessionLifeTest, ThePlayerStopsWhereItDies)
{
    ASSERT_NO_FATAL_FAILURE(startSession(Profile::byName("1098"), unansweredWalks(), true));
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    ASSERT_TRUE(standsOnItsTile(player));
    // A slow player: the step would take seconds.
    player->setSpeed(20);
    walkEast();
    ASSERT_TRUE(player->isWalking());
    m_server->post(Step::send({ "0x28" }));
    ASSERT_TRUE(sessiontest::pollUntil([] { return g_game.isDead(); }, 15s));
    EXPECT_FALSE(player->isWalking());
    EXPECT_EQ(player->getWalkOffset(), Point(0, 0));
}

TEST_F(SessionLifeTest, TheServerPlacingThePlayerEndsTheStepsWalkedAheadOfIt)
{
    ASSERT_NO_FATAL_FAILURE(startSession(Profile::byName("1098"), unansweredWalks(), true));
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    const Position start = player->getMapPosition();
    ASSERT_EQ(start, Position(100, 100, 7));
    // A slow player: its unconfirmed step would be given up only after a second.
    player->setSpeed(20);
    // The server describes the map again with the player where it has it, as after a teleport.
    ASSERT_NO_FATAL_FAILURE(sentAheadOfTheClient(Step::send({ "0x64" })));
    const auto walked = std::chrono::steady_clock::now();
    walkEast();
    ASSERT_EQ(player->getPosition(), Position(101, 100, 7));
    ASSERT_TRUE(sessiontest::pollUntil([&] { return !player->isPreWalking(); }, 15s));
    EXPECT_LT(std::chrono::steady_clock::now() - walked, 900ms);
    EXPECT_EQ(player->getPosition(), start);
    EXPECT_TRUE(standsOnItsTile(player));
    EXPECT_FALSE(m_log.contains("parse message exception"));
}

TEST_F(SessionLifeTest, ASlowerPlayerWaitsLongerForItsStepsConfirmation)
{
    ASSERT_NO_FATAL_FAILURE(startSession(Profile::byName("1098"), unansweredWalks(), true));
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    // Fast: the step's confirmation would be given up after some 200 ms.
    player->setSpeed(2000);
    // Then the server slows the player to steps of seconds: the wait grows to its longest, 1000 ms.
    ASSERT_NO_FATAL_FAILURE(sentAheadOfTheClient(Step::raw(gameserver::fromHex("8f 01000010 3200 3200"))));
    const auto walked = std::chrono::steady_clock::now();
    walkEast();
    ASSERT_TRUE(player->isPreWalking());
    ASSERT_TRUE(sessiontest::pollUntil([&] { return player->getSpeed() == 50; }, 15s));
    ASSERT_TRUE(sessiontest::pollUntil([&] { return !player->isPreWalking(); }, 15s));
    EXPECT_GE(std::chrono::steady_clock::now() - walked, 950ms);
    EXPECT_EQ(player->getPosition(), Position(100, 100, 7));
}

TEST_F(SessionLifeTest, TheSoundListenerMovesWithTheStepShownAhead)
{
    ASSERT_NO_FATAL_FAILURE(startSession(Profile::byName("1098"), {}, true));
    LocalPlayer::setPositionListener(&recordListener);
    const LocalPlayerPtr player = walkEast();
    const Position start(100, 100, 7);
    const Position east(101, 100, 7);
    ASSERT_EQ(g_listenerMoves.size(), 1u);
    EXPECT_EQ(g_listenerMoves[0], std::make_pair(east, start));
    // The server's confirmation places the player where the listener already is.
    ASSERT_TRUE(sessiontest::pollUntil([&] { return player->getMapPosition() == east; }, 15s));
    EXPECT_EQ(g_listenerMoves.size(), 1u);
}

// The server ends the connection before the game started: the script hears it once, as a login error
// when the connection just closed, the log says it once, and the client is offline with no protocol.
// A refusal the server sent first is the only word on it.
TEST_F(SessionLifeTest, AConnectionClosedBeforeTheGameStartedIsALoginError)
{
    const std::string closed = "The server closed the connection during the login.";
    const std::string loggedIn = "onStoreInit https://store.invalid/ 25; onLogin; onPendingGame; ";
    struct Case
    {
        const char* profile;
        const char* cut;
        std::string events;
        std::string logged;
    };
    const Case cases[] = {
        { "860", "beforeLoginReply", "onLoginError " + closed, closed },
        { "1098", "beforeLoginReply", "onLoginError " + closed, closed },
        { "860", "insideLoginReply", "onLoginError " + closed, closed },
        { "1098", "insideLoginReply", "onLoginError " + closed, closed },
        { "1340", "insideLoginReply", "onLoginError " + closed, closed },
        { "860", "insideMapDescription", "onLoginError " + closed, closed },
        { "1098", "insideMapDescription", loggedIn + "onLoginError " + closed, closed },
        { "1510", "insideMapDescription", loggedIn + "onLoginError " + closed, closed },
        // A reset is a connection error, which scripts hear as one.
        { "1098", "resetBeforeLoginReply", "onConnectionError Connection reset by peer 104",
            "The connection ended during the login: Connection reset by peer" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + c.cut);
        m_log.restart();
        run("events = {}");
        gameserver::Scenario scenario;
        scenario.loginCut = c.cut;
        m_server = sessiontest::loginToStandIn(Profile::byName(c.profile), "", scenario);
        ASSERT_TRUE(sessiontest::pollUntil([] { return g_game.getProtocolGame() == nullptr; }, 15s))
            << sessiontest::recordedGameEvents();
        EXPECT_EQ(sessiontest::recordedGameEvents(), c.events);
        EXPECT_EQ(m_log.count(c.logged, Fw::LogError), 1u);
        EXPECT_FALSE(g_game.isOnline());
        EXPECT_FALSE(g_game.isLogging());
        m_server.reset();
    }

    // Refused with a reason, then closed: the reason alone.
    m_log.restart();
    run("events = {}");
    m_server = sessiontest::loginToStandIn(Profile::byName("1098"), "", {}, false, "not the password");
    ASSERT_TRUE(sessiontest::pollUntil([] { return g_game.getProtocolGame() == nullptr; }, 15s))
        << sessiontest::recordedGameEvents();
    EXPECT_EQ(sessiontest::recordedGameEvents(), "onLoginError Account name or password is not correct.");
    EXPECT_FALSE(m_log.contains("The server closed the connection during the login."));
}

} // namespace
