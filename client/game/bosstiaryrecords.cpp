/*
 * Builds one Lua table per record of the bosstiary, soulseal and cooldown pages and returns 1 for
 * the value left on the stack. Fields are handed over as stored, with two exceptions: a boss slot
 * without a record is skipped, and the soulseal done byte becomes a boolean. The slots page nests
 * the slot and unlocked-boss records through their own conversions.
 */
#include "bosstiaryrecords.h"

#include <client/core/luavaluecasts.h>
#include <client/things/thingluavaluecasts.h>

int push_luavalue(const BosstiaryData& data)
{
    g_lua.createTable(0, 4);
    setLuaField("raceId", data.raceId);
    setLuaField("category", data.category);
    setLuaField("kills", data.kills);
    // Handed over as the stored byte, without the comparison with 0 that done gets in the soulseal
    // conversion.
    setLuaField("isTrackerActived", data.isTrackerActived);
    return 1;
}

int push_luavalue(const BosstiarySlot& slot)
{
    g_lua.createTable(0, 7);
    setLuaField("bossRace", slot.bossRace);
    setLuaField("killCount", slot.killCount);
    setLuaField("lootBonus", slot.lootBonus);
    setLuaField("killBonus", slot.killBonus);
    setLuaField("bossRaceRepeat", slot.bossRaceRepeat);
    setLuaField("removePrice", slot.removePrice);
    setLuaField("inactive", slot.inactive);
    return 1;
}

int push_luavalue(const BossUnlocked& boss)
{
    g_lua.createTable(0, 2);
    setLuaField("bossId", boss.bossId);
    setLuaField("bossRace", boss.bossRace);
    return 1;
}

namespace {

void setSlot(const char* const key, const std::optional<BosstiarySlot>& slot)
{
    if (slot)
        setLuaField(key, *slot);
}

} // namespace

// Gives 15 keys when all three slots hold a record and 12 when none does. The unlocked flags and
// boss ids are set either way, so a script can tell a locked slot from an open but empty one.
int push_luavalue(const BosstiarySlotsData& data)
{
    g_lua.createTable(0, 15);
    setLuaField("playerPoints", data.playerPoints);
    setLuaField("totalPointsNextBonus", data.totalPointsNextBonus);
    setLuaField("currentBonus", data.currentBonus);
    setLuaField("nextBonus", data.nextBonus);
    setLuaField("isSlotOneUnlocked", data.isSlotOneUnlocked);
    setLuaField("bossIdSlotOne", data.bossIdSlotOne);
    setSlot("slotOneData", data.slotOneData);
    setLuaField("isSlotTwoUnlocked", data.isSlotTwoUnlocked);
    setLuaField("bossIdSlotTwo", data.bossIdSlotTwo);
    setSlot("slotTwoData", data.slotTwoData);
    setLuaField("isTodaySlotUnlocked", data.isTodaySlotUnlocked);
    setLuaField("boostedBossId", data.boostedBossId);
    setSlot("todaySlotData", data.todaySlotData);
    setLuaField("bossesUnlocked", data.bossesUnlocked);
    setLuaField("bossesUnlockedData", data.bossesUnlockedData);
    return 1;
}

int push_luavalue(const SoulsealEntry& entry)
{
    g_lua.createTable(0, 6);
    setLuaField("name", entry.name);
    setLuaField("raceId", entry.raceId);
    setLuaField("soulsealPoints", entry.soulsealPoints);
    setLuaField("category", entry.category);
    // In Lua the number 0 counts as true, so the raw byte would let a plain truth test succeed for
    // entries not done as well.
    setLuaField("done", entry.done != 0);
    setLuaField("outfit", entry.outfit);
    return 1;
}

int push_luavalue(const BossCooldown& cooldown)
{
    g_lua.createTable(0, 2);
    setLuaField("bossRaceId", cooldown.bossRaceId);
    setLuaField("cooldownTime", cooldown.cooldownTime);
    return 1;
}
