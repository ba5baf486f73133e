/*
 * Turns the NPC chat, unjustified-kill and market records into Lua tables, and reads the kill
 * counters back from one. Most of the tables have named fields, but a market offer is a plain
 * array whose positions carry the meaning. UnjustifiedPoints is the one record here with both
 * directions, and its two functions must agree on the key names.
 */
#include "traderecords.h"

#include <client/core/luavaluecasts.h>
#include <framework/luaengine/luainterface.h>

#include "recordfields.h"

using recordfields::setList;
using recordfields::setNumber;
using recordfields::setNumber64;
using recordfields::setString;

namespace {

// The cast keeps the low 8 bits: 300 reads as 44 and -1 as 255.
uint8_t readByteField(const int table, const char* const key)
{
    return static_cast<uint8_t>(luaIntegerField(table, key));
}

} // namespace

int push_luavalue(const NpcChatButton& button)
{
    g_lua.createTable(0, 2);
    setNumber("id", button.id);
    setString("text", button.text);
    return 1;
}

int push_luavalue(const NpcChatWindowData& data)
{
    g_lua.createTable(0, 2);
    g_lua.createTable(static_cast<int>(data.npcIds.size()), 0);
    for (size_t i = 0; i < data.npcIds.size(); ++i) {
        // A double holds each 32-bit id exactly; the index is i + 1 because Lua lists start at 1.
        g_lua.pushNumber(static_cast<double>(data.npcIds[i]));
        g_lua.rawSeti(static_cast<int>(i + 1));
    }
    g_lua.setField("npcIds");
    setList("buttons", data.buttons);
    return 1;
}

int push_luavalue(const UnjustifiedPoints& points)
{
    g_lua.createTable(0, 7);
    setNumber("killsDay", points.killsDay);
    setNumber("killsDayRemaining", points.killsDayRemaining);
    setNumber("killsWeek", points.killsWeek);
    setNumber("killsWeekRemaining", points.killsWeekRemaining);
    setNumber("killsMonth", points.killsMonth);
    setNumber("killsMonthRemaining", points.killsMonthRemaining);
    setNumber("skullTime", points.skullTime);
    return 1;
}

bool luavalue_cast(int index, UnjustifiedPoints& points)
{
    if (!g_lua.isTable(index))
        return false;
    // Reading a field can push onto the stack, which would make a relative index such as -1 point
    // elsewhere; the absolute index stays on the table for all seven reads.
    index = g_lua.absIndex(index);
    points.killsDay = readByteField(index, "killsDay");
    points.killsDayRemaining = readByteField(index, "killsDayRemaining");
    points.killsWeek = readByteField(index, "killsWeek");
    points.killsWeekRemaining = readByteField(index, "killsWeekRemaining");
    points.killsMonth = readByteField(index, "killsMonth");
    points.killsMonthRemaining = readByteField(index, "killsMonthRemaining");
    points.skullTime = readByteField(index, "skullTime");
    return true;
}

int push_luavalue(const MarketOffer& offer)
{
    g_lua.createTable(9, 0);
    // The counter is raised before each store, so timestamp lands at 1, price at 7 and holder at
    // 9. A value inserted in the middle shifts the positions after it.
    int at = 0;
    const auto add = [&at](const double value) {
        g_lua.pushNumber(value);
        g_lua.rawSeti(++at);
    };
    add(offer.timestamp);
    add(offer.counter);
    add(offer.kind);
    add(offer.itemId);
    add(offer.tier);
    add(offer.amount);
    add(static_cast<double>(offer.price));
    add(offer.state);
    g_lua.pushString(offer.holder);
    g_lua.rawSeti(++at);
    return 1;
}

int push_luavalue(const MarketStatistic& statistic)
{
    g_lua.createTable(0, 5);
    setNumber64("time", statistic.time);
    setNumber("transactions", statistic.transactions);
    setNumber64("totalPrice", statistic.totalPrice);
    setNumber64("maximumPrice", statistic.maximumPrice);
    setNumber64("minimumPrice", statistic.minimumPrice);
    return 1;
}
