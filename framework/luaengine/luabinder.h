// Wraps native functions, lambdas, member functions and singleton members as Lua functions. Each
// bound signature is one plain C function (a thunk) made by a template over the function or member
// pointer type; the pointer itself, or the callable, lives in the closure's one upvalue, so binding
// allocates no heap object and a call goes from Lua straight into the member.
// A wrapped call never rejects a wrong number of arguments: missing ones read as nil, extra ones
// are dropped; arguments are converted from the last to the first, and a failed conversion is a
// Lua error before anything is called. Lua thread only.
// Only the files that register bindings include this header: luainterface.h declares the typed
// registration members, whose definitions are here, so that the header of every class scripts
// see stays free of the binding machinery (a test checks that through this guard).
#ifndef QUARVEL_LUABINDER_H
#define QUARVEL_LUABINDER_H

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "luainterface.h"
#include "luaobjectbox.h"
#include "luastackapi.h"
#include "luatypename.h"

template <bool Member, bool FixStack, bool Upvalue>
[[gnu::always_inline]] inline void LuaInterface::enterNativeCall(
    lua_State* const state, const int numArgs, NativeCallFrame& frame)
{
    if constexpr (FixStack)
        lua_settop(state, numArgs);
    frame.savedState = L;
    frame.savedFloor = m_stackFloor;
    // A binding known when the program is built (a member or function named as a template argument,
    // a lambda without captures) has nothing in an upvalue to read back.
    if constexpr (Upvalue)
        frame.callable = static_cast<char*>(lua_touserdata(state, luastack::FirstUpvalue)) + NativeFunctionHeader;
    if constexpr (Member) {
        if (const LuaObjectBox* box = LuaObjectBox::at(state, 1)) {
            frame.self = box->object.get();
            frame.selfIsObject = true;
        } else {
            frame.self = nullptr;
            frame.selfIsObject = lua_type(state, 1) <= luastack::TypeNil;
        }
    }
    L = state;
    // A native call has a stack frame of its own: a floor set by an event call outside it means
    // nothing here.
    m_stackFloor = numArgs >= 0 ? numArgs : 0;
    ++m_cppCallbackDepth;
}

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

