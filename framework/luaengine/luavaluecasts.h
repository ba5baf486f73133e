// Conversions between native values and Lua values: push_luavalue pushes a value and returns
// the number of slots it used; luavalue_cast reads the value at a stack index and returns
// whether it could. These rules are the contract between native code and scripts.
// Lua thread only. Included through luainterface.h.
#ifndef QUARVEL_LUAINTERFACE_H_BODY
#include "luainterface.h"
#else
#ifndef QUARVEL_LUAVALUECASTS_H
#define QUARVEL_LUAVALUECASTS_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <framework/util/declarations.h>

#include "declarations.h"
#include "luaexception.h"

// Types that live in other subsystems; their headers are only needed where a conversion is used.
struct Device;
class QVMLNode;
using QVMLNodePtr = std::shared_ptr<QVMLNode>;

// bool: false and nil read as false, every other value as true.
int push_luavalue(bool b);
bool luavalue_cast(int index, bool& b);

// Integers of every width and enumerations: nil reads as 0; a value that is neither a number,
// a numeric string nor nil fails unless it converts to a non-zero value. Stored truncated to
// the width of the type.
template <typename T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) && (!std::is_same_v<T, bool>)int push_luavalue(T v);
template <typename T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) && (!std::is_same_v<T, bool>)bool luavalue_cast(int index, T& v);

int push_luavalue(double d);
int push_luavalue(float f);
bool luavalue_cast(int index, double& d);
bool luavalue_cast(int index, float& f);

// Text: strings and numbers read as their text, every other value as empty text.
int push_luavalue(std::string_view str);
int push_luavalue(const std::string& str);
int push_luavalue(const char* cstr);
bool luavalue_cast(int index, std::string& str);

// Records as tables with fixed keys; each also reads from its text form and from nil.
int push_luavalue(const Color& color);
bool luavalue_cast(int index, Color& color);
int push_luavalue(const TRect<int>& rect);
bool luavalue_cast(int index, TRect<int>& rect);
int push_luavalue(const TPoint<int>& point);
bool luavalue_cast(int index, TPoint<int>& point);
int push_luavalue(const TSize<int>& size);
bool luavalue_cast(int index, TSize<int>& size);
int push_luavalue(const Device& device);
bool luavalue_cast(int index, Device& device);

// Markup trees as nested tables.
int push_luavalue(const QVMLNodePtr& node);
bool luavalue_cast(int index, QVMLNodePtr& node);

// Native functions become Lua functions; they are not read back.
int push_luavalue(const LuaCppFunction& func);

// Lua functions held by native code: the function is kept in the weak table, so a script must
// hold its own reference for as long as native code may call it.
template <typename... Args> bool luavalue_cast(int index, std::function<void(Args...)>& func);

// Objects derived from LuaObject travel as userdata holding a shared reference; a null
// reference is nil. Reading an object of another class gives a null reference.
template <class T>
requires std::is_base_of_v<LuaObject, T>
int push_luavalue(const std::shared_ptr<T>& obj);
bool luavalue_cast(int index, LuaObjectPtr& obj);
// typeid of an object through a template, so that the object's class only has to be complete where a
// cast is used: clang checks non-dependent expressions in a template already at its definition.
template <class U> const std::type_info& luavalue_dynamic_type(const U& object)
{
    return typeid(object);
}

template <class T>
requires(std::is_base_of_v<LuaObject, T> && !std::is_same_v<T, LuaObject>) bool luavalue_cast(
    int index, std::shared_ptr<T>& ptr);

template <typename T> int push_luavalue(const std::vector<T>& vec);
template <typename T> bool luavalue_cast(int index, std::vector<T>& vec);
template <typename K, typename V> int push_luavalue(const std::map<K, V>& map);
template <typename K, typename V> bool luavalue_cast(int index, std::map<K, V>& map);

// --- template definitions ---

template <typename T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) && (!std::is_same_v<T, bool>)int push_luavalue(const T v)
{
    if constexpr (std::is_same_v<T, uint32_t>)
        g_lua.pushNumber(v);
    else
        g_lua.pushInteger(static_cast<long>(v));
    return 1;
}

