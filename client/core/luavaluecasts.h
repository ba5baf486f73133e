// The Lua form of the game layer's positions: a table with the integer fields x, y and z, and nil
// for the invalid position. Every bound function and event that passes a position uses these two.
// Lua thread only.
#pragma once

#include <framework/luaengine/luainterface.h>

#include "position.h"

// Reads table[key] of the table at an absolute stack index through Lua's integer conversion (0 for
// nil and anything that is not a number) and pops it.
long luaIntegerField(int table, const char* key);

// Pushes the value by its own conversion and stores it as table[key] of the table just below it:
// how the game's records build their tables, each field through its own conversion.
template <typename T> void setLuaField(const char* const key, const T& value)
{
    push_luavalue(value);
    g_lua.setField(key);
}

// The invalid position (65535, 65535, 255) becomes nil, any other a new table.
int push_luavalue(const Position& position);
// A table gives x and y as 32-bit integers and z as its low 8 bits, a missing field reading as 0;
// anything else, nil included, is refused and leaves the position as it was.
bool luavalue_cast(int index, Position& position);
