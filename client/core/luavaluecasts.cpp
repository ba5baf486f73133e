/*
 * Carries positions to and from Lua. Pushing leaves exactly one value on the stack; reading pops
 * each field it fetches, so the stack ends as it was and the table stays with the caller.
 */
#include "luavaluecasts.h"

long luaIntegerField(const int table, const char* const key)
{
    g_lua.getField(key, table);
    const long value = g_lua.toInteger(-1);
    g_lua.pop();
    return value;
}

int push_luavalue(const Position& position)
{
    if (position == Position()) {
        g_lua.pushNil();
        return 1;
    }
    g_lua.createTable(0, 3);
    g_lua.pushInteger(position.x);
    g_lua.setField("x");
    g_lua.pushInteger(position.y);
    g_lua.setField("y");
    g_lua.pushInteger(position.z);
    g_lua.setField("z");
    return 1;
}

bool luavalue_cast(const int index, Position& position)
{
    if (!g_lua.isTable(index))
        return false;
    const int table = g_lua.absIndex(index);
    position.x = static_cast<int32_t>(luaIntegerField(table, "x"));
    position.y = static_cast<int32_t>(luaIntegerField(table, "y"));
    // Keeps the low 8 bits: 263 is read as 7.
    position.z = static_cast<uint8_t>(luaIntegerField(table, "z"));
    return true;
}
