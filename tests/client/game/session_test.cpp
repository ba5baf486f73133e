// The game session from the script's side: logins to the game-server stand-in at several profiles with
// the events they raise, the end of a session by the server, pinging and the connection check, the
// refusals of the session functions, and a replayed recording.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include <client/game/client.h>
#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <framework/core/clock.h>
#include <framework/net/clientversion.h>
#include <framework/net/connection.h>
#include <framework/net/packetrecorder.h>
#include <framework/sound/soundmanager.h>
#include <framework/util/crypt.h>
#include <tools/gameserver/gameserver.h>

#include "client/game/sessionevents.h"
#include "client/game/sessionstate.h"
#include "client/game/standinsession.h"
#include "framework/lua/luaapifixture.h"
#include "framework/net/scriptedserver.h"
#include "testsupport.h"

namespace {

using namespace std::chrono_literals;
using gameserver::GameServer;
using gameserver::Profile;
using gameserver::Step;

// The ping measurement's clock: every reading is 7 ms after the one before.
int64_t g_steppedMicros = 0;
int64_t steppedMicros()
{
    g_steppedMicros += 7000;
    return g_steppedMicros;
}

class SessionTest : public LuaApiTest
{
protected:
    void SetUp() override
    {
        LuaApiTest::SetUp();
        g_client.registerLuaFunctions();
        g_game.init();
        g_game.setMicrosSource(&steppedMicros);
        sessiontest::recordGameEvents();
        m_log.restart();
    }

    void TearDown() override
    {
        g_game.terminate();
        g_game.setMicrosSource(nullptr);
        for (int i = 0; i < 10; ++i)
            Connection::poll();
        m_server.reset();
        net::setWorldName({});
        LuaApiTest::TearDown();
    }

    static std::string events() { return sessiontest::recordedGameEvents(); }

    static size_t count(const std::string& event)
    {
        const std::string all = "; " + events() + ";";
        size_t n = 0;
        for (size_t at = all.find("; " + event + ";"); at != std::string::npos;
             at = all.find("; " + event + ";", at + 1))
            ++n;
        return n;
    }

    bool pollUntil(const std::function<bool()>& done, const std::chrono::milliseconds limit = 15s)
    {
        return sessiontest::pollUntil(done, limit);
    }

    void login(const Profile& profile, const std::string& recordTo = "")
    {
        m_server = sessiontest::loginToStandIn(profile, recordTo);
    }

    bool loginAccepted() const
    {
        for (const auto& line : m_server->log())
            if (line.value("event", "") == "login")
                return line.value("accepted", false);
        return false;
    }

