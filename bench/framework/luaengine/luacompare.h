// A binding measured beside a hand-written one doing the same work, in the same run: time per call,
// the ratio of the two, and heap allocations (operator new) and Lua heap bytes per call of each.
// Main thread, on the one Lua state of the benchmark binary.
#pragma once

#include <cstdint>
#include <functional>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <bench/allocationcounter.h>
#include <bench/alternatingpair.h>
#include <framework/luaengine/luainterface.h>

namespace bench {

// Heap allocations and Lua heap bytes per call of work(n), with the collector held still so
// every byte the calls take stays counted.
struct Allocations
{
    double heap = 0;
    double luaBytes = 0;
};
inline Allocations allocationsOf(const std::function<void(int)>& work)
{
    constexpr int Calls = 10000;
    work(Calls); // warm: lazily made caches are not counted
    lua_State* L = g_lua.getState();
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCSTOP, 0);
    const auto luaBytes = [L] { return lua_gc(L, LUA_GCCOUNT, 0) * 1024.0 + lua_gc(L, LUA_GCCOUNTB, 0); };
    const double luaBefore = luaBytes();
    const uint64_t heapBefore = bench::allocationCount();
    work(Calls);
    Allocations result;
    result.heap = static_cast<double>(bench::allocationCount() - heapBefore) / Calls;
    result.luaBytes = (luaBytes() - luaBefore) / Calls;
    lua_gc(L, LUA_GCRESTART, 0);
    return result;
}

// Both sides in turns, the one that goes first changing every round; the figures are per call.
inline void compareCalls(
    benchmark::State& state, const std::function<void(int)>& bound, const std::function<void(int)>& hand)
{
    constexpr int Calls = 2000;
    AlternatingPair pair;
    for (auto _ : state)
        pair.round([&] { bound(Calls); }, [&] { hand(Calls); });
    const double calls = static_cast<double>(pair.rounds()) * Calls;
    pair.report(state, "ns_per_call", "hand_ns", 1e9, calls);
    state.SetItemsProcessed(static_cast<int64_t>(calls));

    const Allocations boundAllocations = allocationsOf(bound);
    const Allocations handAllocations = allocationsOf(hand);
    state.counters["heap_allocs"] = boundAllocations.heap;
    state.counters["lua_bytes"] = boundAllocations.luaBytes;
    state.counters["hand_heap_allocs"] = handAllocations.heap;
    state.counters["hand_lua_bytes"] = handAllocations.luaBytes;
    state.counters["lua_stack"] = g_lua.stackSize();
}

} // namespace bench
