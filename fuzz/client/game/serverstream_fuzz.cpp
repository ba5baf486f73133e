// Reads the input as a whole stream of server messages to one game session, at one of the stand-in's
// profiles (the first byte picks it): the session logs in once and every message after it is read by
// the same protocol and game, so what one message leaves behind (creatures, containers, the map, open
// windows, the login phase) is what the next one reads against. The thing types are the stand-in
// world's as the profile's client loads them, from the asset folder where the profile has one, so
// items carry their classifications and a message's item ids decide its layout as they do in play.
// Nothing may crash or leak; a handler may end the session in the middle of the stream.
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
#include <framework/net/inputmessage.h>
#include <tools/gameserver/world.h>

#include <fuzz/fuzzsupport.h>

#include "serverstream.h"

namespace {

// The profile's thing types, loaded again only when the profile changes.
void loadThings(const gameserver::Profile& profile)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = [] {
        fuzz::quietLogs();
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
    if (size < 1)
        return 0;

    const gameserver::Profile& profile = serverstream::profileOf(data[0]);
    g_game.terminate();
    // The types are read as the profile's client reads them: its version and features first.
    g_game.setClientVersion(profile.clientVersion);
    g_game.setProtocolVersion(profile.protocolVersion);
    for (int f = 0; f < Qrv::LastGameFeature; ++f)
        g_game.setFeature(static_cast<Qrv::GameFeature>(f), profile.feature(f));
    loadThings(profile);
    g_map.init();

    g_game.loginWorld("1", "p", "World", "127.0.0.1", 1, "Hero", "", "", "");
    for (const std::string_view bytes : serverstream::messagesOf(fuzz::asText(data + 1, size - 1))) {
        // A handler may have ended the session: the rest of the stream has no one to read it.
        const ProtocolGamePtr protocol = g_game.getProtocolGame();
        if (!protocol)
            break;
        serverstream::dispatch(protocol, bytes);
    }

    g_game.cancelLogin();
    g_dispatcher.poll();
    g_map.setCentralPosition(Position());
    g_map.clean();
    g_lua.collectGarbage();
    Connection::poll();
    return 0;
}
