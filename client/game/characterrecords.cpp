/*
 * Turns the records of the character sheet's pages into Lua tables: combat, offence, defence and
 * miscellaneous values, item summary, recent kills and deaths, and appearances. Each conversion
 * creates its table, stores the fields one by one and returns 1 for the single value it leaves on
 * the stack. The small entry records have conversions of their own, so a list of them can be
 * nested under a key of a page. Nothing is calculated, scaled or checked on the way: what the
 * record holds is what scripts see.
 */
#include "characterrecords.h"

#include <client/core/luavaluecasts.h>

namespace {

// The three augment lists of the miscellaneous page share their form: an array under the key, in the
// table below it.
void setAugments(const char* const key, const std::vector<SpellAugment>& augments)
{
    // The list is pushed first, so that the target table lies directly below it when setField
    // takes it off the stack.
    push_luavalue(augments);
    g_lua.setField(key);
}

} // namespace

// The armor, defense and weapon element keys come back in the offence or defence table. Each table
// is filled from its own record, so a change to one does not show in the others.
int push_luavalue(const CharacterCombatStats& stats)
{
    g_lua.createTable(0, 7);
    setLuaField("weaponElement", stats.weaponElement);
    setLuaField("weaponMaxHitChance", stats.weaponMaxHitChance);
    setLuaField("weaponElementDamage", stats.weaponElementDamage);
    setLuaField("weaponElementType", stats.weaponElementType);
    setLuaField("defense", stats.defense);
    setLuaField("armor", stats.armor);
    // The miscellaneous page calls its key haveBlesses instead; the two are separate names to
    // scripts and cannot be swapped.
    setLuaField("haveBlessings", stats.haveBlessings);
    return 1;
}

// The row carries its own range, so a script can find it by that value and need not rely on its
// place in a list.
int push_luavalue(const WeaponAccuracyEntry& entry)
{
    g_lua.createTable(0, 2);
    setLuaField("range", entry.range);
    setLuaField("chance", entry.chance);
    return 1;
}

int push_luavalue(const SpecificTargetDamage& entry)
{
    g_lua.createTable(0, 2);
    setLuaField("name", entry.name);
    setLuaField("value", entry.value);
    return 1;
}

// The element number is stored as a plain value, without the shift by 1 that the bestiary's combat
// table needs, because here it is not an array index.
int push_luavalue(const ElementalValue& entry)
{
    g_lua.createTable(0, 2);
    setLuaField("element", entry.element);
    setLuaField("value", entry.value);
    return 1;
}

// Both values go out as stored under neutral keys, so a script has to know from skillId how to
// read them.
int push_luavalue(const SkillBonusValues& entry)
{
    g_lua.createTable(0, 3);
    setLuaField("skillId", entry.skillId);
    setLuaField("valueA", entry.valueA);
    setLuaField("valueB", entry.valueB);
    return 1;
}

