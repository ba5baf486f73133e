// The pages of the character sheet as the server sends them (the combat, offence, defence and
// miscellaneous statistics, the item summary, recent kills and deaths and the appearances): plain
// records filled by the protocol's parser and handed to scripts as tables. The field names are the
// tables' keys, spelled as scripts know them, in the order scripts are told of them. Logic thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <framework/luaengine/luainterface.h>

// The combat page. "weaponElementDamage" is a whole number here, a fraction in the offence page.
struct CharacterCombatStats
{
    uint8_t weaponElement { 0 };
    uint16_t weaponMaxHitChance { 0 };
    uint8_t weaponElementDamage { 0 };
    uint8_t weaponElementType { 0 };
    uint16_t defense { 0 };
    uint16_t armor { 0 };
    uint8_t haveBlessings { 0 };
};

struct WeaponAccuracyEntry
{
    uint8_t range { 0 };
    double chance { 0 };
};

struct SpecificTargetDamage
{
    std::string name;
    double value { 0 };
};

struct ElementalValue
{
    uint8_t element { 0 };
    double value { 0 };
};

struct SkillBonusValues
{
    uint8_t skillId { 0 };
    double valueA { 0 };
    double valueB { 0 };
};

// The offence page. What a client version does not send stays 0 or empty.
struct CharacterOffenceStats
{
    double critChanceTotal { 0 };
    double critChanceFlat { 0 };
    double critChanceEquipament { 0 };
    double critChanceImbuement { 0 };
    double critChanceWheel { 0 };
    double critChanceConcoction { 0 };
    double critDamageTotal { 0 };
    double critDamageFlat { 0 };
    double critDamageEquipament { 0 };
    double critDamageImbuement { 0 };
    double critDamageWheel { 0 };
    double critDamageConcoction { 0 };
    double lifeLeechTotal { 0 };
    double lifeLeechEquipament { 0 };
    double lifeLeechImbuement { 0 };
    double lifeLeechWheel { 0 };
    double lifeLeechEventBonus { 0 };
    double manaLeechTotal { 0 };
    double manaLeechEquipament { 0 };
    double manaLeechImbuement { 0 };
    double manaLeechWheel { 0 };
    double manaLeechEventBonus { 0 };
    double onslaught { 0 };
    double onslaughtBase { 0 };
    double onslaughtBonus { 0 };
    double onslaughtEventBonus { 0 };
    double cleavePercent { 0 };
    std::vector<uint16_t> perfectShotDamage;
    uint16_t flatDamage { 0 };
    uint16_t flatDamageBase { 0 };
    uint16_t flatDamageWheel { 0 };
    uint16_t weaponAttack { 0 };
    uint16_t weaponFlatModifier { 0 };
    uint16_t weaponDamage { 0 };
    uint8_t weaponSkillType { 0 };
    uint16_t weaponSkillLevel { 0 };
    uint16_t weaponSkillModifier { 0 };
    uint8_t weaponElement { 0 };
    double weaponElementDamage { 0 };
    uint8_t weaponElementType { 0 };
    std::vector<WeaponAccuracyEntry> weaponAccuracy;
    double damagePowerfulFoes { 0 };
    std::vector<SpecificTargetDamage> damageSpecificTargets;
    std::vector<ElementalValue> damageElements;
    double offensiveRuneDamage { 0 };
    double autoAttackDamage { 0 };
    std::vector<ElementalValue> critDamageElements;
    double critDamageOffensiveRunes { 0 };
    double critDamageAutoAttack { 0 };
    uint16_t lifeGainHit { 0 };
    uint16_t manaGainHit { 0 };
    uint16_t lifeGainKill { 0 };
    uint16_t manaGainKill { 0 };
    std::vector<SkillBonusValues> extraDamageSkills;
    std::vector<SkillBonusValues> extraDamageSpells;
    std::vector<SkillBonusValues> extraHealingSpells;
    double damageHighHp { 0 };
    double damageLowHp { 0 };
    double armorPenetration { 0 };
    std::vector<ElementalValue> elementalPierce;
};

