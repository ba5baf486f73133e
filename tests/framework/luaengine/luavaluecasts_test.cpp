#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <framework/platform/device.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include "luafixture.h"
#include "luatestclasses.h"

namespace {

class LuaValueCastTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerLuaTestClasses();
    }

    // The value of a Lua expression read as T, or nothing when the cast fails.
    template <typename T> std::optional<T> cast(const std::string& expression)
    {
        g_lua.evaluateExpression(expression, "=test");
        T value {};
        const bool ok = luavalue_cast(-1, value);
        g_lua.pop();
        EXPECT_EQ(g_lua.stackSize(), 0) << expression;
        if (!ok)
            return std::nullopt;
        return value;
    }

    // Pushes a value and gives back a Lua expression's view of it (the value is "v").
    template <typename T> std::string pushed(const T& value, const std::string& expression)
    {
        EXPECT_EQ(push_luavalue(value), 1);
        g_lua.setGlobal("v");
        return eval(expression);
    }
};

template <typename T> struct ScalarCase
{
    const char* expression;
    std::optional<T> expected;
};

TEST_F(LuaValueCastTest, IntegersWrapTruncateAndAcceptNil)
{
    const ScalarCase<int> ints[] = {
        { "12", 12 },
        { "'12'", 12 },
        { "0", 0 },
        { "'0'", 0 },
        { "nil", 0 },
        { "-7.9", -7 },
        { "'x'", std::nullopt },
        { "true", std::nullopt },
        { "{}", std::nullopt },
        { "print", std::nullopt },
    };
    for (const auto& c : ints)
        EXPECT_EQ(cast<int>(c.expression), c.expected) << c.expression;

    EXPECT_EQ(cast<uint8_t>("300"), uint8_t(44));
    EXPECT_EQ(cast<uint8_t>("256"), uint8_t(0));
    EXPECT_EQ(cast<int8_t>("200"), int8_t(-56));
    EXPECT_EQ(cast<uint16_t>("65537"), uint16_t(1));
    EXPECT_EQ(cast<uint32_t>("4294967295"), 4294967295u);
    EXPECT_EQ(cast<uint32_t>("3000000000.7"), 3000000000u);
    EXPECT_EQ(cast<uint32_t>("-1"), 4294967295u);
    EXPECT_EQ(cast<int64_t>("8589934592"), int64_t(8589934592));

    enum class Mode : uint8_t
    {
        Off = 0,
        On = 2
    };
    EXPECT_EQ(cast<Mode>("2"), Mode::On);
    EXPECT_EQ(cast<Mode>("'z'"), std::nullopt);
    EXPECT_EQ(pushed(Mode::On, "tostring(v)"), "2");

    // Large unsigned values reach scripts unchanged.
    EXPECT_EQ(pushed(uint32_t(4294967295u), "string.format('%.0f', v)"), "4294967295");
    EXPECT_EQ(pushed(int64_t(-5), "tostring(v)"), "-5");
}

TEST_F(LuaValueCastTest, FloatsBooleansAndText)
{
    const ScalarCase<double> doubles[] = {
        { "1.5", 1.5 },
        { "'2.25'", 2.25 },
        { "nil", 0.0 },
        { "'abc'", std::nullopt },
        { "{}", std::nullopt },
    };
    for (const auto& c : doubles)
        EXPECT_EQ(cast<double>(c.expression), c.expected) << c.expression;
    EXPECT_EQ(cast<float>("0.5"), 0.5f);

    const ScalarCase<bool> bools[] = {
        { "nil", false },
        { "false", false },
        { "true", true },
        { "0", true },
        { "''", true },
        { "{}", true },
    };
    for (const auto& c : bools)
        EXPECT_EQ(cast<bool>(c.expression), c.expected) << c.expression;

    const ScalarCase<std::string> texts[] = {
        { "'abc'", "abc" },
        { "12", "12" },
        { "1.5", "1.5" },
        { "nil", "" },
        { "{}", "" },
        { "true", "" },
    };
    for (const auto& c : texts)
        EXPECT_EQ(cast<std::string>(c.expression), c.expected) << c.expression;

    EXPECT_EQ(pushed(std::string("a\0b", 3), "#v"), "3");
    EXPECT_EQ(pushed(static_cast<const char*>(nullptr), "tostring(v)"), "nil");
    EXPECT_EQ(pushed("text", "v"), "text");
}

