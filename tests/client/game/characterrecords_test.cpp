// The character sheet's and the inspection's records as scripts see them: every key present with empty
// lists as empty tables, flag-like integers as numbers, small fields unsigned and wide ones whole, lists
// in their native order, bytes kept as stored, an empty item reference as a missing key, and an item
// that outlives its record.
#include <gtest/gtest.h>

#include <client/game/characterrecords.h>
#include <client/game/inspectionrecords.h>
#include <client/objects/item.h>

#include "luarecordtest.h"

namespace {

class CharacterRecords : public LuaRecordTest
{
};

// keys() gives a record's key names as one sorted string, so a missing, extra or renamed key
// changes it. The spellings are what scripts use and must match to the letter: the offence record
// has critChanceEquipament, the defence record defenseEquipment.
TEST_F(CharacterRecords, EmptyRecordsHaveEveryKeyAndEmptyTables)
{
    setGlobal("combat", CharacterCombatStats {});
    setGlobal("offence", CharacterOffenceStats {});
    setGlobal("defence", CharacterDefenceStats {});
    setGlobal("misc", CharacterStats {});
    setGlobal("summary", CharacterItemSummary {});
    // An empty vector still has its element type, which picks the conversion for the list when
    // there is no element to go by.
    setGlobal("kills", std::vector<RecentKillEntry> {});
    setGlobal("deaths", std::vector<RecentDeathEntry> {});
    setGlobal("colors", AppearanceColors {});
    // The key strings are compared first, because ipairs stops at the first nil and would skip the
    // rest of the lists if a field were missing. The two blessing flags must be numbers: 0 counts
    // as true in Lua, so scripts have to compare them instead of testing them bare.
    run(R"lua(
        assert(keys(combat) == 'armor defense haveBlessings weaponElement weaponElementDamage weaponElementType '
            .. 'weaponMaxHitChance', keys(combat))
        assert(keys(offence) == 'armorPenetration autoAttackDamage cleavePercent critChanceConcoction '
            .. 'critChanceEquipament critChanceFlat critChanceImbuement critChanceTotal critChanceWheel '
            .. 'critDamageAutoAttack critDamageConcoction critDamageElements critDamageEquipament critDamageFlat '
            .. 'critDamageImbuement critDamageOffensiveRunes critDamageTotal critDamageWheel damageElements '
            .. 'damageHighHp damageLowHp damagePowerfulFoes damageSpecificTargets elementalPierce extraDamageSkills '
            .. 'extraDamageSpells extraHealingSpells flatDamage flatDamageBase flatDamageWheel lifeGainHit '
            .. 'lifeGainKill lifeLeechEquipament lifeLeechEventBonus lifeLeechImbuement lifeLeechTotal '
            .. 'lifeLeechWheel manaGainHit manaGainKill manaLeechEquipament manaLeechEventBonus manaLeechImbuement '
            .. 'manaLeechTotal manaLeechWheel offensiveRuneDamage onslaught onslaughtBase onslaughtBonus '
            .. 'onslaughtEventBonus perfectShotDamage weaponAccuracy weaponAttack weaponDamage weaponElement '
            .. 'weaponElementDamage weaponElementType weaponFlatModifier weaponSkillLevel weaponSkillModifier '
            .. 'weaponSkillType', keys(offence))
        assert(keys(defence) == 'armor defense defenseEquipment defenseSkillType defenseWheel dodgeBase dodgeBonus '
            .. 'dodgeTotal dodgeWheel magicShieldCapacity magicShieldCapacityFlat magicShieldCapacityPercent '
            .. 'mitigation mitigationBase mitigationCombatTactics mitigationEquipment mitigationShield '
            .. 'mitigationWheel reflectPhysical resistances shieldingSkill', keys(defence))
        assert(keys(misc) == 'activeFoods concoctions damageReflectionBase damageReflectionBonus '
            .. 'damageReflectionTotal dodgeBase dodgeBonus dodgeTotal dodgeWheel equippedAugments haveBlesses '
            .. 'momentumBase momentumBonus momentumTotal momentumWheel totalBlesses weaponProficiencyAugments '
            .. 'wheelAugments', keys(misc))
        assert(keys(summary) == 'depot inbox inventory stash store', keys(summary))
        assert(keys(colors) == 'lookBody lookFeet lookHead lookLegs lookMountBody lookMountFeet lookMountHead '
            .. 'lookMountLegs', keys(colors))
        local lists = { offence.perfectShotDamage, offence.weaponAccuracy, offence.damageSpecificTargets,
            offence.damageElements, offence.critDamageElements, offence.extraDamageSkills, offence.extraDamageSpells,
            offence.extraHealingSpells, offence.elementalPierce, defence.resistances, misc.concoctions,
            misc.activeFoods, misc.weaponProficiencyAugments, misc.wheelAugments, misc.equippedAugments,
            summary.inventory, summary.store, summary.stash, summary.depot, summary.inbox, kills, deaths }
        assert(#lists == 22)
        for i, list in ipairs(lists) do
            assert(type(list) == 'table' and next(list) == nil, i)
        end
        assert(type(combat.haveBlessings) == 'number' and type(misc.haveBlesses) == 'number')
    )lua");
}

TEST_F(CharacterRecords, ValuesKeepTheirWidthTypeAndOrder)
{
    CharacterCombatStats combat;
    // 255 and 65535 are the largest values of one and two bytes; read as signed numbers of that
    // width they would both arrive as -1.
    combat.weaponElementDamage = 255;
    combat.weaponMaxHitChance = 65535;
    combat.haveBlessings = 0;
    CharacterOffenceStats offence;
    // The same key holds a whole number in the combat record and a fraction here. 12.75, 0.5 and
    // 0.125 are exact in binary, so the script can compare them with ==.
    offence.weaponElementDamage = 12.75;
    offence.critChanceFlat = 0.5;
    // Neither ascending nor descending, so a sort on the way to Lua would show.
    offence.perfectShotDamage = { 3, 65535, 1 };
    // The length is needed: built from the literal alone, the string would end at the zero byte
    // and hold just the first letter.
    offence.damageSpecificTargets = { { "Rat", 1.5 }, { std::string("a\0b", 3), -2 } };
    offence.extraDamageSpells = { { 9, 0.25, 4 }, { 1, 0, 0 } };
    offence.weaponAccuracy = { { 255, 0.125 } };
    CharacterDefenceStats defence;
    defence.magicShieldCapacity = 0xFFFFFFFF;
    defence.resistances = { { 4, 0.5 }, { 1, 0.25 } };
    CharacterStats misc;
    misc.haveBlesses = 1;
    // The duration has just the top bit of 32 set, 2147483648, which a signed read would turn
    // negative.
    misc.concoctions = { { 65535, 0x80000000 }, { 2, 1 } };
    misc.wheelAugments = { { 7, 255, 2.5 } };
    // weaponProficiencyAugments is left empty, so the script's next() check shows that entries of
    // the two other augment lists do not end up in it.
    misc.equippedAugments = { { 1, 1, 1 }, { 2, 2, 2 } };
    CharacterItemSummary summary;
    // The values are item id, tier and amount, in that order. Item 116 stays ahead of 108, so the
    // list is not sorted by id.
    summary.stash = { { 116, 2, 0xFFFFFFFF }, { 108, 0, 1 } };
    setGlobal("combat", combat);
    setGlobal("offence", offence);
    setGlobal("defence", defence);
    setGlobal("misc", misc);
    setGlobal("summary", summary);
    setGlobal("kills", std::vector<RecentKillEntry> { { 0x80000000, std::string("x\0y", 3), 255 }, { 1, "b", 0 } });
    setGlobal("deaths", std::vector<RecentDeathEntry> { { 0xFFFFFFFF, "a rat" } });
    // Inside the raw string a backslash and a zero stay two characters, and Lua turns them into
    // the zero byte. The check that the name has length 3 catches a string cut at that byte.
    run(R"lua(
        assert(combat.weaponElementDamage == 255 and combat.weaponElementDamage == math.floor(combat.weaponElementDamage))
        assert(combat.weaponMaxHitChance == 65535 and combat.haveBlessings == 0)
        assert(offence.weaponElementDamage == 12.75 and offence.critChanceFlat == 0.5)
        assert(table.concat(offence.perfectShotDamage, ',') == '3,65535,1')
        assert(offence.damageSpecificTargets[1].name == 'Rat' and offence.damageSpecificTargets[2].name == 'a\0b')
        assert(#offence.damageSpecificTargets[2].name == 3 and offence.damageSpecificTargets[2].value == -2)
        assert(keys(offence.extraDamageSpells[1]) == 'skillId valueA valueB')
        assert(offence.extraDamageSpells[1].skillId == 9 and offence.extraDamageSpells[2].skillId == 1)
        assert(keys(offence.weaponAccuracy[1]) == 'chance range' and offence.weaponAccuracy[1].range == 255)
        assert(defence.magicShieldCapacity == 4294967295)
        assert(keys(defence.resistances[1]) == 'element value' and defence.resistances[2].element == 1)
        assert(misc.haveBlesses == 1 and type(misc.haveBlesses) == 'number')
        assert(keys(misc.concoctions[1]) == 'duration id')
        assert(misc.concoctions[1].id == 65535 and misc.concoctions[1].duration == 2147483648)
        assert(misc.concoctions[2].id == 2)
        assert(keys(misc.wheelAugments[1]) == 'spellId type value' and misc.wheelAugments[1].type == 255)
        assert(misc.equippedAugments[1].spellId == 1 and misc.equippedAugments[2].spellId == 2)
        assert(next(misc.weaponProficiencyAugments) == nil)
        assert(keys(summary.stash[1]) == 'amount itemId tier')
        assert(summary.stash[1].amount == 4294967295 and summary.stash[1].tier == 2 and summary.stash[2].itemId == 108)
        assert(keys(kills[1]) == 'description status timestamp')
        assert(kills[1].timestamp == 2147483648 and kills[1].description == 'x\0y' and kills[1].status == 255)
        assert(kills[2].description == 'b')
        assert(keys(deaths[1]) == 'cause timestamp' and deaths[1].timestamp == 4294967295)
    )lua");
}

// The three kinds of entry look alike but differ in keys: a mount has mountId where the others
// have lookType, and addons exists for outfits alone.
TEST_F(CharacterRecords, AppearanceEntriesHaveTheirOwnKeys)
{
    // isCurrent passes through as a full 32-bit number, 4294967295 here, so a script has to test
    // it against 0 rather than 1.
    setGlobal(
        "outfits", std::vector<CharacterOutfitEntry> { { 65535, "Citizen", 3, 1, 0xFFFFFFFF }, { 2, "B", 0, 0, 0 } });
    setGlobal("mounts", std::vector<CharacterMountEntry> { { 5, "Horse", 2, 1 } });
    setGlobal("familiars", std::vector<CharacterFamiliarEntry> { { 9, "Cat", 0, 0 } });
    // The script reads the first and last of each group of four: 1 and 4 for head and feet, 255
    // and 8 for those of the mount.
    setGlobal("colors", AppearanceColors { 1, 2, 3, 4, 255, 6, 7, 8 });
    run(R"lua(
        assert(keys(outfits[1]) == 'addons isCurrent lookType name type', keys(outfits[1]))
        assert(keys(mounts[1]) == 'isCurrent mountId name type', keys(mounts[1]))
        assert(keys(familiars[1]) == 'isCurrent lookType name type', keys(familiars[1]))
        assert(outfits[1].lookType == 65535 and outfits[1].isCurrent == 4294967295 and outfits[2].name == 'B')
        assert(type(mounts[1].isCurrent) == 'number' and mounts[1].isCurrent ~= 0 and familiars[1].isCurrent == 0)
        assert(colors.lookHead == 1 and colors.lookFeet == 4 and colors.lookMountHead == 255 and colors.lookMountFeet == 8)
    )lua");
}

TEST_F(CharacterRecords, InspectionsWithoutItemLeaveTheKeyOutAndAnItemOutlivesItsRecord)
{
    ItemPtr sword = Item::create(3031);
    // A weak pointer tells whether the item is alive without keeping it alive itself.
    const std::weak_ptr<Item> watched = sword;
    {
        // The block ends the life of the native records before the script looks at the globals, so
        // what Lua holds must not point back into them.
        CharacterInspection inspection;
        inspection.creatureId = 0xFFFFFFFF;
        inspection.inventoryItems.push_back({ 1, "held", sword, { 65535, 2 }, { { "Armor", "5" } } });
        // With a null item, .item reads as nil in the script, while the empty lists still arrive
        // as empty tables.
        inspection.inventoryItems.push_back({ 2, "unknown", nullptr, {}, {} });
        inspection.playerDescriptions.push_back({ std::string("Le\0vel", 6), std::string("8\0", 2) });
        // This record has an optional item of its own, unset here, and the script expects its key
        // to be missing in the same way.
        ItemInspection item;
        item.name = "nothing";
        setGlobal("inspection", inspection);
        setGlobal("detail", item);
    }
    sword.reset();
    // The collector runs before the checks, so an item that Lua did not hold on to would be gone
    // by now. The second pass can free what the finalizers of the first released.
    run("collectgarbage() collectgarbage()");
    run(R"lua(
        assert(keys(inspection) == 'creatureId inspectionType inventoryItems outfit playerDescriptions playerName')
        assert(inspection.creatureId == 4294967295)
        assert(keys(inspection.inventoryItems[1]) == 'descriptions imbuements item name slot')
        assert(keys(inspection.inventoryItems[2]) == 'descriptions imbuements name slot')
        assert(table.concat(inspection.inventoryItems[1].imbuements, ',') == '65535,2')
        assert(next(inspection.inventoryItems[2].imbuements) == nil and next(inspection.inventoryItems[2].descriptions) == nil)
        local pair = inspection.playerDescriptions[1]
        assert(pair.key == 'Le\0vel' and #pair.key == 6 and pair.value == '8\0' and #pair.value == 2)
        assert(keys(detail) == 'creatureId descriptions imbuements inspectionType name', keys(detail))
    )lua");
    // Only the script holds the item now, and the object still answers.
    ASSERT_FALSE(watched.expired());
    g_lua.evaluateExpression("inspection.inventoryItems[1].item:getId()");
    // lock() cannot return null here, because the assertion above has already stopped the test if
    // the item was gone.
    EXPECT_EQ(g_lua.popInteger(), static_cast<long>(watched.lock()->getId()));
    // Clearing the global drops the table and, once collected, the item with it. An expired
    // pointer then shows that the conversion left no further reference behind.
    run("inspection = nil collectgarbage() collectgarbage()");
    EXPECT_TRUE(watched.expired());
}

} // namespace
