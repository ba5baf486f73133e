#include "luaeventtimer.h"

#include "luaobject.h"

struct LuaEventTimer::Record
{
};

LuaEventTimer::LuaEventTimer(std::string_view, std::string_view) { }

LuaEventTimer::LuaEventTimer(const LuaObject&, std::string_view) { }

LuaEventTimer::~LuaEventTimer() = default;
