// The imbuement window's offers, the imbuement tracker's equipped items and the blessing dialog as the
// server sends them, and their Lua forms. Logic thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <client/objects/declarations.h>

// One item an imbuement needs, with its count, and the text shown for it.
struct ImbuementSource
{
    ItemPtr item;
    std::string description;
};

// One imbuement the server offers or has applied.
struct Imbuement
{
    uint32_t id { 0 };
    std::string name;
    std::string description;
    std::string group;
    uint16_t imageId { 0 };
    uint32_t duration { 0 };
    bool premiumOnly { false };
    std::vector<ImbuementSource> sources;
    uint32_t cost { 0 };
    uint8_t successRate { 0 };
    uint32_t protectionCost { 0 };
};

// One active imbuement of a tracked item; `id` is its slot number.
struct ImbuementTrackerSlot
{
    uint8_t id { 0 };
    std::string name;
    uint16_t iconId { 0 };
    uint32_t duration { 0 };
    bool state { false };
};

// One equipped item of the tracker. Only slots with an active imbuement are in the map, so its Lua
// table, keyed by slot number + 1, has holes where the others are.
struct ImbuementTrackerItem
{
    uint8_t slot { 0 };
    uint8_t totalSlots { 0 };
    ItemPtr item;
    std::map<uint8_t, ImbuementTrackerSlot> slots;
};

struct BlessEntry
{
    uint16_t blessBitwise { 0 };
    uint8_t playerBlessCount { 0 };
    uint8_t store { 0 };
};

struct BlessHistoryEntry
{
    uint32_t timestamp { 0 };
    uint8_t colorMessage { 0 };
    std::string historyMessage;
};

// The blessing dialog. "premium" and "promotion" stay numbers in Lua.
struct BlessDialogData
{
    uint8_t totalBless { 0 };
    std::vector<BlessEntry> blesses;
    uint8_t premium { 0 };
    uint8_t promotion { 0 };
    uint8_t pvpMinXpLoss { 0 };
    uint8_t pvpMaxXpLoss { 0 };
    uint8_t pveExpLoss { 0 };
    uint8_t equipPvpLoss { 0 };
    uint8_t equipPveLoss { 0 };
    uint8_t skull { 0 };
    uint8_t aol { 0 };
    std::vector<BlessHistoryEntry> logs;
};

// An empty item reference (an item the thing types do not know) is pushed as nil, so its key is absent.
int push_luavalue(const ImbuementSource& source);
int push_luavalue(const Imbuement& imbuement);
int push_luavalue(const ImbuementTrackerSlot& slot);
int push_luavalue(const ImbuementTrackerItem& item);
int push_luavalue(const BlessEntry& entry);
int push_luavalue(const BlessHistoryEntry& entry);
int push_luavalue(const BlessDialogData& data);
