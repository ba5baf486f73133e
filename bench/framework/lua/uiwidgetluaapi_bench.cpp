// What scripts pay for the widget class's most used accessors, with method syntax on a real widget:
// w:getId(), w:setRect{...} and w:getChildren() on a widget of 100 children, each beside a
// hand-written lua_CFunction doing the same work, reached through the same methods table. The
// ratio counter is the bound form's time over the hand-written one's; heap_allocs is per call.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <bench/framework/luaengine/luacompare.h>
#include <bench/framework/ui/interfacefixture.h>
#include <framework/luaengine/luainterface.h>
#include <framework/ui/uiwidget.h>

namespace {

UIWidget* handSelf(lua_State* L)
{
    const LuaObjectPtr* holder = LuaInterface::toObjectRef(L, 1);
    return holder ? static_cast<UIWidget*>(holder->get()) : nullptr;
}

int handGetId(lua_State* L)
{
    const UIWidget* self = handSelf(L);
    const std::string& id = self ? self->getId() : std::string();
    lua_pushlstring(L, id.data(), id.size());
    return 1;
}

int handField(lua_State* L, const char* name)
{
    lua_getfield(L, 2, name);
    const int value = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return value;
}

int handSetRect(lua_State* L)
{
    UIWidget* self = handSelf(L);
    const Rect rect(handField(L, "x"), handField(L, "y"), handField(L, "width"), handField(L, "height"));
    lua_pushboolean(L, self && self->setRect(rect));
    return 1;
}

int handGetChildren(lua_State* L)
{
    const UIWidget* self = handSelf(L);
    if (!self) {
        lua_newtable(L);
        return 1;
    }
    const UIWidgetList& children = self->getChildren();
    lua_createtable(L, static_cast<int>(children.size()), 0);
    int index = 1;
    for (const UIWidgetPtr& child : children) {
        g_lua.pushObject(child);
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

UIWidgetPtr g_parent;

void ensureWidgets()
{
    ensureInterfaceCore();
    g_lua.getGlobalField("UIWidget", "handGetId");
    const bool ready = g_lua.isFunction() && g_parent;
    g_lua.pop();
    if (ready)
        return;
    if (!g_parent) {
        // Let go before the interface and the Lua state are taken down at exit.
        struct Release
        {
            ~Release() { g_parent.reset(); }
        };
        static Release release;
        g_parent = std::make_shared<UIWidget>();
        g_parent->setId("benchParent");
        for (int i = 0; i < 100; ++i)
            g_parent->addChild(std::make_shared<UIWidget>());
    }
    lua_State* L = g_lua.getState();
    lua_getglobal(L, "UIWidget");
    for (const auto& [name, function] : { std::pair { "handGetId", &handGetId }, { "handSetRect", &handSetRect },
             { "handGetChildren", &handGetChildren } }) {
        lua_pushcfunction(L, function);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
    g_lua.pushObject(g_parent);
    g_lua.setGlobal("benchWidget");
    g_lua.runBuffer(R"(
        widgetLoops = {
            getId = function(n) local w = benchWidget for i = 1, n do w:getId() end end,
            handGetId = function(n) local w = benchWidget for i = 1, n do w:handGetId() end end,
            setRect = function(n)
                local w = benchWidget
                for i = 1, n do w:setRect({ x = i % 7, y = 3, width = 200, height = 100 }) end
            end,
            handSetRect = function(n)
                local w = benchWidget
                for i = 1, n do w:handSetRect({ x = i % 7, y = 3, width = 200, height = 100 }) end
            end,
            getChildren = function(n) local w = benchWidget for i = 1, n do w:getChildren() end end,
            handGetChildren = function(n) local w = benchWidget for i = 1, n do w:handGetChildren() end end,
        }
    )",
        "=widgetbench");
}

std::function<void(int)> widgetLoop(const std::string& name)
{
    return [name](const int n) {
        g_lua.getGlobalField("widgetLoops", name);
        g_lua.pushInteger(n);
        g_lua.call(1, 0);
    };
}

void compareWidgetLoops(benchmark::State& state, const std::string& bound, const std::string& hand)
{
    ensureWidgets();
    bench::compareCalls(state, widgetLoop(bound), widgetLoop(hand));
}

void BM_LuaWidgetGetId(benchmark::State& state)
{
    compareWidgetLoops(state, "getId", "handGetId");
}
void BM_LuaWidgetSetRectTable(benchmark::State& state)
{
    compareWidgetLoops(state, "setRect", "handSetRect");
}
void BM_LuaWidgetGetChildren100(benchmark::State& state)
{
    compareWidgetLoops(state, "getChildren", "handGetChildren");
}

} // namespace

// Rounds of 2000 calls of each side, as many as the run's time asks for.
BENCHMARK(BM_LuaWidgetGetId);
BENCHMARK(BM_LuaWidgetSetRectTable);
BENCHMARK(BM_LuaWidgetGetChildren100);
