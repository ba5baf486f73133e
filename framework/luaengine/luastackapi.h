// The few entry points of LuaJIT's C API that inline code in the engine's headers calls: the
// thunks of bound functions read their arguments and push their results with them directly, and
// events push their kept names, with no call through the interface in between. Declared here so that LuaJIT's headers,
// and their macros, stay out of every class that scripts see; the engine's sources include both, so the compiler holds
// these declarations to LuaJIT's own. Lua thread only.
#pragma once

#include <cstddef>

#include "declarations.h"

extern "C" {
int lua_type(lua_State* L, int index);
void lua_settop(lua_State* L, int index);
void* lua_touserdata(lua_State* L, int index);
size_t lua_objlen(lua_State* L, int index);
ptrdiff_t lua_tointeger(lua_State* L, int index);
const char* lua_tolstring(lua_State* L, int index, size_t* length);
void lua_pushinteger(lua_State* L, ptrdiff_t n);
void lua_pushnumber(lua_State* L, double n);
void lua_pushboolean(lua_State* L, int b);
void lua_rawgeti(lua_State* L, int index, int n);
void lua_replace(lua_State* L, int index);
int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc);
}

namespace luastack {

// Type codes and pseudo-indices, as LuaJIT numbers them.
constexpr int TypeNil = 0;
constexpr int TypeUserdata = 7;
constexpr int FirstUpvalue = -10003;
constexpr int Registry = -10000;

} // namespace luastack
