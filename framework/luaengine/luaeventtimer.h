// Times one event call into Lua under the name "<owner>:<field>" as a statistics sample of the
// Lua kind. While statistics are paused it does nothing: no name is built, no clock read.
// Lua thread only.
#pragma once

#include <optional>
#include <string_view>

#include <framework/core/stats.h>

#include "declarations.h"

class LuaEventTimer
{
public:
    // The statistics table of calls from native code into Lua.
    static constexpr int StatType = 4;

    LuaEventTimer(std::string_view owner, std::string_view field);
    // The owner's class name is only worked out while statistics are collected.
    LuaEventTimer(const LuaObject& owner, std::string_view field);
    LuaEventTimer(const LuaEventTimer&) = delete;
    LuaEventTimer& operator=(const LuaEventTimer&) = delete;

private:
    std::optional<AutoStat> m_stat;
};
