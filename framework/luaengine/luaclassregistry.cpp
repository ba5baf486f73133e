#include "luaclassregistry.h"

#include <new>
#include <optional>

#include <lua.hpp>

#include <framework/core/logger.h>
#include <framework/stdext/demangle.h>

#include "luainterface.h"
#include "luainternal.h"
#include "luaobject.h"

namespace {

// A class's __index, made once per class from its methods table, its direct keys and the native
// lookup. A direct key is answered from the methods (and the class chain behind them) without
// leaving the virtual machine; its value is read there each time, so methods added, replaced or
// removed later are seen at once.
constexpr std::string_view IndexMaker = R"(
    local methods, direct, lookup = ...
    return function(object, key)
        if direct[key] then
            return methods[key]
        end
        return lookup(object, key)
    end
)";

// Accessor names ("get_" + key, "set_" + key) are kept once made, up to this many; then the
// tables start again, so keys a script makes up on the fly cannot grow them without end.
constexpr int AccessorNamesLimit = 4096;

bool isEventName(const std::string_view key)
{
    return key.size() >= 2 && key.starts_with("on");
}

LuaClass* upvalueClass(lua_State* L)
{
    return static_cast<LuaClass*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// What both __newindex handlers below do first: stores the value as rawset would (stack: table,
// key, value) and gives the key when it is a string, empty otherwise.
std::optional<std::string_view> rawsetStringKey(lua_State* L)
{
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, 1);
    if (lua_type(L, 2) != LUA_TSTRING)
        return std::nullopt;
    size_t length = 0;
    const char* key = lua_tolstring(L, 2, &length);
    return std::string_view(key, length);
}

} // namespace

