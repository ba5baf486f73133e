// The server-stream fuzz target's starting corpus: every seed, the short runs as well as the whole
// sessions, is a session the client reads message by message to the last byte of each, as the
// target reads it. A run that follows the entry into the game must hold the bodies the stand-in
// writes for a session that has seen only that entry.
#include <gtest/gtest.h>

#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/things/thingtypemanager.h>
#include <fuzz/client/game/sessionseeds.h>

#include "client/game/gameeventtest.h"
#include "client/things/thingsfixture.h"

namespace {

class ServerStreamSeedsTest : public GameEventTest
{
protected:
    ServerStreamSeedsTest()
        : GameEventTest({ "onTeleport" })
    { }

    // The thing types loaded here would sign the logins of the tests after this one.
    void TearDown() override
    {
        g_map.setCentralPosition(Position());
        g_map.clean();
        g_things.terminate();
        GameEventTest::TearDown();
    }

    thingstest::ScopedVfs m_vfs;
};

TEST_F(ServerStreamSeedsTest, EverySeedIsReadToTheLastByteOfEachMessage)
{
    std::vector<std::pair<std::string, std::string>> seeds;
    serverstream::writeSessions(
        [&](const std::string& name, const std::string_view bytes) { seeds.emplace_back(name, bytes); }, "");
    ASSERT_FALSE(seeds.empty());
    std::string loaded;
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        const gameserver::Profile& profile = serverstream::profileOf(static_cast<uint8_t>(bytes[0]));
        setVersion(profile.clientVersion, profile.featureList());
        if (loaded != profile.name) {
            ASSERT_NO_FATAL_FAILURE(loadWorldThings(m_vfs.root(), profile));
            loaded = profile.name;
        }
        g_map.init();
        g_game.loginWorld("1", "p", "World", "127.0.0.1", 1, "Hero", "", "", "");
        m_log.restart();
        for (const std::string_view body : serverstream::messagesOf(std::string_view(bytes).substr(1))) {
            const ProtocolGamePtr protocol = g_game.getProtocolGame();
            ASSERT_TRUE(protocol);
            protocol->dispatchServerMessage(message({ body.begin(), body.end() }));
            g_dispatcher.poll();
        }
        // Bytes a parser left behind reach the dispatcher as an opcode it does not know.
        EXPECT_EQ(m_log.count("Unhandled opcode"), 0u);
        EXPECT_EQ(m_log.count("parse message exception"), 0u);
        g_game.cancelLogin();
        g_map.setCentralPosition(Position());
        g_map.clean();
        g_dispatcher.poll();
    }
}

} // namespace
