// The item forge's records as the forge messages fill them, and the wheel window's gem, with their Lua
// forms: each push leaves one new table on the stack of g_lua. Logic thread only (the parsers and the
// events they raise).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ForgeItemInfo
{
    uint16_t id { 0 };
    uint8_t tier { 0 };
    uint16_t count { 0 };
};

struct ForgeTierPrice
{
    uint8_t tier { 0 };
    uint64_t price { 0 };
};

struct ForgeFusionGrade
{
    uint8_t tier { 0 };
    uint8_t exaltedCores { 0 };
};

struct ForgeClassPrice
{
    uint8_t classId { 0 };
    std::vector<ForgeTierPrice> tiers;
};

struct ForgeTransfer
{
    std::vector<ForgeItemInfo> donors;
    std::vector<ForgeItemInfo> receivers;
};

// The content of the forge window.
struct ForgeOpenData
{
    std::vector<ForgeItemInfo> fusionItems;
    std::vector<std::vector<ForgeItemInfo>> convergenceFusion;
    std::vector<ForgeTransfer> transfers;
    std::vector<ForgeTransfer> convergenceTransfers;
    uint16_t dustLevel { 0 };
};

// The forge's prices and rules.
struct ForgeConfig
{
    std::vector<ForgeClassPrice> classPrices;
    std::vector<ForgeFusionGrade> fusionGrades;
    std::vector<ForgeTierPrice> convergenceFusionPrices;
    std::vector<ForgeTierPrice> convergenceTransferPrices;
    uint8_t dustPercent { 0 };
    uint8_t dustToSliver { 0 };
    uint8_t sliverToCore { 0 };
    uint8_t dustPercentUpgrade { 0 };
    uint16_t maxDustLevel { 0 };
    uint16_t maxDustCap { 0 };
    uint8_t normalDustFusion { 0 };
    uint8_t convergenceDustFusion { 0 };
    uint8_t normalDustTransfer { 0 };
    uint8_t convergenceDustTransfer { 0 };
    uint8_t fusionChanceBase { 0 };
    uint8_t fusionChanceImproved { 0 };
    uint8_t fusionReduceTierLoss { 0 };
    bool hasConvergence { false };
};

// The outcome of one fusion or transfer.
struct ForgeResult
{
    uint8_t actionType { 0 };
    bool convergence { false };
    bool success { false };
    uint16_t leftItemId { 0 };
    uint8_t leftTier { 0 };
    uint16_t rightItemId { 0 };
    uint8_t rightTier { 0 };
    uint8_t bonus { 0 };
    uint8_t coreCount { 0 };
};

struct ForgeHistoryEntry
{
    uint32_t createdAt { 0 };
    uint8_t actionType { 0 };
    std::string description;
    uint8_t bonus { 0 };
};

// One gem of the wheel window; "locked" is a number.
struct WheelGem
{
    uint16_t gemID { 0 };
    uint8_t locked { 0 };
    uint8_t gemDomain { 0 };
    uint8_t gemType { 0 };
    uint8_t lesserBonus { 0 };
    uint8_t regularBonus { 0 };
    uint8_t supremeBonus { 0 };
};

int push_luavalue(const ForgeItemInfo& item);
// "price" is 64 bits wide and arrives exact up to 2^53.
int push_luavalue(const ForgeTierPrice& price);
int push_luavalue(const ForgeFusionGrade& grade);
int push_luavalue(const ForgeClassPrice& price);
int push_luavalue(const ForgeTransfer& transfer);
int push_luavalue(const ForgeOpenData& data);
// "convergenceDustFusion" and "convergenceDustTransfer" only with "hasConvergence"; every other key,
// the convergence price lists included, always.
int push_luavalue(const ForgeConfig& config);
int push_luavalue(const ForgeResult& result);
int push_luavalue(const ForgeHistoryEntry& entry);
int push_luavalue(const WheelGem& gem);
// A table gives each field through Lua's integer conversion cut to its width, a missing or unreadable
// one reading as 0; anything else is refused and leaves the gem as it was. The stack is left as found.
bool luavalue_cast(int index, WheelGem& gem);
