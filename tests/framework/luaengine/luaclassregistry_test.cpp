// The lookup of keys on objects as scripts change classes and objects after lookups were made and
// remembered: every case here is one a cache of earlier answers could get wrong.
#include <gtest/gtest.h>

#include "luafixture.h"
#include "luatestclasses.h"

// A second class derived from LuaTestWidget, so that base methods meet objects of several classes.
class LuaTestLabel : public LuaTestWidget
{
};

namespace {

class LuaClassRegistryTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerLuaTestClasses();
        g_lua.registerClass<LuaTestLabel, LuaTestWidget>();
        setGlobalObject("w", m_widget);
        setGlobalObject("other", m_other);
        setGlobalObject("b", m_button);
    }

    static void setGlobalObject(const std::string& name, const LuaObjectPtr& obj)
    {
        g_lua.pushObject(obj);
        g_lua.setGlobal(name);
    }

    LuaTestWidgetPtr m_widget = std::make_shared<LuaTestWidget>();
    LuaTestWidgetPtr m_other = std::make_shared<LuaTestWidget>();
    LuaTestButtonPtr m_button = std::make_shared<LuaTestButton>();
};

TEST_F(LuaClassRegistryTest, MethodsChangedFromLuaAreSeenByObjectsThatUsedThem)
{
    // Each key is looked up once first, so that any remembered answer exists.
    EXPECT_EQ(eval("w:add(1, 2)"), "3");
    EXPECT_EQ(eval("tostring(w.later)"), "nil");
    EXPECT_EQ(eval("tostring(b.later)"), "nil");

    run("LuaTestWidget.later = function(self) return 'added' end");
    EXPECT_EQ(eval("w:later()"), "added");
    // Found through the class chain by objects of a derived class too.
    EXPECT_EQ(eval("b:later()"), "added");

    run("LuaTestWidget.add = function(self, x, y) return 'replaced' end");
    EXPECT_EQ(eval("w:add(1, 2)"), "replaced");
    EXPECT_EQ(eval("b:add(1, 2)"), "replaced");

    run("LuaTestWidget.add = nil");
    EXPECT_EQ(eval("tostring(w.add)"), "nil");
    // The root's methods are still found behind it.
    EXPECT_EQ(eval("w:getClassName()"), "LuaTestWidget");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaClassRegistryTest, AFieldOfOneObjectShadowsAMethodOnThatObjectOnly)
{
    EXPECT_EQ(eval("w:add(1, 2)"), "3");
    EXPECT_EQ(eval("other:add(1, 2)"), "3");

    // Written from Lua, from native code, and straight into a fields table a script holds.
    run("w.add = function() return 'own' end");
    EXPECT_EQ(eval("w.add()"), "own");
    EXPECT_EQ(eval("other:add(1, 2)"), "3");

    EXPECT_EQ(eval("other:getText()"), "");
    m_other->luaSetField("getText", std::string("field"));
    EXPECT_EQ(eval("other.getText"), "field");
    EXPECT_EQ(eval("w:getText()"), "");

    EXPECT_EQ(eval("w:sum3(1, 2, 3)"), "6");
    run("local fields = LuaObject.getFieldsTable(w) fields.sum3 = 'raw'");
    EXPECT_EQ(eval("w.sum3"), "raw");
    EXPECT_EQ(eval("other:sum3(1, 2, 3)"), "6");

    // Objects of a derived class keep their class's methods.
    EXPECT_EQ(eval("b:add(2, 2)"), "4");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaClassRegistryTest, GettersAddedLaterWinOverMethodsAndFields)
{
    run("w.shown = 'field'");
    EXPECT_EQ(eval("w.shown"), "field");
    EXPECT_EQ(eval("w:touch() or 'touched'"), "touched");
    EXPECT_EQ(eval("tostring(b.shown)"), "nil");

    // A getter written into the base's accessors from Lua reaches derived classes as well.
    run("LuaTestWidget_fieldmethods.get_shown = function(self) return 'getter' end "
        "LuaTestWidget_fieldmethods.get_touch = function(self) return 'touch getter' end");
    EXPECT_EQ(eval("w.shown"), "getter");
    EXPECT_EQ(eval("w.touch"), "touch getter");
    EXPECT_EQ(eval("b.shown"), "getter");

    // And one bound from native code.
    EXPECT_EQ(eval("type(b.isPressed)"), "function");
    g_lua.bindClassMemberGetField<LuaTestButton>("isPressed", &LuaTestButton::isPressed);
    EXPECT_EQ(eval("tostring(b.isPressed)"), "false");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaClassRegistryTest, MembersOfBaseClassesOnObjectsOfSeveralClasses)
{
    const auto label = std::make_shared<LuaTestLabel>();
    setGlobalObject("label", label);
    setGlobalObject("item", std::make_shared<LuaTestItem>());
    label->setText("label");
    m_button->setText("button");
    m_widget->setText("widget");

    // One base method meets objects of three classes, in turns, and an object of none of them.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(eval("label:getText() .. b:getText() .. w:getText()"), "labelbuttonwidget");
        EXPECT_EQ(eval("LuaTestWidget.getText(b)"), "button");
        EXPECT_EQ(eval("'[' .. LuaTestWidget.getText(item) .. ']'"), "[]");
        EXPECT_EQ(eval("tostring(LuaTestButton.isPressed(label))"), "false");
    }
    EXPECT_EQ(countLogged("Lua warning: member function call skipped because the passed object is nil"), 6u);
    EXPECT_EQ(eval("label:getClassName()"), "LuaTestLabel");
}