LuaClassRegistry::LuaClassRegistry(LuaInterface& lua)
    : m_lua(lua)
{
    lua_State* L = m_lua.L;
    if (luaL_loadbuffer(L, IndexMaker.data(), IndexMaker.size(), "=(object lookup)") != 0)
        g_logger.fatal("Unable to compile the object lookup: {}", lua_tostring(L, -1));
    m_indexMakerRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    m_getterNamesRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    m_setterNamesRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaClass& LuaClassRegistry::classNamed(const std::string_view name)
{
    auto it = m_classes.find(hashKey(name));
    if (it == m_classes.end()) {
        it = m_classes.try_emplace(std::string(name)).first;
        it->second.name = std::string(name);
    }
    return it->second;
}

LuaClassRegistry::TypeEntry& LuaClassRegistry::entryOf(const std::type_info& type)
{
    auto it = m_types.find(&type);
    if (it != m_types.end())
        return it->second;

    // The metatable is the global named after the class, as it stands when the first object of
    // the type is pushed.
    lua_State* L = m_lua.L;
    const std::string name = stdext::demangle_name(type.name());
    TypeEntry entry;
    entry.klass = &classNamed(name);
    const std::string global = name + "_mt";
    lua_getfield(L, LUA_GLOBALSINDEX, global.c_str());
    entry.metatableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    return m_types.emplace(&type, entry).first->second;
}

LuaClass& LuaClassRegistry::classOf(const LuaObject& object)
{
    return *entryOf(typeid(object)).klass;
}

void LuaClassRegistry::registerClass(const std::string_view className, const std::string_view baseName)
{
    lua_State* L = m_lua.L;
    LuaClass& klass = classNamed(className);
    if (klass.registered) {
        // Registered again: the class starts over with new tables.
        for (const int ref : { klass.methodsRef, klass.fieldMethodsRef, klass.directKeysRef })
            luaL_unref(L, LUA_REGISTRYINDEX, ref);
        if (klass.base)
            std::erase(klass.base->derived, &klass);
        klass.base = nullptr;
    }
    klass.registered = true;

    const std::string name(className);

    // Class table: methods and static functions.
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_GLOBALSINDEX, name.c_str());
    const int methods = lua_gettop(L);

    // Field methods: "get_" and "set_" accessors.
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_GLOBALSINDEX, (name + "_fieldmethods").c_str());
    const int fieldMethods = lua_gettop(L);

    // Metatable of the objects.
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_GLOBALSINDEX, (name + "_mt").c_str());
    const int metatable = lua_gettop(L);

    lua_pushvalue(L, methods);
    klass.methodsRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, fieldMethods);
    klass.fieldMethodsRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    klass.directKeysRef = luaL_ref(L, LUA_REGISTRYINDEX);
    const int directKeys = lua_gettop(L);

    lua_rawgeti(L, LUA_REGISTRYINDEX, m_indexMakerRef);
    lua_pushvalue(L, methods);
    lua_pushvalue(L, directKeys);
    lua_pushlightuserdata(L, &klass);
    lua_pushcclosure(L, &LuaClassRegistry::luaObjectIndex, 1);
    lua_call(L, 3, 1);
    lua_setfield(L, metatable, "__index");
    lua_pop(L, 1); // the direct keys

    lua_pushlightuserdata(L, &klass);
    lua_pushcclosure(L, &LuaClassRegistry::luaObjectNewIndex, 1);
    lua_setfield(L, metatable, "__newindex");
    lua_pushcfunction(L, &LuaClassRegistry::luaObjectEqual);
    lua_setfield(L, metatable, "__eq");
    lua_pushcfunction(L, &LuaClassRegistry::luaObjectCollect);
    lua_setfield(L, metatable, "__gc");
    lua_pushvalue(L, methods);
    lua_setfield(L, metatable, "methods");
    lua_pushvalue(L, fieldMethods);
    lua_setfield(L, metatable, "fieldmethods");

    for (const int table : { methods, fieldMethods, metatable }) {
        lua_pushlstring(L, className.data(), className.size());
        lua_setfield(L, table, "__name");
        lua_pushlstring(L, baseName.data(), baseName.size());
        lua_setfield(L, table, "__baseName");
    }

    // Lookups climb the base chain through the metatables of the class and accessor tables; the
    // root, registered as its own base, has none. Every accessor table tells the registry of the
    // getters written into it.
    const bool hasBase = !baseName.empty() && baseName != className;
    if (hasBase) {
        LuaClass& base = classNamed(baseName);
        klass.base = &base;
        base.derived.push_back(&klass);
        klass.hasGetters = base.hasGetters;

        lua_newtable(L);
        lua_getfield(L, LUA_GLOBALSINDEX, std::string(baseName).c_str());
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, methods);
    }
    lua_newtable(L);
    if (hasBase) {
        lua_getfield(L, LUA_GLOBALSINDEX, (std::string(baseName) + "_fieldmethods").c_str());
        lua_setfield(L, -2, "__index");
    }
    lua_pushlightuserdata(L, &klass);
    lua_pushcclosure(L, &LuaClassRegistry::luaAccessorNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, fieldMethods);

    lua_pop(L, 3);
}

void LuaClassRegistry::pushObject(const LuaObjectPtr& obj)
{
    pushObject(LuaObjectPtr(obj));
}

void LuaClassRegistry::pushObject(LuaObjectPtr&& obj)
{
    lua_State* L = m_lua.L;
    auto* box = static_cast<LuaObjectBox*>(lua_newuserdata(L, sizeof(LuaObjectBox)));
    new (&box->object) LuaObjectPtr(std::move(obj));
    box->tag = LuaObjectBox::Tag;
    const LuaObject& object = *box->object;
    const TypeEntry& entry = pushEntryOf(typeid(object));
    box->klass = entry.klass;
    ++m_lua.m_totalObjRefs;

    lua_rawgeti(L, LUA_REGISTRYINDEX, entry.metatableRef);
    if (lua_isnil(L, -1))
        g_logger.fatal("Metatable for class '{}' not found, did you bind the C++ class?", object.getClassName());
    lua_setmetatable(L, -2);
}

void LuaClassRegistry::pushAccessorName(
    lua_State* L, const int namesRef, const int keyIndex, const std::string_view prefix)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, namesRef);
    lua_pushvalue(L, keyIndex);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushlstring(L, prefix.data(), prefix.size());
        lua_pushvalue(L, keyIndex);
        lua_concat(L, 2);
        if (++m_accessorNames > AccessorNamesLimit) {
            m_accessorNames = 0;
            for (const int ref : { m_getterNamesRef, m_setterNamesRef }) {
                lua_newtable(L);
                lua_rawseti(L, LUA_REGISTRYINDEX, ref);
            }
        }
        lua_pushvalue(L, keyIndex);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