TEST_F(LuaValueCastTest, CastValueNamesBothTypesInItsError)
{
    struct Case
    {
        std::function<void()> cast;
        const char* text;
    };
    const Case cases[] = {
        { [] { g_lua.castValue<int>(-1); }, "attempt to cast a 'string' lua value to 'int'" },
        { [] { g_lua.castValue<unsigned int>(-1); }, "attempt to cast a 'string' lua value to 'unsigned int'" },
        { [] { g_lua.castValue<std::vector<int>>(-1); },
            "attempt to cast a 'string' lua value to 'std::vector<int, std::allocator<int> >'" },
        { [] { g_lua.castValue<std::shared_ptr<LuaTestItem>>(-1); },
            "attempt to cast a 'string' lua value to 'std::shared_ptr<LuaTestItem>'" },
    };
    for (const auto& c : cases) {
        g_lua.pushString("x");
        try {
            c.cast();
            ADD_FAILURE() << c.text;
        } catch (const LuaBadValueCastException& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(std::string("LUA ERROR: ") + c.text)) << e.what();
        }
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
    g_lua.pushString("12");
    EXPECT_EQ(g_lua.castValue<int>(), 12);
    g_lua.pop();
}

TEST_F(LuaValueCastTest, ColorTablesTextAndNil)
{
    // No "a" key gives a fully transparent colour, unlike nil, which is white.
    const auto noAlpha = cast<Color>("{ r = 255, g = 128, b = 0 }");
    ASSERT_TRUE(noAlpha);
    EXPECT_EQ(*noAlpha, Color::from8bit(255, 128, 0, 0));
    EXPECT_EQ(cast<Color>("{ r = 256 + 10, g = 1, b = 2, a = 3 }"), Color::from8bit(10, 1, 2, 3));
    EXPECT_EQ(cast<Color>("nil"), Color::white);
    EXPECT_EQ(cast<Color>("'#ff0000'"), Color::red);
    EXPECT_EQ(cast<Color>("'not a colour'"), std::nullopt);
    EXPECT_EQ(cast<Color>("'#ff0000 trailing'"), std::nullopt);
    EXPECT_EQ(cast<Color>("true"), std::nullopt);

    EXPECT_EQ(pushed(Color(1.0f, 0.5f, 0.0f, 1.0f), "v.r .. ' ' .. v.g .. ' ' .. v.b .. ' ' .. v.a"), "255 127 0 255");
}

TEST_F(LuaValueCastTest, RectanglesPointsSizesAndDevices)
{
    const auto rect = cast<TRect<int>>("{ x = 1, y = 2, width = 3, height = 4 }");
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->left(), 1);
    EXPECT_EQ(rect->top(), 2);
    EXPECT_EQ(rect->right(), 3);
    EXPECT_EQ(rect->bottom(), 5);
    EXPECT_EQ(pushed(*rect, "v.x .. ' ' .. v.y .. ' ' .. v.width .. ' ' .. v.height"), "1 2 3 4");
    EXPECT_EQ(cast<TRect<int>>("'1 2 3 4'"), rect);
    EXPECT_EQ(cast<TRect<int>>("'1 2 3'"), std::nullopt);
    EXPECT_EQ(cast<TRect<int>>("{ x = 5 }"), TRect<int>(5, 0, 0, 0));
    const auto nilRect = cast<TRect<int>>("nil");
    ASSERT_TRUE(nilRect);
    EXPECT_EQ(nilRect->width(), 0);
    EXPECT_EQ(nilRect->height(), 0);
    EXPECT_EQ(nilRect->right(), -1);
    EXPECT_EQ(cast<TRect<int>>("false"), std::nullopt);

    EXPECT_EQ(cast<TPoint<int>>("{ x = -3, y = 4 }"), TPoint<int>(-3, 4));
    EXPECT_EQ(cast<TPoint<int>>("'7 8'"), TPoint<int>(7, 8));
    EXPECT_EQ(cast<TPoint<int>>("nil"), TPoint<int>(0, 0));
    EXPECT_EQ(cast<TPoint<int>>("'7'"), std::nullopt);
    EXPECT_EQ(pushed(TPoint<int>(5, 6), "v.x * 10 + v.y"), "56");

    const auto size = cast<TSize<int>>("{ width = 10, height = 20 }");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width(), 10);
    EXPECT_EQ(size->height(), 20);
    const auto nilSize = cast<TSize<int>>("nil");
    ASSERT_TRUE(nilSize);
    EXPECT_EQ(nilSize->width(), 0);
    EXPECT_EQ(nilSize->height(), 0);
    EXPECT_EQ(cast<TSize<int>>("'3 4'")->height(), 4);
    EXPECT_EQ(pushed(TSize<int>(3, 4), "v.width .. 'x' .. v.height"), "3x4");

    EXPECT_EQ(cast<Device>("{ type = 2, os = 4 }"), Device(Device::Mobile, Device::Android));
    EXPECT_EQ(cast<Device>("nil"), Device(Device::DeviceUnknown, Device::OsUnknown));
    EXPECT_EQ(cast<Device>("'1 2'"), std::nullopt);
    EXPECT_EQ(pushed(Device(Device::Desktop, Device::Linux), "v.type .. ' ' .. v.os"), "1 2");
}

