// The classes registered in one Lua state: their tables and metatables, the lookup of a key on an
// object (getter, then the object's own fields, then the methods of the class chain), and what
// keeps that lookup inside the virtual machine on the common path. Each class's metatable has a
// small Lua function as __index that answers a key from the methods at once when the class knows
// no getter for it and no object of the class has ever had a field of that name; every other key
// takes the full lookup in native code. Lua thread only; made with the state and dropped with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/node_hash_map.h>

#include "declarations.h"
#include "luaeventnames.h"
#include "luanametable.h"

// The hash containers' own text view type: this build of the hash library does not use the
// standard one.
inline absl::string_view hashKey(const std::string_view key)
{
    return { key.data(), key.size() };
}

// One class name, registered or only met as the run-time class of an object.
struct LuaClass
{
    std::string name;
    LuaClass* base { nullptr };
    std::vector<LuaClass*> derived;
    bool registered { false };
    // Registry references of the class's tables, -1 until it is registered.
    int methodsRef { -1 };
    int fieldMethodsRef { -1 };
    // Keys whose lookup on an object of this class is the lookup in the methods.
    int directKeysRef { -1 };
    // Metatable for the fields tables handed to scripts, made on first need.
    int exposedFieldsMetatableRef { -1 };
    // Whether a getter was ever written for this class or a base; until then lookups skip them.
    bool hasGetters { false };
    // Every key an object of this class has had in its own fields table.
    absl::flat_hash_set<std::string> fieldKeys;
    // The events of the objects of this class that have no event state of their own.
    LuaEventNames events;
};

class LuaClassRegistry
{
public:
    // Made right after the state, whose current stack it uses.
    explicit LuaClassRegistry(LuaInterface& lua);
    LuaClassRegistry(const LuaClassRegistry&) = delete;
    LuaClassRegistry& operator=(const LuaClassRegistry&) = delete;

    void registerClass(std::string_view className, std::string_view baseName);

    // The class of an object by its run-time type (a record is made for a class not registered).
    LuaClass& classOf(const LuaObject& object);
    LuaClass& classNamed(std::string_view name);

    // Pushes a new userdata holding obj with the metatable of obj's run-time class. A class
    // without a metatable is fatal.
    void pushObject(const LuaObjectPtr& obj);
    void pushObject(LuaObjectPtr&& obj);

    // Pushes the value of object.key as __index gives it, except that a getter runs protected:
    // its error is logged and thrown as LuaException. The object's userdata is at objectIndex;
    // klass is its class; name, where given, keeps the key's Lua string. Returns the value's type.
    int pushObjectKey(lua_State* L, const LuaObject& object, const LuaClass& klass, int objectIndex,
        std::string_view key, LuaName* name);

    // An own field of an object of that class is written: lookups of the key take the full path.
    // L is the stack to work on: the interface's current one, or the caller's inside a metamethod.
    void noteFieldKey(lua_State* L, LuaClass& klass, std::string_view key);
    // A getter is written for the class: its objects, and those of derived classes, look the key
    // up in full.
    void noteGetter(lua_State* L, LuaClass& klass, std::string_view key);
    // Gives the fields table at the top of the stack the metatable that notes the keys scripts
    // write into it directly.
    void exposeFieldsTable(lua_State* L, LuaClass& klass);

private:
    struct TypeEntry
    {
        LuaClass* klass { nullptr };
        int metatableRef { -1 };
    };
    TypeEntry& entryOf(const std::type_info& type);
    // The entry of an object's type as a push needs it: a small cache by the type's address in front of
    // the map, so pushing the objects of a handful of classes in turn takes no hash lookup.
    const TypeEntry& pushEntryOf(const std::type_info& type)
    {
        PushCacheSlot& slot = m_pushCache[(reinterpret_cast<std::uintptr_t>(&type) >> 4) % PushCacheSize];
        if (slot.type != &type) [[unlikely]] {
            slot.entry = entryOf(type);
            slot.type = &type;
        }
        return slot.entry;
    }

    // A key is no longer answered from the methods alone.
    void dropDirectKey(lua_State* L, const LuaClass& klass, std::string_view key);

    // Pushes "get_" + key or "set_" + key, kept once made.
    void pushAccessorName(lua_State* L, int namesRef, int keyIndex, std::string_view prefix);
    // Pushes the class's getter for the key, nil when there is none.
    void pushGetter(lua_State* L, const LuaClass& klass, int keyIndex);

    static int luaObjectIndex(lua_State* L);
    static int luaObjectNewIndex(lua_State* L);
    static int luaObjectEqual(lua_State* L);
    static int luaObjectCollect(lua_State* L);
    static int luaAccessorNewIndex(lua_State* L);
    static int luaExposedFieldsNewIndex(lua_State* L);

    struct PushCacheSlot
    {
        const std::type_info* type { nullptr };
        TypeEntry entry;
    };
    static constexpr std::size_t PushCacheSize = 64;

    LuaInterface& m_lua;
    PushCacheSlot m_pushCache[PushCacheSize];
    absl::node_hash_map<std::string, LuaClass> m_classes;
    absl::flat_hash_map<const std::type_info*, TypeEntry> m_types;
    // The Lua function that makes a class's __index from its methods, its direct keys and the
    // native lookup; and the tables of accessor names made so far.
    int m_indexMakerRef { -1 };
    int m_getterNamesRef { -1 };
    int m_setterNamesRef { -1 };
    int m_accessorNames { 0 };
};
