#include <thread>

#include <gtest/gtest.h>

#include "luafixture.h"
#include "luatestclasses.h"
#include "testsupport.h"

// Outside the anonymous namespace, so Lua knows it by its plain name. An object that raises an event while it is being
// built, before anyone owns it.
class LuaTestEarlyCaller : public LuaObject
{
public:
    LuaTestEarlyCaller() { m_earlyResult = luaCallLuaField("onCreate"); }
    int earlyResult() const { return m_earlyResult; }

private:
    int m_earlyResult { 0 };
};

namespace {

class LuaEventTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerLuaTestClasses();
        g_lua.registerClass<LuaTestEarlyCaller>();
        g_lua.pushObject(m_widget);
        g_lua.setGlobal("w");
        // Every lookup that misses the object's getters, own fields and methods ends here.
        run("lookups = 0 setmetatable(LuaObject, { __index = function(t, k) lookups = lookups + 1 end })");
    }

    int lookups() { return std::stoi(eval("lookups")); }

    LuaTestWidgetPtr m_widget = std::make_shared<LuaTestWidget>();
};

TEST_F(LuaEventTest, GlobalFieldsCallFunctionsAndTablesOfHandlers)
{
    // No table, no field: nothing runs and nothing is logged.
    const LogCapture log;
    g_lua.callGlobalField("g_missing", "onEvent", 1);
    EXPECT_EQ(g_lua.callGlobalField<int>("g_missing", "onEvent"), 0);
    run("g_game = {}");
    g_lua.callGlobalField("g_game", "onEvent", 1);
    EXPECT_TRUE(log.messages().empty());

    run("g_game.onLogin = function(name, level) seen = name .. level end");
    g_lua.callGlobalField("g_game", "onLogin", std::string("hero"), 7);
    EXPECT_EQ(eval("seen"), "hero7");

    // Several modules listen to one event: each handler gets the same arguments in next order.
    run("order = {} g_game.onTick = { function(a, b) table.insert(order, 'one' .. a .. b) end, "
        "function(a, b) table.insert(order, 'two' .. a .. b) end }");
    g_lua.callGlobalField("g_game", "onTick", 1, 2);
    EXPECT_EQ(eval("table.concat(order, ',')"), "one12,two12");

    // With a result, the last value is converted and all of them are popped.
    run("g_game.onAsk = function() return 'first', 42 end");
    EXPECT_EQ(g_lua.callGlobalField<int>("g_game", "onAsk"), 42);
    run("g_game.onText = function() return 'answer' end");
    EXPECT_EQ(g_lua.callGlobalField<std::string>("g_game", "onText"), "answer");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaEventTest, ErrorsInHandlersAreLoggedAndTheCallerGoesOn)
{
    run("g_app = { onNumber = 5, onFail = function() error('handler broke') end, "
        "onBadResult = function() return {} end, after = function() afterRan = true end }");
    g_lua.pushInteger(99); // native work in progress below the event call

    g_lua.callGlobalField("g_app", "onNumber");
    EXPECT_TRUE(logged("attempt to call a non function value"));

    g_lua.callGlobalField("g_app", "onFail");
    EXPECT_EQ(countLogged("handler broke"), 1u);

    EXPECT_EQ(g_lua.callGlobalField<int>("g_app", "onBadResult"), 0);
    EXPECT_TRUE(logged("attempt to cast a 'table' lua value to 'int'"));

    g_lua.callGlobalField("g_app", "after");
    EXPECT_EQ(eval("tostring(afterRan)"), "true");
    // The native caller's own values are still there.
    ASSERT_EQ(g_lua.stackSize(), 1);
    EXPECT_EQ(g_lua.toInteger(-1), 99);

    // The same for object events.
    run("w.onBroken = function(self) error('object handler broke') end");
    run("w.onWrongType = function(self) return {} end");
    m_widget->callLuaField("onBroken");
    EXPECT_EQ(m_widget->luaCallLuaField<int>("onBroken"), 0);
    EXPECT_EQ(m_widget->luaCallLuaField<int>("onWrongType"), 0);
    EXPECT_EQ(countLogged("object handler broke"), 2u);
    ASSERT_EQ(g_lua.stackSize(), 1);
    EXPECT_EQ(g_lua.toInteger(-1), 99);
}

TEST_F(LuaEventTest, ObjectFieldsGetTheObjectAsSelf)
{
    run("function w:onChange(text, n) lastSelf = self received = text .. n return 'done', n * 2 end");
    EXPECT_EQ(m_widget->luaCallLuaField<int>("onChange", std::string("t"), 4), 8);
    EXPECT_EQ(eval("received"), "t4");
    EXPECT_EQ(eval("tostring(lastSelf == w)"), "true");
    EXPECT_EQ(m_widget->luaCallLuaField("onChange", std::string("u"), 1), 2);
    g_lua.pop(2);
    EXPECT_EQ(m_widget->luaCallLuaField("onNothing"), -1);
    EXPECT_EQ(g_lua.stackSize(), 0);

    // Methods count as fields too.
    m_widget->setText("x");
    EXPECT_EQ(m_widget->luaCallLuaField<std::string>("getText"), "x");
}