// Totals and their parts are separate fields, copied side by side. No total is summed here: if a
// part goes from 3 to 5, the total stays as it was until the record's own total is changed too.
int push_luavalue(const CharacterOffenceStats& stats)
{
    // The 60 matches the assignments below. A key added without raising it still works; Lua then
    // grows the table while it is being filled.
    g_lua.createTable(0, 60);
    setLuaField("critChanceTotal", stats.critChanceTotal);
    setLuaField("critChanceFlat", stats.critChanceFlat);
    // The four "Equipament" keys of this table are spelled unlike defenseEquipment and
    // mitigationEquipment in the defence table. A lookup with the wrong spelling yields nil
    // without an error.
    setLuaField("critChanceEquipament", stats.critChanceEquipament);
    setLuaField("critChanceImbuement", stats.critChanceImbuement);
    setLuaField("critChanceWheel", stats.critChanceWheel);
    setLuaField("critChanceConcoction", stats.critChanceConcoction);
    setLuaField("critDamageTotal", stats.critDamageTotal);
    setLuaField("critDamageFlat", stats.critDamageFlat);
    setLuaField("critDamageEquipament", stats.critDamageEquipament);
    setLuaField("critDamageImbuement", stats.critDamageImbuement);
    setLuaField("critDamageWheel", stats.critDamageWheel);
    setLuaField("critDamageConcoction", stats.critDamageConcoction);
    // The leech groups have an EventBonus part but no Flat or Concoction part, so key names built
    // from the critical hit pattern would miss here.
    setLuaField("lifeLeechTotal", stats.lifeLeechTotal);
    setLuaField("lifeLeechEquipament", stats.lifeLeechEquipament);
    setLuaField("lifeLeechImbuement", stats.lifeLeechImbuement);
    setLuaField("lifeLeechWheel", stats.lifeLeechWheel);
    setLuaField("lifeLeechEventBonus", stats.lifeLeechEventBonus);
    setLuaField("manaLeechTotal", stats.manaLeechTotal);
    setLuaField("manaLeechEquipament", stats.manaLeechEquipament);
    setLuaField("manaLeechImbuement", stats.manaLeechImbuement);
    setLuaField("manaLeechWheel", stats.manaLeechWheel);
    setLuaField("manaLeechEventBonus", stats.manaLeechEventBonus);
    // The whole value has no "Total" suffix here, and the same goes for flatDamage below; the
    // suffixed keys are the parts.
    setLuaField("onslaught", stats.onslaught);
    setLuaField("onslaughtBase", stats.onslaughtBase);
    setLuaField("onslaughtBonus", stats.onslaughtBonus);
    setLuaField("onslaughtEventBonus", stats.onslaughtEventBonus);
    setLuaField("cleavePercent", stats.cleavePercent);
    setLuaField("perfectShotDamage", stats.perfectShotDamage);
    setLuaField("flatDamage", stats.flatDamage);
    setLuaField("flatDamageBase", stats.flatDamageBase);
    setLuaField("flatDamageWheel", stats.flatDamageWheel);
    setLuaField("weaponAttack", stats.weaponAttack);
    setLuaField("weaponFlatModifier", stats.weaponFlatModifier);
    setLuaField("weaponDamage", stats.weaponDamage);
    setLuaField("weaponSkillType", stats.weaponSkillType);
    setLuaField("weaponSkillLevel", stats.weaponSkillLevel);
    setLuaField("weaponSkillModifier", stats.weaponSkillModifier);
    setLuaField("weaponElement", stats.weaponElement);
    setLuaField("weaponElementDamage", stats.weaponElementDamage);
    setLuaField("weaponElementType", stats.weaponElementType);
    setLuaField("weaponAccuracy", stats.weaponAccuracy);
    // The declared type of the field alone selects the conversion. Changing that type in the
    // record changes what scripts receive, a number or a nested table for instance, while this
    // line still compiles.
    setLuaField("damagePowerfulFoes", stats.damagePowerfulFoes);
    setLuaField("damageSpecificTargets", stats.damageSpecificTargets);
    setLuaField("damageElements", stats.damageElements);
    setLuaField("offensiveRuneDamage", stats.offensiveRuneDamage);
    setLuaField("autoAttackDamage", stats.autoAttackDamage);
    setLuaField("critDamageElements", stats.critDamageElements);
    setLuaField("critDamageOffensiveRunes", stats.critDamageOffensiveRunes);
    setLuaField("critDamageAutoAttack", stats.critDamageAutoAttack);
    setLuaField("lifeGainHit", stats.lifeGainHit);
    setLuaField("manaGainHit", stats.manaGainHit);
    setLuaField("lifeGainKill", stats.lifeGainKill);
    setLuaField("manaGainKill", stats.manaGainKill);
    setLuaField("extraDamageSkills", stats.extraDamageSkills);
    setLuaField("extraDamageSpells", stats.extraDamageSpells);
    setLuaField("extraHealingSpells", stats.extraHealingSpells);
    setLuaField("damageHighHp", stats.damageHighHp);
    setLuaField("damageLowHp", stats.damageLowHp);
    setLuaField("armorPenetration", stats.armorPenetration);
    setLuaField("elementalPierce", stats.elementalPierce);
    return 1;
}

