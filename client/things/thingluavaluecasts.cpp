/*
 * Turns records of the game data into Lua tables and back, working on the stack of the global
 * g_lua. A push builds one table, stores the fields in it and leaves it on top, returning 1 for
 * that single value. A cast refuses whatever is no table, pins the table's stack position and then
 * reads field by field through small helpers. Outfit keys depend on the game features in force at
 * that moment, and both directions ask for the same ones.
 */
#include "thingluavaluecasts.h"

#include <client/core/gamefeatures.h>
#include <client/core/luavaluecasts.h>

namespace {

// Needs the table being filled on top of the stack: the value goes above it and setField takes it
// off again, so the table is back on top for the next key.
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

bool feature(const Qrv::GameFeature feature)
{
    return g_gameFeatures.getFeature(feature);
}

// The cast keeps the low 16 bits, so 65537 reads as 1 and -1 as 65535.
uint16_t u16Field(const int table, const char* const key)
{
    return static_cast<uint16_t>(luaIntegerField(table, key));
}

// Keeps the low 8 bits: 300 reads as 44.
uint8_t u8Field(const int table, const char* const key)
{
    return static_cast<uint8_t>(luaIntegerField(table, key));
}

// The text is held in a string of its own before the pop, since Lua may free its copy once the
// value is off the stack. The pop also matters to the NPC list reader, whose traversal needs its
// key back on top.
std::string stringField(const int table, const char* const key)
{
    g_lua.getField(key, table);
    std::string value = g_lua.toString(-1);
    g_lua.pop();
    return value;
}

} // namespace

int push_luavalue(const Outfit& outfit)
{
    // The 8 is only room made in advance; with all four features on the table gets 13 keys and
    // grows as needed.
    g_lua.createTable(0, 8);
    setInteger("type", outfit.getId());
    setInteger("auxType", outfit.getAuxId());
    if (feature(Qrv::GamePlayerAddons))
        setInteger("addons", outfit.getAddons());
    setInteger("head", outfit.getHead());
    setInteger("body", outfit.getBody());
    setInteger("legs", outfit.getLegs());
    setInteger("feet", outfit.getFeet());
    if (feature(Qrv::GamePlayerMounts))
        setInteger("mount", outfit.getMount());
    if (feature(Qrv::GameFamiliars))
        setInteger("familiar", outfit.getFamiliar());
    if (feature(Qrv::GameWingsAurasEffectsShader)) {
        setInteger("wings", outfit.getWing());
        setInteger("effects", outfit.getEffect());
        setInteger("auras", outfit.getAura());
        setString("shaders", outfit.getShader());
    }
    return 1;
}

// A key whose feature is off is not read even when the table has it, so the outfit keeps its own
// value there.
bool luavalue_cast(const int index, Outfit& outfit)
{
    if (!g_lua.isTable(index))
        return false;
    // A relative index such as -1 would name another value as soon as a field is pushed; the
    // absolute one stays on the table.
    const int table = g_lua.absIndex(index);
    outfit.setId(u16Field(table, "type"));
    outfit.setAuxId(u16Field(table, "auxType"));
    if (feature(Qrv::GamePlayerAddons))
        outfit.setAddons(u8Field(table, "addons"));
    outfit.setHead(u8Field(table, "head"));
    outfit.setBody(u8Field(table, "body"));
    outfit.setLegs(u8Field(table, "legs"));
    outfit.setFeet(u8Field(table, "feet"));
    if (feature(Qrv::GamePlayerMounts))
        outfit.setMount(u16Field(table, "mount"));
    if (feature(Qrv::GameFamiliars))
        outfit.setFamiliar(u16Field(table, "familiar"));
    if (feature(Qrv::GameWingsAurasEffectsShader)) {
        outfit.setWing(u16Field(table, "wings"));
        outfit.setEffect(u16Field(table, "effects"));
        outfit.setAura(u16Field(table, "auras"));
        outfit.setShader(stringField(table, "shaders"));
    }
    return true;
}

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

// The cast below reads these same keys back, so a key renamed here must be renamed there too.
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

bool luavalue_cast(const int index, MarketData& data)
{
    if (!g_lua.isTable(index))
        return false;
    const int table = g_lua.absIndex(index);
    data.category = u8Field(table, "category");
    data.name = stringField(table, "name");
    data.requiredLevel = u16Field(table, "requiredLevel");
    data.restrictVocation = u16Field(table, "restrictVocation");
    data.showAs = u16Field(table, "showAs");
    data.tradeAs = u16Field(table, "tradeAs");
    return true;
}

// These keys match those the list reader below looks up in each entry.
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

int push_luavalue(const RaceType& race)
{
    g_lua.createTable(0, 6);
    g_lua.pushNumber(race.raceId);
    g_lua.setField("raceId");
    g_lua.pushNumber(race.category);
    g_lua.setField("category");
    setString("name", race.name);
    // The nested push leaves the outfit's table on top, where setField takes it as the value of
    // "outfit".
    push_luavalue(race.outfit);
    g_lua.setField("outfit");
    g_lua.pushBoolean(race.hasCategory);
    g_lua.setField("hasCategory");
    g_lua.pushBoolean(race.boss);
    g_lua.setField("boss");
    return 1;
}

bool luavalue_cast(const int index, std::vector<NPCData>& list)
{
    if (!g_lua.isTable(index))
        return false;
    const int table = g_lua.absIndex(index);
    // A nil key starts the traversal. Each next takes the previous key off and pushes the
    // following key and its value, until none is left; Lua promises no order, not even for
    // numbered entries.
    g_lua.pushNil();
    while (g_lua.next(table)) {
        if (g_lua.isTable(-1)) {
            const int entry = g_lua.absIndex(-1);
            NPCData data;
            data.name = stringField(entry, "name");
            data.location = stringField(entry, "location");
            data.salePrice = static_cast<uint32_t>(luaIntegerField(entry, "salePrice"));
            data.buyPrice = static_cast<uint32_t>(luaIntegerField(entry, "buyPrice"));
            data.currencyObjectTypeId = static_cast<uint32_t>(luaIntegerField(entry, "currencyObjectTypeId"));
            data.currencyQuestFlagDisplayName = stringField(entry, "currencyQuestFlagDisplayName");
            list.push_back(std::move(data));
        }
        // Takes off the value alone and leaves the key for next, whether or not the value was a
        // table.
        g_lua.pop();
    }
    return true;
}
