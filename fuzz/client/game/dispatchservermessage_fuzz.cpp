// Reads the input as one server message of a game connection at one of several profiles (the first
// byte picks it) and dispatches it, with the session logging in, a script hook that reads on some
// opcodes, a handler that logs out mid-message and the stand-in world's item types: nothing may crash or
// leak.
#include <client/core/gameconfig.h>
#include <client/game/client.h>
#include <client/game/game.h>
#include <client/game/packetlog.h>
#include <client/game/protocolgame.h>
#include <client/things/thingtypemanager.h>
#include <framework/app/graphicalapplication.h>
#include <framework/events/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/clientversion.h>
#include <framework/net/connection.h>
#include <framework/net/inputmessage.h>

#include <fuzz/fuzzsupport.h>

#include "client/game/worldthings.h"
#include "dispatchprofiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = [] {
        fuzz::quietLogs();
        g_dispatcher.init(1);
        g_lua.init();
        // The scripts' view of the program, as at start-up: the hook reads through the message's methods.
        g_app.registerLuaFunctions();
        g_client.registerLuaFunctions();
        // The stand-in world's item types, so that item records (containers, inventory slots) read on.
        g_things.init();
        fuzz::check(worldthings::load());
        PacketLog::setFolder((fuzz::ScratchFolder::get().path() / "logs").string());
        g_gameConfig.setLastSupportedVersion(1600);
        // A handler that ends the session in the middle of a message, letting go of the protocol.
        g_lua.runBuffer("function g_game.onLoginAdvice() g_game.forceLogout() end", "fuzz");
        return true;
    }();
    (void)ready;
    if (size < 1 || size > InputMessage::BufferSize - 16)
        return 0;

    const dispatchfuzz::Profile& profile = dispatchfuzz::profiles()[data[0] % dispatchfuzz::profiles().size()];
    g_game.terminate();
    dispatchfuzz::apply(profile);

    g_game.loginWorld("1", "p", "World", "127.0.0.1", 1, "Hero", "", "", "");
    g_lua.pushObject(g_game.getProtocolGame());
    g_lua.setGlobal("protocol");
    // A hook that takes some opcodes itself, reading a byte or two, so both of its ways are walked.
    g_lua.runBuffer("function protocol:onOpcode(opcode, msg)"
                    "  if opcode == 0x9A and msg:getUnreadSize() > 0 then msg:getU8() return true end"
                    "  if opcode == 0x9B and msg:getUnreadSize() > 1 then msg:getU16() end"
                    " end",
        "fuzz");

    g_lua.pushNil();
    g_lua.setGlobal("protocol");
    g_lua.collectGarbage();

    const auto message = InputMessage::create();
    message->reset();
    message->setHeaderSize(0);
    message->fillBuffer(data + 1, static_cast<uint32_t>(size - 1));
    // The session holds the only reference: a handler's logout drops it mid-message.
    g_game.getProtocolGame()->dispatchServerMessage(message);

    g_game.cancelLogin();
    g_dispatcher.poll();
    // What the hook and the handlers saw is held by Lua until it collects: everything this input made
    // is let go of before the next one.
    g_lua.collectGarbage();
    // The refused connection attempt is let go of here, so nothing piles up in the network context.
    Connection::poll();
    return 0;
}
