// The exceptions the Lua engine throws in native code. Building one empties the stack of the
// current Lua state, so they are made only where an error ends the work on the stack.
// Lua thread only.
#pragma once

#include <string_view>

#include <framework/stdext/exception.h>

class LuaException : public stdext::exception
{
public:
    // A trace level below 0 keeps the error text as it is (it already carries a traceback);
    // otherwise a Lua traceback from that level is appended.
    explicit LuaException(std::string_view error, int traceLevel = -1);
    ~LuaException() noexcept override = default;

    // Set when the error has already been written to the log (a failed protected call), so a
    // catch site that only reports does not log it twice.
    bool isReported() const { return m_reported; }
    void setReported() { m_reported = true; }

protected:
    LuaException() = default;
    void generateLuaErrorMessage(std::string_view error, int traceLevel);

private:
    bool m_reported { false };
};

class LuaBadNumberOfArgumentsException : public LuaException
{
public:
    explicit LuaBadNumberOfArgumentsException(int expected = -1, int got = -1);
};

class LuaBadValueCastException : public LuaException
{
public:
    LuaBadValueCastException(std::string_view luaTypeName, std::string_view cppTypeName);
};
