// The cost of what scripts do through the binder, each case measured in the same run beside a
// hand-written binding of the same work: plain lua_CFunctions, a userdata whose metatable's
// __index is its methods table, events raised by hand on the Lua stack. The ratio counter is the
// binder's time over the hand-written one's; the allocation counters give heap allocations
// (operator new) and Lua heap bytes per call, for the binder and for the hand-written form.
// The hand-written side is what a careful author writes: strong registry references for what it
// holds, the same check of the object as the binder's (its memory, its size, its tag), and Lua loops
// of its own, made from the same source as the binder's, so the two never share a trace.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <bench/framework/luaengine/luacompare.h>
#include <bench/luastate.h>
#include <framework/luaengine/luabinder.h>
#include <framework/luaengine/luaobject.h>

// Lua names a class by its native name, so the benchmark's class lives in the global namespace.
class BenchWidget : public LuaObject
{
public:
    void ping() { ++m_count; }
    int twice(const int a) { return m_count += a, a * 2; }
    int sum3(const int a, const int b, const int c) { return m_count += a, a + b + c; }
    long count() const { return m_count; }
    int getX() const { return m_x; }
    void setX(const int x) { m_x = x; }
    static std::shared_ptr<BenchWidget> create() { return std::make_shared<BenchWidget>(); }

private:
    long m_count { 0 };
    int m_x { 0 };
};

// The object behind a g_ table of the benchmark.
struct BenchCounter
{
    int value() { return ++m_value; }
    int m_value { 0 };
};
BenchCounter g_benchCounter;

namespace {

using bench::compareCalls;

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
std::string echo(const std::string& text)
{
    ++g_work;
    return text;
}

// The hand-written binding: the same native functions called with the stack read directly and no
// checks beyond what a careful author writes. Its objects are userdata of their own holding a
// shared reference.
struct HandBox
{
    static constexpr uint64_t Tag = 0x68616e64626f7821ULL;
    std::shared_ptr<BenchWidget> object;
    uint64_t tag;
};

// The binder's own check: a userdata's memory, a box's size, its tag.
BenchWidget* handSelf(lua_State* L)
{
    const auto* box = static_cast<const HandBox*>(lua_touserdata(L, 1));
    if (!box || lua_objlen(L, 1) != sizeof(HandBox))
        return nullptr;
    return box->tag == HandBox::Tag ? box->object.get() : nullptr;
}
int handPing(lua_State*)
{
    freePing();
    return 0;
}
int handTwice(lua_State* L)
{
    lua_pushinteger(L, freeTwice(static_cast<int>(lua_tointeger(L, 1))));
    return 1;
}
int handMix(lua_State* L)
{
    const int a = static_cast<int>(lua_tointeger(L, 1));
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    std::shared_ptr<BenchWidget> widget;
    if (const LuaObjectPtr* holder = LuaInterface::toObjectRef(L, 3))
        widget = std::static_pointer_cast<BenchWidget>(*holder);
    lua_pushinteger(L, freeMix(a, std::string(text ? text : "", length), widget));
    return 1;
}
int handEcho(lua_State* L)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    const std::string result = echo(std::string(text ? text : "", length));
    lua_pushlstring(L, result.data(), result.size());
    return 1;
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
int handGetX(lua_State* L)
{
    BenchWidget* self = handSelf(L);
    lua_pushinteger(L, self ? self->getX() : 0);
    return 1;
}
int handSetX(lua_State* L)
{
    if (BenchWidget* self = handSelf(L))
        self->setX(static_cast<int>(lua_tointeger(L, 2)));
    return 0;
}
int handCounterValue(lua_State* L)
{
    lua_pushinteger(L, g_benchCounter.value());
    return 1;
}
int g_handMetatableRef = -1;
int handCreate(lua_State* L)
{
    auto* box = static_cast<HandBox*>(lua_newuserdata(L, sizeof(HandBox)));
    new (&box->object) std::shared_ptr<BenchWidget>(BenchWidget::create());
    box->tag = HandBox::Tag;
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_handMetatableRef);
    lua_setmetatable(L, -2);
    return 1;
}
int handCollect(lua_State* L)
{
    if (lua_objlen(L, 1) == sizeof(HandBox))
        static_cast<HandBox*>(lua_touserdata(L, 1))->~HandBox();
    return 0;
}
int handErrorHandler(lua_State* L)
{
    lua_getfield(L, LUA_GLOBALSINDEX, "debug");
    lua_getfield(L, -1, "traceback");
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

std::shared_ptr<BenchWidget> g_widget;
std::function<void(int)> g_heldFunction;

// Registry references of the hand-written side: its object, the object's handler table, the
// held function and a traceback handler made once.
int g_handObjectRef = -1;
int g_handFieldsRef = -1;
int g_handFunctionRef = -1;
int g_handErrorRef = -1;

void makeHandClass(lua_State* L)
{
    lua_newtable(L); // the methods
    for (const auto& [name, function] : { std::pair { "ping", &handMemberPing }, { "twice", &handMemberTwice },
             { "sum3", &handMemberSum3 }, { "getX", &handGetX }, { "setX", &handSetX } }) {
        lua_pushcfunction(L, function);
        lua_setfield(L, -2, name);
    }
    lua_newtable(L); // the metatable
    lua_insert(L, -2);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &handCollect);
    lua_setfield(L, -2, "__gc");
    const int metatable = luaL_ref(L, LUA_REGISTRYINDEX);
    g_handMetatableRef = metatable;
    lua_newtable(L);
    lua_pushcfunction(L, &handCreate);
    lua_setfield(L, -2, "create");
    lua_setglobal(L, "HandWidget");
    lua_newtable(L);
    lua_pushcfunction(L, &handCounterValue);
    lua_setfield(L, -2, "value");
    lua_setglobal(L, "handBench");

    auto* box = static_cast<HandBox*>(lua_newuserdata(L, sizeof(HandBox)));
    new (&box->object) std::shared_ptr<BenchWidget>(g_widget);
    box->tag = HandBox::Tag;
    lua_rawgeti(L, LUA_REGISTRYINDEX, metatable);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_setglobal(L, "handWidget");
    g_handObjectRef = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_newtable(L);
    g_handFieldsRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, &handErrorHandler);
    g_handErrorRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

