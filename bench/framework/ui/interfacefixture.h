// The widget classes in the binary's one Lua state, the dispatcher and g_ui with a 1280 x 1024 root,
// made once for every benchmark of the toolkit in the binary and taken down at exit, before the Lua
// state and the globals the widgets report to.
#pragma once

#include <bench/luastate.h>
#include <framework/events/eventdispatcher.h>
#include <framework/lua/luaapi.h>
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
    bench::ensureLuaState();
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    static Interface guard;
    registerUserInterface();
    g_dispatcher.init(2);
    g_ui.init();
    g_ui.resize(Size(1280, 1024));
}