    SavedSessionState m_saved;
    LogCapture m_log;
    std::unique_ptr<GameServer> m_server;
};

TEST_F(SessionTest, LoginsToTheStandInRaiseEachEventOnceAndTheServerEndsTheSession)
{
    for (const char* name : { "860", "1098", "1340", "1510" }) {
        SCOPED_TRACE(name);
        const Profile& profile = Profile::byName(name);
        const std::string record = std::string("session-") + name + ".rec";
        login(profile, record);
        ASSERT_TRUE(pollUntil([] { return count("onGameStart") > 0; })) << events();
        EXPECT_TRUE(loginAccepted());
        EXPECT_TRUE(g_game.isOnline());
        EXPECT_FALSE(g_game.getProtocolGame()->holdsLoginSecrets());

        // Pairs of features apply in order, and 0x19 takes its two bytes: 0x1A after them is read.
        g_game.enableFeature(static_cast<Qrv::GameFeature>(5));
        g_game.setCanReportBugs(false);
        m_server->post(Step::raw(gameserver::fromHex("43 0200 0501 0500")));
        m_server->post(Step::raw(gameserver::fromHex("19 aa bb 1a 01")));
        EXPECT_TRUE(pollUntil([] { return g_game.canReportBugs(); }));
        EXPECT_FALSE(g_game.getFeature(static_cast<Qrv::GameFeature>(5)));
        m_server->post(Step::fault("close"));
        ASSERT_TRUE(pollUntil([] { return count("onGameEnd") > 0; })) << events();
        EXPECT_EQ(count("onLogin"), 1u);
        EXPECT_EQ(count("onEnterGame"), 1u);
        EXPECT_EQ(count("onGameStart"), 1u);
        EXPECT_EQ(events().find("onConnectionError"), std::string::npos) << events();
        EXPECT_EQ(g_game.getProtocolGame(), nullptr);
        EXPECT_EQ(g_game.getCharacterName(), "");
        EXPECT_FALSE(m_log.contains("Unhandled opcode")) << name;

        // The record holds what came and went, never the login packet.
        m_server.reset();
        const std::filesystem::path path = std::filesystem::path(PacketRecorder::getRecordsFolder()) / record;
        std::ifstream file(path);
        std::string direction, time, hex;
        int received = 0;
        while (file >> direction >> time >> hex) {
            received += direction == "<";
            if (direction == ">") {
                EXPECT_NE(hex.substr(0, 2), "0a") << hex;
            }
        }
        EXPECT_GT(received, 0);
        std::filesystem::remove(path);
        run("events = {}");
        m_log.restart();
    }
}

TEST_F(SessionTest, PingingFromAnAnswerThatStillArrivesAndTheConnectionCheck)
{
    // Without the ping features nothing pings at game start.
    login(Profile::byName("860"));
    ASSERT_TRUE(pollUntil([] { return count("onGameStart") > 0; })) << events();
    EXPECT_EQ(g_game.getPing(), -1);
    // The server's messages since the connection opened are counted with their bytes.
    const uint64_t messages = g_game.getRecivedPacketsCount();
    EXPECT_GT(messages, 0u);
    EXPECT_GT(g_game.getRecivedPacketsSize(), messages);
    run("assert(g_game.getRecivedPacketsCount() == " + std::to_string(messages) + ")");

    // An answer with no ping outstanding is logged and not counted, and pinging starts from it.
    g_game.setPingDelay(20);
    g_game.processPingBack();
    EXPECT_TRUE(m_log.containsErrorExactly("Got an invalid ping from server"));
    ASSERT_TRUE(pollUntil([] { return count("onPingBack 7") > 0; })) << events();
    ASSERT_TRUE(pollUntil([&] { return m_server->received("ping").size() >= 3; }));
    // The same round trip again raises nothing.
    EXPECT_EQ(count("onPingBack 7"), 1u);
    EXPECT_EQ(g_game.getPing(), 7);
    EXPECT_TRUE(g_game.isConnectionOk());
    EXPECT_GT(g_game.getRecivedPacketsCount(), messages);

    // Five seconds without data: failing, once; a logout while failing ends the game first.
    m_server->post(Step::fault("silence", 8000));
    ASSERT_TRUE(pollUntil([] { return count("onConnectionFailing true") > 0; }, 12s)) << events();
    EXPECT_FALSE(g_game.isConnectionOk());
    pollUntil([] { return false; }, 1500ms);
    EXPECT_EQ(count("onConnectionFailing true"), 1u);
    g_game.forceLogout();
    const std::string all = events();
    EXPECT_NE(all.find("onConnectionFailing true; onGameEnd; onConnectionFailing false"), std::string::npos) << all;
    EXPECT_FALSE(g_game.isOnline());
}

// A first message whose own length does not add up ends the connection as a failed one, so the
// session ends instead of staying connected without reading.
TEST_F(SessionTest, AFirstMessageOfTheWrongSizeEndsTheConnection)
{
    g_gameConfig.setLastSupportedVersion(1098);
    g_game.setProtocolVersion(1098);
    g_game.setClientVersion(1098);
    g_game.enableFeature(Qrv::GameMessageSizeCheck);
    nettest::ScriptedServer server([](nettest::tcp::socket& socket) {
        // The login goes without checksum or encryption: a size and the body.
        uint8_t size[2];
        boost::asio::read(socket, boost::asio::buffer(size, 2));
        std::vector<uint8_t> login(size[0] | size[1] << 8);
        boost::asio::read(socket, boost::asio::buffer(login));
        // The body says 5 bytes follow its length field; 2 do.
        nettest::ScriptedServer::write(socket, gameserver::fromHex("0400 0500 1a01"));
        nettest::ScriptedServer::readsEnd(socket);
    });
    g_game.loginWorld("1", "p", "W", "127.0.0.1", server.port(), "Hero", "", "", "");
    ASSERT_TRUE(pollUntil([] { return events().find("onConnectionError ") != std::string::npos; })) << events();
    EXPECT_TRUE(m_log.contains("invalid message size", Fw::LogError));
    EXPECT_EQ(g_game.getProtocolGame(), nullptr);
    EXPECT_FALSE(g_game.canReportBugs());
    server.join();
}

TEST_F(SessionTest, SessionFunctionsRefuseOrDoNothingOutOfTheirState)
{
    const auto errorText = [](const std::string& chunk) {
        try {
            g_lua.runBuffer(chunk, "test");
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    run("assert(g_game.getRecivedPacketsCount() == 0 and g_game.getRecivedPacketsSize() == 0)");
    EXPECT_NE(errorText("g_game.loginWorld('1', 'p', 'W', '127.0.0.1', 1, 'Hero', '', '', '')")
                  .find("Must set a valid game protocol version before logging."),
        std::string::npos);
    EXPECT_NE(errorText("g_game.playRecord('none.rec')").find("Must set a valid game protocol version before logging."),
        std::string::npos);

    g_gameConfig.setLastSupportedVersion(1098);
    g_game.setProtocolVersion(1098);
    g_game.setClientVersion(1098);
    run("g_game.forceLogout() g_game.safeLogout()");
    EXPECT_EQ(events(), "");
    EXPECT_NE(errorText("g_game.playRecord('none.rec')").find("Invalid record file."), std::string::npos);

    run("g_game.loginWorld('1', 'p', 'W', '127.0.0.1', 1, 'Hero', '', '', '')");
    run("assert(g_game.isLogging() and not g_game.isOnline() and g_game.getCharacterName() == 'Hero')");
    EXPECT_NE(errorText("g_game.loginWorld('1', 'p', 'W', '127.0.0.1', 1, 'Hero', '', '', '')")
                  .find("Unable to login into a world while already online or logging."),
        std::string::npos);
    run("g_game.cancelLogin()");
    run("assert(not g_game.isLogging() and g_game.getProtocolGame() == nil)");
    EXPECT_EQ(events(), "");

    // A record name must stay a plain name inside the records folder.
    run("g_game.loginWorld('1', 'p', 'W', '127.0.0.1', 1, 'Hero', '', '', '../outside.rec')");
    EXPECT_TRUE(m_log.contains("Refused record file name '../outside.rec'", Fw::LogError));
    run("g_game.cancelLogin()");
}

TEST_F(SessionTest, AReplayedRecordingPlaysAsPlayerInRecord)
{
    g_gameConfig.setLastSupportedVersion(1098);
    g_game.setProtocolVersion(1098);
    g_game.setClientVersion(1098);
    const std::filesystem::path folder = PacketRecorder::getRecordsFolder();
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "session-replay.rec";
    // A login message (id 1, beat 50, three flag bytes), then the game start.
    std::ofstream(path) << "< 0 17010000003200000000\n< 0 0f\n";
    // A sound effect of the session, which its end forgets.
    g_sounds.recordPlayback(1, 7, 1, { .x = 10, .y = 10, .z = 7, .valid = true }, 3, 1.0f, 0, false);
    ASSERT_EQ(g_sounds.getPlaybackHistory().size(), 1u);
    run("g_game.playRecord('session-replay.rec')");
    run("assert(g_game.getCharacterName() == 'Player' and g_game.getWorldName() == 'Record')");
    // The end of the recording ends the session like a server closing it.
    ASSERT_TRUE(pollUntil([] { return count("onGameEnd") > 0; })) << events();
    EXPECT_EQ(events(), "onLogin; onEnterGame; onGameStart; onGameEnd");
    EXPECT_EQ(g_game.getProtocolGame(), nullptr);
    EXPECT_TRUE(g_sounds.getPlaybackHistory().empty());
    std::filesystem::remove(path);
}

} // namespace
