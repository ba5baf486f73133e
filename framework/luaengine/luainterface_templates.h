// Template members of LuaInterface that event calls and value reads need: they need the value
// conversions, which in turn need the complete interface. Included at the end of luainterface.h.
// The typed registration members are in luabinder.h.
#ifndef QUARVEL_LUAINTERFACE_H_BODY
#include "luainterface.h"
#else
#ifndef QUARVEL_LUAINTERFACE_TEMPLATES_H
#define QUARVEL_LUAINTERFACE_TEMPLATES_H

#include <string>
#include <string_view>

#include "luaeventtimer.h"
#include "luatypename.h"

// A class alone, without its functions (luabinder.h binds those).
template <class C, class B> void LuaInterface::registerClass()
{
    registerClass(lua_demangle_type<C>(), lua_demangle_type<B>());
}

template <class T> T LuaInterface::castValue(const int index)
{
    T o {};
    if (!luavalue_cast(index, o)) [[unlikely]] {
        if constexpr (requires { typename T::lua_cast_name_type; })
            throw LuaBadValueCastException(typeName(index), lua_demangle_type<typename T::lua_cast_name_type>());
        else
            throw LuaBadValueCastException(typeName(index), lua_demangle_type<T>());
    }
    return o;
}

template <typename T, typename... Args> int LuaInterface::polymorphicPush(const T& v, const Args&... args)
{
    const int r = push_luavalue(v);
    return r + polymorphicPush(args...);
}

template <typename... T>
int LuaInterface::luaCallGlobalField(const std::string_view global, const std::string_view field, const T&... args)
{
    const LuaEventTimer timer(global, field);
    getGlobalField(global, field);
    if (isNil()) {
        pop();
        return 0;
    }
    const int numArgs = polymorphicPush(args...);
    return safeCall(numArgs, -1);
}

template <typename... T>
void LuaInterface::runQuickEvent(const LuaQuickEvent& event, const int pushed, const T&... args)
{
    // Whatever ends the call, the stack goes back to where the event began, and the floor with it.
    struct Close
    {
        lua_State* L;
        const LuaQuickEvent& event;
        ~Close()
        {
            lua_settop(L, event.floor);
            g_lua.m_stackFloor = event.savedFloor;
        }
    } close { L, event };
    try {
        const int numArgs = polymorphicPush(args...) + pushed;
        // A plain function, the common handler, goes straight to the protected call.
        const bool called = event.function && lua_pcall(L, numArgs, 0, event.floor + 1) == 0;
        if (!called) [[unlikely]]
            finishQuickEvent(event, numArgs, event.function);
    } catch (const LuaException& e) {
        reportEventError(e);
    }
}

template <typename... T>
void LuaInterface::callGlobalField(const std::string_view global, const std::string_view field, const T&... args)
{
    LuaQuickEvent event;
    switch (openQuickGlobalField(event, global, field)) {
        case LuaQuickEvent::Ready:
            runQuickEvent(event, 0, args...);
            return;
        case LuaQuickEvent::Done:
            return;
        case LuaQuickEvent::General:
            break;
    }
    LuaEventCall call;
    const GlobalHandler handler = openGlobalFieldCall(call, global, field);
    if (handler == GlobalHandler::Absent)
        return;
    try {
        call.invoke(polymorphicPush(args...), handler == GlobalHandler::Function, false);
    } catch (const LuaException& e) {
        call.failed(e);
    }
    call.dropResults();
}

template <typename R, typename... T>
R LuaInterface::callGlobalField(const std::string_view global, const std::string_view field, const T&... args)
{
    R result {};
    LuaEventCall call;
    const GlobalHandler handler = openGlobalFieldCall(call, global, field);
    if (handler == GlobalHandler::Absent)
        return result;
    try {
        // With several results, the last one is the answer.
        if (call.invoke(polymorphicPush(args...), handler == GlobalHandler::Function) > 0)
            result = castValue<R>(-1);
    } catch (const LuaException& e) {
        call.failed(e);
        result = R {};
    }
    call.dropResults();
    return result;
}

#endif
#endif
