/*
 * Turns inspected characters and items into Lua tables, nesting the description pairs and
 * inventory items inside them. Each overload leaves one table on the Lua stack and returns 1.
 */
#include "inspectionrecords.h"

#include <client/core/luavaluecasts.h>
#include <client/objects/item.h>
#include <client/things/thingluavaluecasts.h>

// The pair becomes a table with named fields, not a Lua key and value, so a list of pairs keeps
// its order and may repeat a key.
int push_luavalue(const DescriptionPair& pair)
{
    g_lua.createTable(0, 2);
    setLuaField("key", pair.first);
    setLuaField("value", pair.second);
    return 1;
}

int push_luavalue(const InspectedInventoryItem& item)
{
    g_lua.createTable(0, 5);
    setLuaField("slot", item.slot);
    setLuaField("name", item.name);
    setLuaField("item", item.item);
    setLuaField("imbuements", item.imbuements);
    setLuaField("descriptions", item.descriptions);
    return 1;
}

int push_luavalue(const CharacterInspection& inspection)
{
    g_lua.createTable(0, 6);
    setLuaField("inspectionType", inspection.inspectionType);
    setLuaField("creatureId", inspection.creatureId);
    setLuaField("inventoryItems", inspection.inventoryItems);
    setLuaField("playerName", inspection.playerName);
    setLuaField("outfit", inspection.outfit);
    setLuaField("playerDescriptions", inspection.playerDescriptions);
    return 1;
}

// Unlike a character's inspection, the item's own fields stand directly in this table, without a
// list or a slot.
int push_luavalue(const ItemInspection& inspection)
{
    g_lua.createTable(0, 6);
    setLuaField("inspectionType", inspection.inspectionType);
    setLuaField("creatureId", inspection.creatureId);
    setLuaField("name", inspection.name);
    setLuaField("item", inspection.item);
    setLuaField("imbuements", inspection.imbuements);
    setLuaField("descriptions", inspection.descriptions);
    return 1;
}