TEST_F(LuaEventTest, MissingHandlersAreCachedPerGeneration)
{
    const int start = lookups();
    m_widget->callLuaField("onHover", 1);
    EXPECT_EQ(lookups(), start + 1);
    // The second miss in the same generation does no Lua lookup.
    m_widget->callLuaField("onHover", 2);
    EXPECT_EQ(lookups(), start + 1);

    // A new generation looks again.
    LuaInterface::invalidateEventCache();
    m_widget->callLuaField("onHover", 3);
    EXPECT_EQ(lookups(), start + 2);
    m_widget->callLuaField("onHover", 4);
    EXPECT_EQ(lookups(), start + 2);

    // A handler assigned from Lua after the miss is found at once.
    run("w.onHover = function(self, n) hovered = n end");
    m_widget->callLuaField("onHover", 5);
    EXPECT_EQ(eval("hovered"), "5");

    // A name once seen to exist is never cached as missing.
    run("w.onHover = nil");
    m_widget->callLuaField("onHover", 6);
    m_widget->callLuaField("onHover", 7);
    EXPECT_EQ(lookups(), start + 4);
    m_widget->callLuaFieldCached("onHover", 8);
    EXPECT_EQ(lookups(), start + 5);
}

TEST_F(LuaEventTest, NamesInAReusedBufferAreReadByTheirText)
{
    // One buffer holds one name after another at the same address: each event reaches the handler
    // of its own name, and a miss remembered for one name says nothing of the next.
    run("for _, name in ipairs({ 'onFirst1', 'onFirst2', 'onX', 'onY', 'onSixteenBytes01', 'onSixteenBytes02', "
        "'onAbcd', 'onAxcd' }) do "
        "w[name] = function(self) seen = name end end "
        "g_one = { onEvent = function() seen = 'one' end } g_two = { onEvent = function() seen = 'two' end }");
    std::string buffer;
    buffer.reserve(32);
    const char* const address = buffer.data();
    const std::pair<const char*, const char*> events[] = { { "onAbsent", "nil" }, { "onFirst1", "onFirst1" },
        { "onFirst2", "onFirst2" }, { "onAbsent", "nil" }, { "onX", "onX" }, { "onY", "onY" },
        { "onSixteenBytes01", "onSixteenBytes01" }, { "onSixteenBytes02", "onSixteenBytes02" }, { "onAbcd", "onAbcd" },
        { "onAxcd", "onAxcd" }, { "onAbsen", "nil" }, { "onFirst1", "onFirst1" } };
    for (const auto& [name, expected] : events) {
        buffer.assign(name);
        ASSERT_EQ(buffer.data(), address);
        run("seen = nil");
        m_widget->callLuaField(buffer);
        EXPECT_EQ(eval("tostring(seen)"), expected) << name;
    }
    for (const char* table : { "g_one", "g_two", "g_one" }) {
        buffer.assign(table);
        run("seen = nil");
        g_lua.callGlobalField(buffer, "onEvent");
        EXPECT_EQ(eval("seen"), table + 2) << table;
    }
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaEventTest, CallsDuringConstructionAreRefused)
{
    run("LuaTestEarlyCaller.onCreate = function() created = true end");
    const auto early = std::make_shared<LuaTestEarlyCaller>();
    EXPECT_EQ(early->earlyResult(), -1);
    EXPECT_TRUE(logged("(LuaTestEarlyCaller):luaCallLuaField: Calling lua during object construction is not allowed."));
    EXPECT_EQ(eval("tostring(created)"), "nil");

    // Not owned any more (or not yet): the cached form remembers the name as missing.
    LuaTestWidget unowned;
    unowned.callLuaField("onLater");
    const size_t warnings = countLogged("Calling lua during object construction is not allowed.");
    unowned.callLuaField("onLater");
    EXPECT_EQ(countLogged("Calling lua during object construction is not allowed."), warnings);
}

TEST_F(LuaEventTest, OtherThreadsAreRefused)
{
    run("g_game = { onStart = function() started = true end } w.onPing = function() pinged = true end");
    const uint32_t generation = LuaInterface::getEventCacheGeneration();
    int result = -5;
    std::thread([&] {
        g_lua.callGlobalField("g_game", "onStart");
        result = g_lua.callGlobalField<int>("g_game", "onStart");
        m_widget->callLuaField("onPing");
        m_widget->callLuaField("onPong");
    }).join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(countLogged("CallGlobalField(g_game, onStart) is being called outside the context of the lua call."), 2u);
    EXPECT_TRUE(logged("LuaCallLuaField(onPing) is being called outside the context of the lua call."));
    EXPECT_EQ(eval("tostring(started) .. tostring(pinged)"), "nilnil");
    EXPECT_EQ(LuaInterface::getEventCacheGeneration(), generation);

    // The refused name was not cached: the owning thread still looks it up and calls it.
    m_widget->callLuaField("onPing");
    EXPECT_EQ(eval("tostring(pinged)"), "true");

    // Once the logic task holds the state, the creating thread is refused in turn.
    std::thread logic([] { g_lua.claimLuaThread(); });
    logic.join();
    g_lua.callGlobalField("g_game", "onStart");
    EXPECT_EQ(eval("tostring(started)"), "nil");
    g_lua.releaseLuaThread();
    g_lua.callGlobalField("g_game", "onStart");
    EXPECT_EQ(eval("tostring(started)"), "true");
}

} // namespace

