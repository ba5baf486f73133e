// The daily reward collection as the server sends it and its Lua form. Logic thread only.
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

int push_luavalue(const DailyRewardItem& item);
int push_luavalue(const DailyRewardBundleItem& item);
int push_luavalue(const DailyRewardDay& day);
int push_luavalue(const DailyRewardBonus& bonus);
int push_luavalue(const DailyRewardCollection& collection);
