// Forward declarations and shared-pointer aliases of the Lua engine.
#pragma once

#include <functional>
#include <memory>

class LuaInterface;
class LuaObject;
class LuaException;
class LuaBadNumberOfArgumentsException;
class LuaBadValueCastException;

// A native function callable from Lua: it reads its arguments from the interface's stack,
// pushes its results and returns how many it pushed.
using LuaCppFunction = std::function<int(LuaInterface*)>;
using LuaCppFunctionPtr = std::unique_ptr<LuaCppFunction>;
using LuaObjectPtr = std::shared_ptr<LuaObject>;
