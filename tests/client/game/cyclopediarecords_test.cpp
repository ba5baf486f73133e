// The bestiary, character, bosstiary and soulseal records and the races of g_things as scripts see
// them: the keys present at each knowledge level, the slots left out when empty, the Lua types of the
// flags, and 32- and 64-bit values whole.
#include <gtest/gtest.h>

#include <client/game/bestiaryrecords.h>
#include <client/game/bosstiaryrecords.h>
#include <client/things/thingtypemanager.h>

#include "luarecordtest.h"

namespace {

class CyclopediaRecords : public LuaRecordTest
{
};

// Levels 0 and 1 give the same keys. Level 2 adds seven, such as armor and maxHealth, and level 3
// adds combat and location. A key above the level is missing, not empty, so a script reads nil
// there.
TEST_F(CyclopediaRecords, MonsterDataKeysGrowWithTheLevel)
{
    // ocorrence here and diffculty in the loot entries are spelled as scripts read them, while the
    // overview monster below has occurrence. Correcting one of them would break its readers.
    const std::string first = "AnimusMasteryBonus AnimusMasteryPoints class currentLevel difficulty id killCounter "
                              "lastProgressKillCount loot ocorrence secondUnlock thirdDifficulty";
    const std::vector<std::pair<uint8_t, std::string>> cases {
        { 0, first },
        { 1, first },
        { 2,
            "AnimusMasteryBonus AnimusMasteryPoints armor attackMode charmValue class currentLevel difficulty "
            "experience id killCounter lastProgressKillCount loot maxHealth mitigation ocorrence secondUnlock speed "
            "thirdDifficulty" },
        { 3,
            "AnimusMasteryBonus AnimusMasteryPoints armor attackMode charmValue class combat currentLevel difficulty "
            "experience id killCounter lastProgressKillCount location loot maxHealth mitigation ocorrence "
            "secondUnlock speed thirdDifficulty" },
    };
    for (const auto& [level, expected] : cases) {
        // The cast prints the level as a number; a uint8_t would be written as a character.
        SCOPED_TRACE(static_cast<int>(level));
        BestiaryMonsterData data;
        data.currentLevel = level;
        setGlobal("record", data);
        g_lua.evaluateExpression("keys(record)");
        EXPECT_EQ(g_lua.popString(), expected);
    }

    BestiaryMonsterData data;
    // Level 4 still has the keys that level 3 added; location is there as an empty string.
    data.currentLevel = 4;
    data.mitigation = 12.5;
    // Elements become keys one higher than their native number: 0 becomes 1 and 4 becomes 5. The
    // gap between them stays, so ipairs would stop after the first.
    data.combat = { { 0, 7 }, { 4, 9 } };
    data.killCounter = 0xFFFFFFFF;
    data.AnimusMasteryPoints = 3;
    data.loot.push_back({ 108, 2, 1, "sword", 3 });
    setGlobal("record", data);
    run(R"lua(
        assert(keys(record.combat) == '1 5', keys(record.combat))
        assert(record.combat[1] == 7 and record.combat[5] == 9)
        assert(record.mitigation == 12.5)
        assert(record.killCounter == 4294967295, record.killCounter)
        assert(record.AnimusMasteryPoints == 3 and record.AnimusMasteryBonus == 0)
        assert(keys(record.loot[1]) == 'amount diffculty itemId name specialEvent')
        assert(record.loot[1].name == 'sword' and record.loot[1].diffculty == 2)
        assert(#record.loot == 1 and record.location == '')
    )lua");
}

TEST_F(CyclopediaRecords, BestiaryListsAndCharmsAsScriptsReadThem)
{
    setGlobal("race", BestiaryRaceData { 3, "Mammals", 10, 2 });
    setGlobal("monster", BestiaryOverviewMonster { 21, 2, 5, 9 });
    BestiaryCharmsData charms;
    // setGlobal() converts at the call, so this global stays empty while the same record is filled
    // below.
    setGlobal("empty", charms);
    charms.points = 0x80000000;
    // 2^40 + 5, or 1099511627781; cut to 32 bits it would read 5.
    charms.resetAllCharmsCost = 0x10000000005;
    // The two flags of a charm arrive as booleans, and the script compares them with true and
    // false. The rune cost of 4000000000 does not fit a signed 32-bit number.
    charms.charms.push_back({ 1, "Wound", "cuts", 100, true, false, 0, 4000000000, 0, 1 });
    charms.finishedMonsters = { 21, 4464 };
    setGlobal("charms", charms);
    run(R"lua(
        assert(keys(race) == 'bestClass count race unlockedCount')
        assert(race.race == 3 and race.bestClass == 'Mammals' and race.unlockedCount == 2)
        assert(keys(monster) == 'creatureAnimusMasteryBonus currentLevel id occurrence')
        assert(keys(empty) == 'availableCharmSlots charms finishedMonsters points resetAllCharmsCost')
        assert(next(empty.charms) == nil and next(empty.finishedMonsters) == nil)
        assert(charms.points == 2147483648 and charms.resetAllCharmsCost == 1099511627781)
        local charm = charms.charms[1]
        assert(keys(charm) == 'asignedStatus availableCharmSlots description id name raceId removeRuneCost tier ' ..
                              'unlockPrice unlocked', keys(charm))
        assert(charm.unlocked == true and charm.asignedStatus == false)
        assert(charm.removeRuneCost == 4000000000)
        assert(charms.finishedMonsters[1] == 21 and charms.finishedMonsters[2] == 4464)
    )lua");
}

TEST_F(CyclopediaRecords, GeneralStatsKeepTheirSpellingAndWidths)
{
    CharacterGeneralStats stats;
    stats.xperiencee = 0x10000000005;
    // Arrives as the number 1, so a script that compares it with true gets false.
    stats.canBuyXpBoost = 1;
    stats.XpBoostPercent = 50;
    stats.health = 0xFFFFFFFF;
    setGlobal("stats", stats);
    run(R"lua(
        assert(keys(stats) == 'XpBoostBonusRemainingTime XpBoostPercent baseCapacity baseExpGain baseMagicLevel ' ..
          'baseSpeed canBuyXpBoost capacity freeCapacity health level levelPercent lowLevelExpBonus ' ..
          'loyaltyMagicLevel magicLevel magicLevelPercent mana maxHealth maxMana offlineTrainingTime ' ..
          'regenerationCondition soul speed staminaExpBonus staminaMinutes xperiencee', keys(stats))
        assert(stats.xperiencee == 1099511627781)
        assert(type(stats.canBuyXpBoost) == 'number' and stats.canBuyXpBoost == 1)
        assert(stats.health == 4294967295 and stats.XpBoostPercent == 50)
    )lua");
}

TEST_F(CyclopediaRecords, BossSlotsLeaveEmptySlotsOut)
{
    BosstiarySlotsData page;
    // Slot one is unlocked but has no data, so slotOneData must be missing: the key follows the
    // data, not the flag. Further down slot two has data while its flag stays false, and
    // slotTwoData is there.
    page.isSlotOneUnlocked = true;
    page.bossIdSlotOne = 0x80000001;
    // Converted before the page gets a slot. bossesUnlockedData arrives as an empty table even
    // while bossesUnlocked is false, unlike the slots, which are left out.
    setGlobal("empty", page);
    // The price of 3000000000 is above 2147483647, the signed 32-bit limit.
    page.slotTwoData = BosstiarySlot { 2, 100, 25, 5, 1, 3000000000, 1 };
    page.bossesUnlocked = true;
    page.bossesUnlockedData.push_back({ 1200, 2 });
    setGlobal("page", page);
    setGlobal("entry", BosstiaryData { 1200, 2, 7, 1 });
    run(R"lua(
        local flags = 'boostedBossId bossIdSlotOne bossIdSlotTwo bossesUnlocked bossesUnlockedData currentBonus ' ..
                      'isSlotOneUnlocked isSlotTwoUnlocked isTodaySlotUnlocked nextBonus playerPoints totalPointsNextBonus'
        assert(keys(empty) == flags, keys(empty))
        assert(empty.bossesUnlocked == false and type(empty.bossesUnlockedData) == 'table')
        assert(next(empty.bossesUnlockedData) == nil)
        assert(empty.isSlotOneUnlocked == true and empty.isSlotTwoUnlocked == false)
        assert(empty.bossIdSlotOne == 2147483649)
        assert(page.slotOneData == nil and page.todaySlotData == nil)
        local slot = page.slotTwoData
        assert(keys(slot) == 'bossRace bossRaceRepeat inactive killBonus killCount lootBonus removePrice')
        assert(slot.removePrice == 3000000000 and type(slot.inactive) == 'number')
        assert(page.bossesUnlockedData[1].bossId == 1200 and page.bossesUnlockedData[1].bossRace == 2)
        assert(keys(entry) == 'category isTrackerActived kills raceId')
        assert(type(entry.isTrackerActived) == 'number')
    )lua");
}

TEST_F(CyclopediaRecords, SoulsealsCooldownsAndRaces)
{
    SoulsealEntry entry;
    entry.name = "Troll";
    entry.raceId = 15;
    // done is a number natively and a boolean in Lua: 7 must read as true, and 0 at the end as
    // false.
    entry.done = 7;
    // The outfit arrives as a table of its own, with this id under type.
    entry.outfit.setId(15);
    setGlobal("entry", entry);
    setGlobal("cooldown", BossCooldown { 0xFFFFFFFF, 0x10000000005 });
    // Past the signed 64-bit range: a number, never a negative one.
    setGlobal("late", BossCooldown { 1, 0x8000000000000000 });
    // 2 ^ 63 is exact as a floating-point number. Asking for race 999 gives a full record with
    // zeros, an empty name and false flags instead of nil, so a script can tell it by raceId 0. A
    // name without a match gives an empty table.
    run(R"lua(
        assert(keys(entry) == 'category done name outfit raceId soulsealPoints')
        assert(entry.done == true and entry.outfit.type == 15)
        assert(cooldown.bossRaceId == 4294967295 and cooldown.cooldownTime == 1099511627781)
        assert(late.cooldownTime == 2 ^ 63, tostring(late.cooldownTime))
        local race = g_things.getRaceData(999)
        assert(keys(race) == 'boss category hasCategory name outfit raceId', keys(race))
        assert(race.raceId == 0 and race.category == 0 and race.name == '')
        assert(race.boss == false and race.hasCategory == false and race.outfit.type == 0)
        local found = g_things.getRacesByName('no race has this name')
        assert(type(found) == 'table' and next(found) == nil)
    )lua");
    // The script holds a converted copy, so the entry has to be set again after the change.
    entry.done = 0;
    setGlobal("entry", entry);
    run("assert(entry.done == false)");
}

} // namespace
