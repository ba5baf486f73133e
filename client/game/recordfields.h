// What the game protocol's record readers and the records' Lua forms share: room for a list whose count
// came from the wire, and the setters of one field of the table on top of the Lua stack. Logic thread
// only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <framework/luaengine/luainterface.h>
#include <framework/net/inputmessage.h>

namespace recordfields {

// Never more room than the unread bytes could hold (at leastBytesPerEntry each), so a forged count
// costs nothing before the message runs out.
template <typename T>
void reserveFor(
    std::vector<T>& list, const size_t count, const InputMessage& message, const size_t leastBytesPerEntry = 1)
{
    const size_t unread = static_cast<size_t>(std::max(message.getUnreadSize(), 0));
    list.reserve(std::min(count, unread / leastBytesPerEntry));
}

// A count, a u8 or a u16 as Count says, and that many u16 values.
template <typename Count>
requires(std::is_same_v<Count, uint8_t> || std::is_same_v<Count, uint16_t>) std::vector<uint16_t> readU16List(
    InputMessage& message)
{
    const Count count = std::is_same_v<Count, uint8_t> ? message.getU8() : message.getU16();
    std::vector<uint16_t> values;
    reserveFor(values, count, message, 2);
    for (Count i = 0; i < count; ++i)
        values.push_back(message.getU16());
    return values;
}

// What follows a body of unknown layout cannot be told apart from it: the rest of the server message
// goes unread rather than being taken for opcodes. Gives the count of bytes passed over.
inline int skipRestOfMessage(InputMessage& message)
{
    const int skipped = std::max(message.getUnreadSize(), 0);
    message.setReadPos(message.getHeaderPos() + message.getMessageSize());
    return skipped;
}

// Raises the event of g_game with the values as its arguments, each by its own conversion.
inline void raiseGameEvent(const std::string_view event, const auto&... args)
{
    g_lua.callGlobalField("g_game", event, args...);
}

// A field of at most 32 unsigned bits: the Lua integer push carries it exactly.
inline void setNumber(const char* const key, const uint32_t value)
{
    g_lua.pushInteger(static_cast<long>(value));
    g_lua.setField(key);
}

// Lua numbers are doubles: a 64-bit amount is exact up to 2^53 and never turns negative.
inline void setNumber64(const char* const key, const uint64_t value)
{
    g_lua.pushNumber(static_cast<double>(value));
    g_lua.setField(key);
}

inline void setBoolean(const char* const key, const bool value)
{
    g_lua.pushBoolean(value);
    g_lua.setField(key);
}

inline void setString(const char* const key, const std::string& value)
{
    g_lua.pushString(value);
    g_lua.setField(key);
}

// An array of the elements, each by its own conversion; an empty list is an empty table.
template <typename T> void setList(const char* const key, const std::vector<T>& list)
{
    push_luavalue(list);
    g_lua.setField(key);
}

} // namespace recordfields
