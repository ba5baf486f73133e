// A session of g_game with the game-server stand-in: the stand-in started for a profile, the client set
// to the same versions and features, and the login through g_game; and the poll of the logic thread's
// work that tests wait with, until a condition holds or a limit passes.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <client/core/gameconfig.h>
#include <client/game/game.h>
#include <framework/core/clock.h>
#include <framework/events/eventdispatcher.h>
#include <framework/net/connection.h>
#include <framework/util/crypt.h>
#include <tools/gameserver/gameserver.h>

#include "testsupport.h"

namespace sessiontest {

inline bool pollUntil(const std::function<bool()>& done, const std::chrono::milliseconds limit)
{
    return ::pollUntil(done, limit, [] {
        g_clock.update();
        Connection::poll();
        g_dispatcher.poll();
    });
}

// Starts a stand-in for the profile and logs in to it with the world's own login.
// With worldThings the client has loaded the standard world's thing files, whose signature and hash the
// login then carries. A password given is sent instead of the world's.
inline std::unique_ptr<gameserver::GameServer> loginToStandIn(const gameserver::Profile& profile,
    const std::string& recordTo = "", gameserver::Scenario scenario = {}, const bool worldThings = false,
    const std::string& password = "")
{
    gameserver::World world = gameserver::World::standard();
    if (!worldThings) {
        // No thing files are loaded here: the login carries revision 0 and an empty hash.
        world.login().datSignature = 0;
        world.login().assetsHash = "";
    }
    gameserver::GameServer::Options options { profile, world, std::move(scenario), {}, {} };
    auto server = std::make_unique<gameserver::GameServer>(std::move(options));
    g_crypt.rsaSetPublicKey(server->key().modulus(), server->key().exponent());
    g_gameConfig.setLastSupportedVersion(1600);
    g_game.setClientVersion(profile.clientVersion);
    g_game.setProtocolVersion(profile.protocolVersion);
    for (const int f : profile.featureList())
        g_game.enableFeature(static_cast<Qrv::GameFeature>(f));
    g_game.setCustomOs(Qrv::OsLinux);
    server->start();
    const gameserver::LoginData& data = server->world().login();
    g_game.loginWorld(data.account, password.empty() ? data.password : password, server->world().name(), "127.0.0.1",
        server->port(), data.character, data.token, data.sessionKey, recordTo);
    return server;
}

} // namespace sessiontest