// The binary's one state, with the bound and the hand-written functions side by side and Lua loops
// that call one of them n times.
void ensureLua()
{
    // Let go before the state closes when the program ends, so nothing the state holds outlives it.
    struct Held
    {
        ~Held()
        {
            g_heldFunction = nullptr;
            g_widget.reset();
        }
    };
    bench::ensureLuaState();
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    static Held held;
    g_lua.registerClass<BenchWidget>();
    g_lua.bindClassMemberFunction<BenchWidget, &BenchWidget::ping>("ping");
    g_lua.bindClassMemberFunction<BenchWidget, &BenchWidget::twice>("twice");
    g_lua.bindClassMemberFunction<BenchWidget, &BenchWidget::sum3>("sum3");
    g_lua.bindClassMemberFunction<BenchWidget, &BenchWidget::getX>("getX");
    g_lua.bindClassMemberFunction<BenchWidget, &BenchWidget::setX>("setX");
    g_lua.bindClassStaticFunction<BenchWidget>("create", [] { return BenchWidget::create(); });
    g_lua.registerSingletonClass("g_bench");
    g_lua.bindSingletonFunction("g_bench", "value", [] { return g_benchCounter.value(); });
    g_lua.bindGlobalFunction<&freePing>("freePing");
    g_lua.bindGlobalFunction<&freeTwice>("freeTwice");
    g_lua.bindGlobalFunction<&freeMix>("freeMix");
    g_lua.bindGlobalFunction<&echo>("echo");
    g_lua.bindGlobalFunction("hold", [](const std::function<void(int)>& f) { g_heldFunction = f; });
    for (const auto& [name, function] : { std::pair { "handPing", &handPing }, { "handTwice", &handTwice },
             { "handMix", &handMix }, { "handEcho", &handEcho }, { "handMemberPing", &handMemberPing },
             { "handMemberTwice", &handMemberTwice }, { "handMemberSum3", &handMemberSum3 } }) {
        g_lua.pushCFunction(function);
        g_lua.setGlobal(name);
    }
    g_widget = std::make_shared<BenchWidget>();
    g_lua.pushObject(g_widget);
    g_lua.setGlobal("widget");
    lua_State* L = g_lua.getState();
    makeHandClass(L);
    // Each side's loops are made from the same source, as functions of their own.
    const std::string loops = R"(
        __loops = {
            free0 = function(f, n) for i = 1, n do f() end end,
            free1 = function(f, n) for i = 1, n do f(i) end end,
            free3 = function(f, n) local w = widget for i = 1, n do f(i, "text", w) end end,
            echo = function(f, n) local s = "eleven char" for i = 1, n do s = f(s) end end,
            member0 = function(f, n) local w = widget for i = 1, n do f(w) end end,
            member1 = function(f, n) local w = widget for i = 1, n do f(w, i) end end,
            member3 = function(f, n) local w = widget for i = 1, n do f(w, i, 2, 3) end end,
            method0 = function(w, n) for i = 1, n do w:ping() end end,
            method1 = function(w, n) for i = 1, n do w:twice(i) end end,
            method3 = function(w, n) for i = 1, n do w:sum3(i, 2, 3) end end,
            getX = function(w, n) local x = 0 for i = 1, n do x = x + w:getX() end return x end,
            setX = function(w, n) for i = 1, n do w:setX(i) end end,
            singleton = function(t, n) for i = 1, n do t.value() end end,
            create = function(c, n) for i = 1, n do c.create() end end,
        }
    )";
    for (const char* name : { "loops", "handLoops" }) {
        g_lua.runBuffer(loops + std::string(name) + " = __loops __loops = nil", std::string("=") + name);
    }
    g_lua.runBuffer(R"(
        -- Each side's object has a field of its own, as widgets with handlers do.
        widget.onHandled = function(self, a) end
        g_game = { onHandled = function(a) end }
        local function handler(a) end
        hold(handler)
        handHandler = handler
    )",
        "=bench");
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_handFieldsRef);
    lua_getglobal(L, "handHandler");
    lua_pushvalue(L, -1);
    g_handFunctionRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_setfield(L, -2, "onHandled");
    lua_pop(L, 1);
}

