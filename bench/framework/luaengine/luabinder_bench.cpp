// The cost of entering native code from Lua through the binder, and of raising events into Lua,
// each measured in the same run beside the least that work can cost: a hand-written lua_CFunction
// doing the same work, and one hash lookup for an event nobody handles. The ratio counter is the
// binder's overhead over its limit.
#include <chrono>
#include <memory>
#include <string>

#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>

#include <framework/luaengine/luaobject.h>

// Lua names a class by its native name, so the benchmark's class lives in the global namespace.
class BenchWidget : public LuaObject
{
public:
    void ping() { ++m_count; }
    int twice(const int a) { return m_count += a, a * 2; }
    int sum3(const int a, const int b, const int c) { return m_count += a, a + b + c; }
    long count() const { return m_count; }

private:
    long m_count { 0 };
};

namespace {

long g_work = 0;

void freePing()
{
    ++g_work;
}
int freeTwice(const int a)
{
    g_work += a;
    return a * 2;
}
int freeMix(const int a, const std::string& text, const std::shared_ptr<BenchWidget>& widget)
{
    g_work += a;
    return a + static_cast<int>(text.size()) + (widget ? 1 : 0);
}

// The hand-written forms: the same work with the stack read directly and no checks beyond what a
// careful author would write.
int handPing(lua_State*)
{
    ++g_work;
    return 0;
}
int handTwice(lua_State* L)
{
    const int a = static_cast<int>(lua_tointeger(L, 1));
    g_work += a;
    lua_pushinteger(L, a * 2);
    return 1;
}
int handMix(lua_State* L)
{
    const int a = static_cast<int>(lua_tointeger(L, 1));
    size_t length = 0;
    lua_tolstring(L, 2, &length);
    const LuaObjectPtr* holder = LuaInterface::toObjectRef(L, 3);
    g_work += a;
    lua_pushinteger(L, a + static_cast<int>(length) + (holder && *holder ? 1 : 0));
    return 1;
}
BenchWidget* handSelf(lua_State* L)
{
    const LuaObjectPtr* holder = LuaInterface::toObjectRef(L, 1);
    return holder ? static_cast<BenchWidget*>(holder->get()) : nullptr;
}
int handMemberPing(lua_State* L)
{
    if (BenchWidget* self = handSelf(L))
        self->ping();
    return 0;
}
int handMemberTwice(lua_State* L)
{
    BenchWidget* self = handSelf(L);
    lua_pushinteger(L, self ? self->twice(static_cast<int>(lua_tointeger(L, 2))) : 0);
    return 1;
}
int handMemberSum3(lua_State* L)
{
    BenchWidget* self = handSelf(L);
    const int a = static_cast<int>(lua_tointeger(L, 2));
    const int b = static_cast<int>(lua_tointeger(L, 3));
    const int c = static_cast<int>(lua_tointeger(L, 4));
    lua_pushinteger(L, self ? self->sum3(a, b, c) : 0);
    return 1;
}

std::shared_ptr<BenchWidget> g_widget;

// One state for the whole benchmark binary, with the bound and the hand-written functions side
// by side and a Lua loop that calls one of them n times.
void ensureLua()
{
    // Closed again when the program ends, so nothing the state holds outlives it.
    struct State
    {
        State() { g_lua.init(); }
        ~State()
        {
            g_widget.reset();
            g_lua.terminate();
        }
    };
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    static State state;
    g_lua.registerClass<BenchWidget>();
    g_lua.bindClassMemberFunction<BenchWidget>("ping", &BenchWidget::ping);
    g_lua.bindClassMemberFunction<BenchWidget>("twice", &BenchWidget::twice);
    g_lua.bindClassMemberFunction<BenchWidget>("sum3", &BenchWidget::sum3);
    g_lua.bindGlobalFunction("freePing", &freePing);
    g_lua.bindGlobalFunction("freeTwice", &freeTwice);
    g_lua.bindGlobalFunction("freeMix", &freeMix);
    for (const auto& [name, function] : { std::pair { "handPing", &handPing }, { "handTwice", &handTwice },
             { "handMix", &handMix }, { "handMemberPing", &handMemberPing }, { "handMemberTwice", &handMemberTwice },
             { "handMemberSum3", &handMemberSum3 } }) {
        g_lua.pushCFunction(function);
        g_lua.setGlobal(name);
    }
    g_widget = std::make_shared<BenchWidget>();
    g_lua.pushObject(g_widget);
    g_lua.setGlobal("widget");
    g_lua.runBuffer(R"(
        loops = {
            free0 = function(f, n) for i = 1, n do f() end end,
            free1 = function(f, n) for i = 1, n do f(i) end end,
            free3 = function(f, n) local w = widget for i = 1, n do f(i, "text", w) end end,
            member0 = function(f, n) local w = widget for i = 1, n do f(w) end end,
            member1 = function(f, n) local w = widget for i = 1, n do f(w, i) end end,
            member3 = function(f, n) local w = widget for i = 1, n do f(w, i, 2, 3) end end,
        }
        widget.onHandled = function(self, a) end
    )",
        "=bench");
}

