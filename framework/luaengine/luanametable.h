// The names native code raises events and reads global tables by, each kept once for the whole
// run: a small number that the event caches of objects and classes are keyed by, and the name as
// a Lua string in the registry of the current state, so that an event pushes it without hashing
// it into Lua's strings again. A name is found first by the address of the caller's text (the
// literals of the call sites stay put), always checked against the text itself. Lua thread only.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <absl/container/node_hash_map.h>

#include "declarations.h"
#include "luastackapi.h"

// Names are short: a hash of eight bytes at a time serves them better than the library's stronger
// one.
struct LuaEventNameHash
{
    using is_transparent = void;
    size_t operator()(const absl::string_view name) const
    {
        uint64_t hash = name.size() * 0x9e3779b97f4a7c15ULL;
        const char* p = name.data();
        size_t left = name.size();
        for (; left >= 8; left -= 8, p += 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            hash = (hash ^ word) * 0xff51afd7ed558ccdULL;
            hash ^= hash >> 32;
        }
        for (; left > 0; --left, ++p)
            hash = (hash ^ static_cast<unsigned char>(*p)) * 0x100000001b3ULL;
        return static_cast<size_t>(hash ^ (hash >> 29));
    }
};
struct LuaEventNameEq
{
    using is_transparent = void;
    bool operator()(const absl::string_view a, const absl::string_view b) const { return a == b; }
};

struct LuaName
{
    std::string text;
    uint32_t id { 0 };
    // The registry reference of the Lua string, made in the state of that serial.
    int stringRef { -1 };
    uint32_t stringState { 0 };
};

class LuaNameTable
{
public:
    // The name kept for that text; null once the table holds its limit of names, so that names a
    // script makes up on the fly cannot grow it without end (such a name is simply not kept).
    static LuaName* find(const std::string_view text)
    {
        const auto address = reinterpret_cast<uintptr_t>(text.data());
        Recent& recent = s_table.m_recent[((address ^ text.size()) * 0x9e3779b97f4a7c15ULL) >> 56];
        // The same address may hold other text by now (a buffer used again): the text decides.
        if (recent.data == text.data() && recent.size == text.size() && recent.name
            && sameText(recent.name->text.data(), text.data(), text.size())) [[likely]]
            return recent.name;
        return s_table.findSlow(text, recent);
    }
    // Pushes the name's Lua string, or the text itself for a name that is not kept. stateSerial
    // is the current state's.
    static void push(lua_State* L, LuaName* const name, const std::string_view text, const uint32_t stateSerial)
    {
        if (name && name->stringState == stateSerial) [[likely]]
            lua_rawgeti(L, luastack::Registry, name->stringRef);
        else
            pushSlow(L, name, text, stateSerial);
    }

    static constexpr std::size_t Limit = 4096;

private:
    struct Recent
    {
        const char* data { nullptr };
        std::size_t size { 0 };
        LuaName* name { nullptr };
    };

    LuaName* findSlow(std::string_view text, Recent& recent);
    static void pushSlow(lua_State* L, LuaName* name, std::string_view text, uint32_t stateSerial);
    // Compares short texts with two overlapping words, as most names are 4 to 16 bytes long.
    static bool sameText(const char* a, const char* b, const std::size_t size)
    {
        if (size >= 4 && size < 8) {
            uint32_t a0, a1, b0, b1;
            std::memcpy(&a0, a, 4);
            std::memcpy(&b0, b, 4);
            std::memcpy(&a1, a + size - 4, 4);
            std::memcpy(&b1, b + size - 4, 4);
            return ((a0 ^ b0) | (a1 ^ b1)) == 0;
        }
        if (size < 8 || size > 16)
            return std::memcmp(a, b, size) == 0;
        uint64_t a0, a1, b0, b1;
        std::memcpy(&a0, a, 8);
        std::memcpy(&b0, b, 8);
        std::memcpy(&a1, a + size - 8, 8);
        std::memcpy(&b1, b + size - 8, 8);
        return ((a0 ^ b0) | (a1 ^ b1)) == 0;
    }

    std::array<Recent, 256> m_recent {};
    absl::node_hash_map<std::string, LuaName, LuaEventNameHash, LuaEventNameEq> m_names;

    static LuaNameTable s_table;
};
