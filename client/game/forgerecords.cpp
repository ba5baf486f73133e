/*
 * Turns the forge's records and the wheel's gem into Lua tables, and reads a gem back from one.
 * Each push creates its table first, fills it by key and returns 1, the number of values it leaves
 * on the stack. Records that contain other records pass their vectors to setList, so the inner
 * tables come from the other overloads here. The keys are what scripts look up, so renaming one
 * breaks its readers.
 */
#include "forgerecords.h"

#include <client/core/luavaluecasts.h>

#include "recordfields.h"

using namespace recordfields;

int push_luavalue(const ForgeItemInfo& item)
{
    // The arguments reserve no array slots and three named ones. The count is only a size hint to
    // Lua: one that is too low costs a resize, not a lost key.
    g_lua.createTable(0, 3);
    setNumber("id", item.id);
    setNumber("tier", item.tier);
    setNumber("count", item.count);
    return 1;
}

int push_luavalue(const ForgeTierPrice& price)
{
    g_lua.createTable(0, 2);
    setNumber("tier", price.tier);
    // The one field here wider than 32 bits, hence the 64-bit setter: a price of 5000000000 would
    // not fit a 32-bit number.
    setNumber64("price", price.price);
    return 1;
}

int push_luavalue(const ForgeFusionGrade& grade)
{
    g_lua.createTable(0, 2);
    setNumber("tier", grade.tier);
    setNumber("exaltedCores", grade.exaltedCores);
    return 1;
}

int push_luavalue(const ForgeClassPrice& price)
{
    g_lua.createTable(0, 2);
    setNumber("classId", price.classId);
    setList("tiers", price.tiers);
    return 1;
}

int push_luavalue(const ForgeTransfer& transfer)
{
    g_lua.createTable(0, 2);
    setList("donors", transfer.donors);
    setList("receivers", transfer.receivers);
    return 1;
}

int push_luavalue(const ForgeOpenData& data)
{
    g_lua.createTable(0, 5);
    setList("fusionItems", data.fusionItems);
    // The one list whose elements are lists themselves, so scripts index it twice to reach an
    // item.
    setList("convergenceFusion", data.convergenceFusion);
    setList("transfers", data.transfers);
    setList("convergenceTransfers", data.convergenceTransfers);
    setNumber("dustLevel", data.dustLevel);
    return 1;
}

int push_luavalue(const ForgeConfig& config)
{
    // Room for the full set of 18 keys; without convergence 16 of them are filled.
    g_lua.createTable(0, 18);
    setList("classPrices", config.classPrices);
    setList("fusionGrades", config.fusionGrades);
    setList("convergenceFusionPrices", config.convergenceFusionPrices);
    setList("convergenceTransferPrices", config.convergenceTransferPrices);
    setNumber("dustPercent", config.dustPercent);
    setNumber("dustToSliver", config.dustToSliver);
    setNumber("sliverToCore", config.sliverToCore);
    setNumber("dustPercentUpgrade", config.dustPercentUpgrade);
    setNumber("maxDustLevel", config.maxDustLevel);
    setNumber("maxDustCap", config.maxDustCap);
    setNumber("normalDustFusion", config.normalDustFusion);
    // Left out rather than sent as 0, so a script reads nil and can tell "not offered" from "costs
    // nothing".
    if (config.hasConvergence)
        setNumber("convergenceDustFusion", config.convergenceDustFusion);
    setNumber("normalDustTransfer", config.normalDustTransfer);
    if (config.hasConvergence)
        setNumber("convergenceDustTransfer", config.convergenceDustTransfer);
    setNumber("fusionChanceBase", config.fusionChanceBase);
    setNumber("fusionChanceImproved", config.fusionChanceImproved);
    setNumber("fusionReduceTierLoss", config.fusionReduceTierLoss);
    setBoolean("hasConvergence", config.hasConvergence);
    return 1;
}

int push_luavalue(const ForgeResult& result)
{
    g_lua.createTable(0, 9);
    setNumber("actionType", result.actionType);
    setBoolean("convergence", result.convergence);
    setBoolean("success", result.success);
    setNumber("leftItemId", result.leftItemId);
    setNumber("leftTier", result.leftTier);
    setNumber("rightItemId", result.rightItemId);
    setNumber("rightTier", result.rightTier);
    setNumber("bonus", result.bonus);
    setNumber("coreCount", result.coreCount);
    return 1;
}

int push_luavalue(const ForgeHistoryEntry& entry)
{
    g_lua.createTable(0, 4);
    setNumber("createdAt", entry.createdAt);
    setNumber("actionType", entry.actionType);
    setString("description", entry.description);
    setNumber("bonus", entry.bonus);
    return 1;
}

int push_luavalue(const WheelGem& gem)
{
    g_lua.createTable(0, 7);
    setNumber("gemID", gem.gemID);
    // Stays a number as in the record. Lua takes 0 as true, so scripts have to compare it with 0.
    setNumber("locked", gem.locked);
    setNumber("gemDomain", gem.gemDomain);
    setNumber("gemType", gem.gemType);
    setNumber("lesserBonus", gem.lesserBonus);
    setNumber("regularBonus", gem.regularBonus);
    setNumber("supremeBonus", gem.supremeBonus);
    return 1;
}

bool luavalue_cast(const int index, WheelGem& gem)
{
    if (!g_lua.isTable(index))
        return false;
    // Reading a field may push onto the stack, which would shift what a negative index means; the
    // absolute one keeps naming the same table.
    const int table = g_lua.absIndex(index);
    // The cast keeps the low eight bits: 257 becomes 1 and -1 becomes 255.
    const auto u8 = [&](const char* const key) { return static_cast<uint8_t>(luaIntegerField(table, key)); };
    gem.gemID = static_cast<uint16_t>(luaIntegerField(table, "gemID"));
    gem.locked = u8("locked");
    gem.gemDomain = u8("gemDomain");
    gem.gemType = u8("gemType");
    gem.lesserBonus = u8("lesserBonus");
    gem.regularBonus = u8("regularBonus");
    gem.supremeBonus = u8("supremeBonus");
    return true;
}
