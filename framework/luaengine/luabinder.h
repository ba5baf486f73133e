// Wraps native functions, lambdas, member functions and singleton members as LuaCppFunction
// values. A wrapped call never rejects a wrong number of arguments: missing ones read as nil,
// extra ones are dropped; arguments are converted from the last to the first.
// Lua thread only. Included through luainterface.h.
#ifndef QUARVEL_LUAINTERFACE_H_BODY
#include "luainterface.h"
#else
#ifndef QUARVEL_LUABINDER_H
#define QUARVEL_LUABINDER_H

#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include <framework/core/logger.h>

namespace luabinder {

// How an argument is held between its conversion and the call. Text views become strings, so
// they never point into a Lua string that has already left the stack.
template <typename T> struct arg_storage
{
    using type = T;
};
template <> struct arg_storage<std::string_view>
{
    using type = std::string;
};
template <typename T> using arg_storage_t = typename arg_storage<std::remove_cvref_t<T>>::type;

// What a wrapper hands back to the binder: values, never references, so a skipped member call
// can answer with a default value.
template <typename R> using result_t = std::conditional_t<std::is_void_v<R>, void, std::remove_cvref_t<R>>;

template <typename Tuple, std::size_t... I> void cast_args(LuaInterface* lua, Tuple& args, std::index_sequence<I...>)
{
    constexpr std::size_t N = sizeof...(I);
    // The comma fold runs left to right, so the last argument is converted first.
    ((std::get<N - 1 - I>(args) = lua->castValue<std::tuple_element_t<N - 1 - I, Tuple>>(static_cast<int>(N - I))),
        ...);
}

template <typename R, typename F, typename... Args> int call_fun_and_push_result(LuaInterface* lua, const F& f)
{
    constexpr int N = sizeof...(Args);
    lua->setStackSize(N);
    // The arguments stay on the stack until the call has returned, below a floor that errors
    // raised and caught inside the call do not empty: they keep what they refer to alive, the
    // object of a member call included.
    const LuaInterface::StackFloorGuard floor(*lua, N);
    std::tuple<arg_storage_t<Args>...> args;
    cast_args(lua, args, std::index_sequence_for<Args...>());
    if constexpr (std::is_void_v<R>) {
        std::apply(f, std::move(args));
        lua->setStackSize(0);
        return 0;
    } else {
        decltype(auto) result = std::apply(f, std::move(args));
        lua->setStackSize(0);
        return push_luavalue(result);
    }
}

// The object of a member call, read straight from its userdata, which stays on the stack below the
// call's floor. Its cast errors name the shared reference the script was expected to pass.
template <class C> struct self_arg
{
    using lua_cast_name_type = std::shared_ptr<C>;
    C* ptr { nullptr };
};

template <class C> bool luavalue_cast(const int index, self_arg<C>& self)
{
    if (const LuaObjectPtr* holder = g_lua.toObjectRef(index)) {
        LuaObject* obj = holder->get();
        if (obj && typeid(*obj) == typeid(C))
            self.ptr = static_cast<C*>(obj);
        else
            self.ptr = dynamic_cast<C*>(obj);
        return true;
    }
    if (g_lua.isNil(index)) {
        self.ptr = nullptr;
        return true;
    }
    return false;
}

template <typename R, typename F, typename Tuple> struct bind_fun_specializer_t;

template <typename R, typename F, typename... Args> struct bind_fun_specializer_t<R, F, std::tuple<Args...>>
{
    static LuaCppFunction make(F f)
    {
        return [f = std::move(f)](LuaInterface* lua) -> int { return call_fun_and_push_result<R, F, Args...>(lua, f); };
    }
};

// Wraps a callable taking Args... and returning R.
template <typename R, typename F, typename Tuple> LuaCppFunction bind_fun_specializer(F f)
{
    return bind_fun_specializer_t<R, F, Tuple>::make(std::move(f));
}

// The signature of plain functions and of the call operator of lambdas and function objects.
template <typename F> struct callable_traits : callable_traits<decltype(&F::operator())>
{
};
template <typename R, typename... Args> struct callable_traits<R (*)(Args...)>
{
    using result = R;
    using args = std::tuple<Args...>;
};
template <typename R, typename... Args>
struct callable_traits<R (*)(Args...) noexcept> : callable_traits<R (*)(Args...)>
{
};
template <typename R, class C, typename... Args>
struct callable_traits<R (C::*)(Args...)> : callable_traits<R (*)(Args...)>
{
};
template <typename R, class C, typename... Args>
struct callable_traits<R (C::*)(Args...) const> : callable_traits<R (*)(Args...)>
{
};
template <typename R, class C, typename... Args>
struct callable_traits<R (C::*)(Args...) noexcept> : callable_traits<R (*)(Args...)>
{
};
template <typename R, class C, typename... Args>
struct callable_traits<R (C::*)(Args...) const noexcept> : callable_traits<R (*)(Args...)>
{
};

// Any callable: a function that already speaks the stack protocol (takes the interface and
// returns its result count) is kept as it is.
template <typename F> LuaCppFunction bind_fun(F f)
{
    using Fn = std::decay_t<F>;
    if constexpr (std::is_convertible_v<Fn, LuaCppFunction> && std::is_invocable_r_v<int, Fn, LuaInterface*>) {
        return LuaCppFunction(std::move(f));
    } else if constexpr (std::is_function_v<std::remove_pointer_t<Fn>>) {
        using traits = callable_traits<std::add_pointer_t<std::remove_pointer_t<Fn>>>;
        return bind_fun_specializer<typename traits::result, Fn, typename traits::args>(f);
    } else {
        using traits = callable_traits<Fn>;
        return bind_fun_specializer<typename traits::result, Fn, typename traits::args>(std::move(f));
    }
}

// Member function pointers of every qualification, decomposed.
template <typename M> struct member_traits;
template <typename R, class C, typename... Args> struct member_traits<R (C::*)(Args...)>
{
    using result = R;
    using owner = C;
    using args = std::tuple<Args...>;
};
template <typename R, class C, typename... Args>
struct member_traits<R (C::*)(Args...) const> : member_traits<R (C::*)(Args...)>
{
};
template <typename R, class C, typename... Args>
struct member_traits<R (C::*)(Args...) noexcept> : member_traits<R (C::*)(Args...)>
{
};
template <typename R, class C, typename... Args>
struct member_traits<R (C::*)(Args...) const noexcept> : member_traits<R (C::*)(Args...)>
{
};

inline void warnNilObject()
{
    g_logger.warning("Lua warning: member function call skipped because the passed object is nil");
}

template <class C, typename R, typename M, typename... Args> auto make_mem_func_impl(M method, std::tuple<Args...>*)
{
    using Ret = result_t<R>;
    return [method](const std::shared_ptr<C>& obj, Args... args) -> Ret {
        if (!obj) [[unlikely]] {
            warnNilObject();
            if constexpr (std::is_void_v<Ret>)
                return;
            else
                return Ret {};
        }
        return (obj.get()->*method)(std::forward<Args>(args)...);
    };
}

// A callable taking the object (the self of object:method(...)) and the method's arguments.
// A nil object logs a warning and gives the default value; the method is not called.
template <class C, typename M> auto make_mem_func(M method)
{
    using traits = member_traits<M>;
    return make_mem_func_impl<C, typename traits::result>(method, static_cast<typename traits::args*>(nullptr));
}

template <class C, typename R, typename M, typename... Args>
auto make_mem_func_singleton_impl(M method, C* instance, std::tuple<Args...>*)
{
    return [method, instance](Args... args) -> result_t<R> { return (instance->*method)(std::forward<Args>(args)...); };
}

// A callable that calls the method on a fixed instance (the objects behind the g_ tables).
template <class C, typename M> auto make_mem_func_singleton(M method, C* instance)
{
    using traits = member_traits<M>;
    return make_mem_func_singleton_impl<C, typename traits::result>(
        method, instance, static_cast<typename traits::args*>(nullptr));
}

template <class C, typename R, typename M, typename... Args>
LuaCppFunction bind_mem_fun_impl(M method, std::tuple<Args...>*)
{
    using Ret = result_t<R>;
    auto f = [method](const self_arg<C>& self, Args... args) -> Ret {
        if (!self.ptr) [[unlikely]] {
            warnNilObject();
            if constexpr (std::is_void_v<Ret>)
                return;
            else
                return Ret {};
        }
        return (self.ptr->*method)(std::forward<Args>(args)...);
    };
    return bind_fun_specializer<Ret, decltype(f), std::tuple<self_arg<C>, Args...>>(std::move(f));
}

// A member function of class C (or of one of its bases), the object being the first argument.
template <class C, typename M>
requires std::is_member_function_pointer_v<M> LuaCppFunction bind_mem_fun(M method)
{
    using traits = member_traits<M>;
    return bind_mem_fun_impl<C, typename traits::result>(method, static_cast<typename traits::args*>(nullptr));
}

// A member that reads its own arguments and pushes its own results; the object is taken from
// the first argument and removed before the member runs.
template <class C, class FC> LuaCppFunction bind_mem_fun(int (FC::*method)(LuaInterface*))
{
    return [method](LuaInterface* lua) -> int {
        const auto obj = lua->castValue<std::shared_ptr<C>>(1);
        lua->remove(1);
        if (!obj) [[unlikely]] {
            warnNilObject();
            return 0;
        }
        return (obj.get()->*method)(lua);
    };
}

template <class C, typename M> LuaCppFunction bind_singleton_mem_fun(M method, C* instance)
{
    using traits = member_traits<M>;
    auto f = make_mem_func_singleton(method, instance);
    return bind_fun_specializer<result_t<typename traits::result>, decltype(f), typename traits::args>(std::move(f));
}

template <class C> LuaCppFunction bind_singleton_mem_fun(int (C::*method)(LuaInterface*), C* instance)
{
    return [method, instance](LuaInterface* lua) -> int { return (instance->*method)(lua); };
}

} // namespace luabinder

#endif
#endif