TEST_F(LuaClassRegistryTest, EventsAreRememberedPerClassUntilObjectsHaveTheirOwn)
{
    run("calls = '' function onOwn(self, n) calls = calls .. n end");
    m_widget->callLuaField("onTick", 1);
    m_other->callLuaField("onTick", 2);

    // A handler of one object's own: found at once for that object, while the other's stays
    // remembered as missing.
    run("w.onTick = onOwn");
    m_widget->callLuaField("onTick", 3);
    m_other->callLuaField("onTick", 4);
    EXPECT_EQ(eval("calls"), "3");

    // A handler for the whole class is found by the others once the cache is invalidated, and
    // the object's own handler still wins for it.
    run("LuaTestWidget.onTick = function(self, n) calls = calls .. 'c' .. n end");
    m_other->callLuaField("onTick", 5);
    EXPECT_EQ(eval("calls"), "3");
    LuaInterface::invalidateEventCache();
    m_other->callLuaField("onTick", 6);
    m_widget->callLuaField("onTick", 7);
    EXPECT_EQ(eval("calls"), "3c67");

    // Objects of another class have their own record.
    m_button->callLuaField("onTick", 8);
    EXPECT_EQ(eval("calls"), "3c67c8");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaClassRegistryTest, HandlersGetTheObjectAfterItsUserdataWasCollected)
{
    run("seen = {} w.onSeen = function(self, n) seen[n] = (self == w) and self:getClassName() end");
    m_widget->callLuaField("onSeen", 1);
    // Only the globals hold userdata of the object now; the one the event made is gone.
    g_lua.collectGarbage();
    m_widget->callLuaField("onSeen", 2);
    run("w = nil");
    g_lua.collectGarbage();
    EXPECT_EQ(m_widget.use_count(), 1);
    m_widget->callLuaField("onSeen", 3);
    EXPECT_EQ(eval("tostring(seen[1]) .. tostring(seen[2])"), "LuaTestWidgetLuaTestWidget");
    // The handler compares against the global it has just lost.
    EXPECT_EQ(eval("tostring(seen[3])"), "false");
    // The userdata kept for events does not keep the object.
    g_lua.collectGarbage();
    EXPECT_EQ(m_widget->getUseCount(), 1);
}

TEST_F(LuaClassRegistryTest, AReleasedFieldsTableIsGoneForEveryLookup)
{
    run("w.custom = 12 w.onGone = function() gone = true end");
    EXPECT_EQ(eval("w.custom"), "12");
    m_widget->releaseLuaFieldsTable();

    EXPECT_EQ(eval("tostring(w.custom)"), "nil");
    EXPECT_EQ(eval("w:add(2, 3)"), "5");
    m_widget->callLuaField("onGone");
    EXPECT_EQ(eval("tostring(gone)"), "nil");
    EXPECT_EQ(eval("tostring(LuaObject.getFieldsTable(w))"), "nil");

    // A new field makes a new table.
    run("w.custom = 'again'");
    EXPECT_EQ(eval("w.custom"), "again");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaClassRegistryTest, AFailingGetterEndsTheEventWithALog)
{
    run("LuaTestWidget_fieldmethods.get_onBroken = function(self) error('getter broke') end");
    g_lua.pushInteger(5);
    m_widget->callLuaField("onBroken");
    EXPECT_EQ(m_widget->luaCallLuaField("onBroken"), 0);
    EXPECT_EQ(countLogged("getter broke"), 2u);
    ASSERT_EQ(g_lua.stackSize(), 1);
    EXPECT_EQ(g_lua.popInteger(), 5);
}

TEST_F(LuaClassRegistryTest, LookupsInsideCoroutinesAndNumberKeys)
{
    run("co = coroutine.wrap(function() w.inner = 'set' coroutine.yield(w.inner .. w:add(1, 1)) "
        "return b.text end)");
    EXPECT_EQ(eval("co()"), "set2");
    m_button->setText("from button");
    EXPECT_EQ(eval("co()"), "from button");
    EXPECT_TRUE(m_widget->hasLuaField("inner"));

    // A number key is stored and found as its text.
    run("w[1] = 'one'");
    EXPECT_EQ(eval("w['1'] .. w[1]"), "oneone");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

} // namespace
