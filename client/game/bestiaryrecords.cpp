/*
 * Turns each bestiary record and the general character page into a new Lua table on top of the
 * stack and returns 1, the number of values pushed. setLuaField picks the conversion from the
 * field's C++ type, so nested records and lists go through further push_luavalue calls. Each of
 * those has to leave exactly one value above the table being filled, because setField takes that
 * value and stores it in the table beneath. The sizes given to createTable are room set aside, not
 * limits.
 */
#include "bestiaryrecords.h"

#include <client/core/luavaluecasts.h>

int push_luavalue(const BestiaryRaceData& data)
{
    g_lua.createTable(0, 4);
    setLuaField("race", data.race);
    setLuaField("bestClass", data.bestClass);
    setLuaField("count", data.count);
    setLuaField("unlockedCount", data.unlockedCount);
    return 1;
}

int push_luavalue(const BestiaryOverviewMonster& monster)
{
    g_lua.createTable(0, 4);
    setLuaField("id", monster.id);
    setLuaField("currentLevel", monster.currentLevel);
    setLuaField("occurrence", monster.occurrence);
    setLuaField("creatureAnimusMasteryBonus", monster.creatureAnimusMasteryBonus);
    return 1;
}

int push_luavalue(const BestiaryLootItem& item)
{
    g_lua.createTable(0, 5);
    setLuaField("itemId", item.itemId);
    // The key is "diffculty" here but "difficulty" on the creature page. A script that asks for
    // the other spelling gets nil and no error, so both have to stay as they are.
    setLuaField("diffculty", item.diffculty);
    setLuaField("specialEvent", item.specialEvent);
    setLuaField("name", item.name);
    setLuaField("amount", item.amount);
    return 1;
}

// Fills the table in three stages by currentLevel: 12 keys up to level 1, 19 at level 2 and all 21
// from level 3. The reserved size fits the longest form.
int push_luavalue(const BestiaryMonsterData& data)
{
    g_lua.createTable(0, 21);
    setLuaField("id", data.id);
    // class is a reserved word in C++, hence the different field name.
    setLuaField("class", data.className);
    setLuaField("currentLevel", data.currentLevel);
    setLuaField("AnimusMasteryPoints", data.AnimusMasteryPoints);
    setLuaField("AnimusMasteryBonus", data.AnimusMasteryBonus);
    setLuaField("killCounter", data.killCounter);
    setLuaField("thirdDifficulty", data.thirdDifficulty);
    setLuaField("secondUnlock", data.secondUnlock);
    setLuaField("lastProgressKillCount", data.lastProgressKillCount);
    setLuaField("difficulty", data.difficulty);
    setLuaField("ocorrence", data.ocorrence);
    setLuaField("loot", data.loot);
    // Leaving the later keys out lets a script tell a value not yet known, which reads as nil,
    // from a real 0.
    if (data.currentLevel <= 1)
        return 1;
    setLuaField("charmValue", data.charmValue);
    setLuaField("attackMode", data.attackMode);
    setLuaField("maxHealth", data.maxHealth);
    setLuaField("experience", data.experience);
    setLuaField("speed", data.speed);
    setLuaField("armor", data.armor);
    setLuaField("mitigation", data.mitigation);
    // Levels 0 and 1 have left already, so this stops level 2 alone; 3 and above go on.
    if (data.currentLevel == 2)
        return 1;
    // Scripts index the values by element number + 1 (Lua's arrays count from 1); an element the
    // server did not send stays a hole.
    g_lua.createTable(static_cast<int>(data.combat.size()), 0);
    // With elements 0 and 2 sent, slots 1 and 3 are filled and slot 2 is nil, so Lua's # is no
    // reliable count here. The sum is an int: element 255 lands in slot 256 instead of wrapping to
    // 0.
    for (const auto& [element, value] : data.combat) {
        push_luavalue(value);
        g_lua.rawSeti(element + 1);
    }
    // The combat table is on top again here with the page's table below it; an unbalanced push in
    // the loop would store the wrong value.
    g_lua.setField("combat");
    setLuaField("location", data.location);
    return 1;
}

int push_luavalue(const BestiaryCharm& charm)
{
    g_lua.createTable(0, 10);
    setLuaField("id", charm.id);
    setLuaField("name", charm.name);
    setLuaField("description", charm.description);
    setLuaField("unlockPrice", charm.unlockPrice);
    setLuaField("unlocked", charm.unlocked);
    setLuaField("asignedStatus", charm.asignedStatus);
    setLuaField("raceId", charm.raceId);
    setLuaField("removeRuneCost", charm.removeRuneCost);
    setLuaField("availableCharmSlots", charm.availableCharmSlots);
    setLuaField("tier", charm.tier);
    return 1;
}

int push_luavalue(const BestiaryCharmsData& data)
{
    g_lua.createTable(0, 5);
    // This key and resetAllCharmsCost are both set whichever of them the server sent; one that was
    // not filled reads as its initial 0, not as nil.
    setLuaField("points", data.points);
    setLuaField("resetAllCharmsCost", data.resetAllCharmsCost);
    setLuaField("availableCharmSlots", data.availableCharmSlots);
    setLuaField("charms", data.charms);
    setLuaField("finishedMonsters", data.finishedMonsters);
    return 1;
}

int push_luavalue(const CharacterGeneralStats& stats)
{
    g_lua.createTable(0, 26);
    setLuaField("xperiencee", stats.xperiencee);
    setLuaField("level", stats.level);
    setLuaField("levelPercent", stats.levelPercent);
    setLuaField("baseExpGain", stats.baseExpGain);
    setLuaField("lowLevelExpBonus", stats.lowLevelExpBonus);
    setLuaField("XpBoostPercent", stats.XpBoostPercent);
    setLuaField("staminaExpBonus", stats.staminaExpBonus);
    setLuaField("XpBoostBonusRemainingTime", stats.XpBoostBonusRemainingTime);
    setLuaField("canBuyXpBoost", stats.canBuyXpBoost);
    setLuaField("health", stats.health);
    setLuaField("maxHealth", stats.maxHealth);
    setLuaField("mana", stats.mana);
    setLuaField("maxMana", stats.maxMana);
    setLuaField("soul", stats.soul);
    setLuaField("staminaMinutes", stats.staminaMinutes);
    setLuaField("regenerationCondition", stats.regenerationCondition);
    setLuaField("offlineTrainingTime", stats.offlineTrainingTime);
    setLuaField("speed", stats.speed);
    setLuaField("baseSpeed", stats.baseSpeed);
    setLuaField("capacity", stats.capacity);
    setLuaField("baseCapacity", stats.baseCapacity);
    setLuaField("freeCapacity", stats.freeCapacity);
    setLuaField("magicLevel", stats.magicLevel);
    setLuaField("baseMagicLevel", stats.baseMagicLevel);
    setLuaField("loyaltyMagicLevel", stats.loyaltyMagicLevel);
    setLuaField("magicLevelPercent", stats.magicLevelPercent);
    return 1;
}
