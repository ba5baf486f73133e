/*
 * Runs one event call on the current Lua stack. open() raises the floor to the present top and
 * puts the error handler right above it; the event's handler and its arguments follow, and
 * invoke() makes the protected call. keepResults() or dropResults() then settles what stays, and
 * the destructor puts the previous floor back, so calls can nest.
 */
#include "luaeventcall.h"

#include <lua.hpp>

#include "luaeventtimer.h"
#include "luainterface.h"

LuaEventCall::LuaEventCall() = default;

LuaEventCall::~LuaEventCall()
{
    m_timer.reset();
    if (m_open)
        g_lua.m_stackFloor = m_savedFloor;
}

void LuaEventCall::open()
{
    m_floor = lua_gettop(g_lua.L);
    m_savedFloor = g_lua.m_stackFloor;
    g_lua.m_stackFloor = m_floor;
    m_open = true;
    lua_rawgeti(g_lua.L, LUA_REGISTRYINDEX, g_lua.m_errorHandlerRef);
    // With 5 values on the stack the floor is 5 and the error handler lies in slot 6.
    m_handlerSlot = m_floor + 1;
}

void LuaEventCall::time(const std::string_view owner, const std::string_view field)
{
    if (!g_stats.isPaused())
        m_timer = std::make_unique<LuaEventTimer>(owner, field);
}

void LuaEventCall::time(const LuaObject& owner, const std::string_view field)
{
    if (!g_stats.isPaused())
        m_timer = std::make_unique<LuaEventTimer>(owner, field);
}

int LuaEventCall::invoke(const int numArgs, const bool function, const bool wantResults)
{
    try {
        // A plain function, the common handler, goes straight to the protected call.
        if (function || lua_type(g_lua.L, -numArgs - 1) == LUA_TFUNCTION) {
            if (wantResults)
                return g_lua.pcallAbove(m_handlerSlot, numArgs, -1);
            // No results wanted, the common event: the protected call itself, straight.
            if (lua_pcall(g_lua.L, numArgs, 0, m_handlerSlot) != 0) [[unlikely]]
                g_lua.throwProtectedCallError();
            return 0;
        }
        // safeCall sorts out a table of handlers, a nil or a value that cannot be called.
        return g_lua.safeCall(numArgs, -1, m_handlerSlot);
    } catch (const LuaException& e) {
        return failed(e);
    }
}

int LuaEventCall::failed(const LuaException& e)
{
    // Building the exception emptied the stack down to the floor.
    m_handlerSlot = 0;
    LuaInterface::reportEventError(e);
    return 0;
}

int LuaEventCall::keepResults(const int results)
{
    // Taking the handler out slides the results down to begin at floor + 1.
    if (m_handlerSlot > 0)
        lua_remove(g_lua.L, m_handlerSlot);
    return results;
}

void LuaEventCall::dropResults()
{
    if (m_open)
        lua_settop(g_lua.L, m_floor);
}