namespace {

TEST_F(LuaEventTest, EventCallsAreTimedWhileStatisticsRun)
{
    g_stats.clearAll();
    run("g_game = { onTimed = function() end, onThrows = function() error('timed failure') end } "
        "w.onTimedToo = function() end");
    g_lua.callGlobalField("g_game", "onTimed");
    EXPECT_EQ(g_stats.get(LuaEventTimer::StatType, 10, false).find("g_game:onTimed"), std::string::npos);

    g_stats.resume();
    g_lua.callGlobalField("g_game", "onTimed");
    g_lua.callGlobalField("g_game", "onThrows");
    m_widget->callLuaField("onTimedToo");
    g_stats.pause();
    const std::string report = g_stats.get(LuaEventTimer::StatType, 10, false);
    EXPECT_NE(report.find("g_game:onTimed"), std::string::npos) << report;
    EXPECT_NE(report.find("g_game:onThrows"), std::string::npos) << report;
    EXPECT_NE(report.find("LuaTestWidget:onTimedToo"), std::string::npos) << report;
    g_stats.clearAll();
}

TEST_F(LuaEventTest, AHandlerFoundBeforeIsReadAgainAtEveryEvent)
{
    // After its first call an event goes the short way while statistics are paused: every change
    // of its handler between two events is still seen at once, the same as while they run.
    const std::pair<const char*, const char*> steps[] = {
        { "function w:onStep(n) log = log .. 'f' .. n end g_game = { onStep = function(n) log = log .. 'g' .. n end }",
            "f1g1" },
        { "w.onStep = { function(self, n) log = log .. 't' .. n end, function(self, n) log = log .. 'u' .. n end } "
          "g_game.onStep = { function(n) log = log .. 'h' .. n return true end, function() log = 'never' end }",
            "t2u2h2" },
        { "w.onStep = nil LuaTestWidget.onStep = function(self, n) log = log .. 'm' .. n end g_game.onStep = nil",
            "m3" },
        { "w.onStep = 7 g_game.onStep = 'text'", "" },
        { "w.onStep = function(self) error('step broke') end g_game.onStep = function() error('step broke') end", "" },
        { "w.onStep = nil LuaTestWidget.onStep = nil g_game = nil", "" },
    };
    g_lua.pushInteger(99); // native work in progress below the events
    for (const bool timed : { false, true }) {
        // Statistics are paused again however the round ends.
        struct Timing
        {
            bool on;
            ~Timing()
            {
                if (on) {
                    g_stats.pause();
                    g_stats.clearAll();
                }
            }
        } timing { timed };
        if (timed)
            g_stats.resume();
        const size_t notCallable = countLogged("attempt to call a non function value");
        const size_t broke = countLogged("step broke");
        int n = 0;
        for (const auto& [change, expected] : steps) {
            run(std::string("log = '' ") + change);
            ++n;
            m_widget->callLuaField("onStep", n);
            g_lua.callGlobalField("g_game", "onStep", n);
            EXPECT_EQ(eval("log"), expected) << change << (timed ? " (timed)" : "");
            ASSERT_EQ(g_lua.stackSize(), 1);
            EXPECT_EQ(g_lua.toInteger(-1), 99);
        }
        EXPECT_EQ(countLogged("attempt to call a non function value"), notCallable + 2) << timed;
        EXPECT_EQ(countLogged("step broke"), broke + 2) << timed;
    }
}

TEST_F(LuaEventTest, TracedMessagesCarryTheScriptTracebackOnlyInsideNativeCalls)
{
    g_lua.bindGlobalFunction("traceFromScript", [] { g_logger.traceWarning("traced inside"); });
    writeFile("/tracer.lua", "function deeper() traceFromScript() end\ndeeper()");
    g_lua.runScript("/tracer.lua");
    g_logger.traceWarning("traced outside");

    std::string inside, outside;
    for (const auto& m : testLog().messages()) {
        if (m.message.find("traced inside") != std::string::npos)
            inside = m.message;
        if (m.message.find("traced outside") != std::string::npos)
            outside = m.message;
    }
    EXPECT_NE(inside.find("stack traceback:"), std::string::npos) << inside;
    EXPECT_NE(inside.find("/tracer.lua:1"), std::string::npos) << inside;
    EXPECT_NE(inside.find("[C++]: Logger::traceWarning"), std::string::npos) << inside;
    EXPECT_EQ(outside.find("stack traceback:"), std::string::npos) << outside;
    EXPECT_NE(outside.find("[C++]: "), std::string::npos) << outside;
}

} // namespace
