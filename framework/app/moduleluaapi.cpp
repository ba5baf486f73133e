/*
 * Publishes the module manager and the modules to Lua. The manager's entries are bound to the
 * single g_modules object, so scripts call them on the table of the same name; the Module entries
 * act on a module a script holds, such as a result of getModule. Load order changes, the current
 * module setter and clear are not bound and stay with C++.
 */
#include "moduleluaapi.h"

#include <framework/app/module.h>
#include <framework/app/modulemanager.h>
#include <framework/luaengine/luabinder.h>

void registerModuleManagerLuaApi()
{
    g_lua.registerSingletonTable("g_modules");
    g_lua.bindSingletonMethod("g_modules", "discoverModules", &ModuleManager::discoverModules, &g_modules);
    // The limit is inclusive: with priorities 10, 100 and 500, a call with 100 loads the first
    // two.
    g_lua.bindSingletonMethod("g_modules", "autoLoadModules", &ModuleManager::autoLoadModules, &g_modules);
    // A module whose descriptor failed half-way may still be returned; getModule tells whether it
    // was registered.
    g_lua.bindSingletonMethod("g_modules", "discoverModule", &ModuleManager::discoverModule, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "ensureModuleLoaded", &ModuleManager::ensureModuleLoaded, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "unloadModules", &ModuleManager::unloadModules, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "reloadModules", &ModuleManager::reloadModules, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "getModule", &ModuleManager::getModule, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "getModules", &ModuleManager::getModules, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "getCurrentModule", &ModuleManager::getCurrentModule, &g_modules);
    // A second call returns at once, and no binding here switches reloading off again.
    g_lua.bindSingletonMethod("g_modules", "enableAutoReload", &ModuleManager::enableAutoReload, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "isAutoReloadEnabled", &ModuleManager::isAutoReloadEnabled, &g_modules);
}

void registerModuleLuaApi()
{
    g_lua.registerClass<Module>();
    g_lua.bindClassMethod<Module, &Module::load>("load");
    g_lua.bindClassMethod<Module, &Module::unload>("unload");
    g_lua.bindClassMethod<Module, &Module::reload>("reload");
    g_lua.bindClassMethod<Module, &Module::canReload>("canReload");
    g_lua.bindClassMethod<Module, &Module::canUnload>("canUnload");
    g_lua.bindClassMethod<Module, &Module::isLoaded>("isLoaded");
    // Scripts look methods up by this exact text, so its spelling is part of the script interface.
    g_lua.bindClassMethod<Module, &Module::isReloadble>("isReloadble");
    g_lua.bindClassMethod<Module, &Module::isSandboxed>("isSandboxed");
    g_lua.bindClassMethod<Module, &Module::getDescription>("getDescription");
    g_lua.bindClassMethod<Module, &Module::getName>("getName");
    g_lua.bindClassMethod<Module, &Module::getAuthor>("getAuthor");
    g_lua.bindClassMethod<Module, &Module::getWebsite>("getWebsite");
    g_lua.bindClassMethod<Module, &Module::getVersion>("getVersion");
    g_lua.bindClassStaticFunction<Module>("getSandbox", luabinder::bind_mem_fun<Module>(&Module::getSandbox));
    g_lua.bindClassMethod<Module, &Module::isAutoLoad>("isAutoLoad");
    g_lua.bindClassMethod<Module, &Module::getAutoLoadPriority>("getAutoLoadPriority");
}
