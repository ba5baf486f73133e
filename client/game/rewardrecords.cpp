/*
 * Turns the daily reward and party analyser records into Lua tables. Each push_luavalue creates a
 * table on the stack of g_lua, fills it by field name and returns 1 for the one value it leaves
 * there. Nested records pass through setList: a collection lists its days, and a day lists its
 * items and bundle items.
 */
#include "rewardrecords.h"

#include "recordfields.h"

using recordfields::setList;
using recordfields::setNumber;
using recordfields::setNumber64;
using recordfields::setString;

int push_luavalue(const DailyRewardItem& item)
{
    // The second argument only reserves room for named fields, three here; a key added without
    // raising it still fits, at the cost of growing the table.
    g_lua.createTable(0, 3);
    setNumber("itemId", item.itemId);
    setString("name", item.name);
    setNumber("weight", item.weight);
    return 1;
}

int push_luavalue(const DailyRewardBundleItem& item)
{
    g_lua.createTable(0, 4);
    setNumber("bundleType", item.bundleType);
    setNumber("itemId", item.itemId);
    setString("name", item.name);
    setNumber("count", item.count);
    return 1;
}

int push_luavalue(const DailyRewardDay& day)
{
    g_lua.createTable(0, 4);
    setNumber("redeemMode", day.redeemMode);
    setNumber("itemsToSelect", day.itemsToSelect);
    // Both lists are set whatever redeemMode holds; the conversion does not choose between them.
    setList("selectableItems", day.selectableItems);
    setList("bundleItems", day.bundleItems);
    return 1;
}

int push_luavalue(const DailyRewardBonus& bonus)
{
    g_lua.createTable(0, 2);
    setString("name", bonus.name);
    setNumber("id", bonus.id);
    return 1;
}

int push_luavalue(const DailyRewardCollection& collection)
{
    g_lua.createTable(0, 5);
    setNumber("days", collection.days);
    setList("freeRewards", collection.freeRewards);
    setList("premiumRewards", collection.premiumRewards);
    setList("bonuses", collection.bonuses);
    setNumber("maxUnlockableDragons", collection.maxUnlockableDragons);
    return 1;
}

int push_luavalue(const PartyMemberAnalyzerData& data)
{
    g_lua.createTable(0, 6);
    setNumber("memberID", data.memberID);
    setNumber("highlight", data.highlight);
    setNumber64("loot", data.loot);
    setNumber64("supply", data.supply);
    setNumber64("damage", data.damage);
    setNumber64("healing", data.healing);
    return 1;
}

int push_luavalue(const PartyMemberName& name)
{
    g_lua.createTable(0, 2);
    setNumber("memberID", name.memberID);
    setString("memberName", name.memberName);
    return 1;
}