// Runs loops[loop](function, n) and gives the seconds it took.
double timeLoop(const char* loop, const std::string& function, const int n)
{
    g_lua.getGlobalField("loops", loop);
    if (function.find('.') != std::string::npos) {
        const auto dot = function.find('.');
        g_lua.getGlobalField(function.substr(0, dot), function.substr(dot + 1));
    } else {
        g_lua.getGlobal(function);
    }
    g_lua.pushInteger(n);
    const auto start = std::chrono::steady_clock::now();
    g_lua.call(2, 0);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void reportRatio(benchmark::State& state, const double measured, const double limit, const double calls)
{
    state.counters["ns_per_call"] = measured * 1e9 / calls;
    state.counters["limit_ns"] = limit * 1e9 / calls;
    state.counters["ratio"] = limit > 0 ? measured / limit : 0;
    state.SetItemsProcessed(static_cast<int64_t>(calls));
}

// A bound function beside the hand-written one, both called from the same Lua loop.
void compareCall(benchmark::State& state, const char* loop, const std::string& bound, const std::string& hand)
{
    ensureLua();
    constexpr int Calls = 1000;
    double boundTime = 0, handTime = 0, calls = 0;
    for (auto _ : state) {
        boundTime += timeLoop(loop, bound, Calls);
        handTime += timeLoop(loop, hand, Calls);
        calls += Calls;
    }
    reportRatio(state, boundTime, handTime, calls);
}

void BM_LuaBoundFree0(benchmark::State& state)
{
    compareCall(state, "free0", "freePing", "handPing");
}
void BM_LuaBoundFree1(benchmark::State& state)
{
    compareCall(state, "free1", "freeTwice", "handTwice");
}
void BM_LuaBoundFree3(benchmark::State& state)
{
    compareCall(state, "free3", "freeMix", "handMix");
}
void BM_LuaBoundMember0(benchmark::State& state)
{
    compareCall(state, "member0", "BenchWidget.ping", "handMemberPing");
}
void BM_LuaBoundMember1(benchmark::State& state)
{
    compareCall(state, "member1", "BenchWidget.twice", "handMemberTwice");
}
void BM_LuaBoundMember3(benchmark::State& state)
{
    compareCall(state, "member3", "BenchWidget.sum3", "handMemberSum3");
}

// An event the object does not handle, beside one hash lookup of the same name.
void BM_LuaCallLuaFieldMissing(benchmark::State& state)
{
    ensureLua();
    constexpr int Calls = 1000;
    g_widget->callLuaField("onMissing", 1);
    absl::flat_hash_map<std::string, uint32_t> lookup { { "onMissing", 0 }, { "onOther", 1 } };
    const std::string_view name = "onMissing";
    double eventTime = 0, lookupTime = 0, calls = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Calls; ++i)
            g_widget->callLuaField(name, i);
        eventTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        start = std::chrono::steady_clock::now();
        for (int i = 0; i < Calls; ++i) {
            const auto it = lookup.find(absl::string_view(name.data(), name.size()));
            benchmark::DoNotOptimize(it);
            benchmark::DoNotOptimize(it->second == static_cast<uint32_t>(i));
        }
        lookupTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        calls += Calls;
    }
    reportRatio(state, eventTime, lookupTime, calls);
    state.counters["lua_stack"] = g_lua.stackSize();
}

// An event with a Lua handler, beside the same call written by hand on the Lua stack.
void BM_LuaCallLuaFieldHandled(benchmark::State& state)
{
    ensureLua();
    constexpr int Calls = 1000;
    lua_State* L = g_lua.getState();
    double eventTime = 0, handTime = 0, calls = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Calls; ++i)
            g_widget->callLuaField("onHandled", i);
        eventTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        start = std::chrono::steady_clock::now();
        for (int i = 0; i < Calls; ++i) {
            g_lua.pushObject(g_widget);
            lua_getfield(L, -1, "onHandled");
            lua_insert(L, -2);
            lua_pushinteger(L, i);
            if (lua_pcall(L, 2, 0, 0) != 0)
                lua_pop(L, 1);
        }
        handTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        calls += Calls;
    }
    reportRatio(state, eventTime, handTime, calls);
}

} // namespace

BENCHMARK(BM_LuaBoundFree0);
BENCHMARK(BM_LuaBoundFree1);
BENCHMARK(BM_LuaBoundFree3);
BENCHMARK(BM_LuaBoundMember0);
BENCHMARK(BM_LuaBoundMember1);
BENCHMARK(BM_LuaBoundMember3);
BENCHMARK(BM_LuaCallLuaFieldMissing);
BENCHMARK(BM_LuaCallLuaFieldHandled);
