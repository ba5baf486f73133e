// Base of every native object that scripts can see. Each object may own a Lua table of its own
// fields (kept in the registry) and remembers which event names it handles and which it does
// not, so events an object does not handle cost no Lua lookup. Lua thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>

#include "luainterface.h"

class LuaObject : public std::enable_shared_from_this<LuaObject>
{
public:
    LuaObject() = default;
    LuaObject(const LuaObject&) = delete;
    LuaObject& operator=(const LuaObject&) = delete;
    virtual ~LuaObject();

    // Calls the function stored under field (looked up as object.field from Lua, so getters,
    // the fields table and the class methods all count) with the object as self. Returns the
    // number of results left on the stack, 0 when the call was refused or a Lua error ended it
    // (the error is logged), -1 when the object has no such field or cannot be pushed.
    template <typename... T> int luaCallLuaField(std::string_view field, const T&... args);
    template <typename R, typename... T> R luaCallLuaField(std::string_view field, const T&... args);

    // The event form: names seen missing are remembered until the event-cache generation
    // changes, so a repeated event without a handler costs one hash lookup.
    template <typename... T> void callLuaField(std::string_view field, const T&... args);
    template <typename... T> void callLuaFieldCached(const std::string_view field, const T&... args)
    {
        callLuaField(field, args...);
    }

    // Pops the top value into fields[key]; the table is made on first use.
    void luaSetField(std::string_view key);
    template <typename T> void luaSetField(std::string_view key, const T& value);
    // Pushes fields[key], nil when there is no fields table.
    void luaGetField(std::string_view key);
    bool hasLuaField(std::string_view key);
    void clearLuaField(std::string_view key);

    // Pushes the fields table, nil when there is none (Lua: LuaObject.getFieldsTable(obj)).
    int luaGetFieldsTable(LuaInterface* lua);
    void releaseLuaFieldsTable();
    int getFieldsTableRef() const { return m_fieldsTableRef; }

    // A write of an "on" key from Lua: the name exists from now on.
    void markLuaFieldKnown(std::string_view key);

    std::string getClassName() const;
    long getUseCount() const { return weak_from_this().use_count(); }
    LuaObjectPtr asLuaObject() { return shared_from_this(); }

private:
    void createFieldsTable();
    // The maps' own text view type (the hash library does not use the standard one here).
    static absl::string_view mapKey(const std::string_view key) { return { key.data(), key.size() }; }

    int m_fieldsTableRef { -1 };
    // The state the fields table lives in; a table of a closed state is never released into
    // a later one.
    uint32_t m_fieldsTableState { 0 };
    absl::flat_hash_map<std::string, bool> m_knownFields;
    absl::flat_hash_map<std::string, uint32_t> m_knownMissingFields;
};

template <typename T> void LuaObject::luaSetField(const std::string_view key, const T& value)
{
    g_lua.polymorphicPush(value);
    luaSetField(key);
}

template <typename... T> int LuaObject::luaCallLuaField(const std::string_view field, const T&... args)
{
    if (!LuaInterface::isInLuaThread()) [[unlikely]] {
        g_logger.warning("LuaCallLuaField({}) is being called outside the context of the lua call.", field);
        return 0;
    }
    if (!g_lua.hasState())
        return -1;

    const LuaObjectPtr self = weak_from_this().lock();
    if (!self) [[unlikely]] {
        g_logger.warning(
            "({}):luaCallLuaField: Calling lua during object construction is not allowed.", getClassName());
        return -1;
    }

    const LuaEventTimer timer(*this, field);
    const LuaInterface::StackFloorGuard floor(g_lua);
    try {
        g_lua.pushObject(self);
        g_lua.getField(field);
        if (g_lua.isNil()) {
            g_lua.pop(2);
            return -1;
        }
        // The function goes below the object, which becomes its first argument (self).
        g_lua.insert(-2);
        const int numArgs = g_lua.polymorphicPush(args...);
        return g_lua.safeCall(numArgs + 1, -1);
    } catch (const LuaException& e) {
        LuaInterface::reportEventError(e);
        return 0;
    }
}

template <typename R, typename... T> R LuaObject::luaCallLuaField(const std::string_view field, const T&... args)
{
    R result {};
    const int rets = luaCallLuaField(field, args...);
    if (rets > 0) {
        // A result that cannot be converted takes the results with it, and nothing below.
        const LuaInterface::StackFloorGuard floor(g_lua, g_lua.stackSize() - rets);
        try {
            result = g_lua.castValue<R>(-1);
            g_lua.pop(rets);
        } catch (const LuaException& e) {
            LuaInterface::reportEventError(e);
            result = R {};
        }
    }
    return result;
}

template <typename... T> void LuaObject::callLuaField(const std::string_view field, const T&... args)
{
    // The thread check comes first so that no other thread reads or writes the caches.
    if (!LuaInterface::isInLuaThread()) [[unlikely]] {
        g_logger.warning("LuaCallLuaField({}) is being called outside the context of the lua call.", field);
        return;
    }

    const uint32_t generation = LuaInterface::getEventCacheGeneration();
    if (const auto it = m_knownMissingFields.find(mapKey(field));
        it != m_knownMissingFields.end() && it->second == generation)
        return;

    const int rets = luaCallLuaField(field, args...);
    if (rets >= 0) {
        g_lua.pop(rets);
        m_knownFields.insert_or_assign(std::string(field), true);
        m_knownMissingFields.erase(mapKey(field));
    } else if (const auto known = m_knownFields.find(mapKey(field)); known == m_knownFields.end() || !known->second) {
        m_knownMissingFields.insert_or_assign(std::string(field), generation);
    }
}
