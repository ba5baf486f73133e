// One game session that reads a whole stream of server messages, shared by the server-stream target and
// its seeds: the game layer started once, the profile's thing types as its client loads them (from the
// asset folder where the profile has one, so that items carry their classifications), the login, and
// each message read by the same protocol and game.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <client/core/gameconfig.h>
#include <client/game/client.h>
#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/things/thingtypemanager.h>
#include <framework/app/graphicalapplication.h>
#include <framework/events/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/connection.h>
#include <tools/gameserver/world.h>

#include <fuzz/fuzzsupport.h>

#include "serverstream.h"

namespace streamsession {

inline void startOnce()
{
    static const bool ready = [] {
        fuzz::ScratchFolder::get();
        g_dispatcher.init(1);
        g_lua.init();
        g_app.registerLuaFunctions();
        g_client.registerLuaFunctions();
        g_gameConfig.setLastSupportedVersion(1600);
        // A handler that ends the session in the middle of a message, letting go of the protocol.
        g_lua.runBuffer("function g_game.onLoginAdvice() g_game.forceLogout() end", "fuzz");
        return true;
    }();
    (void)ready;
}

// The profile's thing types, loaded again only when the profile changes.
inline void loadThings(const gameserver::Profile& profile)
{
    static std::string loaded;
    if (loaded == profile.name)
        return;
    const std::string folder = "things" + profile.name;
    const auto path = fuzz::ScratchFolder::get().path() / folder;
    if (!std::filesystem::exists(path))
        gameserver::World::standard().writeThingFiles(path, profile);
    g_things.init();
    fuzz::check(profile.usesAssets() ? g_things.loadAppearances("/" + folder + "/")
                                     : g_things.loadDat("/" + folder + "/Vorlen"));
    loaded = profile.name;
}

// Logs in at the profile and reads the framed messages one after the other, then ends the session and
// lets go of everything it made.
inline void play(const gameserver::Profile& profile, const std::string_view stream)
{
    startOnce();
    g_game.terminate();
    // The types are read as the profile's client reads them: its version and features first.
    g_game.setClientVersion(profile.clientVersion);
    g_game.setProtocolVersion(profile.protocolVersion);
    for (int f = 0; f < Qrv::LastGameFeature; ++f)
        g_game.setFeature(static_cast<Qrv::GameFeature>(f), profile.feature(f));
    loadThings(profile);
    g_map.init();

    g_game.loginWorld("1", "p", "World", "127.0.0.1", 1, "Hero", "", "", "");
    for (const std::string_view bytes : serverstream::messagesOf(stream)) {
        // A handler may have ended the session: the rest of the stream has no one to read it.
        const ProtocolGamePtr protocol = g_game.getProtocolGame();
        if (!protocol)
            break;
        serverstream::dispatch(protocol, bytes);
    }

    g_game.cancelLogin();
    g_map.setCentralPosition(Position());
    g_map.clean();
    // What leaving the map scheduled (a creature's disappearance holds it) runs before the next stream.
    g_dispatcher.poll();
    g_lua.collectGarbage();
    Connection::poll();
}

} // namespace streamsession
