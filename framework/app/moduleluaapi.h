// Script bindings of the module manager and of its modules. The application's registration calls
// the two in its own order, on the thread that owns the Lua state, after the state is created.
#pragma once

// The global table g_modules.
void registerModuleManagerLuaApi();
// The class Module, derived from LuaObject.
void registerModuleLuaApi();