// The four dodge keys also appear in the miscellaneous table, filled from a different record. Code
// that updates one record has to update the other if the two pages are to agree.
int push_luavalue(const CharacterDefenceStats& stats)
{
    g_lua.createTable(0, 21);
    setLuaField("dodgeTotal", stats.dodgeTotal);
    setLuaField("dodgeBase", stats.dodgeBase);
    setLuaField("dodgeBonus", stats.dodgeBonus);
    setLuaField("dodgeWheel", stats.dodgeWheel);
    setLuaField("magicShieldCapacity", stats.magicShieldCapacity);
    setLuaField("magicShieldCapacityFlat", stats.magicShieldCapacityFlat);
    setLuaField("magicShieldCapacityPercent", stats.magicShieldCapacityPercent);
    setLuaField("reflectPhysical", stats.reflectPhysical);
    setLuaField("armor", stats.armor);
    setLuaField("defense", stats.defense);
    setLuaField("defenseEquipment", stats.defenseEquipment);
    setLuaField("defenseSkillType", stats.defenseSkillType);
    setLuaField("shieldingSkill", stats.shieldingSkill);
    setLuaField("defenseWheel", stats.defenseWheel);
    // The value under the plain key comes ahead of its five parts: base, equipment, shield, wheel
    // and combat tactics. It is copied like them, not added up from them.
    setLuaField("mitigation", stats.mitigation);
    setLuaField("mitigationBase", stats.mitigationBase);
    setLuaField("mitigationEquipment", stats.mitigationEquipment);
    setLuaField("mitigationShield", stats.mitigationShield);
    setLuaField("mitigationWheel", stats.mitigationWheel);
    setLuaField("mitigationCombatTactics", stats.mitigationCombatTactics);
    setLuaField("resistances", stats.resistances);
    return 1;
}

// The duration is passed on as stored. It does not count down in Lua, so a script that shows the
// time left has to keep track of it itself.
int push_luavalue(const ActiveBonusEntry& entry)
{
    g_lua.createTable(0, 2);
    setLuaField("id", entry.id);
    setLuaField("duration", entry.duration);
    return 1;
}

// An entry does not say which of the three augment lists it belongs to; that is known only from
// the key its list is stored under.
int push_luavalue(const SpellAugment& augment)
{
    g_lua.createTable(0, 3);
    setLuaField("spellId", augment.spellId);
    setLuaField("type", augment.type);
    setLuaField("value", augment.value);
    return 1;
}

// Adds three augment lists to the plain values, all with the same entry form. They stay under
// separate keys, so a spell augmented from two sources is listed in both and its values are not
// merged.
int push_luavalue(const CharacterStats& stats)
{
    g_lua.createTable(0, 18);
    setLuaField("momentumTotal", stats.momentumTotal);
    setLuaField("momentumBase", stats.momentumBase);
    setLuaField("momentumBonus", stats.momentumBonus);
    setLuaField("momentumWheel", stats.momentumWheel);
    setLuaField("dodgeTotal", stats.dodgeTotal);
    setLuaField("dodgeBase", stats.dodgeBase);
    setLuaField("dodgeBonus", stats.dodgeBonus);
    setLuaField("dodgeWheel", stats.dodgeWheel);
    setLuaField("damageReflectionTotal", stats.damageReflectionTotal);
    setLuaField("damageReflectionBase", stats.damageReflectionBase);
    setLuaField("damageReflectionBonus", stats.damageReflectionBonus);
    setLuaField("haveBlesses", stats.haveBlesses);
    setLuaField("totalBlesses", stats.totalBlesses);
    setLuaField("concoctions", stats.concoctions);
    setLuaField("activeFoods", stats.activeFoods);
    setAugments("weaponProficiencyAugments", stats.weaponProficiencyAugments);
    setAugments("wheelAugments", stats.wheelAugments);
    setAugments("equippedAugments", stats.equippedAugments);
    return 1;
}

