// Reads the input with the map and thing readers at one of the stand-in's profiles (the first byte
// picks it): as a map description whose floor and size come from the next bytes, or as a server
// message of map, tile, effect and missile messages. Nothing may crash, hang or leak; the readers'
// own errors end the input as they end a message.
#include <client/core/gameconfig.h>
#include <client/game/client.h>
#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <framework/app/graphicalapplication.h>
#include <framework/events/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/inputmessage.h>
#include <framework/stdext/exception.h>
#include <tools/gameserver/profile.h>

#include <fuzz/fuzzsupport.h>

#include "client/game/worldthings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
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
    if (size < 6 || size > InputMessage::BufferSize - 16)
        return 0;

    const auto& profiles = gameserver::Profile::named();
    const gameserver::Profile& profile = profiles[data[0] % profiles.size()];
    // The first in-game opcode of a message starts the game; versions change only offline.
    g_game.terminate();
    g_game.setClientVersion(profile.clientVersion);
    g_game.setProtocolVersion(profile.protocolVersion);
    for (int f = 0; f < Qrv::LastGameFeature; ++f)
        g_game.setFeature(static_cast<Qrv::GameFeature>(f), profile.feature(f));
    g_map.init();

    const auto protocol = ProtocolGame::create();
    const auto message = InputMessage::create();
    message->reset();
    message->setHeaderSize(0);
    message->fillBuffer(data + 5, static_cast<uint32_t>(size - 5));
    if (data[1] & 1) {
        try {
            protocol->setMapDescription(message, 100, 100, data[2] % 20, 1 + data[3] % 18, 1 + data[4] % 14);
        } catch (const stdext::exception&) {
        }
    } else {
        protocol->dispatchServerMessage(message);
    }

    g_map.setCentralPosition(Position());
    g_map.clean();
    g_dispatcher.poll();
    g_lua.collectGarbage();
    return 0;
}