void LuaClassRegistry::pushGetter(lua_State* L, const LuaClass& klass, const int keyIndex)
{
    if (!klass.hasGetters) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, klass.fieldMethodsRef);
    pushAccessorName(L, m_getterNamesRef, keyIndex, "get_");
    lua_gettable(L, -2);
    lua_remove(L, -2);
}

int LuaClassRegistry::pushObjectKey(lua_State* L, const LuaObject& object, const LuaClass& klass, const int objectIndex,
    const std::string_view key, LuaName* name)
{
    // Only the slower paths need the object's slot counted from the bottom.
    const auto objectSlotOf
        = [L, objectIndex] { return objectIndex < 0 ? lua_gettop(L) + objectIndex + 1 : objectIndex; };
    if (!klass.registered) {
        const int objectSlot = objectSlotOf();
        // A metatable the registry did not make: its own __index decides.
        LuaNameTable::push(L, name, key, m_lua.getStateSerial());
        lua_gettable(L, objectSlot);
        return lua_type(L, -1);
    }

    const int fieldsRef = object.getFieldsTableRef();
    if (!klass.hasGetters) {
        // The common case, in as few steps as it takes: the own fields, then the methods.
        if (fieldsRef >= 0) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, fieldsRef);
            LuaNameTable::push(L, name, key, m_lua.getStateSerial());
            lua_rawget(L, -2);
            if (const int type = lua_type(L, -1); type != LUA_TNIL) {
                lua_replace(L, -2);
                return type;
            }
            lua_pop(L, 2);
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, klass.methodsRef);
        LuaNameTable::push(L, name, key, m_lua.getStateSerial());
        lua_gettable(L, -2);
        lua_replace(L, -2);
        return lua_type(L, -1);
    }

    const int objectSlot = objectSlotOf();
    LuaNameTable::push(L, name, key, m_lua.getStateSerial());
    const int keySlot = lua_gettop(L);
    pushGetter(L, klass, keySlot);
    if (!lua_isnil(L, -1)) {
        // Native code asks here, with no Lua caller to take an error: the getter runs protected.
        lua_pushvalue(L, objectSlot);
        m_lua.pcall(1, 1);
        lua_remove(L, keySlot);
        return lua_type(L, -1);
    }
    lua_pop(L, 1);
    if (fieldsRef >= 0) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fieldsRef);
        lua_pushvalue(L, keySlot);
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (const int type = lua_type(L, -1); type != LUA_TNIL) {
            lua_remove(L, keySlot);
            return type;
        }
        lua_pop(L, 1);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, klass.methodsRef);
    lua_insert(L, keySlot);
    lua_gettable(L, keySlot);
    lua_remove(L, keySlot);
    return lua_type(L, -1);
}

void LuaClassRegistry::dropDirectKey(lua_State* L, const LuaClass& klass, const std::string_view key)
{
    if (klass.directKeysRef < 0)
        return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, klass.directKeysRef);
    lua_pushlstring(L, key.data(), key.size());
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void LuaClassRegistry::noteFieldKey(lua_State* L, LuaClass& klass, const std::string_view key)
{
    if (klass.fieldKeys.contains(hashKey(key)))
        return;
    klass.fieldKeys.emplace(key);
    // Only objects of exactly this class carry its metatable; derived classes have their own.
    dropDirectKey(L, klass, key);
}

void LuaClassRegistry::noteGetter(lua_State* L, LuaClass& klass, const std::string_view key)
{
    klass.hasGetters = true;
    dropDirectKey(L, klass, key);
    for (LuaClass* derived : klass.derived)
        noteGetter(L, *derived, key);
}

void LuaClassRegistry::exposeFieldsTable(lua_State* L, LuaClass& klass)
{
    if (klass.exposedFieldsMetatableRef < 0) {
        lua_newtable(L);
        lua_pushlightuserdata(L, &klass);
        lua_pushcclosure(L, &LuaClassRegistry::luaExposedFieldsNewIndex, 1);
        lua_setfield(L, -2, "__newindex");
        klass.exposedFieldsMetatableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, klass.exposedFieldsMetatableRef);
    lua_setmetatable(L, -2);
}