struct CharacterDefenceStats
{
    double dodgeTotal { 0 };
    double dodgeBase { 0 };
    double dodgeBonus { 0 };
    double dodgeWheel { 0 };
    uint32_t magicShieldCapacity { 0 };
    uint16_t magicShieldCapacityFlat { 0 };
    double magicShieldCapacityPercent { 0 };
    uint16_t reflectPhysical { 0 };
    uint16_t armor { 0 };
    uint16_t defense { 0 };
    uint16_t defenseEquipment { 0 };
    uint8_t defenseSkillType { 0 };
    uint16_t shieldingSkill { 0 };
    uint16_t defenseWheel { 0 };
    double mitigation { 0 };
    double mitigationBase { 0 };
    double mitigationEquipment { 0 };
    double mitigationShield { 0 };
    double mitigationWheel { 0 };
    double mitigationCombatTactics { 0 };
    std::vector<ElementalValue> resistances;
};

struct ActiveBonusEntry
{
    uint16_t id { 0 };
    uint32_t duration { 0 };
};

struct SpellAugment
{
    uint16_t spellId { 0 };
    uint8_t type { 0 };
    double value { 0 };
};

// The miscellaneous page.
struct CharacterStats
{
    double momentumTotal { 0 };
    double momentumBase { 0 };
    double momentumBonus { 0 };
    double momentumWheel { 0 };
    double dodgeTotal { 0 };
    double dodgeBase { 0 };
    double dodgeBonus { 0 };
    double dodgeWheel { 0 };
    double damageReflectionTotal { 0 };
    double damageReflectionBase { 0 };
    double damageReflectionBonus { 0 };
    uint8_t haveBlesses { 0 };
    uint8_t totalBlesses { 0 };
    std::vector<ActiveBonusEntry> concoctions;
    std::vector<ActiveBonusEntry> activeFoods;
    std::vector<SpellAugment> weaponProficiencyAugments;
    std::vector<SpellAugment> wheelAugments;
    std::vector<SpellAugment> equippedAugments;
};

struct ItemSummaryEntry
{
    uint16_t itemId { 0 };
    uint8_t tier { 0 };
    uint32_t amount { 0 };
};

// The item summary page: what the character owns, by where it is kept.
struct CharacterItemSummary
{
    std::vector<ItemSummaryEntry> inventory;
    std::vector<ItemSummaryEntry> store;
    std::vector<ItemSummaryEntry> stash;
    std::vector<ItemSummaryEntry> depot;
    std::vector<ItemSummaryEntry> inbox;
};

struct RecentKillEntry
{
    uint32_t timestamp { 0 };
    std::string description;
    uint8_t status { 0 };
};

struct RecentDeathEntry
{
    uint32_t timestamp { 0 };
    std::string cause;
};

// The colours of the appearances page: the outfit's and the mount's.
struct AppearanceColors
{
    uint8_t lookHead { 0 };
    uint8_t lookBody { 0 };
    uint8_t lookLegs { 0 };
    uint8_t lookFeet { 0 };
    uint8_t lookMountHead { 0 };
    uint8_t lookMountBody { 0 };
    uint8_t lookMountLegs { 0 };
    uint8_t lookMountFeet { 0 };
};

// The outfits, mounts and familiars of the appearances page. "isCurrent" is a number: non-zero marks
// the one worn.
struct CharacterOutfitEntry
{
    uint16_t lookType { 0 };
    std::string name;
    uint8_t addons { 0 };
    uint8_t type { 0 };
    uint32_t isCurrent { 0 };
};

struct CharacterMountEntry
{
    uint16_t mountId { 0 };
    std::string name;
    uint8_t type { 0 };
    uint32_t isCurrent { 0 };
};

struct CharacterFamiliarEntry
{
    uint16_t lookType { 0 };
    std::string name;
    uint8_t type { 0 };
    uint32_t isCurrent { 0 };
};

int push_luavalue(const CharacterCombatStats& stats);
int push_luavalue(const WeaponAccuracyEntry& entry);
int push_luavalue(const SpecificTargetDamage& entry);
int push_luavalue(const ElementalValue& entry);
int push_luavalue(const SkillBonusValues& entry);
int push_luavalue(const CharacterOffenceStats& stats);
int push_luavalue(const CharacterDefenceStats& stats);
int push_luavalue(const ActiveBonusEntry& entry);
int push_luavalue(const SpellAugment& augment);
int push_luavalue(const CharacterStats& stats);
int push_luavalue(const ItemSummaryEntry& entry);
int push_luavalue(const CharacterItemSummary& summary);
int push_luavalue(const RecentKillEntry& entry);
int push_luavalue(const RecentDeathEntry& entry);
int push_luavalue(const AppearanceColors& colors);
int push_luavalue(const CharacterOutfitEntry& entry);
int push_luavalue(const CharacterMountEntry& entry);
int push_luavalue(const CharacterFamiliarEntry& entry);
