/*
 * Turns the imbuement and blessing records into Lua tables, with one push_luavalue overload per
 * record. Each overload creates its table, fills it field by field and returns 1, the number of
 * values it leaves on the Lua stack. Records that hold others, such as an imbuement with its
 * sources, hand those over as a field value, so the result is a nested table.
 */
#include "imbuementrecords.h"

#include <client/core/luavaluecasts.h>
#include <client/objects/item.h>

int push_luavalue(const ImbuementSource& source)
{
    g_lua.createTable(0, 2);
    setLuaField("item", source.item);
    setLuaField("description", source.description);
    return 1;
}

int push_luavalue(const Imbuement& imbuement)
{
    // The second argument is the number of named fields to reserve room for; it is a size hint,
    // not a limit.
    g_lua.createTable(0, 11);
    setLuaField("id", imbuement.id);
    setLuaField("name", imbuement.name);
    setLuaField("description", imbuement.description);
    setLuaField("group", imbuement.group);
    setLuaField("imageId", imbuement.imageId);
    setLuaField("duration", imbuement.duration);
    setLuaField("premiumOnly", imbuement.premiumOnly);
    setLuaField("sources", imbuement.sources);
    setLuaField("cost", imbuement.cost);
    setLuaField("successRate", imbuement.successRate);
    setLuaField("protectionCost", imbuement.protectionCost);
    return 1;
}

int push_luavalue(const ImbuementTrackerSlot& slot)
{
    g_lua.createTable(0, 5);
    setLuaField("id", slot.id);
    setLuaField("name", slot.name);
    setLuaField("iconId", slot.iconId);
    setLuaField("duration", slot.duration);
    setLuaField("state", slot.state);
    return 1;
}

// The scalar fields go in first; the slots need a loop of their own because their keys come from
// the map and not from a running index.
int push_luavalue(const ImbuementTrackerItem& item)
{
    g_lua.createTable(0, 4);
    setLuaField("slot", item.slot);
    setLuaField("totalSlots", item.totalSlots);
    setLuaField("item", item.item);
    // This table lies on top of the item's table until setField below, so nothing may be left on
    // the stack in between.
    g_lua.createTable(static_cast<int>(item.slots.size()), 0);
    for (const auto& [number, slot] : item.slots) {
        push_luavalue(slot);
        // Takes the slot's table off the stack. With slots 0 and 2 active the keys are 1 and 3 and
        // key 2 is nil, so a script cannot rely on the length operator here.
        g_lua.rawSeti(number + 1);
    }
    g_lua.setField("slots");
    return 1;
}

int push_luavalue(const BlessEntry& entry)
{
    g_lua.createTable(0, 3);
    setLuaField("blessBitwise", entry.blessBitwise);
    setLuaField("playerBlessCount", entry.playerBlessCount);
    setLuaField("store", entry.store);
    return 1;
}

int push_luavalue(const BlessHistoryEntry& entry)
{
    g_lua.createTable(0, 3);
    setLuaField("timestamp", entry.timestamp);
    setLuaField("colorMessage", entry.colorMessage);
    setLuaField("historyMessage", entry.historyMessage);
    return 1;
}

int push_luavalue(const BlessDialogData& data)
{
    g_lua.createTable(0, 12);
    setLuaField("totalBless", data.totalBless);
    setLuaField("blesses", data.blesses);
    setLuaField("premium", data.premium);
    setLuaField("promotion", data.promotion);
    setLuaField("pvpMinXpLoss", data.pvpMinXpLoss);
    setLuaField("pvpMaxXpLoss", data.pvpMaxXpLoss);
    setLuaField("pveExpLoss", data.pveExpLoss);
    setLuaField("equipPvpLoss", data.equipPvpLoss);
    setLuaField("equipPveLoss", data.equipPveLoss);
    setLuaField("skull", data.skull);
    setLuaField("aol", data.aol);
    setLuaField("logs", data.logs);
    return 1;
}
