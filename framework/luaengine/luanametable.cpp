/*
 * Handles what the inline lookups of LuaNameTable miss: it enters a new name or finds a kept one,
 * and makes its Lua string once per state.
 */
#include "luanametable.h"

#include <cstring>

#include <lua.hpp>

LuaNameTable LuaNameTable::s_table;

LuaName* LuaNameTable::findSlow(const std::string_view text, Recent& recent)
{
    auto it = m_names.find(absl::string_view(text.data(), text.size()));
    if (it == m_names.end()) {
        if (m_names.size() >= Limit)
            return nullptr;
        it = m_names.try_emplace(std::string(text)).first;
        it->second.text = std::string(text);
        // Counted after the insertion, so ids start at 1.
        it->second.id = static_cast<uint32_t>(m_names.size());
    }
    // The map's nodes never move, so this pointer outlasts later insertions.
    recent = { text.data(), text.size(), &it->second };
    return &it->second;
}

void LuaNameTable::pushSlow(lua_State* L, LuaName* name, const std::string_view text, const uint32_t stateSerial)
{
    if (!name) {
        lua_pushlstring(L, text.data(), text.size());
        return;
    }
    // A reference of a closed state means nothing in this one.
    lua_pushlstring(L, name->text.data(), name->text.size());
    // luaL_ref pops the string, hence the push below.
    name->stringRef = luaL_ref(L, LUA_REGISTRYINDEX);
    name->stringState = stateSerial;
    lua_rawgeti(L, LUA_REGISTRYINDEX, name->stringRef);
}
