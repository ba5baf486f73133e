#include "luaobject.h"

#include <lua.hpp>

#include <framework/core/logger.h>
#include <framework/core/stats.h>
#include <framework/stdext/demangle.h>

#include "luaclassregistry.h"
#include "luainternal.h"

struct LuaObject::ScriptState
{
    int fieldsTableRef { -1 };
    // The state the fields table lives in; a table of a closed state is never released into
    // a later one.
    uint32_t fieldsTableState { 0 };
    // What this object's event calls have seen of each name.
    LuaEventNames events;
};

LuaObject::LuaObject() = default;

LuaObject::~LuaObject()
{
    releaseLuaFieldsTable();
}

LuaObject::ScriptState& LuaObject::scriptState()
{
    if (!m_script)
        m_script = std::make_unique<ScriptState>();
    return *m_script;
}

int LuaObject::getFieldsTableRef() const
{
    return m_script ? m_script->fieldsTableRef : -1;
}

void LuaObject::createFieldsTable()
{
    ScriptState& state = scriptState();
    g_lua.newTable();
    state.fieldsTableRef = g_lua.ref();
    state.fieldsTableState = g_lua.getStateSerial();
}

void LuaObject::luaSetField(const std::string_view key)
{
    if (getFieldsTableRef() < 0)
        createFieldsTable();
    ++m_fieldsVersion;
    // stack: value
    g_lua.getRef(m_script->fieldsTableRef);
    g_lua.insert(-2);
    g_lua.setField(key);
    g_lua.pop();

    LuaClassRegistry& classes = g_lua.classes();
    classes.noteFieldKey(g_lua.getState(), classes.classOf(*this), key);
}

void LuaObject::luaGetField(const std::string_view key)
{
    const int ref = getFieldsTableRef();
    if (ref < 0) {
        g_lua.pushNil();
        return;
    }
    g_lua.getRef(ref);
    g_lua.getField(key);
    g_lua.remove(-2);
}

bool LuaObject::hasLuaField(const std::string_view key)
{
    if (getFieldsTableRef() < 0)
        return false;
    luaGetField(key);
    const bool present = !g_lua.isNil();
    g_lua.pop();
    return present;
}

void LuaObject::clearLuaField(const std::string_view key)
{
    g_lua.pushNil();
    luaSetField(key);
}

int LuaObject::luaGetFieldsTable(LuaInterface* lua)
{
    const int ref = getFieldsTableRef();
    if (ref < 0) {
        lua->pushNil();
        return 1;
    }
    lua->getRef(ref);
    // Keys a script adds straight into the table are own fields like any other.
    LuaClassRegistry& classes = lua->classes();
    classes.exposeFieldsTable(lua->getState(), classes.classOf(*this));
    return 1;
}

void LuaObject::releaseLuaFieldsTable()
{
    if (!m_script || m_script->fieldsTableRef < 0)
        return;
    const int ref = m_script->fieldsTableRef;
    const uint32_t state = m_script->fieldsTableState;
    m_script->fieldsTableRef = -1;

    // The last owner may let go on a worker thread.
    LuaInterface::releaseRef(ref, state);
}

void LuaObject::markLuaFieldKnown(const std::string_view key)
{
    // A name the table cannot keep is never remembered as missing either.
    LuaName* const name = LuaNameTable::find(key);
    if (!name)
        return;
    LuaEventName& seen = scriptState().events[name->id];
    seen.known = true;
    seen.missing = false;
}

std::string LuaObject::getClassName() const
{
    return stdext::demangle_name(typeid(*this).name());
}

LuaClass* LuaObject::pushEventSelf()
{
    lua_State* L = g_lua.getState();
    // stack: weak table, object
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_lua.getWeakTableRef());
    if (m_eventSelfKey >= 0) {
        // Only this object's userdata is ever kept under its key; once the collector took that,
        // the key holds nothing.
        lua_rawgeti(L, -1, m_eventSelfKey);
        if (auto* box = static_cast<LuaObjectBox*>(lua_touserdata(L, -1)); box && box->object.get() == this)
            return box->klass;
        lua_pop(L, 1);
    }
    // Only an owned object can be handed to Lua.
    const LuaObjectPtr self = weak_from_this().lock();
    if (!self) {
        lua_pop(L, 1);
        return nullptr;
    }
    g_lua.pushObject(self);
    lua_pushvalue(L, -1);
    m_eventSelfKey = g_lua.weakRef();
    return static_cast<LuaObjectBox*>(lua_touserdata(L, -1))->klass;
}

