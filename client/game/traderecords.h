// The records of trading: the NPC chat window's content, the player's unjustified-kill counters and the
// market's offers and trade statistics, with their Lua forms. Logic thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NpcChatButton
{
    uint16_t id { 0 };
    std::string text;
};

struct NpcChatWindowData
{
    std::vector<uint32_t> npcIds;
    std::vector<NpcChatButton> buttons;
};

struct UnjustifiedPoints
{
    uint8_t killsDay { 0 };
    uint8_t killsDayRemaining { 0 };
    uint8_t killsWeek { 0 };
    uint8_t killsWeekRemaining { 0 };
    uint8_t killsMonth { 0 };
    uint8_t killsMonthRemaining { 0 };
    uint8_t skullTime { 0 };
    bool operator==(const UnjustifiedPoints&) const = default;
};

// One offer of a market browse. The special browse types (own offers and history) carry the item and a
// state; the others carry the holder's name, and the item is the browsed one.
struct MarketOffer
{
    uint32_t timestamp { 0 };
    uint16_t counter { 0 };
    uint8_t kind { 0 }; // 0 buy, 1 sell
    uint16_t itemId { 0 };
    uint8_t tier { 0 };
    uint16_t amount { 0 };
    uint64_t price { 0 };
    uint8_t state { 0 };
    std::string holder;
};

// One entry of an item's purchase or sale statistics.
struct MarketStatistic
{
    uint64_t time { 0 };
    uint32_t transactions { 0 };
    uint64_t totalPrice { 0 };
    uint64_t maximumPrice { 0 };
    uint64_t minimumPrice { 0 };
};

int push_luavalue(const NpcChatButton& button);
int push_luavalue(const NpcChatWindowData& data);
int push_luavalue(const UnjustifiedPoints& points);
// A table gives the seven counters in their low 8 bits, a missing one reading as 0; anything else is
// refused and changes nothing.
bool luavalue_cast(int index, UnjustifiedPoints& points);
// The nine values of an offer as an array, in the order of the record's fields.
int push_luavalue(const MarketOffer& offer);
int push_luavalue(const MarketStatistic& statistic);