// Pushes a global by its name, or a field of a global for "table.field".
void pushNamed(const std::string& name)
{
    if (const auto dot = name.find('.'); dot != std::string::npos)
        g_lua.getGlobalField(name.substr(0, dot), name.substr(dot + 1));
    else
        g_lua.getGlobal(name);
}

// Runs loops[loop](subject, n) from the side's own table of loops.
void runLoop(const char* side, const char* loop, const std::string& subject, const int n)
{
    g_lua.getGlobalField(side, loop);
    pushNamed(subject);
    g_lua.pushInteger(n);
    g_lua.call(2, 0);
}

void compare(benchmark::State& state, const std::function<void(int)>& bound, const std::function<void(int)>& hand)
{
    ensureLua();
    compareCalls(state, bound, hand);
}

std::function<void(int)> luaLoop(const char* side, const char* loop, const std::string& subject)
{
    return [side, loop, subject](const int n) { runLoop(side, loop, subject, n); };
}

void compareLoops(benchmark::State& state, const char* loop, const std::string& bound, const std::string& hand)
{
    compare(state, luaLoop("loops", loop, bound), luaLoop("handLoops", loop, hand));
}

// Free functions.
void BM_LuaFree0(benchmark::State& state)
{
    compareLoops(state, "free0", "freePing", "handPing");
}
void BM_LuaFree1(benchmark::State& state)
{
    compareLoops(state, "free1", "freeTwice", "handTwice");
}
void BM_LuaFreeMixed3(benchmark::State& state)
{
    compareLoops(state, "free3", "freeMix", "handMix");
}
void BM_LuaEchoString(benchmark::State& state)
{
    compareLoops(state, "echo", "echo", "handEcho");
}

// Method syntax, as scripts call members: the lookup through the object's metatable and the call.
void BM_LuaMethod0(benchmark::State& state)
{
    compareLoops(state, "method0", "widget", "handWidget");
}
void BM_LuaMethod1(benchmark::State& state)
{
    compareLoops(state, "method1", "widget", "handWidget");
}
void BM_LuaMethod3(benchmark::State& state)
{
    compareLoops(state, "method3", "widget", "handWidget");
}

void BM_LuaMethodGetX(benchmark::State& state)
{
    compareLoops(state, "getX", "widget", "handWidget");
}
void BM_LuaMethodSetX(benchmark::State& state)
{
    compareLoops(state, "setX", "widget", "handWidget");
}

// A function of a g_ table, as scripts call the singletons.
void BM_LuaSingletonFunction(benchmark::State& state)
{
    compareLoops(state, "singleton", "g_bench", "handBench");
}

// An object made by a static function, handed to Lua and collected.
void BM_LuaCreateObject(benchmark::State& state)
{
    compareLoops(state, "create", "BenchWidget", "HandWidget");
}