LuaQuickEvent::Start LuaObject::openQuickEvent(const std::string_view field, LuaQuickEvent& event)
{
    // The thread check comes first so that no other thread reads the caches; a refusal is the
    // general path's to log.
    if (!LuaInterface::isInLuaThread()) [[unlikely]]
        return LuaQuickEvent::General;
    lua_State* const L = g_lua.getState();
    if (!L)
        return LuaQuickEvent::Done;
    const LuaName* const name = LuaNameTable::find(field);
    if (!name || name->stringState != g_lua.getStateSerial()) [[unlikely]]
        return LuaQuickEvent::General;

    // What the object (or, for one without state of its own, its class) has seen of the name.
    LuaEventNames& kept = m_script ? m_script->events : g_lua.classes().classOf(*this).events;
    const LuaEventName* const seen = kept.find(name->id);
    if (seen && seen->missing && seen->missingGeneration == LuaInterface::getEventCacheGeneration())
        return LuaQuickEvent::Done;
    // Known to exist: the general call would note nothing, whatever it finds.
    if (!seen || !seen->known || m_eventSelfKey < 0 || !g_stats.isPaused()) [[unlikely]]
        return LuaQuickEvent::General;

    // stack: error handler, weak table, object
    event.floor = lua_gettop(L);
    g_lua.pushErrorHandler();
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_lua.getWeakTableRef());
    lua_rawgeti(L, -1, m_eventSelfKey);
    const auto* const box = static_cast<const LuaObjectBox*>(lua_touserdata(L, -1));
    // Only this object's userdata is ever kept under its key; once the collector took that, the
    // key holds nothing.
    const LuaClass* const klass = box && box->object.get() == this ? box->klass : nullptr;
    // A class with getters looks its keys up in full, and runs them protected.
    if (!klass || !klass->registered || klass->hasGetters) [[unlikely]] {
        lua_settop(L, event.floor);
        return LuaQuickEvent::General;
    }
    event.savedFloor = g_lua.stackFloor();
    g_lua.setStackFloor(event.floor);

    // The lookup of object[name] without getters: the own fields, then the methods.
    int type = LUA_TNIL;
    if (const int fieldsRef = m_script ? m_script->fieldsTableRef : -1; fieldsRef >= 0) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fieldsRef);
        lua_rawgeti(L, LUA_REGISTRYINDEX, name->stringRef);
        lua_rawget(L, -2);
        type = lua_type(L, -1);
        if (type != LUA_TNIL)
            lua_replace(L, -2);
        else
            lua_pop(L, 2);
    }
    if (type == LUA_TNIL) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, klass->methodsRef);
        lua_rawgeti(L, LUA_REGISTRYINDEX, name->stringRef);
        lua_gettable(L, -2);
        lua_replace(L, -2);
        type = lua_type(L, -1);
    }
    if (type == LUA_TNIL) {
        lua_settop(L, event.floor);
        g_lua.setStackFloor(event.savedFloor);
        return LuaQuickEvent::Done;
    }
    // The handler takes the weak table's place, below the object, which becomes its first
    // argument (self).
    lua_replace(L, -3);
    event.function = type == LUA_TFUNCTION;
    return LuaQuickEvent::Ready;
}

bool LuaObject::mayHandleEvent(const std::string_view field, LuaName*& name, LuaEventNames*& names)
{
    // The thread check comes first so that no other thread reads or writes the caches.
    if (!LuaInterface::isInLuaThread()) [[unlikely]] {
        g_logger.warning("LuaCallLuaField({}) is being called outside the context of the lua call.", field);
        return false;
    }
    if (!g_lua.hasState())
        return false;
    name = LuaNameTable::find(field);
    if (!name) [[unlikely]]
        return true;

    // An object with state of its own remembers for itself; every other one can only find what
    // its class has, so it shares what the class's objects have seen.
    LuaEventNames& kept = m_script ? m_script->events : g_lua.classes().classOf(*this).events;
    const LuaEventName* seen = kept.find(name->id);
    if (seen && seen->known && !seen->missing) {
        // A handler found before: a call that finds one again has nothing to note.
        names = nullptr;
        return true;
    }
    names = &kept;
    return !seen || !seen->missing || seen->missingGeneration != LuaInterface::getEventCacheGeneration();
}

void LuaObject::noteEvent(LuaName* const name, LuaEventNames* names, const EventCall::Outcome status)
{
    if (status == EventCall::Refused || !name || (!names && status == EventCall::Ready))
        return;
    // An object that could not be handed to Lua was not looked up: that is its own affair.
    if (status == EventCall::Unowned && !m_script)
        names = &scriptState().events;
    else if (!names)
        names = m_script ? &m_script->events : &g_lua.classes().classOf(*this).events;
    // Found again: a handler that set a new "on" field may have moved the entries.
    LuaEventName& seen = (*names)[name->id];
    if (status == EventCall::Ready || status == EventCall::Failed) {
        seen.known = true;
        seen.missing = false;
    } else if (!seen.known) {
        // A name once seen to exist is never remembered as missing.
        seen.missing = true;
        seen.missingGeneration = LuaInterface::getEventCacheGeneration();
    }
}

LuaObject::EventCall::EventCall(
    LuaObject& object, const std::string_view field, LuaName* name, const bool threadChecked)
{
    if (!threadChecked && !LuaInterface::isInLuaThread()) [[unlikely]] {
        g_logger.warning("LuaCallLuaField({}) is being called outside the context of the lua call.", field);
        m_status = Refused;
        return;
    }
    if (!g_lua.hasState()) {
        m_status = Missing;
        return;
    }

    if (!name)
        name = LuaNameTable::find(field);

    // stack: error handler, then the object (self)
    m_call.open();
    const LuaClass* klass = object.pushEventSelf();
    if (!klass) [[unlikely]] {
        m_call.dropResults();
        g_logger.warning(
            "({}):luaCallLuaField: Calling lua during object construction is not allowed.", object.getClassName());
        m_status = Unowned;
        return;
    }
    m_call.time(object, field);
    lua_State* L = g_lua.getState();
    int type = LUA_TNIL;
    try {
        // stack: error handler, weak table, object, handler
        type = g_lua.classes().pushObjectKey(L, object, *klass, -1, field, name);
    } catch (const LuaException& e) {
        // A getter that failed: the event ends as one whose handler failed.
        m_call.failed(e);
        m_status = Failed;
        return;
    }
    if (type == LUA_TNIL) {
        m_call.dropResults();
        m_status = Missing;
        return;
    }
    m_function = type == LUA_TFUNCTION;
    // The function takes the weak table's place, below the object, which becomes its first
    // argument (self).
    lua_replace(L, -3);
    m_status = Ready;
}
