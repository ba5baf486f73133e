// Times one event call into Lua under the name "<table>:<field>" as a statistics sample of the
// Lua kind. While statistics are paused it does nothing: no clock read, no allocation.
// Lua thread only.
#pragma once

#include <memory>
#include <string_view>

#include "declarations.h"

class LuaEventTimer
{
public:
    LuaEventTimer(std::string_view owner, std::string_view field);
    // The owner's class name is only worked out while statistics are collected.
    LuaEventTimer(const LuaObject& owner, std::string_view field);
    ~LuaEventTimer();
    LuaEventTimer(const LuaEventTimer&) = delete;
    LuaEventTimer& operator=(const LuaEventTimer&) = delete;

private:
    struct Record;
    std::unique_ptr<Record> m_record;
};
