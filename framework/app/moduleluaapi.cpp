#include "moduleluaapi.h"

#include <framework/app/module.h>
#include <framework/app/modulemanager.h>
#include <framework/luaengine/luainterface.h>

void registerModuleManagerLuaApi()
{
    g_lua.registerSingletonTable("g_modules");
    g_lua.bindSingletonMethod("g_modules", "discoverModules", &ModuleManager::discoverModules, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "autoLoadModules", &ModuleManager::autoLoadModules, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "discoverModule", &ModuleManager::discoverModule, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "ensureModuleLoaded", &ModuleManager::ensureModuleLoaded, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "unloadModules", &ModuleManager::unloadModules, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "reloadModules", &ModuleManager::reloadModules, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "getModule", &ModuleManager::getModule, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "getModules", &ModuleManager::getModules, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "getCurrentModule", &ModuleManager::getCurrentModule, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "enableAutoReload", &ModuleManager::enableAutoReload, &g_modules);
    g_lua.bindSingletonMethod("g_modules", "isAutoReloadEnabled", &ModuleManager::isAutoReloadEnabled, &g_modules);
}

void registerModuleLuaApi()
{
    g_lua.registerClass<Module>();
    g_lua.bindClassMethod<Module>("load", &Module::load);
    g_lua.bindClassMethod<Module>("unload", &Module::unload);
    g_lua.bindClassMethod<Module>("reload", &Module::reload);
    g_lua.bindClassMethod<Module>("canReload", &Module::canReload);
    g_lua.bindClassMethod<Module>("canUnload", &Module::canUnload);
    g_lua.bindClassMethod<Module>("isLoaded", &Module::isLoaded);
    g_lua.bindClassMethod<Module>("isReloadble", &Module::isReloadble);
    g_lua.bindClassMethod<Module>("isSandboxed", &Module::isSandboxed);
    g_lua.bindClassMethod<Module>("getDescription", &Module::getDescription);
    g_lua.bindClassMethod<Module>("getName", &Module::getName);
    g_lua.bindClassMethod<Module>("getAuthor", &Module::getAuthor);
    g_lua.bindClassMethod<Module>("getWebsite", &Module::getWebsite);
    g_lua.bindClassMethod<Module>("getVersion", &Module::getVersion);
    g_lua.bindClassStaticFunction<Module>("getSandbox", luabinder::bind_mem_fun<Module>(&Module::getSandbox));
    g_lua.bindClassMethod<Module>("isAutoLoad", &Module::isAutoLoad);
    g_lua.bindClassMethod<Module>("getAutoLoadPriority", &Module::getAutoLoadPriority);
}
