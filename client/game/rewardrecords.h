// The daily reward collection and the party hunt analyser's lines as the server sends them, and their
// Lua forms. Logic thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DailyRewardItem
{
    uint16_t itemId { 0 };
    std::string name;
    uint32_t weight { 0 };
};

struct DailyRewardBundleItem
{
    uint8_t bundleType { 0 };
    uint16_t itemId { 0 };
    std::string name;
    uint8_t count { 0 };
};

struct DailyRewardDay
{
    uint8_t redeemMode { 0 };
    uint8_t itemsToSelect { 0 };
    std::vector<DailyRewardItem> selectableItems;
    std::vector<DailyRewardBundleItem> bundleItems;
};

struct DailyRewardBonus
{
    std::string name;
    uint8_t id { 0 };
};

struct DailyRewardCollection
{
    uint8_t days { 0 };
    std::vector<DailyRewardDay> freeRewards;
    std::vector<DailyRewardDay> premiumRewards;
    std::vector<DailyRewardBonus> bonuses;
    uint8_t maxUnlockableDragons { 0 };
};

// One line of totals of a party member. "highlight" stays a number in Lua; the 64-bit totals arrive
// exact up to 2^53.
struct PartyMemberAnalyzerData
{
    uint32_t memberID { 0 };
    uint8_t highlight { 0 };
    uint64_t loot { 0 };
    uint64_t supply { 0 };
    uint64_t damage { 0 };
    uint64_t healing { 0 };
};

struct PartyMemberName
{
    uint32_t memberID { 0 };
    std::string memberName;
};

int push_luavalue(const DailyRewardItem& item);
int push_luavalue(const DailyRewardBundleItem& item);
int push_luavalue(const DailyRewardDay& day);
int push_luavalue(const DailyRewardBonus& bonus);
int push_luavalue(const DailyRewardCollection& collection);
int push_luavalue(const PartyMemberAnalyzerData& data);
int push_luavalue(const PartyMemberName& name);
