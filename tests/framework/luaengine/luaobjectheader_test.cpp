// What a class that scripts see can do with the header every such class includes: its fields, its
// events and the global events, without the binder, which only the files that bind functions
// parse.
#include <string>

#include <framework/luaengine/luaobject.h>

#include "luafixture.h"

#ifdef QUARVEL_LUABINDER_H
constexpr bool BinderParsed = true;
#else
constexpr bool BinderParsed = false;
#endif

namespace {

class LuaHeaderProbe : public LuaObject
{
};

class LuaObjectHeaderTest : public LuaTest
{
};

} // namespace

TEST_F(LuaObjectHeaderTest, AnObjectClassCallsItsEventsWithoutTheBinder)
{
    EXPECT_FALSE(BinderParsed) << "luaobject.h pulls luabinder.h";

    g_lua.registerClass<LuaHeaderProbe>();
    const auto probe = std::make_shared<LuaHeaderProbe>();
    g_lua.pushObject(probe);
    g_lua.setGlobal("probe");
    run("probe.onPing = function(self, n, text) pinged = n .. text end "
        "probe.onJoin = function(self, a, b) return a .. '+' .. b end "
        "g_probes = { onEvent = function(n) seen = n * 2 end, onAnswer = function() return 'yes' end }");

    probe->callLuaField("onPing", 4, std::string("x"));
    EXPECT_EQ(eval("pinged"), "4x");
    EXPECT_EQ(probe->luaCallLuaField<std::string>("onJoin", 2, 3), "2+3");
    // A missing handler is no call and no error.
    EXPECT_EQ(probe->luaCallLuaField("onMissing"), -1);

    probe->luaSetField("kept", std::string("value"));
    EXPECT_EQ(eval("probe.kept"), "value");

    g_lua.callGlobalField("g_probes", "onEvent", 21);
    EXPECT_EQ(eval("seen"), "42");
    EXPECT_EQ(g_lua.callGlobalField<std::string>("g_probes", "onAnswer"), "yes");
    EXPECT_FALSE(logged("Lua exception"));
}
