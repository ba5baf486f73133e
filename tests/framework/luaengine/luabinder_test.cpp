/*
 * Calls native functions from Lua scripts, and bound members from native code, to check how
 * arguments, results and objects are converted on the way. The fixture registers the test classes
 * and leaves one widget in the global w, shared with m_widget, so that a test can change it on one
 * side and read it on the other. Script expressions go through eval, which gives their result as
 * text, and expected failures through errorOf. Several tests also check that the Lua stack is
 * empty, which shows that the calls left nothing behind.
 */
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "luafixture.h"
#include "luatestclasses.h"

namespace {

// A service behind a global table, bound by its instance.
class LuaTestService
{
public:
    int scale(const int value) { return value * m_factor; }
    void setFactor(const int factor) { m_factor = factor; }
    // Takes the interface itself: it pushes its own results and returns how many there are.
    int describe(LuaInterface* lua)
    {
        lua->pushString("service");
        return 1;
    }

private:
    int m_factor { 2 };
};

int freeSubtract(const int a, const int b)
{
    return a - b;
}

class LuaBinderTest : public LuaTest
{
protected:
    // Lua and m_widget share the widget, whereas the item is held by Lua alone and serves as an
    // object of another class.
    void SetUp() override
    {
        LuaTest::SetUp();
        registerLuaTestClasses();
        g_lua.pushObject(m_widget);
        g_lua.setGlobal("w");
        g_lua.pushObject(std::make_shared<LuaTestItem>());
        g_lua.setGlobal("item");
    }

    // Runs a call and gives its error text, "" when it succeeded.
    std::string errorOf(const std::string& call)
    {
        // The braces are the format placeholder, so the call becomes the body of the Lua function;
        // pcall leaves the outcome in the globals ok and err.
        run(fmt::format("ok, err = pcall(function() {} end)", call));
        // An empty string counts as true in Lua, so success yields '' and does not fall through to
        // err.
        return eval("ok and '' or err");
    }

