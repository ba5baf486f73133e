// The Lua state, the dispatcher and g_ui with a 1280 x 1024 root, made once for every benchmark of
// the toolkit in the binary and taken down at exit, before the globals the widgets report to. The
// widget classes are registered again when a benchmark in between made a new Lua state.
#pragma once

#include <framework/events/eventdispatcher.h>
#include <framework/lua/luaapi.h>
#include <framework/luaengine/luainterface.h>
#include <framework/ui/uimanager.h>

inline void ensureInterfaceCore()
{
    struct Interface
    {
        ~Interface()
        {
            g_ui.terminate();
            g_dispatcher.shutdown();
        }
    };
    static bool ready = false;
    if (ready) {
        // A benchmark run since may have made the Lua state again, without the widget classes.
        if (!g_lua.hasState())
            g_lua.init();
        g_lua.getGlobalField("UIWidget", "create");
        const bool registered = g_lua.isFunction();
        g_lua.pop();
        if (!registered)
            registerUserInterface();
        return;
    }
    ready = true;
    static Interface guard;
    if (!g_lua.hasState())
        g_lua.init();
    registerUserInterface();
    g_dispatcher.init(2);
    g_ui.init();
    g_ui.resize(Size(1280, 1024));
}