// The tier sits beside the item id, so two entries can share an itemId and still differ; a script
// that indexes entries by id alone would overwrite one with the other.
int push_luavalue(const ItemSummaryEntry& entry)
{
    g_lua.createTable(0, 3);
    setLuaField("itemId", entry.itemId);
    setLuaField("tier", entry.tier);
    setLuaField("amount", entry.amount);
    return 1;
}

// The five places are kept apart and no overall amount is formed. With 3 of an item in the depot
// and 2 in the inbox, a script sees 3 and 2 and has to add them to get 5.
int push_luavalue(const CharacterItemSummary& summary)
{
    g_lua.createTable(0, 5);
    setLuaField("inventory", summary.inventory);
    setLuaField("store", summary.store);
    setLuaField("stash", summary.stash);
    setLuaField("depot", summary.depot);
    setLuaField("inbox", summary.inbox);
    return 1;
}

// The timestamp is handed over unformatted, leaving the choice of date format to the script.
int push_luavalue(const RecentKillEntry& entry)
{
    g_lua.createTable(0, 3);
    setLuaField("timestamp", entry.timestamp);
    setLuaField("description", entry.description);
    setLuaField("status", entry.status);
    return 1;
}

// The text is under "cause" here and under "description" for kills, so one script routine cannot
// read both lists by the same key.
int push_luavalue(const RecentDeathEntry& entry)
{
    g_lua.createTable(0, 2);
    setLuaField("timestamp", entry.timestamp);
    setLuaField("cause", entry.cause);
    return 1;
}

// Four colours for the outfit and four for the mount. The outfit and mount entries below carry no
// colours, so a script that draws one has to combine it with this table.
int push_luavalue(const AppearanceColors& colors)
{
    g_lua.createTable(0, 8);
    setLuaField("lookHead", colors.lookHead);
    setLuaField("lookBody", colors.lookBody);
    setLuaField("lookLegs", colors.lookLegs);
    setLuaField("lookFeet", colors.lookFeet);
    setLuaField("lookMountHead", colors.lookMountHead);
    setLuaField("lookMountBody", colors.lookMountBody);
    setLuaField("lookMountLegs", colors.lookMountLegs);
    setLuaField("lookMountFeet", colors.lookMountFeet);
    return 1;
}

// isCurrent marks the entry itself, so the choice survives when a script sorts or filters the
// list. Of the three appearance entries this is the one with addons.
int push_luavalue(const CharacterOutfitEntry& entry)
{
    g_lua.createTable(0, 5);
    setLuaField("lookType", entry.lookType);
    setLuaField("name", entry.name);
    setLuaField("addons", entry.addons);
    setLuaField("type", entry.type);
    setLuaField("isCurrent", entry.isCurrent);
    return 1;
}

// The identifying key is mountId here, while outfits and familiars use lookType; code shared
// between the three lists has to allow for that.
int push_luavalue(const CharacterMountEntry& entry)
{
    g_lua.createTable(0, 4);
    setLuaField("mountId", entry.mountId);
    setLuaField("name", entry.name);
    setLuaField("type", entry.type);
    setLuaField("isCurrent", entry.isCurrent);
    return 1;
}

// Has the same keys as an outfit entry except addons, which therefore reads as nil here.
int push_luavalue(const CharacterFamiliarEntry& entry)
{
    g_lua.createTable(0, 4);
    setLuaField("lookType", entry.lookType);
    setLuaField("name", entry.name);
    setLuaField("type", entry.type);
    setLuaField("isCurrent", entry.isCurrent);
    return 1;
}
