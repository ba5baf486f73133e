// Template members of LuaInterface; they need the value conversions and the binder, which in turn
// need the complete interface. Included at the end of luainterface.h.
#ifndef QUARVEL_LUAINTERFACE_H_BODY
#include "luainterface.h"
#else
#ifndef QUARVEL_LUAINTERFACE_TEMPLATES_H
#define QUARVEL_LUAINTERFACE_TEMPLATES_H

#include <string>
#include <string_view>

#include <framework/core/logger.h>

#include "luaeventtimer.h"
#include "luatypename.h"

template <class C, class B> void LuaInterface::registerClass()
{
    registerClass(lua_demangle_type<C>(), lua_demangle_type<B>());
}

template <class C, typename F>
void LuaInterface::bindClassStaticFunction(const std::string_view functionName, const F& function)
{
    bindClassStaticFunction(lua_demangle_type<C>(), functionName, luabinder::bind_fun(function));
}

template <class C, typename F, class FC>
void LuaInterface::bindClassMemberFunction(const std::string_view functionName, F FC::*function)
{
    bindClassMemberFunction(lua_demangle_type<C>(), functionName, luabinder::bind_mem_fun<C>(function));
}

template <class C>
void LuaInterface::bindClassMemberFunction(const std::string_view functionName, const LuaCppFunction& function)
{
    bindClassMemberFunction(lua_demangle_type<C>(), functionName, function);
}

template <class C, typename F1, typename F2, class FC>
void LuaInterface::bindClassMemberField(const std::string_view field, F1 FC::*getFunction, F2 FC::*setFunction)
{
    bindClassMemberField(lua_demangle_type<C>(), field, luabinder::bind_mem_fun<C>(getFunction),
        luabinder::bind_mem_fun<C>(setFunction));
}

template <class C, typename F, class FC>
void LuaInterface::bindClassMemberGetField(const std::string_view field, F FC::*getFunction)
{
    bindClassMemberGetField(lua_demangle_type<C>(), field, luabinder::bind_mem_fun<C>(getFunction));
}

template <class C, typename F, class FC>
void LuaInterface::bindClassMemberSetField(const std::string_view field, F FC::*setFunction)
{
    bindClassMemberSetField(lua_demangle_type<C>(), field, luabinder::bind_mem_fun<C>(setFunction));
}

template <typename F, class C>
void LuaInterface::bindSingletonMethod(
    const std::string_view globalName, const std::string_view functionName, F C::*function, C* instance)
{
    bindSingletonFunction(globalName, functionName, luabinder::bind_singleton_mem_fun(function, instance));
}

template <typename F>
void LuaInterface::bindSingletonFunction(
    const std::string_view globalName, const std::string_view functionName, const F& function)
{
    bindSingletonFunction(globalName, functionName, luabinder::bind_fun(function));
}

template <typename F> void LuaInterface::bindGlobalFunction(const std::string_view functionName, const F& function)
{
    bindGlobalFunction(functionName, luabinder::bind_fun(function));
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
void LuaInterface::callGlobalField(const std::string_view global, const std::string_view field, const T&... args)
{
    if (!isInLuaThread()) [[unlikely]] {
        g_logger.warning("CallGlobalField({}, {}) is being called outside the context of the lua call.", global, field);
        return;
    }
    if (!L)
        return;
    const StackFloorGuard floor(*this);
    try {
        pop(luaCallGlobalField(global, field, args...));
    } catch (const LuaException& e) {
        reportEventError(e);
    }
}

template <typename R, typename... T>
R LuaInterface::callGlobalField(const std::string_view global, const std::string_view field, const T&... args)
{
    R result {};
    if (!isInLuaThread()) [[unlikely]] {
        g_logger.warning("CallGlobalField({}, {}) is being called outside the context of the lua call.", global, field);
        return result;
    }
    if (!L)
        return result;
    const StackFloorGuard floor(*this);
    try {
        const int rets = luaCallGlobalField(global, field, args...);
        if (rets > 0) {
            result = castValue<R>(-1);
            pop(rets);
        }
    } catch (const LuaException& e) {
        reportEventError(e);
        result = R {};
    }
    return result;
}

#endif
#endif
