// The bestiary's class list as scripts get it: one server message of 1,000 classes read by the
// dispatcher and handed to a Lua handler of g_game as an array of record tables, beside the same
// bytes read and the same tables built with the Lua API by hand and the same handler called (the
// limit). The ratio counter is the parser's and the record conversion's overhead over that limit.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <bench/alternatingpair.h>
#include <bench/luastate.h>
#include <client/core/gamefeatures.h>
#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <framework/core/stats.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/clientversion.h>
#include <framework/net/inputmessage.h>

namespace {

constexpr int Classes = 1000;
constexpr int Messages = 10;

std::vector<uint8_t> classListMessage()
{
    std::vector<uint8_t> bytes { 0xD5, Classes & 0xFF, Classes >> 8 };
    for (int i = 0; i < Classes; ++i) {
        const std::string name = "Class " + std::to_string(i);
        bytes.push_back(static_cast<uint8_t>(name.size()));
        bytes.push_back(0);
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.insert(bytes.end(), { static_cast<uint8_t>(i), 0, 2, 0 });
    }
    return bytes;
}

void fill(InputMessage& message, const std::vector<uint8_t>& bytes)
{
    message.reset();
    message.setHeaderSize(0);
    message.fillBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The limit: the fields read with the same reader, each class a table of four keys made with the
// Lua API, the array handed to the handler.
[[gnu::noinline]] void handBuilt(lua_State* L, InputMessage& message)
{
    message.getU8();
    const uint16_t count = message.getU16();
    lua_getfield(L, LUA_GLOBALSINDEX, "g_game");
    lua_getfield(L, -1, "onParseBestiaryRaces");
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i) {
        const std::string name = message.getString();
        const uint16_t total = message.getU16();
        const uint16_t unlocked = message.getU16();
        lua_createtable(L, 0, 4);
        lua_pushinteger(L, static_cast<uint8_t>(i));
        lua_setfield(L, -2, "race");
        lua_pushlstring(L, name.data(), name.size());
        lua_setfield(L, -2, "bestClass");
        lua_pushinteger(L, total);
        lua_setfield(L, -2, "count");
        lua_pushinteger(L, unlocked);
        lua_setfield(L, -2, "unlockedCount");
        lua_rawseti(L, -2, i + 1);
    }
    lua_pcall(L, 1, 0, 0);
    lua_pop(L, 1);
}

void BM_BestiaryClassListToLua(benchmark::State& state)
{
    g_gameFeatures.setClientVersion(1340);
    g_gameFeatures.setProtocolVersion(1340);
    net::setClientVersion(1340);
    g_stats.pause();
    // The benchmark's own g_game table and counter, given back their values when it ends.
    const bench::ScopedLuaState lua;
    const bench::LuaGlobalsKept kept({ "g_game", "seen" });
    g_lua.runBuffer("g_game = {} seen = 0 function g_game.onParseBestiaryRaces(list) seen = seen + #list end", "bench");
    const auto protocol = ProtocolGame::create();
    const std::vector<uint8_t> bytes = classListMessage();
    const auto message = InputMessage::create();
    lua_State* const L = g_lua.getState();

    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                for (int i = 0; i < Messages; ++i) {
                    fill(*message, bytes);
                    protocol->dispatchServerMessage(message);
                }
            },
            [&] {
                for (int i = 0; i < Messages; ++i) {
                    fill(*message, bytes);
                    handBuilt(L, *message);
                }
            });
        // Both sides' garbage goes between rounds, outside the timings.
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    lua_getfield(L, LUA_GLOBALSINDEX, "seen");
    if (lua_tonumber(L, -1) != 2.0 * Classes * Messages * static_cast<double>(pair.rounds()))
        state.SkipWithError("the handler did not get every class of both sides");
    lua_pop(L, 1);
    const double messages = static_cast<double>(pair.rounds()) * Messages;
    pair.report(state, "us_per_message", "limit_us", 1e6, messages);
    state.SetItemsProcessed(static_cast<int64_t>(messages));
    g_game.terminate();
    g_gameFeatures.setClientVersion(0);
    g_gameFeatures.setProtocolVersion(0);
    net::setClientVersion(0);
}
BENCHMARK(BM_BestiaryClassListToLua)->Unit(benchmark::kMillisecond);

} // namespace
