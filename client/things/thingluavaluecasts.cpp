#include "thingluavaluecasts.h"

#include <client/core/luavaluecasts.h>

namespace {

void setInteger(const char* const key, const long value)
{
    g_lua.pushInteger(value);
    g_lua.setField(key);
}

void setString(const char* const key, const std::string& value)
{
    g_lua.pushString(value);
    g_lua.setField(key);
}

} // namespace

int push_luavalue(const Light& light)
{
    g_lua.createTable(0, 2);
    setInteger("color", light.color);
    setInteger("intensity", light.intensity);
    return 1;
}

bool luavalue_cast(const int index, Light& light)
{
    if (!g_lua.isTable(index))
        return false;
    const int table = g_lua.absIndex(index);
    light.color = static_cast<uint8_t>(luaIntegerField(table, "color"));
    light.intensity = static_cast<uint8_t>(luaIntegerField(table, "intensity"));
    return true;
}

int push_luavalue(const MarketData& data)
{
    g_lua.createTable(0, 6);
    setInteger("category", data.category);
    setString("name", data.name);
    setInteger("requiredLevel", data.requiredLevel);
    setInteger("restrictVocation", data.restrictVocation);
    setInteger("showAs", data.showAs);
    setInteger("tradeAs", data.tradeAs);
    return 1;
}

int push_luavalue(const NPCData& data)
{
    g_lua.createTable(0, 6);
    setString("name", data.name);
    setString("location", data.location);
    setInteger("salePrice", data.salePrice);
    setInteger("buyPrice", data.buyPrice);
    setInteger("currencyObjectTypeId", data.currencyObjectTypeId);
    setString("currencyQuestFlagDisplayName", data.currencyQuestFlagDisplayName);
    return 1;
}