TEST_F(LuaValueCastTest, ContainersSkipValuesThatFail)
{
    EXPECT_EQ(cast<std::vector<int>>("{ 1, 'x', 3 }"), (std::vector<int> { 1, 3 }));
    EXPECT_EQ(cast<std::vector<int>>("{}"), std::vector<int> {});
    EXPECT_EQ(cast<std::vector<int>>("nil"), std::nullopt);
    EXPECT_EQ(cast<std::vector<int>>("5"), std::nullopt);
    EXPECT_EQ(cast<std::vector<std::string>>("{ 'a', 2 }"), (std::vector<std::string> { "a", "2" }));

    // Number keys read as text keep the walk going.
    EXPECT_EQ((cast<std::map<std::string, int>>("{ a = 1, b = 'x', [3] = 4, [5] = 6 }")),
        (std::map<std::string, int> { { "a", 1 }, { "3", 4 }, { "5", 6 } }));
    EXPECT_EQ((cast<std::map<int, std::string>>("{ 'one', two = 'x', [7] = 'seven' }")),
        (std::map<int, std::string> { { 1, "one" }, { 7, "seven" } }));
    EXPECT_EQ((cast<std::map<int, int>>("nil")), std::nullopt);

    EXPECT_EQ(pushed(std::vector<int> { 4, 5, 6 }, "#v .. ':' .. v[1] .. v[2] .. v[3]"), "3:456");
    EXPECT_EQ(pushed(std::map<std::string, int> { { "a", 1 }, { "b", 2 } }, "v.a + v.b"), "3");
    EXPECT_EQ(pushed(std::vector<std::vector<int>> { { 1 }, { 2, 3 } }, "v[2][2]"), "3");
}

TEST_F(LuaValueCastTest, ObjectsByClass)
{
    g_lua.pushObject(std::make_shared<LuaTestItem>());
    g_lua.setGlobal("item");
    g_lua.pushObject(std::make_shared<LuaTestButton>());
    g_lua.setGlobal("button");

    // Another class is a null reference, not a failure; a base class takes a derived object.
    const auto asCreature = cast<std::shared_ptr<LuaTestCreature>>("item");
    ASSERT_TRUE(asCreature);
    EXPECT_EQ(*asCreature, nullptr);
    EXPECT_NE(*cast<std::shared_ptr<LuaTestItem>>("item"), nullptr);
    EXPECT_NE(*cast<std::shared_ptr<LuaTestWidget>>("button"), nullptr);
    EXPECT_NE(*cast<LuaObjectPtr>("button"), nullptr);
    EXPECT_EQ(*cast<LuaObjectPtr>("nil"), nullptr);

    // Values that are no object fail, other userdata included.
    for (const char* expression : { "1", "'item'", "{}", "io.stdout", "LuaTestWidget.create", "newproxy()" })
        EXPECT_EQ(cast<LuaObjectPtr>(expression), std::nullopt) << expression;

    EXPECT_EQ(pushed(std::shared_ptr<LuaTestItem>(), "tostring(v)"), "nil");
    EXPECT_EQ(pushed(std::make_shared<LuaTestItem>(), "v:getClassName()"), "LuaTestItem");
}

