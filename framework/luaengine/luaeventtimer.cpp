/*
 * Builds the "owner:field" name and starts a sample only while statistics run; otherwise m_stat
 * stays empty for the timer's whole life.
 */
#include "luaeventtimer.h"

#include <string>

#include "luaobject.h"

namespace {

std::string statName(const std::string_view owner, const std::string_view field)
{
    std::string name;
    // The extra 1 is for the colon.
    name.reserve(owner.size() + field.size() + 1);
    name.append(owner).append(":").append(field);
    return name;
}

} // namespace

LuaEventTimer::LuaEventTimer(const std::string_view owner, const std::string_view field)
{
    if (!g_stats.isPaused())
        m_stat.emplace(StatType, statName(owner, field));
}

LuaEventTimer::LuaEventTimer(const LuaObject& owner, const std::string_view field)
{
    if (!g_stats.isPaused())
        m_stat.emplace(StatType, statName(owner.getClassName(), field));
}