// The signature of plain functions and of the call operator of lambdas and function objects.
template <typename F> struct callable_traits : callable_traits<decltype(&F::operator())>
{
};
template <typename R, typename... Args> struct callable_traits<R (*)(Args...)>
{
    using result = R;
    using args = std::tuple<Args...>;
    using pointer = R (*)(Args...);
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

// A member that reads its own arguments and pushes its own results.
template <typename M>
concept raw_member = std::is_same_v < typename member_traits<M>::result,
int > &&std::is_same_v<typename member_traits<M>::args, std::tuple<LuaInterface*>>;
// A callable that speaks the stack protocol itself: it takes the interface and returns its
// result count.
template <typename F>
concept raw_callable = std::is_invocable_r_v<int, F&, LuaInterface*> && std::is_convertible_v<F, LuaCppFunction>;

void warnNilObject();
// Throws the cast error of a member call's first argument that is no object.
[[noreturn]] void throwBadObject(int index, const std::string& (*expectedType)());

// Arguments whose conversion reads a slot beyond the top of the stack as nil: a call that takes
// only these needs no padding of its stack. Other conversions may tell nil from nothing.
template <typename T> struct reads_absent_as_nil : std::bool_constant<std::is_arithmetic_v<T> || std::is_enum_v<T>>
{
};
template <> struct reads_absent_as_nil<std::string> : std::true_type
{
};
// An object argument reads nil and nothing alike, as a null object.
template <class T> struct reads_absent_as_nil<std::shared_ptr<T>> : std::bool_constant<std::is_base_of_v<LuaObject, T>>
{
};
template <typename... Args>
constexpr bool needs_fixed_stack = !(reads_absent_as_nil<arg_storage_t<Args>>::value && ...);

// The call gate of every bound function: runs Body(frame) inside the native call's frame and
// turns a native exception into a Lua error in the calling state ("C++ call failed: ..." and the
// like). A Lua error raised inside the body travels on untouched. The body is called directly, so
// a thunk is one function; what fails is handled out of line.
template <bool Member, bool FixStack, int NumArgs, auto Body, bool Upvalue = true>
[[gnu::always_inline]] inline int call_gate(lua_State* L)
{
    LuaInterface::NativeCallFrame frame;
    g_lua.enterNativeCall<Member, FixStack, Upvalue>(L, NumArgs, frame);
    try {
        const int results = Body(frame);
        g_lua.leaveNativeCall(frame);
        return results;
    } catch (...) {
        if (!g_lua.keepNativeCallError()) {
            g_lua.leaveNativeCall(frame);
            throw;
        }
    }
    // The Lua error is raised outside the catch block, with the message on the calling stack.
    return g_lua.raiseNativeCallError(L, frame);
}

// An argument as the callee takes it from its storage: moved into values and rvalue references,
// referred to by lvalue references, and a string stored for a text view viewed again.
template <typename A, typename S> decltype(auto) pass_arg(S& stored)
{
    if constexpr (std::is_same_v<std::remove_cvref_t<A>, std::string_view>)
        return std::string_view(stored);
    else
        return static_cast<A&&>(stored);
}

// Throws the cast error of the argument at index that could not become a nativeType.
[[noreturn]] void throwBadArgument(int index, const std::string& nativeType);

// Converts the argument at index into its storage, as castValue does, without a temporary.
template <typename T> [[gnu::always_inline]] inline void read_arg(const int index, T& stored)
{
    // An integer other than 0 can only have come from a number (or a numeric string): one read
    // decides it. Every other value takes the full conversion.
    if constexpr ((std::is_integral_v<T> || std::is_enum_v<T>)&&!std::is_same_v<T,
                      bool> && !std::is_same_v<T, uint32_t>) {
        if (const ptrdiff_t value = lua_tointeger(g_lua.getState(), index); value != 0) [[likely]] {
            if constexpr (std::is_enum_v<T>)
                stored = static_cast<T>(static_cast<std::underlying_type_t<T>>(value));
            else
                stored = static_cast<T>(value);
            return;
        }
    }
    if constexpr (std::is_same_v<T, std::string>) {
        // Text is made straight from the Lua string into the empty storage, as any other text
        // conversion gives it: strings and numbers as their text, every other value as empty.
        size_t length = 0;
        const char* const text = lua_tolstring(g_lua.getState(), index, &length);
        if (!text)
            return;
        if (length <= stored.capacity()) {
            // Fits the empty string's own buffer: made in place, which cannot fail.
            std::destroy_at(&stored);
            std::construct_at(&stored, text, length);
        } else {
            stored.assign(text, length);
        }
        return;
    }
    if (!luavalue_cast(index, stored)) [[unlikely]]
        throwBadArgument(index, lua_demangle_type<T>());
}

// Converts the call's arguments, from stack slot First on, into the tuple: the last one first.
template <int First, typename Tuple, std::size_t... I>
[[gnu::always_inline]] inline void cast_args(Tuple& args, std::index_sequence<I...>)
{
    constexpr std::size_t N = sizeof...(I);
    // The comma fold runs left to right, so the last argument is converted first.
    (read_arg(First + static_cast<int>(N - 1 - I), std::get<N - 1 - I>(args)), ...);
}

template <typename R> [[gnu::always_inline]] inline int push_result(R&& result)
{
    // A result held by value is the call's own: an object moves into its userdata.
    return push_luavalue(std::forward<R>(result));
}

// Calls f with the arguments read from stack slots 1..N, which the gate has made exactly N.
template <typename R, typename... Args, typename F> [[gnu::always_inline]] inline int call_with_args(F& f)
{
    std::tuple<arg_storage_t<Args>...> args;
    cast_args<1>(args, std::index_sequence_for<Args...>());
    const auto invoke = [&f](auto&... stored) -> decltype(auto) { return f(pass_arg<Args>(stored)...); };
    if constexpr (std::is_void_v<R>) {
        std::apply(invoke, args);
        return 0;
    } else {
        return push_result(std::apply(invoke, args));
    }
}

// Calls the member on the object in slot 1 with the arguments from slot 2 on. The object is read
// straight from its userdata, which stays on the stack below the call's floor for the whole call;
// as the first argument it is converted last. A nil object (or one of another class) logs the
// warning and gives the default value.
template <class C, typename M, typename R, typename... Args>
[[gnu::always_inline]] inline int call_member(const LuaInterface::NativeCallFrame& frame, const M method)
{
    std::tuple<arg_storage_t<Args>...> args;
    cast_args<2>(args, std::index_sequence_for<Args...>());
    if (!frame.selfIsObject) [[unlikely]]
        throwBadObject(1, &lua_demangle_type<std::shared_ptr<C>>);
    C* const self = frame.self ? luaobject_cast<C>(frame.self) : nullptr;
    if (!self) [[unlikely]] {
        warnNilObject();
        if constexpr (std::is_void_v<R>)
            return 0;
        else
            return push_luavalue(result_t<R> {});
    }
    const auto invoke
        = [self, method](auto&... stored) -> decltype(auto) { return (self->*method)(pass_arg<Args>(stored)...); };
    if constexpr (std::is_void_v<R>) {
        std::apply(invoke, args);
        return 0;
    } else {
        return push_result(std::apply(invoke, args));
    }
}

// Calls a function of that signature on the callable with the call's arguments.
template <typename Signature, typename F> [[gnu::always_inline]] inline int call_callable(F& f)
{
    return [&]<typename... Args>(std::tuple<Args...>*) {
        return call_with_args<typename Signature::result, Args...>(f);
    }(static_cast<typename Signature::args*>(nullptr));
}

template <typename Signature>
constexpr bool fixes_stack = []<typename... Args>(std::tuple<Args...>*) { return needs_fixed_stack<Args...>; }(
                                 static_cast<typename Signature::args*>(nullptr));

// The thunks: one plain C function per bound signature.

// A plain function; the pointer is the upvalue.
template <typename Fn> int function_body(const LuaInterface::NativeCallFrame& frame)
{
    return call_callable<callable_traits<Fn>>(*static_cast<Fn*>(frame.callable));
}
template <typename Fn> int function_thunk(lua_State* L)
{
    using traits = callable_traits<Fn>;
    return call_gate<false, fixes_stack<traits>, std::tuple_size_v<typename traits::args>, &function_body<Fn>>(L);
}

// A function object (a lambda with captures, a std::function); the object is the upvalue.
template <typename F> int callable_body(const LuaInterface::NativeCallFrame& frame)
{
    return call_callable<callable_traits<F>>(*static_cast<F*>(frame.callable));
}
template <typename F> int callable_thunk(lua_State* L)
{
    using traits = callable_traits<F>;
    return call_gate<false, fixes_stack<traits>, std::tuple_size_v<typename traits::args>, &callable_body<F>>(L);
}

// A function object that reads its own arguments and pushes its own results.
template <typename F> int raw_body(const LuaInterface::NativeCallFrame& frame)
{
    return (*static_cast<F*>(frame.callable))(&g_lua);
}
template <typename F> int raw_thunk(lua_State* L)
{
    return call_gate<false, false, -1, &raw_body<F>>(L);
}

// A member function of class C (or of one of its bases), the object being the first argument.
template <class C, typename M> int member_body(const LuaInterface::NativeCallFrame& frame)
{
    return [&]<typename... Args>(std::tuple<Args...>*) {
        return call_member<C, M, typename member_traits<M>::result, Args...>(
            frame, *static_cast<const M*>(frame.callable));
    }(static_cast<typename member_traits<M>::args*>(nullptr));
}
template <class C, typename M> int member_thunk(lua_State* L)
{
    using traits = member_traits<M>;
    return call_gate<true, fixes_stack<traits>, std::tuple_size_v<typename traits::args> + 1, &member_body<C, M>>(L);
}

// A member named as a template argument: its own thunk, with the member in the code.
template <class C, auto Method>
[[gnu::always_inline]] inline int fixed_member_body(const LuaInterface::NativeCallFrame& frame)
{
    using M = decltype(Method);
    return [&]<typename... Args>(std::tuple<Args...>*) {
        return call_member<C, M, typename member_traits<M>::result, Args...>(frame, Method);
    }(static_cast<typename member_traits<M>::args*>(nullptr));
}
template <class C, auto Method> int fixed_member_thunk(lua_State* L)
{
    using traits = member_traits<decltype(Method)>;
    return call_gate<true, fixes_stack<traits>, std::tuple_size_v<typename traits::args> + 1,
        &fixed_member_body<C, Method>, false>(L);
}

// A function named as a template argument, or a lambda without captures, made where it is called.
template <auto Function> [[gnu::always_inline]] inline int fixed_function_body(const LuaInterface::NativeCallFrame&)
{
    auto f = Function;
    return call_callable<callable_traits<decltype(Function)>>(f);
}
template <auto Function> int fixed_function_thunk(lua_State* L)
{
    using traits = callable_traits<decltype(Function)>;
    return call_gate<false, fixes_stack<traits>, std::tuple_size_v<typename traits::args>,
        &fixed_function_body<Function>, false>(L);
}
template <typename F> [[gnu::always_inline]] inline int stateless_body(const LuaInterface::NativeCallFrame&)
{
    F f {};
    return call_callable<callable_traits<F>>(f);
}
template <typename F> int stateless_thunk(lua_State* L)
{
    using traits = callable_traits<F>;
    return call_gate<false, fixes_stack<traits>, std::tuple_size_v<typename traits::args>, &stateless_body<F>, false>(
        L);
}
template <typename F> [[gnu::always_inline]] inline int stateless_raw_body(const LuaInterface::NativeCallFrame&)
{
    return F {}(&g_lua);
}
template <typename F> int stateless_raw_thunk(lua_State* L)
{
    return call_gate<false, false, -1, &stateless_raw_body<F>, false>(L);
}

// A lambda without captures: nothing to keep, so it is made again on each call.
template <typename F>
concept stateless_lambda = std::is_class_v<F> && std::is_empty_v<F> && std::is_default_constructible_v<F>;

// A member that reads its own arguments: the object is taken from the first argument, held for
// the call and removed from the stack before the member runs.
template <class C, typename M> int raw_member_body(const LuaInterface::NativeCallFrame& frame)
{
    const auto object = g_lua.castValue<std::shared_ptr<C>>(1);
    g_lua.remove(1);
    if (!object) [[unlikely]] {
        warnNilObject();
        return 0;
    }
    return (object.get()->*(*static_cast<const M*>(frame.callable)))(&g_lua);
}
template <class C, typename M> int raw_member_thunk(lua_State* L)
{
    return call_gate<false, false, -1, &raw_member_body<C, M>>(L);
}

// A member called on a fixed instance (the objects behind the g_ tables).
template <class C, typename M> struct singleton_member
{
    M method;
    C* instance;
};

template <class C, typename M> int singleton_body(const LuaInterface::NativeCallFrame& frame)
{
    const auto& bound = *static_cast<const singleton_member<C, M>*>(frame.callable);
    auto call = [&bound](auto&&... args) -> decltype(auto) {
        return (bound.instance->*bound.method)(std::forward<decltype(args)>(args)...);
    };
    return call_callable<member_traits<M>>(call);
}
template <class C, typename M> int singleton_thunk(lua_State* L)
{
    using traits = member_traits<M>;
    return call_gate<false, fixes_stack<traits>, std::tuple_size_v<typename traits::args>, &singleton_body<C, M>>(L);
}

template <class C, typename M> int raw_singleton_body(const LuaInterface::NativeCallFrame& frame)
{
    const auto& bound = *static_cast<const singleton_member<C, M>*>(frame.callable);
    return (bound.instance->*bound.method)(&g_lua);
}
template <class C, typename M> int raw_singleton_thunk(lua_State* L)
{
    return call_gate<false, false, -1, &raw_singleton_body<C, M>>(L);
}

// Pushes the thunk as a closure holding a copy of the callable.
template <typename P> void push_function(const LuaCFunction thunk, const P& callable)
{
    static_assert(alignof(P) <= alignof(void*), "a bound callable lives in a userdata aligned for pointers");
    if constexpr (std::is_trivially_copyable_v<P> && std::is_trivially_destructible_v<P>) {
        g_lua.pushNativeFunction(thunk, &callable, sizeof(P), nullptr, nullptr);
    } else {
        g_lua.pushNativeFunction(
            thunk, &callable, sizeof(P), [](void* to, const void* from) { new (to) P(*static_cast<const P*>(from)); },
            [](void* at) { static_cast<P*>(at)->~P(); });
    }
}

// Pushes any callable: a function pointer, a lambda without captures (as its function pointer,
// so lambdas of one signature share their thunk), a function object, or one that speaks the stack
// protocol itself.
template <typename F> void push_callable(const F& f)
{
    using Fn = std::decay_t<F>;
    if constexpr (stateless_lambda<Fn> && raw_callable<Fn>) {
        g_lua.pushCFunction(&stateless_raw_thunk<Fn>);
    } else if constexpr (stateless_lambda<Fn>) {
        g_lua.pushCFunction(&stateless_thunk<Fn>);
    } else if constexpr (raw_callable<Fn>) {
        if constexpr (std::is_convertible_v<Fn, int (*)(LuaInterface*)>) {
            using Pointer = int (*)(LuaInterface*);
            push_function(&raw_thunk<Pointer>, static_cast<Pointer>(f));
        } else {
            push_function(&raw_thunk<Fn>, Fn(f));
        }
    } else if constexpr (std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>) {
        push_function(&function_thunk<Fn>, Fn(f));
    } else {
        using Pointer = typename callable_traits<Fn>::pointer;
        if constexpr (std::is_class_v<Fn> && std::is_convertible_v<Fn, Pointer>)
            push_function(&function_thunk<Pointer>, static_cast<Pointer>(f));
        else
            push_function(&callable_thunk<Fn>, Fn(f));
    }
}

// Pushes a member of class C (or of one of its bases) as a method, the object its first argument.
template <class C, typename M> void push_member(const M method)
{
    if constexpr (raw_member<M>)
        push_function(&raw_member_thunk<C, M>, method);
    else
        push_function(&member_thunk<C, M>, method);
}

// Pushes a member named as a template argument, a method of its own thunk.
template <class C, auto Method> void push_fixed_member()
{
    if constexpr (raw_member<decltype(Method)>)
        push_member<C>(Method);
    else
        g_lua.pushCFunction(&fixed_member_thunk<C, Method>);
}

// Pushes a function named as a template argument.
template <auto Function> void push_fixed_function()
{
    if constexpr (raw_callable<decltype(Function)>)
        push_callable(Function);
    else
        g_lua.pushCFunction(&fixed_function_thunk<Function>);
}

template <class C, typename M> void push_singleton_member(const M method, C* const instance)
{
    const singleton_member<C, M> bound { method, instance };
    if constexpr (raw_member<M>)
        push_function(&raw_singleton_thunk<C, M>, bound);
    else
        push_function(&singleton_thunk<C, M>, bound);
}

// The forms that make LuaCppFunction values, for native code that keeps or passes bound
// functions as values. They read and push like the thunks above.

template <typename R, typename F, typename Tuple> struct bind_fun_specializer_t;

template <typename R, typename F, typename... Args> struct bind_fun_specializer_t<R, F, std::tuple<Args...>>
{
    static LuaCppFunction make(F f)
    {
        return [f = std::move(f)](LuaInterface* lua) mutable -> int {
            constexpr int N = sizeof...(Args);
            lua->setStackSize(N);
            // The arguments stay on the stack until the call has returned, below a floor that
            // errors raised and caught inside the call do not empty.
            const LuaInterface::StackFloorGuard floor(*lua, N);
            return call_with_args<R, Args...>(f);
        };
    }
};

// Wraps a callable taking Args... and returning R.
template <typename R, typename F, typename Tuple> LuaCppFunction bind_fun_specializer(F f)
{
    return bind_fun_specializer_t<R, F, Tuple>::make(std::move(f));
}

// Any callable: a function that already speaks the stack protocol (takes the interface and
// returns its result count) is kept as it is.
template <typename F> LuaCppFunction bind_fun(F f)
{
    using Fn = std::decay_t<F>;
    if constexpr (raw_callable<Fn>) {
        return LuaCppFunction(std::move(f));
    } else if constexpr (std::is_function_v<std::remove_pointer_t<Fn>>) {
        using traits = callable_traits<std::add_pointer_t<std::remove_pointer_t<Fn>>>;
        return bind_fun_specializer<typename traits::result, Fn, typename traits::args>(f);
    } else {
        using traits = callable_traits<Fn>;
        return bind_fun_specializer<typename traits::result, Fn, typename traits::args>(std::move(f));
    }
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

// A member function of class C (or of one of its bases), the object being the first argument.
template <class C, typename M>
requires std::is_member_function_pointer_v<M> LuaCppFunction bind_mem_fun(M method)
{
    if constexpr (raw_member<M>) {
        return [method](LuaInterface* lua) -> int {
            const auto obj = lua->castValue<std::shared_ptr<C>>(1);
            lua->remove(1);
            if (!obj) [[unlikely]] {
                warnNilObject();
                return 0;
            }
            return (obj.get()->*method)(lua);
        };
    } else {
        using traits = member_traits<M>;
        return [method](LuaInterface* lua) -> int {
            return [&]<typename... Args>(std::tuple<Args...>*) {
                constexpr int N = sizeof...(Args) + 1;
                lua->setStackSize(N);
                const LuaInterface::StackFloorGuard floor(*lua, N);
                const LuaObjectPtr* const holder = lua->toObjectRef(1);
                LuaInterface::NativeCallFrame frame {};
                frame.self = holder ? holder->get() : nullptr;
                frame.selfIsObject = holder || lua->isNil(1);
                return call_member<C, M, typename traits::result, Args...>(frame, method);
            }(static_cast<typename traits::args*>(nullptr));
        };
    }
}

template <class C, typename M> LuaCppFunction bind_singleton_mem_fun(M method, C* instance)
{
    if constexpr (raw_member<M>) {
        return [method, instance](LuaInterface* lua) -> int { return (instance->*method)(lua); };
    } else {
        using traits = member_traits<M>;
        auto f = make_mem_func_singleton(method, instance);
        return bind_fun_specializer<result_t<typename traits::result>, decltype(f), typename traits::args>(
            std::move(f));
    }
}

} // namespace luabinder

// The typed registration members of LuaInterface.

template <class C, typename F>
void LuaInterface::bindClassStaticFunction(const std::string_view functionName, const F& function)
{
    luabinder::push_callable(function);
    setGlobalTableField(lua_demangle_type<C>(), functionName);
}

template <class C, typename F, class FC>
void LuaInterface::bindClassMemberFunction(const std::string_view functionName, F FC::*function)
{
    luabinder::push_member<C>(function);
    setGlobalTableField(lua_demangle_type<C>(), functionName);
}

template <class C, auto Method> void LuaInterface::bindClassMemberFunction(const std::string_view functionName)
{
    luabinder::push_fixed_member<C, Method>();
    setGlobalTableField(lua_demangle_type<C>(), functionName);
}

template <auto Function> void LuaInterface::bindGlobalFunction(const std::string_view functionName)
{
    luabinder::push_fixed_function<Function>();
    setGlobal(functionName);
}

template <class C>
void LuaInterface::bindClassMemberFunction(const std::string_view functionName, const LuaCppFunction& function)
{
    bindClassMemberFunction(lua_demangle_type<C>(), functionName, function);
}

template <class C, typename F1, typename F2, class FC>
void LuaInterface::bindClassMemberField(const std::string_view field, F1 FC::*getFunction, F2 FC::*setFunction)
{
    bindClassMemberGetField<C>(field, getFunction);
    bindClassMemberSetField<C>(field, setFunction);
}

template <class C, typename F, class FC>
void LuaInterface::bindClassMemberGetField(const std::string_view field, F FC::*getFunction)
{
    luabinder::push_member<C>(getFunction);
    setClassAccessor(lua_demangle_type<C>(), "get_", field);
}

template <class C, typename F, class FC>
void LuaInterface::bindClassMemberSetField(const std::string_view field, F FC::*setFunction)
{
    luabinder::push_member<C>(setFunction);
    setClassAccessor(lua_demangle_type<C>(), "set_", field);
}

template <typename F, class C>
void LuaInterface::bindSingletonMethod(
    const std::string_view globalName, const std::string_view functionName, F C::*function, C* instance)
{
    luabinder::push_singleton_member(function, instance);
    setGlobalTableField(globalName, functionName);
}

template <typename F>
void LuaInterface::bindSingletonFunction(
    const std::string_view globalName, const std::string_view functionName, const F& function)
{
    luabinder::push_callable(function);
    setGlobalTableField(globalName, functionName);
}

template <typename F> void LuaInterface::bindGlobalFunction(const std::string_view functionName, const F& function)
{
    luabinder::push_callable(function);
    setGlobal(functionName);
}

#endif
