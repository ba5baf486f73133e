// The session's events as a script sees them: each listed event of g_game appends one line, its name
// and its arguments (a list as its items joined by commas), and the lines read back joined by "; ".
// Needs the game layer's Lua API registered.
#pragma once

#include <string>

#include <framework/luaengine/luainterface.h>

namespace sessiontest {

inline void recordGameEvents()
{
    g_lua.runBuffer(R"lua(
        events = {}
        for _, name in ipairs({ 'onLogin', 'onEnterGame', 'onGameStart', 'onGameEnd', 'onConnectionError',
                                'onConnectionFailing', 'onPendingGame', 'onLoginError', 'onLoginAdvice',
                                'onPingBack', 'onGMActions', 'onStoreInit' }) do
            g_game[name] = function(...)
                local line = name
                for _, v in ipairs({ ... }) do
                    line = line .. ' ' .. (type(v) == 'table' and table.concat(v, ',') or tostring(v))
                end
                events[#events + 1] = line
            end
        end
    )lua",
        "session events");
}

inline std::string recordedGameEvents()
{
    g_lua.evaluateExpression("table.concat(events, '; ')");
    return g_lua.popString();
}

} // namespace sessiontest
