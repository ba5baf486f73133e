// Conversions between native values and Lua values: push_luavalue pushes a value and returns
// the number of slots it used; luavalue_cast reads the value at a stack index and returns
// whether it could. These rules are the contract between native code and scripts.
// Lua thread only. Included through luainterface.h.
#ifndef QUARVEL_LUAINTERFACE_H_BODY
#include "luainterface.h"
#else
#ifndef QUARVEL_LUAVALUECASTS_H
#define QUARVEL_LUAVALUECASTS_H

#include <cstddef>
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
#include "luastackapi.h"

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
// The two readings every integer cast is made of: as the Lua API's integer, and, for 32-bit
// unsigned values, through the number type truncated toward zero.
bool luavalue_cast_integer(int index, long& v);
bool luavalue_cast_unsigned32(int index, uint32_t& v);
// Whether the slot holds nil or lies beyond the top of the stack: a bound call's arguments that
// the script left out.
bool luavalue_is_nil(int index);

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
// A reference given up (a bound function's result) moves into the userdata.
template <class T>
requires std::is_base_of_v<LuaObject, T>
int push_luavalue(std::shared_ptr<T>&& obj);
bool luavalue_cast(int index, LuaObjectPtr& obj);

// The object as its class T, null when it is of another class. The exact class needs no walk of
// the class hierarchy; a base class is found once per dynamic class and remembered. The object is
// a template parameter so that LuaObject only has to be complete where a cast is used.
template <class T, class O> T* luaobject_cast(O* object);

template <class T>
requires(std::is_base_of_v<LuaObject, T> && !std::is_same_v<T, LuaObject>) bool luavalue_cast(
    int index, std::shared_ptr<T>& ptr);

// A tuple becomes an array of its elements in order: the form of a record that has no keys of its own.
template <typename... T> int push_luavalue(const std::tuple<T...>& tuple);
template <typename T> int push_luavalue(const std::vector<T>& vec);
template <typename T> bool luavalue_cast(int index, std::vector<T>& vec);
template <typename K, typename V> int push_luavalue(const std::map<K, V>& map);
template <typename K, typename V> bool luavalue_cast(int index, std::map<K, V>& map);

// --- template definitions ---

template <typename T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) && (!std::is_same_v<T, bool>)int push_luavalue(const T v)
{
    // Straight onto the current stack: every bound call that answers a number ends here. Unsigned
    // 32- and 64-bit values go as numbers, so that they arrive whole (64-bit ones up to 2^53)
    // instead of wrapping to negative.
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(uint32_t))
        lua_pushnumber(g_lua.getState(), static_cast<double>(v));
    else
        lua_pushinteger(g_lua.getState(), static_cast<long>(v));
    return 1;
}

template <typename T>
requires(std::is_integral_v<T> || std::is_enum_v<T>)
    && (!std::is_same_v<T, bool>)bool luavalue_cast(const int index, T& v)
{
    if constexpr (std::is_same_v<T, uint32_t>) {
        return luavalue_cast_unsigned32(index, v);
    } else {
        long value = 0;
        const bool ok = luavalue_cast_integer(index, value);
        if constexpr (std::is_enum_v<T>)
            v = static_cast<T>(static_cast<std::underlying_type_t<T>>(value));
        else
            v = static_cast<T>(value);
        return ok;
    }
}

namespace luavalue_detail {

// The offset of class T inside objects of one dynamic class, found by dynamic_cast on the first
// object of that class. A few classes are remembered per T; a method of a base class is called on
// objects of a handful of derived classes at a time.
template <class T> struct CastCache
{
    static constexpr std::ptrdiff_t NotA = PTRDIFF_MIN;
    struct Entry
    {
        const std::type_info* type { nullptr };
        std::ptrdiff_t offset { NotA };
    };
    static constexpr unsigned Size = 4;
    inline static Entry entries[Size];
    inline static unsigned next { 0 };

    template <class O> [[gnu::noinline]] static T* cast(O* object, const std::type_info& type)
    {
        char* const base = reinterpret_cast<char*>(object);
        for (const Entry& entry : entries) {
            if (entry.type == &type)
                return entry.offset == NotA ? nullptr : reinterpret_cast<T*>(base + entry.offset);
        }
        T* const result = dynamic_cast<T*>(object);
        Entry& entry = entries[next++ % Size];
        entry.type = &type;
        entry.offset = result ? reinterpret_cast<char*>(result) - base : NotA;
        return result;
    }
};

} // namespace luavalue_detail

// The exact class is checked inline in every member call; the walk of a base class is out of line.
template <class T, class O> [[gnu::always_inline]] inline T* luaobject_cast(O* object)
{
    if constexpr (std::is_same_v<T, O>) {
        return object;
    } else {
        const std::type_info& type = typeid(*object);
        if constexpr (requires { static_cast<T*>(object); }) {
            if (&type == &typeid(T))
                return static_cast<T*>(object);
        }
        return luavalue_detail::CastCache<T>::cast(object, type);
    }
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
requires std::is_base_of_v<LuaObject, T>
int push_luavalue(std::shared_ptr<T>&& obj)
{
    if (obj)
        g_lua.pushObject(LuaObjectPtr(std::move(obj)));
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
        T* const object = obj ? luaobject_cast<T>(obj.get()) : nullptr;
        // The alias shares the object's ownership.
        ptr = object ? std::shared_ptr<T>(obj, object) : nullptr;
        return true;
    }
    if (luavalue_is_nil(index)) {
        ptr = nullptr;
        return true;
    }
    return false;
}

template <typename... T> int push_luavalue(const std::tuple<T...>& tuple)
{
    g_lua.createTable(static_cast<int>(sizeof...(T)), 0);
    int i = 1;
    std::apply([&i](const auto&... values) { ((push_luavalue(values), g_lua.rawSeti(i++)), ...); }, tuple);
    return 1;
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

// Calls the Lua function kept under a weak-table key with the arguments pushArgs(args) pushes;
// errors are logged, never thrown.
void callWeakLuaFunction(uint32_t stateSerial, int weakKey, int (*pushArgs)(const void* args), const void* args);

template <typename... Args> bool luavalue_cast(const int index, std::function<void(Args...)>& func)
{
    if (g_lua.isFunction(index)) {
        g_lua.pushValue(index);
        const int weakKey = g_lua.weakRef();
        const uint32_t stateSerial = g_lua.getStateSerial();
        func = [stateSerial, weakKey](Args... args) {
            const std::tuple<const std::remove_cvref_t<Args>&...> refs(args...);
            callWeakLuaFunction(
                stateSerial, weakKey,
                [](const void* pushed) {
                    return std::apply([](const auto&... values) { return g_lua.polymorphicPush(values...); },
                        *static_cast<const decltype(refs)*>(pushed));
                },
                &refs);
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
