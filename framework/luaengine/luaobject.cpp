#include "luaobject.h"


#include <framework/stdext/demangle.h>

#include "luatypename.h"

LuaObject::~LuaObject()
{
    releaseLuaFieldsTable();
}

void LuaObject::createFieldsTable()
{
    g_lua.newTable();
    m_fieldsTableRef = g_lua.ref();
    m_fieldsTableState = g_lua.getStateSerial();
}

void LuaObject::luaSetField(const std::string_view key)
{
    if (m_fieldsTableRef < 0)
        createFieldsTable();
    // stack: value
    g_lua.getRef(m_fieldsTableRef);
    g_lua.insert(-2);
    g_lua.setField(key);
    g_lua.pop();
}

void LuaObject::luaGetField(const std::string_view key)
{
    if (m_fieldsTableRef < 0) {
        g_lua.pushNil();
        return;
    }
    g_lua.getRef(m_fieldsTableRef);
    g_lua.getField(key);
    g_lua.remove(-2);
}

bool LuaObject::hasLuaField(const std::string_view key)
{
    if (m_fieldsTableRef < 0)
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
    if (m_fieldsTableRef < 0)
        lua->pushNil();
    else
        lua->getRef(m_fieldsTableRef);
    return 1;
}

void LuaObject::releaseLuaFieldsTable()
{
    if (m_fieldsTableRef < 0)
        return;
    const int ref = m_fieldsTableRef;
    const uint32_t state = m_fieldsTableState;
    m_fieldsTableRef = -1;

    // The last owner may let go on a worker thread.
    LuaInterface::releaseRef(ref, state);
}

void LuaObject::markLuaFieldKnown(const std::string_view key)
{
    m_knownFields.insert_or_assign(std::string(key), true);
    m_knownMissingFields.erase(mapKey(key));
}

std::string LuaObject::getClassName() const
{
    return stdext::demangle_name(typeid(*this).name());
}
