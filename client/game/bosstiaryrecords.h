// The bosstiary list and its boss slots, the soulseal list and the boss cooldowns: plain records
// filled from server messages and handed to scripts as tables whose keys are the field names.
// Logic thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <client/things/outfit.h>

#include <framework/luaengine/luainterface.h>

// One boss race of the bosstiary list.
struct BosstiaryData
{
    uint32_t raceId { 0 };
    uint8_t category { 0 };
    uint32_t kills { 0 };
    uint8_t isTrackerActived { 0 };
};

// What one boss slot holds.
struct BosstiarySlot
{
    uint8_t bossRace { 0 };
    uint32_t killCount { 0 };
    uint16_t lootBonus { 0 };
    uint8_t killBonus { 0 };
    uint8_t bossRaceRepeat { 0 };
    uint32_t removePrice { 0 };
    uint8_t inactive { 0 };
};

struct BossUnlocked
{
    uint32_t bossId { 0 };
    uint8_t bossRace { 0 };
};

// The boss slots page: an empty slot has no slot record, and its key stays absent in Lua.
struct BosstiarySlotsData
{
    uint32_t playerPoints { 0 };
    uint32_t totalPointsNextBonus { 0 };
    uint16_t currentBonus { 0 };
    uint16_t nextBonus { 0 };
    bool isSlotOneUnlocked { false };
    uint32_t bossIdSlotOne { 0 };
    std::optional<BosstiarySlot> slotOneData;
    bool isSlotTwoUnlocked { false };
    uint32_t bossIdSlotTwo { 0 };
    std::optional<BosstiarySlot> slotTwoData;
    bool isTodaySlotUnlocked { false };
    uint32_t boostedBossId { 0 };
    std::optional<BosstiarySlot> todaySlotData;
    bool bossesUnlocked { false };
    std::vector<BossUnlocked> bossesUnlockedData;
};

// One race of the soulseal list.
struct SoulsealEntry
{
    std::string name;
    uint16_t raceId { 0 };
    uint16_t soulsealPoints { 0 };
    uint8_t category { 0 };
    uint8_t done { 0 }; // any value but 0 reaches Lua as true
    Outfit outfit;
};

struct BossCooldown
{
    uint32_t bossRaceId { 0 };
    uint64_t cooldownTime { 0 };
};

int push_luavalue(const BosstiaryData& data);
int push_luavalue(const BosstiarySlot& slot);
int push_luavalue(const BossUnlocked& boss);
int push_luavalue(const BosstiarySlotsData& data);
int push_luavalue(const SoulsealEntry& entry);
int push_luavalue(const BossCooldown& cooldown);
