/*
 * Builds a three-slot Lua array on the stack and returns 1, the number of values left there.
 */
#include "objectluavaluecasts.h"

#include <framework/luaengine/luainterface.h>

int push_luavalue(const CreatureIcon& icon)
{
    g_lua.createTable(3, 0);
    g_lua.pushInteger(icon.icon);
    g_lua.rawSeti(1);
    g_lua.pushInteger(icon.category);
    g_lua.rawSeti(2);
    g_lua.pushInteger(icon.count);
    g_lua.rawSeti(3);
    return 1;
}
