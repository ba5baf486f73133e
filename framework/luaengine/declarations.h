// Forward declarations and shared-pointer aliases of the Lua engine. No header of the engine that
// other subsystems include brings in LuaJIT's own headers: only the engine's sources do.
#pragma once

#include <functional>
#include <memory>

struct lua_State;

class LuaInterface;
class LuaObject;
class LuaException;
class LuaBadNumberOfArgumentsException;
class LuaBadValueCastException;
class LuaClassRegistry;
struct LuaClass;

// A native function as the Lua state calls it: the same type as LuaJIT's lua_CFunction.
using LuaCFunction = int (*)(lua_State*);

// A native function callable from Lua: it reads its arguments from the interface's stack,
// pushes its results and returns how many it pushed.
using LuaCppFunction = std::function<int(LuaInterface*)>;
using LuaCppFunctionPtr = std::unique_ptr<LuaCppFunction>;
using LuaObjectPtr = std::shared_ptr<LuaObject>;