// A member fetched once from its class table and called with the object as its first argument.
void BM_LuaMemberFetched0(benchmark::State& state)
{
    compareLoops(state, "member0", "BenchWidget.ping", "handMemberPing");
}
void BM_LuaMemberFetched3(benchmark::State& state)
{
    compareLoops(state, "member3", "BenchWidget.sum3", "handMemberSum3");
}

// Native code calls a Lua function a script handed it.
void BM_LuaHeldFunction(benchmark::State& state)
{
    compare(
        state,
        [](const int n) {
            for (int i = 0; i < n; ++i)
                g_heldFunction(i);
        },
        [](const int n) {
            lua_State* L = g_lua.getState();
            for (int i = 0; i < n; ++i) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, g_handErrorRef);
                lua_rawgeti(L, LUA_REGISTRYINDEX, g_handFunctionRef);
                if (lua_type(L, -1) == LUA_TFUNCTION) {
                    lua_pushinteger(L, i);
                    if (lua_pcall(L, 1, 0, -3) != 0)
                        lua_pop(L, 1);
                    lua_pop(L, 1);
                } else {
                    lua_pop(L, 2);
                }
            }
        });
}

// An event raised on an object that handles it.
void BM_LuaCallLuaFieldHandled(benchmark::State& state)
{
    compare(
        state,
        [](const int n) {
            for (int i = 0; i < n; ++i)
                g_widget->callLuaField("onHandled", i);
        },
        [](const int n) {
            lua_State* L = g_lua.getState();
            for (int i = 0; i < n; ++i) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, g_handErrorRef);
                lua_rawgeti(L, LUA_REGISTRYINDEX, g_handFieldsRef);
                lua_getfield(L, -1, "onHandled");
                lua_replace(L, -2);
                lua_rawgeti(L, LUA_REGISTRYINDEX, g_handObjectRef);
                lua_pushinteger(L, i);
                if (lua_pcall(L, 2, 0, -4) != 0)
                    lua_pop(L, 1);
                lua_pop(L, 1);
            }
        });
}

// An event raised on a global table.
void BM_LuaCallGlobalField(benchmark::State& state)
{
    compare(
        state,
        [](const int n) {
            for (int i = 0; i < n; ++i)
                g_lua.callGlobalField("g_game", "onHandled", i);
        },
        [](const int n) {
            lua_State* L = g_lua.getState();
            for (int i = 0; i < n; ++i) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, g_handErrorRef);
                lua_getfield(L, LUA_GLOBALSINDEX, "g_game");
                lua_getfield(L, -1, "onHandled");
                lua_replace(L, -2);
                lua_pushinteger(L, i);
                if (lua_pcall(L, 1, 0, -3) != 0)
                    lua_pop(L, 1);
                lua_pop(L, 1);
            }
        });
}

// An event the object does not handle, beside one hash lookup of the same name.
void BM_LuaCallLuaFieldMissing(benchmark::State& state)
{
    static const absl::flat_hash_map<std::string, uint32_t> lookup { { "onMissing", 0 }, { "onOther", 1 } };
    compare(
        state,
        [](const int n) {
            for (int i = 0; i < n; ++i)
                g_widget->callLuaField("onMissing", i);
        },
        [](const int n) {
            const std::string_view name = "onMissing";
            for (int i = 0; i < n; ++i) {
                const auto it = lookup.find(absl::string_view(name.data(), name.size()));
                benchmark::DoNotOptimize(it);
                benchmark::DoNotOptimize(it->second == static_cast<uint32_t>(i));
            }
        });
}

} // namespace

BENCHMARK(BM_LuaFree0);
BENCHMARK(BM_LuaFree1);
BENCHMARK(BM_LuaFreeMixed3);
BENCHMARK(BM_LuaEchoString);
BENCHMARK(BM_LuaMethod0);
BENCHMARK(BM_LuaMethod1);
BENCHMARK(BM_LuaMethod3);
BENCHMARK(BM_LuaMethodGetX);
BENCHMARK(BM_LuaMethodSetX);
BENCHMARK(BM_LuaSingletonFunction);
BENCHMARK(BM_LuaCreateObject);
BENCHMARK(BM_LuaMemberFetched0);
BENCHMARK(BM_LuaMemberFetched3);
BENCHMARK(BM_LuaHeldFunction);
BENCHMARK(BM_LuaCallLuaFieldHandled);
BENCHMARK(BM_LuaCallGlobalField);
BENCHMARK(BM_LuaCallLuaFieldMissing);
