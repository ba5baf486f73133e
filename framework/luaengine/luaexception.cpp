/*
 * Each public constructor cuts the stack to the floor before it builds the message, so the values
 * of an outer event call survive below.
 */
#include "luaexception.h"

#include <fmt/format.h>

#include "luainterface.h"

LuaException::LuaException(const std::string_view error, const int traceLevel)
{
    g_lua.clearStackToFloor();
    generateLuaErrorMessage(error, traceLevel);
}

void LuaException::generateLuaErrorMessage(const std::string_view error, const int traceLevel)
{
    if (traceLevel < 0)
        m_what = fmt::format("LUA ERROR:\n{}", error);
    else
        m_what = fmt::format("LUA ERROR: {}", g_lua.traceback(error, traceLevel));
}

LuaBadNumberOfArgumentsException::LuaBadNumberOfArgumentsException(const int expected, const int got)
{
    // The default base constructor leaves the stack alone, so it is cut here.
    g_lua.clearStackToFloor();
    const std::string_view text = "attempt to call a function with wrong number of arguments";
    // Counts 2 and 3 give "(expected 2, but got 3)"; a count left at -1 drops that part.
    if (expected >= 0 && got >= 0)
        generateLuaErrorMessage(fmt::format("{} (expected {}, but got {})", text, expected, got), 1);
    else
        generateLuaErrorMessage(text, 1);
}

LuaBadValueCastException::LuaBadValueCastException(
    const std::string_view luaTypeName, const std::string_view cppTypeName)
{
    g_lua.clearStackToFloor();
    generateLuaErrorMessage(fmt::format("attempt to cast a '{}' lua value to '{}'", luaTypeName, cppTypeName), 0);
}