TEST_F(LuaValueCastTest, LuaFunctionsHeldWeakly)
{
    run("received = nil kept = function(a, b) received = a .. ':' .. b end");
    const auto call = cast<std::function<void(int, std::string)>>("kept");
    ASSERT_TRUE(call);
    (*call)(4, "four");
    EXPECT_EQ(eval("received"), "4:four");
    EXPECT_EQ(g_lua.stackSize(), 0);

    // A function only native code refers to is collected; calling it then is logged, not thrown.
    const auto expired = cast<std::function<void()>>("function() end");
    ASSERT_TRUE(expired);
    g_lua.collectGarbage();
    (*expired)();
    EXPECT_TRUE(logged("Lua function callback failed: LUA ERROR: attempt to call an expired lua function from "
                       "C++,did you forget to hold a reference for that function?"));

    // An error inside the callback is logged and the caller goes on, its own values kept.
    run("failing = function() error('inside callback') end");
    const auto failing = cast<std::function<void()>>("failing");
    g_lua.pushString("native value");
    (*failing)();
    EXPECT_TRUE(logged("Lua function callback failed: LUA ERROR:\n"));
    ASSERT_EQ(g_lua.stackSize(), 1);
    EXPECT_EQ(g_lua.popString(), "native value");

    const auto empty = cast<std::function<void()>>("nil");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(*empty);
    EXPECT_EQ(cast<std::function<void()>>("5"), std::nullopt);

    // Native functions travel as Lua functions.
    EXPECT_EQ(pushed(LuaCppFunction([](LuaInterface* lua) {
        lua->pushInteger(9);
        return 1;
    }),
                  "v()"),
        "9");
}

} // namespace

#include <framework/qvml/qvmlnode.h>

namespace {

TEST_F(LuaValueCastTest, MarkupNodesBecomeTablesAndBack)
{
    const QVMLNodePtr root = QVMLNode::create();
    root->addChild(QVMLNode::create("name", "hero"));
    root->addChild(QVMLNode::create("level", "12"));
    root->addChild(QVMLNode::create("debt", "-3"));
    root->addChild(QVMLNode::create("ratio", "1.5"));
    root->addChild(QVMLNode::create("flag", "true"));
    root->addChild(QVMLNode::create("empty", ""));
    root->addValueChild("first item");
    root->addValueChild("second item");
    const QVMLNodePtr window = QVMLNode::create("window", true);
    window->addChild(QVMLNode::create("width", "640"));
    window->addChild(QVMLNode::create("nothing", ""));
    root->addChild(window);
    const QVMLNodePtr hollow = QVMLNode::create("hollow", true);
    hollow->addChild(QVMLNode::create("void", ""));
    root->addChild(hollow);

    EXPECT_EQ(push_luavalue(root), 1);
    g_lua.setGlobal("v");
    EXPECT_EQ(eval("type(v.name) .. ' ' .. v.name"), "string hero");
    EXPECT_EQ(eval("type(v.level) .. ' ' .. v.level .. ' ' .. v.debt"), "number 12 -3");
    EXPECT_EQ(eval("tostring(v.ratio) .. ' ' .. tostring(v.flag) .. ' ' .. type(v.flag)"), "1.5 true boolean");
    // Untagged children count from 2; children that give nil are left out.
    EXPECT_EQ(eval("tostring(v[1]) .. ' ' .. v[2] .. ' ' .. v[3]"), "nil first item second item");
    EXPECT_EQ(eval("tostring(v.empty) .. ' ' .. v.window.width .. ' ' .. tostring(v.window.nothing)"), "nil 640 nil");
    EXPECT_EQ(eval("tostring(v.hollow)"), "nil");
    EXPECT_EQ(pushed(QVMLNodePtr(), "tostring(v)"), "nil");

    const auto node = cast<QVMLNodePtr>("{ name = 'hero', level = 12, flag = false, list = { 'a' }, 'x' }");
    ASSERT_TRUE(node && *node);
    const QVMLNodePtr& read = *node;
    EXPECT_TRUE(read->isUnique());
    EXPECT_EQ(read->get("name")->value<std::string>(), "hero");
    EXPECT_TRUE(read->get("name")->isUnique());
    EXPECT_EQ(read->get("level")->value<int>(), 12);
    EXPECT_EQ(read->get("flag")->value<std::string>(), "false");
    EXPECT_EQ(read->get("list")->get("1")->value<std::string>(), "a");
    EXPECT_EQ(read->get("1")->value<std::string>(), "x");
    EXPECT_EQ(cast<QVMLNodePtr>("nil"), std::nullopt);
    EXPECT_EQ(cast<QVMLNodePtr>("'text'"), std::nullopt);
}

} // namespace
