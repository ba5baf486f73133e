// What the fuzz targets of the game protocol's readers share: the game layer started once over the
// stand-in world's thing types, and a profile taken for each input.
#pragma once

#include <client/game/client.h>
#include <client/game/game.h>
#include <client/map/map.h>
#include <framework/app/graphicalapplication.h>
#include <framework/events/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <tools/gameserver/profile.h>

#include <fuzz/fuzzsupport.h>

#include "client/game/worldthings.h"

namespace worldfuzz {

// The first call sets the game layer up; every call after it does nothing.
inline void startOnce()
{
    static const bool ready = [] {
        fuzz::quietLogs();
        g_dispatcher.init(1);
        g_lua.init();
        // The scripts' view of the program, as at start-up: the game layer's names sit on the framework's.
        g_app.registerLuaFunctions();
        g_client.registerLuaFunctions();
        g_things.init();
        fuzz::check(worldthings::load());
        return true;
    }();
    (void)ready;
}

// The named profile the byte picks, with the map ready for it.
inline void useProfile(const uint8_t pick)
{
    const auto& profiles = gameserver::Profile::named();
    const gameserver::Profile& profile = profiles[pick % profiles.size()];
    // The first in-game opcode of a message starts the game; versions change only offline.
    g_game.terminate();
    g_game.setClientVersion(profile.clientVersion);
    g_game.setProtocolVersion(profile.protocolVersion);
    for (int f = 0; f < Qrv::LastGameFeature; ++f)
        g_game.setFeature(static_cast<Qrv::GameFeature>(f), profile.feature(f));
    g_map.init();
}

} // namespace worldfuzz