// The full lookup behind a class's __index: the getter, then the object's own fields, then the
// methods of the class chain. Upvalue: the class. stack: object, key
int LuaClassRegistry::luaObjectIndex(lua_State* L)
{
    LuaClass& klass = *upvalueClass(L);
    LuaClassRegistry& registry = g_lua.classes();
    const bool stringKey = lua_type(L, 2) == LUA_TSTRING;
    // Number keys are looked up as their text, as they are stored.
    size_t keyLength = 0;
    const char* key = lua_tolstring(L, 2, &keyLength);
    if (!key)
        return 0;

    registry.pushGetter(L, klass, 2);
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    }
    lua_settop(L, 2);

    if (const LuaObjectBox* box = LuaObjectBox::at(L, 1); box && box->object) {
        if (const int fieldsRef = box->object->getFieldsTableRef(); fieldsRef >= 0) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, fieldsRef);
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1))
                return 1;
            lua_settop(L, 2);
        }
    }

    // No getter and no object of the class with such a field: from now on the methods answer
    // this key directly. Noted before the methods are asked, so that anything their lookup
    // changes is seen.
    if (stringKey && !klass.fieldKeys.contains(hashKey(std::string_view(key, keyLength)))) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, klass.directKeysRef);
        lua_pushvalue(L, 2);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }

    lua_rawgeti(L, LUA_REGISTRYINDEX, klass.methodsRef);
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    return 1;
}

// __newindex: an "on" key tells the object's event caches; a setter wins over the fields table.
// Upvalue: the class. stack: object, key, value
int LuaClassRegistry::luaObjectNewIndex(lua_State* L)
{
    const LuaClass& klass = *upvalueClass(L);
    LuaClassRegistry& registry = g_lua.classes();
    size_t keyLength = 0;
    const char* key = lua_tolstring(L, 2, &keyLength);
    const LuaObjectBox* box = LuaObjectBox::at(L, 1);
    if (!key || !box || !box->object)
        return 0;
    const std::string_view keyText(key, keyLength);
    LuaObject* obj = box->object.get();

    if (isEventName(keyText))
        obj->markLuaFieldKnown(keyText);

    lua_rawgeti(L, LUA_REGISTRYINDEX, klass.fieldMethodsRef);
    registry.pushAccessorName(L, registry.m_setterNamesRef, 2, "set_");
    lua_gettable(L, -2);
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        return 0;
    }
    lua_settop(L, 3);

    const LuaCurrentState current(g_lua.L, L);
    lua_pushvalue(L, 3);
    obj->luaSetField(keyText);
    return 0;
}

int LuaClassRegistry::luaObjectEqual(lua_State* L)
{
    bool equal = false;
    const LuaObjectBox* a = LuaObjectBox::at(L, 1);
    const LuaObjectBox* b = LuaObjectBox::at(L, 2);
    if (a && b)
        equal = a->object.get() == b->object.get();
    lua_pushboolean(L, equal);
    return 1;
}

int LuaClassRegistry::luaObjectCollect(lua_State* L)
{
    if (LuaObjectBox* box = LuaObjectBox::at(L, 1)) {
        box->tag = 0;
        box->object.reset();
        box->object.~LuaObjectPtr();
        --g_lua.m_totalObjRefs;
    }
    return 0;
}

// __newindex of the accessor tables: a getter written for a key means that objects of the class
// and of every derived class look that key up in full. Upvalue: the class. stack: table, key, value
int LuaClassRegistry::luaAccessorNewIndex(lua_State* L)
{
    if (const auto name = rawsetStringKey(L); name && name->starts_with("get_"))
        g_lua.classes().noteGetter(L, *upvalueClass(L), name->substr(4));
    return 0;
}

// __newindex of a fields table handed to scripts: a key they add there is an own field.
// Upvalue: the class. stack: table, key, value
int LuaClassRegistry::luaExposedFieldsNewIndex(lua_State* L)
{
    if (const auto name = rawsetStringKey(L))
        g_lua.classes().noteFieldKey(L, *upvalueClass(L), *name);
    return 0;
}
