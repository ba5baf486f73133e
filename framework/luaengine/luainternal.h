// What the engine's sources share and nothing outside the engine includes: the memory of an object
// userdata, and the guard that makes a calling state the interface's current one. Lua thread only.
#pragma once

#include <cstdint>

#include <lua.hpp>

#include "declarations.h"
#include "luaclassregistry.h"
#include "luaobjectbox.h"

// Swaps a calling state (a coroutine's, perhaps) in as the interface's current state for one scope,
// for native code that Lua runs without the call gate: metamethods, loaders, collectors.
class LuaCurrentState
{
public:
    LuaCurrentState(lua_State*& current, lua_State* calling)
        : m_current(current)
        , m_saved(current)
    {
        m_current = calling;
    }
    ~LuaCurrentState() { m_current = m_saved; }
    LuaCurrentState(const LuaCurrentState&) = delete;
    LuaCurrentState& operator=(const LuaCurrentState&) = delete;

private:
    lua_State*& m_current;
    lua_State* m_saved;
};
