// The bestiary pages and the general page of the character sheet as the server sends them: plain
// records filled by the protocol's parsers and handed to scripts as tables. The field names are
// the tables' keys, spelled as scripts know them. Logic thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <framework/luaengine/luainterface.h>

// One score line of the highscores page, its fields in the order sent; scripts get it as an array.
using HighscoreEntry
    = std::tuple<uint32_t, std::string, std::string, uint8_t, std::string, uint16_t, uint8_t, uint64_t>;

// One creature class of the bestiary's class list.
struct BestiaryRaceData
{
    uint8_t race { 0 }; // the class's number in the list, from 0
    std::string bestClass;
    uint16_t count { 0 };
    uint16_t unlockedCount { 0 };
};

// One creature of a class overview.
struct BestiaryOverviewMonster
{
    uint16_t id { 0 };
    uint8_t currentLevel { 0 };
    uint8_t occurrence { 0 };
    uint16_t creatureAnimusMasteryBonus { 0 };
};

struct BestiaryLootItem
{
    uint16_t itemId { 0 };
    uint8_t diffculty { 0 };
    uint8_t specialEvent { 0 };
    std::string name;
    uint8_t amount { 0 };
};

// The bestiary page of one creature; what a page holds grows with the knowledge level reached.
struct BestiaryMonsterData
{
    uint16_t id { 0 };
    std::string className; // the "class" key
    uint8_t currentLevel { 0 };
    uint16_t AnimusMasteryBonus { 0 };
    uint16_t AnimusMasteryPoints { 0 };
    uint32_t killCounter { 0 };
    uint16_t thirdDifficulty { 0 };
    uint16_t secondUnlock { 0 };
    uint16_t lastProgressKillCount { 0 };
    uint8_t difficulty { 0 };
    uint8_t ocorrence { 0 };
    std::vector<BestiaryLootItem> loot;
    // From level 2.
    uint16_t charmValue { 0 };
    uint8_t attackMode { 0 };
    uint32_t maxHealth { 0 };
    uint32_t experience { 0 };
    uint16_t speed { 0 };
    uint16_t armor { 0 };
    double mitigation { 0 };
    // From level 3: the value of each element the server named, by element number.
    std::map<uint8_t, uint16_t> combat;
    std::string location;
};

struct BestiaryCharm
{
    uint8_t id { 0 };
    std::string name;
    std::string description;
    uint16_t unlockPrice { 0 };
    bool unlocked { false };
    bool asignedStatus { false };
    uint16_t raceId { 0 };
    uint32_t removeRuneCost { 0 };
    uint8_t availableCharmSlots { 0 };
    uint8_t tier { 0 };
};

struct BestiaryCharmsData
{
    // Older servers send the charm points, newer ones the cost of resetting every charm.
    uint64_t resetAllCharmsCost { 0 };
    uint8_t availableCharmSlots { 0 };
    uint32_t points { 0 };
    std::vector<BestiaryCharm> charms;
    std::vector<uint16_t> finishedMonsters;
};

// The general page of the character sheet.
struct CharacterGeneralStats
{
    uint64_t xperiencee { 0 };
    uint16_t level { 0 };
    uint16_t levelPercent { 0 };
    uint16_t baseExpGain { 0 };
    uint16_t lowLevelExpBonus { 0 };
    uint16_t XpBoostPercent { 0 };
    uint16_t staminaExpBonus { 0 };
    uint16_t XpBoostBonusRemainingTime { 0 };
    uint8_t canBuyXpBoost { 0 };
    uint32_t health { 0 };
    uint32_t maxHealth { 0 };
    uint32_t mana { 0 };
    uint32_t maxMana { 0 };
    uint8_t soul { 0 };
    uint16_t staminaMinutes { 0 };
    uint16_t regenerationCondition { 0 };
    uint16_t offlineTrainingTime { 0 };
    uint16_t speed { 0 };
    uint16_t baseSpeed { 0 };
    uint32_t capacity { 0 };
    uint32_t baseCapacity { 0 };
    uint32_t freeCapacity { 0 };
    uint16_t magicLevel { 0 };
    uint16_t baseMagicLevel { 0 };
    uint16_t loyaltyMagicLevel { 0 };
    uint16_t magicLevelPercent { 0 };
};

int push_luavalue(const BestiaryRaceData& data);
int push_luavalue(const BestiaryOverviewMonster& monster);
int push_luavalue(const BestiaryLootItem& item);
// "charmValue" to "mitigation" only from level 2, "combat" (keyed by element number + 1, without
// the elements not sent) and "location" only from level 3.
int push_luavalue(const BestiaryMonsterData& data);
int push_luavalue(const BestiaryCharm& charm);
int push_luavalue(const BestiaryCharmsData& data);
int push_luavalue(const CharacterGeneralStats& stats);
