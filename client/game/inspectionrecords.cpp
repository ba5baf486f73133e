#include "inspectionrecords.h"

#include <client/core/luavaluecasts.h>
#include <client/objects/item.h>
#include <client/things/thingluavaluecasts.h>

#include "recordfields.h"

using namespace recordfields;

int push_luavalue(const DescriptionPair& pair)
{
    g_lua.createTable(0, 2);
    setString("key", pair.key);
    setString("value", pair.value);
    return 1;
}

int push_luavalue(const InspectionItem& item)
{
    g_lua.createTable(0, 5);
    setNumber("slot", item.slot);
    setString("name", item.name);
    push_luavalue(item.item);
    g_lua.setField("item");
    setList("imbuements", item.imbuements);
    setList("descriptions", item.descriptions);
    return 1;
}

int push_luavalue(const CharacterInspection& inspection)
{
    g_lua.createTable(0, 6);
    setNumber("inspectionType", inspection.inspectionType);
    setNumber("creatureId", inspection.creatureId);
    setList("inventoryItems", inspection.inventoryItems);
    setString("playerName", inspection.playerName);
    push_luavalue(inspection.outfit);
    g_lua.setField("outfit");
    setList("playerDescriptions", inspection.playerDescriptions);
    return 1;
}