    LuaTestWidgetPtr m_widget = std::make_shared<LuaTestWidget>();
};

TEST_F(LuaBinderTest, MissingArgumentsReadAsNilAndExtraOnesAreDropped)
{
    m_widget->setText("old");
    run("w:setText()");
    EXPECT_EQ(m_widget->getText(), "");
    EXPECT_EQ(eval("w:add(1, 2, 99)"), "3");
    EXPECT_EQ(eval("w:add(5)"), "5");
    // select('#', ...) counts the returned values, which tells no result apart from a nil one.
    EXPECT_EQ(eval("select('#', w:touch(1, 2, 3))"), "0");
    EXPECT_EQ(m_widget->getTouched(), 1);

    g_lua.bindGlobalFunction("subtract", &freeSubtract);
    EXPECT_EQ(eval("subtract(10, 4, 'ignored', {})"), "6");
    EXPECT_EQ(eval("subtract()"), "0");

    int calls = 0;
    g_lua.bindGlobalFunction("invalidateEventCache", [&calls] {
        ++calls;
        LuaInterface::invalidateEventCache();
    });
    const uint32_t generation = LuaInterface::getEventCacheGeneration();
    EXPECT_EQ(eval("select('#', invalidateEventCache(1, 2, 3))"), "0");
    EXPECT_EQ(LuaInterface::getEventCacheGeneration(), generation + 1);
    EXPECT_EQ(calls, 1);

    const std::function<std::string(const std::string&, int)> repeat = [](const std::string& text, const int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += text;
        return out;
    };
    g_lua.bindGlobalFunction("repeatText", repeat);
    EXPECT_EQ(eval("repeatText('ab', 3)"), "ababab");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

// Object and text arguments read a slot the script left out as nil, and every other value as
// the conversion gives it, whether the call was given fewer, exactly as many or more arguments.
TEST_F(LuaBinderTest, ObjectAndTextArgumentsFromEveryKindOfSlot)
{
    // Returns all three parameters as text, so a case shows what each slot became: mix(5, 7, w)
    // gives 5|7|wid because the number converts to text, while a table in the text slot gives an
    // empty one.
    g_lua.bindGlobalFunction("mix", [](const int n, const std::string& text, const LuaTestWidgetPtr& widget) {
        return fmt::format("{}|{}|{}", n, text, widget ? widget->getText() : "null");
    });
    m_widget->setText("wid");
    const struct
    {
        const char* call;
        const char* expected;
    } cases[] = {
        { "mix()", "0||null" },
        { "mix(5)", "5||null" },
        { "mix(5, 'abc')", "5|abc|null" },
        { "mix(5, 'abc', w)", "5|abc|wid" },
        { "mix(5, 7, w)", "5|7|wid" },
        { "mix(5, {}, nil)", "5||null" },
        { "mix(5, nil, w, 'extra', {})", "5||wid" },
        { "mix(5, 'a text longer than the short-string buffer', w)",
            "5|a text longer than the short-string buffer|wid" },
        { "(function(...) return mix(...) end)(1, 'x')", "1|x|null" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eval(c.call), c.expected) << c.call;
        EXPECT_EQ(g_lua.stackSize(), 0) << c.call;
    }
    EXPECT_EQ(eval("select('#', mix(1, 'x', w, 4, 5))"), "1");
    // A nil in the widget slot becomes a null pointer, but a plain number there is an error.
    EXPECT_NE(
        errorOf("mix(1, 'x', 5)").find("'number' lua value to 'std::shared_ptr<LuaTestWidget>'"), std::string::npos)
        << errorOf("mix(1, 'x', 5)");
    // An object of another class is no widget.
    EXPECT_EQ(eval("mix(1, 'x', item)"), "1|x|null");
}

TEST_F(LuaBinderTest, CastFailuresBecomeLuaErrorsBeforeTheCall)
{
    EXPECT_TRUE(errorOf("w:add('abc', 1)")
                    .starts_with("C++ call failed: LUA ERROR: attempt to cast a 'string' lua value to 'int'"))
        << errorOf("w:add('abc', 1)");

    // The last argument is converted first; nothing runs when a conversion fails.
    int calls = 0;
    g_lua.bindGlobalFunction("pair", [&calls](int, const std::vector<int>&) { ++calls; });
    // Both arguments are bad here and the message names the vector, the second one; with a good
    // table the next call reports the int.
    EXPECT_NE(errorOf("pair('x', 'y')").find("to 'std::vector<int, std::allocator<int> >'"), std::string::npos)
        << errorOf("pair('x', 'y')");
    EXPECT_NE(errorOf("pair('x', {})").find("'string' lua value to 'int'"), std::string::npos);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(errorOf("pair(1, {})"), "");
    EXPECT_EQ(calls, 1);

    // A method called on something that is no object at all.
    EXPECT_NE(errorOf("LuaTestWidget.add(5, 1, 2)").find("to 'std::shared_ptr<LuaTestWidget>'"), std::string::npos);
}

TEST_F(LuaBinderTest, MemberCallOnNilIsSkippedWithAWarning)
{
    const std::string warning = "Lua warning: member function call skipped because the passed object is nil";
    struct Case
    {
        const char* call;
        const char* result;
    };
    // A skipped call gives the default value of its return type: 0, an empty string or false.
    // touch and the raw pushTwo give no values at all.
    const Case cases[] = {
        { "select('#', LuaTestWidget.touch(nil))", "0" },
        { "LuaTestWidget.add(nil, 1, 2)", "0" },
        { "'[' .. LuaTestWidget.getText() .. ']'", "[]" },
        { "tostring(LuaTestButton.isPressed(nil))", "false" },
        // An object of another class reads as a null reference too.
        { "LuaTestWidget.add(item, 1, 2)", "0" },
        { "select('#', LuaTestWidget.pushTwo(nil))", "0" },
    };
    for (const auto& c : cases) {
        // Counted around the call, since the earlier cases logged the same text.
        const size_t before = countLogged(warning);
        EXPECT_EQ(eval(c.call), c.result) << c.call;
        EXPECT_EQ(countLogged(warning), before + 1) << c.call;
    }
    EXPECT_EQ(m_widget->getTouched(), 0);
}

TEST_F(LuaBinderTest, MemberCallablesForNativeUse)
{
    // The callable takes the object as its first argument; a null one gives 0 and the warning, as
    // it does from a script.
    const auto add = luabinder::make_mem_func<LuaTestWidget>(&LuaTestWidget::add);
    EXPECT_EQ(add(m_widget, 2, 3), 5);
    EXPECT_EQ(add(nullptr, 2, 3), 0);
    EXPECT_TRUE(logged("Lua warning: member function call skipped because the passed object is nil"));

    LuaTestWidget fixed;
    // Binds the plain address, so fixed has to outlive the callable.
    const auto setText = luabinder::make_mem_func_singleton(&LuaTestWidget::setText, &fixed);
    setText("fixed");
    EXPECT_EQ(fixed.getText(), "fixed");
}

TEST_F(LuaBinderTest, TheObjectOfAMemberCallLivesThroughTheCall)
{
    // The temporary object is referred to by the call's stack alone, and both the failing handler
    // and the error the method catches itself would empty that stack.
    run("LuaTestWidget.onFire = function() error('handler failed') end");
    EXPECT_EQ(eval("LuaTestWidget.create():fireAndCollect()"), "11");
    EXPECT_TRUE(logged("handler failed"));
}

TEST_F(LuaBinderTest, RawMembersAndSingletons)
{
    m_widget->setText("raw");
    // select(2, ...) drops the first value, which leaves the widget's text as the second of the
    // two pushed.
    EXPECT_EQ(eval("select(2, w:pushTwo(7, 8))"), "raw");
    EXPECT_EQ(eval("select('#', w:pushTwo())"), "2");

    // Bound by address below, so it must stay alive while scripts call it; the scripts pass no
    // object themselves.
    LuaTestService service;
    g_lua.registerSingletonClass("g_service");
    g_lua.bindSingletonMethod("g_service", "scale", &LuaTestService::scale, &service);
    g_lua.bindSingletonMethod("g_service", "setFactor", &LuaTestService::setFactor, &service);
    g_lua.bindSingletonMethod("g_service", "describe", &LuaTestService::describe, &service);
    g_lua.bindSingletonFunction("g_service", "twice", [](const int v) { return v * 2; });
    g_lua.registerSingletonTable("g_other");
    EXPECT_EQ(eval("type(g_other)"), "table");

    EXPECT_EQ(eval("g_service.scale(21)"), "42");
    // The factor starts at 2, which gave 42 for 21; the 15 for 5 below shows that 3 was stored in
    // the instance that scale reads.
    run("g_service.setFactor(3, 'extra')");
    EXPECT_EQ(eval("g_service.scale(5)"), "15");
    EXPECT_EQ(eval("g_service.describe()"), "service");
    EXPECT_EQ(eval("g_service.twice(4)"), "8");

    // Static functions of a class.
    EXPECT_EQ(eval("LuaTestWidget.create():add(2, 2)"), "4");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

} // namespace
