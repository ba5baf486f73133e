// A session of g_game with the game-server stand-in for tests of the session's requests as scripts make
// them: the game layer's Lua API with the session's events recorded, the map, and what the stand-in
// reads from a chunk's requests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <client/game/client.h>
#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/things/thingtypemanager.h>
#include <framework/net/clientversion.h>
#include <framework/net/connection.h>

#include "client/game/gameeventtest.h"
#include "client/game/sessionevents.h"
#include "client/game/sessionstate.h"
#include "client/game/standinsession.h"
#include "client/things/thingsfixture.h"
#include "framework/lua/luaapifixture.h"
#include "testsupport.h"

class StandInRequestsTest : public LuaApiTest
{
protected:
    void SetUp() override
    {
        LuaApiTest::SetUp();
        g_client.registerLuaFunctions();
        g_game.init();
        g_map.init();
        sessiontest::recordGameEvents();
        m_log.restart();
    }

    void TearDown() override
    {
        g_game.terminate();
        g_map.terminate();
        g_things.terminate();
        for (int i = 0; i < 10; ++i)
            Connection::poll();
        m_server.reset();
        m_vfs.reset();
        net::setWorldName({});
        LuaApiTest::TearDown();
    }

    // With worldThings the stand-in world's thing types are loaded first, so that the map the server
    // describes is read and the player and the creatures stand on it.
    void startSession(
        const gameserver::Profile& profile, gameserver::Scenario scenario = {}, const bool worldThings = false)
    {
        if (worldThings) {
            g_gameConfig.setLastSupportedVersion(1600);
            g_game.setClientVersion(profile.clientVersion);
            g_game.setProtocolVersion(profile.protocolVersion);
            for (const int f : profile.featureList())
                g_game.enableFeature(static_cast<Qrv::GameFeature>(f));
            ASSERT_NO_FATAL_FAILURE(loadThings(profile));
        }
        m_server = sessiontest::loginToStandIn(profile, "", std::move(scenario), worldThings);
        ASSERT_TRUE(sessiontest::pollUntil([] { return g_game.isOnline(); }, std::chrono::seconds(15)))
            << sessiontest::recordedGameEvents();
        // What the game start sends is out of the way of the first request.
        sentBy("");
    }

    size_t logMark() const { return m_server->log().size(); }

    // The stand-in world's thing types at the profile.
    void loadThings(const gameserver::Profile& profile)
    {
        if (!m_vfs)
            m_vfs = std::make_unique<thingstest::ScopedVfs>();
        ASSERT_NO_FATAL_FAILURE(loadWorldThings(m_vfs->root(), profile));
    }

    // What the stand-in reads from the chunk's requests, as {name, fields} pairs without pings: the chunk runs,
    // then a request made here marks the end, and what arrived before the mark is taken. With a mark from
    // logMark, what arrived since the mark is taken too.
    nlohmann::json sentBy(const std::string& chunk, const std::optional<size_t> since = {})
    {
        SCOPED_TRACE(chunk);
        nlohmann::json out = nlohmann::json::array();
        for (const nlohmann::json& line : linesBy([&] { run(chunk); }, since))
            out.push_back({ line.value("name", ""), line.value("fields", nlohmann::json()) });
        return out;
    }

    // The stand-in's log lines of the client messages that arrived while the work ran, pings left out, in the
    // same way.
    std::vector<nlohmann::json> linesBy(const std::function<void()>& work, const std::optional<size_t> since = {})
    {
        const size_t before = since ? *since : logMark();
        work();
        g_game.getProtocolGame()->sendRequestBless();
        const bool marked = sessiontest::pollUntil(
            [&] {
                const auto log = m_server->log();
                for (size_t i = before; i < log.size(); ++i)
                    if (log[i].value("name", "") == "requestBless")
                        return true;
                return false;
            },
            std::chrono::seconds(15));
        EXPECT_TRUE(marked);
        std::vector<nlohmann::json> out;
        const auto log = m_server->log();
        for (size_t i = before; i < log.size(); ++i) {
            const nlohmann::json& line = log[i];
            if (line.value("dir", "") != "in")
                continue;
            const std::string name = line.value("name", "");
            if (name == "requestBless")
                break;
            if (name == "ping" || name == "pingBack")
                continue;
            out.push_back(line);
        }
        return out;
    }

    SavedSessionState m_saved;
    LogCapture m_log;
    std::unique_ptr<gameserver::GameServer> m_server;
    std::unique_ptr<thingstest::ScopedVfs> m_vfs;
};
