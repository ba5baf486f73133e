/*
 * Checks native objects as scripts meet them: class tables, field lookup, identity, lifetime, and
 * the gate through which Lua calls native functions. SetUp registers the test classes in the fresh
 * state, and objects are then watched from both sides, by scripts through globals and by the test
 * through its own pointer. Ownership runs both ways: a pushed userdata shares the object until it
 * is collected, while the object holds a registry reference to its table of Lua fields. Tests that
 * count owners or live references therefore force a collection first, and one that needs the
 * classes in a second state registers them again.
 */
#include <stdexcept>
#include <thread>

#include <framework/events/eventdispatcher.h>

#include <gtest/gtest.h>

#include "luafixture.h"
#include "luatestclasses.h"

namespace {

class LuaObjectTest : public LuaTest
{
protected:
    // The base has to run first, because it opens the state that the classes are registered in.
    void SetUp() override
    {
        LuaTest::SetUp();
        registerLuaTestClasses();
    }

    // Makes the object the global name.
    static void setGlobalObject(const std::string& name, const LuaObjectPtr& obj)
    {
        // Every call pushes anew, so two names for one object are two separate userdata. setGlobal
        // takes the value off the stack again.
        g_lua.pushObject(obj);
        g_lua.setGlobal(name);
    }
};

TEST_F(LuaObjectTest, ThreeGlobalsPerClassWithTheirNames)
{
    EXPECT_EQ(eval("LuaTestButton.__name .. ' ' .. LuaTestButton.__baseName"), "LuaTestButton LuaTestWidget");
    EXPECT_EQ(eval("LuaTestButton_fieldmethods.__name"), "LuaTestButton");
    EXPECT_EQ(eval("LuaTestButton_mt.__baseName"), "LuaTestWidget");
    // rawequal looks past any __eq, so "true" means that the metatable points to the very tables
    // the globals name, not to copies.
    EXPECT_EQ(eval("tostring(rawequal(LuaTestButton_mt.methods, LuaTestButton))"), "true");
    EXPECT_EQ(eval("tostring(rawequal(LuaTestButton_mt.fieldmethods, LuaTestButton_fieldmethods))"), "true");
    EXPECT_EQ(eval("type(LuaObject.getFieldsTable)"), "function");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaObjectTest, GettersComeBeforeFieldsAndSettersBeforeTheTable)
{
    const auto widget = std::make_shared<LuaTestWidget>();
    setGlobalObject("w", widget);
    widget->setText("native");

    // A plain field of the same name never shadows the getter; the setter takes the write.
    run("w.text = 'from lua'");
    // The write reached the native member through the setter, and nothing was stored in the
    // object's Lua table.
    EXPECT_EQ(widget->getText(), "from lua");
    EXPECT_FALSE(widget->hasLuaField("text"));
    // luaSetField takes its value from the top of the stack and stores it in the object's table
    // without going through the setter. Reading w.text must still give the native text and not
    // "shadow".
    g_lua.pushString("shadow");
    widget->luaSetField("text");
    EXPECT_EQ(eval("w.text"), "from lua");

    // Other keys go to the object's own table, then methods are found.
    run("w.custom = 12");
    EXPECT_TRUE(widget->hasLuaField("custom"));
    EXPECT_EQ(eval("w.custom"), "12");
    EXPECT_EQ(eval("w:add(2, 3)"), "5");
    // A field of the object's own is found before a class method of the same name, so this
    // replaces add for this one object.
    run("w.add = function() return 'own' end");
    EXPECT_EQ(eval("w.add()"), "own");
    EXPECT_EQ(eval("tostring(w.nothing)"), "nil");
}

TEST_F(LuaObjectTest, FieldsTableIsMadeOnFirstUse)
{
    const auto widget = std::make_shared<LuaTestWidget>();
    setGlobalObject("w", widget);
    // Neither asking for the table nor testing for a field may create it, or the reference would
    // no longer be -1 below.
    EXPECT_EQ(eval("tostring(LuaObject.getFieldsTable(w))"), "nil");
    EXPECT_FALSE(widget->hasLuaField("x"));
    EXPECT_EQ(widget->getFieldsTableRef(), -1);

    widget->luaSetField("x", 5);
    EXPECT_GE(widget->getFieldsTableRef(), 0);
    EXPECT_EQ(eval("LuaObject.getFieldsTable(w).x"), "5");
    widget->luaGetField("x");
    EXPECT_EQ(g_lua.popInteger(), 5);
    widget->clearLuaField("x");
    EXPECT_FALSE(widget->hasLuaField("x"));
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaObjectTest, ObjectsKeepTheirIdentityAcrossPushes)
{
    const auto widget = std::make_shared<LuaTestWidget>();
    setGlobalObject("a", widget);
    setGlobalObject("b", widget);
    setGlobalObject("other", std::make_shared<LuaTestWidget>());
    EXPECT_EQ(eval("tostring(a == b)"), "true");
    // The two pushes are different userdata, so rawequal is false, while == compares the objects
    // behind them. Comparing with a plain table is simply false and raises nothing.
    EXPECT_EQ(eval("tostring(rawequal(a, b))"), "false");
    EXPECT_EQ(eval("tostring(a == other)"), "false");
    EXPECT_EQ(eval("tostring(a == {})"), "false");

    // Fields set through one push are seen through the other.
    run("a.shared = 'yes'");
    EXPECT_EQ(eval("b.shared"), "yes");

    // Each push holds the object until its userdata is collected.
    EXPECT_EQ(widget->getUseCount(), 3);
    run("a, b = nil, nil");
    g_lua.collectGarbage();
    EXPECT_EQ(widget->getUseCount(), 1);
}

TEST_F(LuaObjectTest, PushUsesTheMostDerivedClass)
{
    // The pointer's static type is the base, so the class name has to come from the object's
    // runtime type.
    const LuaObjectPtr button = std::make_shared<LuaTestButton>();
    setGlobalObject("b", button);
    EXPECT_EQ(eval("b:getClassName()"), "LuaTestButton");
    EXPECT_EQ(eval("getmetatable(b).__name"), "LuaTestButton");
    // Base methods and base getters are found through the class chain.
    run("b:setText('base method') b.pressed = true");
    EXPECT_EQ(eval("b.text"), "base method");
    EXPECT_EQ(eval("tostring(b:isPressed())"), "true");
    EXPECT_EQ(eval("b:getClassName()"), "LuaTestButton");

    // Objects made by bound functions arrive as their class too.
    EXPECT_EQ(eval("LuaTestButton.create():getClassName()"), "LuaTestButton");
}

TEST_F(LuaObjectTest, OnKeysMarkTheEventAsKnown)
{
    const auto widget = std::make_shared<LuaTestWidget>();
    setGlobalObject("w", widget);
    run("w.onClick = function(self, n) clicked = n end");
    EXPECT_TRUE(widget->hasLuaField("onClick"));
    // The object itself is passed as the first argument, so 3 arrives as n and not as self.
    widget->callLuaField("onClick", 3);
    EXPECT_EQ(eval("clicked"), "3");
}

TEST_F(LuaObjectTest, LiveCountsFollowTheCollector)
{
    // The registrations in SetUp may already have live references, so the counts are compared with
    // these values and not with zero.
    const int objects = g_lua.getTotalObjRefs();
    const int functions = g_lua.getTotalFuncRefs();
    {
        const auto widget = std::make_shared<LuaTestWidget>();
        g_lua.pushObject(widget);
        g_lua.pushCppFunction([](LuaInterface*) { return 0; });
        EXPECT_EQ(g_lua.getTotalObjRefs(), objects + 1);
        EXPECT_EQ(g_lua.getTotalFuncRefs(), functions + 1);
        // Popping only makes both values unreachable; the counts fall once the collector has run.
        g_lua.pop(2);
    }
    g_lua.collectGarbage();
    EXPECT_EQ(g_lua.getTotalObjRefs(), objects);
    EXPECT_EQ(g_lua.getTotalFuncRefs(), functions);
}

TEST_F(LuaObjectTest, TheCallGateTurnsNativeFailuresIntoLuaErrors)
{
    // Four ways to fail: the engine's own exception, a standard one, a thrown int, and a call to
    // an empty function object.
    g_lua.bindGlobalFunction("luaFailure", [](LuaInterface*) -> int { throw LuaException("bad thing", -1); });
    g_lua.bindGlobalFunction("stdFailure", [](LuaInterface*) -> int { throw std::runtime_error("std thing"); });
    g_lua.bindGlobalFunction("otherFailure", [](LuaInterface*) -> int { throw 42; });
    g_lua.bindGlobalFunction("emptyFunction", LuaCppFunction());

    // The start of the message is compared, because a traceback may follow it.
    struct Case
    {
        const char* function;
        const char* prefix;
    };
    const Case cases[] = {
        { "luaFailure", "C++ call failed: LUA ERROR:\nbad thing" },
        { "stdFailure", "C++ std::exception: std thing" },
        { "otherFailure", "Unknown C++ exception" },
        { "emptyFunction", "C++ std::exception: bad_function_call" },
    };
    for (const auto& c : cases) {
        // The three unused arguments lie on the stack when the function fails, and err must still
        // be the message and not one of them.
        run(fmt::format("ok, err = pcall({}, 1, 2, 3)", c.function));
        EXPECT_EQ(eval("tostring(ok)"), "false");
        const std::string error = eval("err");
        EXPECT_TRUE(error.starts_with(c.prefix)) << c.function << ": " << error;
        EXPECT_EQ(g_lua.getCppCallbackDepth(), 0);
    }
    // The traceback was appended at level 0.
    run("ok, err = pcall(stdFailure)");
    EXPECT_NE(eval("err").find("stack traceback:"), std::string::npos);
    // A thrown value of unknown type gives this fixed text alone, so the whole message is compared
    // here.
    EXPECT_EQ(eval("select(2, pcall(otherFailure))"), "Unknown C++ exception");
}

TEST_F(LuaObjectTest, TheCallGateWorksInsideCoroutines)
{
    // Inside a native function the interface works on the calling coroutine's stack.
    g_lua.bindGlobalFunction("runningThread", [](LuaInterface* lua) {
        // Counted before anything is pushed, so the number is just that of the arguments.
        const int args = lua->stackSize();
        lua->pushThread();
        lua->pushInteger(args);
        return 2;
    });
    // The first resume calls the function with two arguments and yields "true 2". The second
    // continues after the yield and calls it with none, which gives "true 0".
    run("co = coroutine.create(function(a) local t, n = runningThread(a, a) coroutine.yield(t == coroutine.running(), "
        "n) "
        "local t2, n2 = runningThread() return t2 == coroutine.running(), n2 end) "
        "local ok, same, n = coroutine.resume(co, 1) first = tostring(same) .. ' ' .. n "
        "local ok2, same2, n2 = coroutine.resume(co) second = tostring(same2) .. ' ' .. n2");
    EXPECT_EQ(eval("first"), "true 2");
    EXPECT_EQ(eval("second"), "true 0");
    EXPECT_EQ(eval("select(2, runningThread(1, 2, 3))"), "3");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaObjectTest, ObjectsOutliveTheState)
{
    auto widget = std::make_shared<LuaTestWidget>();
    setGlobalObject("w", widget);
    // Gives the object a fields table, so that it carries a reference into the state about to be
    // closed.
    run("w.kept = { 1, 2, 3 } w.onThing = function() end");
    ASSERT_GE(widget->getFieldsTableRef(), 0);

    // The state goes first; the object still releases cleanly afterwards, also into a new state.
    g_lua.terminate();
    g_lua.init();
    registerLuaTestClasses();
    g_lua.pushString("new state value");
    // This reference may get the same number that the widget still carries from the old state. If
    // releasing the widget freed that number here, the string would be lost.
    const int ref = g_lua.ref();
    EXPECT_EQ(widget.use_count(), 1);
    widget.reset();
    g_lua.getRef(ref);
    EXPECT_EQ(g_lua.popString(), "new state value");

    // Calls into a closed state are skipped.
    auto late = std::make_shared<LuaTestWidget>();
    g_lua.terminate();
    late->callLuaField("onThing");
    // With no state to call into, the answer is -1, as it is for a missing handler.
    EXPECT_EQ(late->luaCallLuaField("onThing"), -1);
    late.reset();
    // TearDown terminates the state, so one is opened again for it.
    g_lua.init();
}

TEST_F(LuaObjectTest, ObjectsReleasedOnOtherThreadsLeaveTheStateToItsThread)
{
    // The release is handed over as a dispatcher event, so the dispatcher has to be up before the
    // object is dropped.
    g_dispatcher.init(1);
    auto widget = std::make_shared<LuaTestWidget>();
    widget->luaSetField("data", std::string("kept"));
    const int ref = widget->getFieldsTableRef();
    ASSERT_GE(ref, 0);
    // The widget was never pushed, so moving the pointer makes the other thread its last owner and
    // the destructor runs there. The lambda is mutable because it resets its captured pointer.
    std::thread([moved = std::move(widget)]() mutable { moved.reset(); }).join();

    // Still referenced until the owning thread runs the release.
    g_lua.getRef(ref);
    EXPECT_TRUE(g_lua.isTable());
    g_lua.pop();
    // Runs the queued release on this thread. What the freed slot holds afterwards is left open;
    // it just must not be the table.
    g_dispatcher.poll();
    g_lua.getRef(ref);
    EXPECT_FALSE(g_lua.isTable());
    g_lua.pop();
    g_dispatcher.shutdown();
}

TEST_F(LuaObjectTest, ExceptionTexts)
{
    g_lua.pushInteger(1);
    g_lua.pushInteger(2);
    // Building the exception is enough to empty the stack; it need not be thrown. Level -1 leaves
    // the traceback out, while level 0 below appends one.
    const LuaException plain("plain", -1);
    EXPECT_STREQ(plain.what(), "LUA ERROR:\nplain");
    EXPECT_EQ(g_lua.stackSize(), 0);

    EXPECT_TRUE(std::string(LuaException("traced", 0).what()).starts_with("LUA ERROR: traced\nstack traceback:"));
    // An expected count of -1 leaves the numbers out of the text; 1 and 2 give "(expected 1, but
    // got 2)".
    EXPECT_TRUE(std::string(LuaBadNumberOfArgumentsException(-1, 2).what())
                    .starts_with("LUA ERROR: attempt to call a function with wrong number of arguments\n"));
    EXPECT_TRUE(
        std::string(LuaBadNumberOfArgumentsException(1, 2).what())
            .starts_with(
                "LUA ERROR: attempt to call a function with wrong number of arguments (expected 1, but got 2)"));
    EXPECT_TRUE(std::string(LuaBadValueCastException("string", "int").what())
                    .starts_with("LUA ERROR: attempt to cast a 'string' lua value to 'int'"));
}

} // namespace