template <typename T>
requires(std::is_integral_v<T> || std::is_enum_v<T>)
    && (!std::is_same_v<T, bool>)bool luavalue_cast(const int index, T& v)
{
    if constexpr (std::is_same_v<T, uint32_t>) {
        // Read through the number type so that values above 2^31 keep their meaning; the cast
        // through a 64-bit integer truncates toward zero and wraps negative values.
        const double number = g_lua.toNumber(index);
        v = static_cast<uint32_t>(static_cast<int64_t>(number));
    } else if constexpr (std::is_enum_v<T>) {
        using U = std::underlying_type_t<T>;
        v = static_cast<T>(static_cast<U>(g_lua.toInteger(index)));
    } else {
        v = static_cast<T>(g_lua.toInteger(index));
    }
    return v != T {} || g_lua.isNumber(index) || g_lua.isNil(index);
}

template <class T>
requires std::is_base_of_v<LuaObject, T>
int push_luavalue(const std::shared_ptr<T>& obj)
{
    if (obj)
        g_lua.pushObject(obj);
    else
        g_lua.pushNil();
    return 1;
}

template <class T>
requires(std::is_base_of_v<LuaObject, T> && !std::is_same_v<T, LuaObject>) bool luavalue_cast(
    const int index, std::shared_ptr<T>& ptr)
{
    if (const LuaObjectPtr* holder = g_lua.toObjectRef(index)) {
        const LuaObjectPtr& obj = *holder;
        // The exact class is the common case and needs no walk of the class hierarchy.
        if (obj && luavalue_dynamic_type(*obj) == typeid(T))
            ptr = std::static_pointer_cast<T>(obj);
        else
            ptr = std::dynamic_pointer_cast<T>(obj);
        return true;
    }
    if (g_lua.isNil(index)) {
        ptr = nullptr;
        return true;
    }
    return false;
}

template <typename T> int push_luavalue(const std::vector<T>& vec)
{
    g_lua.createTable(static_cast<int>(vec.size()), 0);
    int i = 1;
    for (const auto& value : vec) {
        push_luavalue(value);
        g_lua.rawSeti(i++);
    }
    return 1;
}

template <typename T> bool luavalue_cast(const int index, std::vector<T>& vec)
{
    if (!g_lua.isTable(index))
        return false;
    const int table = g_lua.absIndex(index);
    g_lua.pushNil();
    while (g_lua.next(table)) {
        T value {};
        if (luavalue_cast(-1, value))
            vec.push_back(std::move(value));
        g_lua.pop();
    }
    return true;
}

template <typename K, typename V> int push_luavalue(const std::map<K, V>& map)
{
    g_lua.createTable(0, static_cast<int>(map.size()));
    for (const auto& [key, value] : map) {
        push_luavalue(key);
        push_luavalue(value);
        g_lua.rawSet(-3);
    }
    return 1;
}

template <typename K, typename V> bool luavalue_cast(const int index, std::map<K, V>& map)
{
    if (!g_lua.isTable(index))
        return false;
    const int table = g_lua.absIndex(index);
    g_lua.pushNil();
    while (g_lua.next(table)) {
        V value {};
        K key {};
        // The key is copied before it is read: a number key read as text would otherwise be
        // turned into a string in place and break the walk.
        g_lua.pushValue(-2);
        const bool keyOk = luavalue_cast(-1, key);
        g_lua.pop();
        if (luavalue_cast(-1, value) && keyOk)
            map[std::move(key)] = std::move(value);
        g_lua.pop();
    }
    return true;
}

// Calls the Lua function kept under a weak-table key; errors are logged, never thrown.
void callWeakLuaFunction(uint32_t stateSerial, int weakKey, const std::function<int()>& pushArgs);

template <typename... Args> bool luavalue_cast(const int index, std::function<void(Args...)>& func)
{
    if (g_lua.isFunction(index)) {
        g_lua.pushValue(index);
        const int weakKey = g_lua.weakRef();
        const uint32_t stateSerial = g_lua.getStateSerial();
        func = [stateSerial, weakKey](Args... args) {
            callWeakLuaFunction(stateSerial, weakKey, [&args...]() { return g_lua.polymorphicPush(args...); });
        };
        return true;
    }
    if (g_lua.isNil(index)) {
        func = std::function<void(Args...)>();
        return true;
    }
    return false;
}

#endif
#endif
