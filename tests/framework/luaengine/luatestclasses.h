// Script-visible classes for the engine's tests. They live in the global namespace because Lua
// names a class by its demangled native name.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <framework/luaengine/luabinder.h>
#include <framework/luaengine/luaobject.h>

// Covers the kinds of member a binding has to handle: getter and setter by reference, several
// arguments, no result, and a method that works on the Lua stack itself.
class LuaTestWidget : public LuaObject
{
public:
    const std::string& getText() const { return m_text; }
    void setText(const std::string& text) { m_text = text; }
    int add(const int a, const int b) const { return a + b; }
    int sum3(const int a, const int b, const int c) const { return a + b + c; }
    void touch() { ++m_touched; }
    int getTouched() const { return m_touched; }
    // Raises an event whose handler may fail (which empties the stack), runs a full collection
    // and then still uses the object.
    int fireAndCollect()
    {
        callLuaField("onFire");
        // The error empties the stack, including the userdata this method was called on. The
        // collection that follows may then free that userdata, so the object lives on only if the
        // caller holds it for the length of the call.
        try {
            g_lua.runBuffer("error('caught inside the method')", "=method");
        } catch (const LuaException&) { }
        g_lua.collectGarbage();
        m_text = "still alive";
        // "still alive" has 11 characters, so a call that went well returns 11.
        return static_cast<int>(m_text.size());
    }
    // Pushes its results itself and returns how many there are; a script receives the touch count
    // first, then the text.
    int pushTwo(LuaInterface* lua)
    {
        lua->pushInteger(m_touched);
        lua->pushString(m_text);
        return 2;
    }

private:
    std::string m_text;
    int m_touched { 0 };
};

// Adds one field of its own, so lookups can be tried on both the derived class and its base.
class LuaTestButton : public LuaTestWidget
{
public:
    bool isPressed() const { return m_pressed; }
    void setPressed(const bool pressed) { m_pressed = pressed; }

private:
    bool m_pressed { false };
};

// This class and the next are unrelated apart from LuaObject, so neither converts to the other or
// to a widget.
class LuaTestItem : public LuaObject
{
};

class LuaTestCreature : public LuaObject
{
};

using LuaTestWidgetPtr = std::shared_ptr<LuaTestWidget>;
using LuaTestButtonPtr = std::shared_ptr<LuaTestButton>;

// Registers the test classes with a few methods and fields.
inline void registerLuaTestClasses()
{
    g_lua.registerClass<LuaTestWidget>();
    g_lua.bindClassStaticFunction<LuaTestWidget>("create", [] { return std::make_shared<LuaTestWidget>(); });
    g_lua.bindClassMemberFunction<LuaTestWidget, &LuaTestWidget::setText>("setText");
    g_lua.bindClassMemberFunction<LuaTestWidget, &LuaTestWidget::getText>("getText");
    g_lua.bindClassMemberFunction<LuaTestWidget, &LuaTestWidget::add>("add");
    g_lua.bindClassMemberFunction<LuaTestWidget, &LuaTestWidget::sum3>("sum3");
    g_lua.bindClassMemberFunction<LuaTestWidget, &LuaTestWidget::touch>("touch");
    g_lua.bindClassMemberFunction<LuaTestWidget, &LuaTestWidget::getTouched>("getTouched");
    g_lua.bindClassMemberFunction<LuaTestWidget, &LuaTestWidget::pushTwo>("pushTwo");
    g_lua.bindClassMemberFunction<LuaTestWidget, &LuaTestWidget::fireAndCollect>("fireAndCollect");
    // Makes w.text call getText when read and setText when written, beside the methods bound
    // above.
    g_lua.bindClassMemberField<LuaTestWidget>("text", &LuaTestWidget::getText, &LuaTestWidget::setText);

    // Naming the base lets a button find the widget's methods and fields; the base is registered
    // before it.
    g_lua.registerClass<LuaTestButton, LuaTestWidget>();
    // Its own create, so that LuaTestButton.create makes a button and not the widget's kind.
    g_lua.bindClassStaticFunction<LuaTestButton>("create", [] { return std::make_shared<LuaTestButton>(); });
    g_lua.bindClassMemberFunction<LuaTestButton, &LuaTestButton::isPressed>("isPressed");
    g_lua.bindClassMemberField<LuaTestButton>("pressed", &LuaTestButton::isPressed, &LuaTestButton::setPressed);

    g_lua.registerClass<LuaTestItem>();
    g_lua.registerClass<LuaTestCreature>();
}
