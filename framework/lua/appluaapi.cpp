// The application object of g_app, the settings manager g_configs and its Config files, as scripts
// see them. Main thread, during start-up.
#include "luaapi.h"

#include <framework/app/config.h>
#include <framework/app/configmanager.h>
#include <framework/app/graphicalapplication.h>
#include <framework/luaengine/luabinder.h>
#include <framework/qvml/qvmlnode.h>

namespace {

// config:setValue(key, value). Text and numbers are stored as their text and nil removes the key,
// as the native call does; a boolean is stored as "true" or "false", the text scripts read back,
// rather than as the empty text that would remove the key. A value without a text form (a table,
// a function) raises the cast error instead of removing the key.
int setConfigValue(LuaInterface* lua)
{
    // The config itself, the key and the value are read from slots 1, 2 and 3, so the stack is
    // first brought to exactly three entries.
    lua->setStackSize(3);
    const auto config = lua->castValue<ConfigPtr>(1);
    const std::string key = lua->castValue<std::string>(2);
    std::string value;
    // The boolean test comes first, so false becomes the text "false" and never reaches the cast.
    // A number such as 7 passes the second test and is cast to its text; nil takes the same cast,
    // and the removal is left to the native call.
    if (lua->isBoolean(3))
        value = lua->toBoolean(3) ? "true" : "false";
    else if (lua->isNil(3) || lua->isString(3) || lua->isNumber(3))
        value = lua->castValue<std::string>(3);
    else
        throw LuaBadValueCastException(lua->typeName(3), "std::string");
    // Config, key and value are held in C++ variables by now, so the slots can go. This cannot
    // move up, since the casts and the type name in the error read them.
    lua->setStackSize(0);
    // A null config becomes a script error before the dereference below. The value is checked
    // earlier, so a null config given together with a table reports the table.
    if (!config)
        throw LuaBadValueCastException("nil", "Config");
    config->setValue(key, value);
    // The count of results for the script: setValue gives none.
    return 0;
}

} // namespace

// Creates the g_app table and fills it with functions that act on the application passed in. It
// has to run before registerGraphicalApplication, which adds to the same table without creating
// it. The application must outlive the script calls made through g_app.
void registerApplication(Application* app)
{
    g_lua.registerSingletonTable("g_app");
    g_lua.bindSingletonMethod("g_app", "setName", &Application::setName, app);
    g_lua.bindSingletonMethod("g_app", "setCompactName", &Application::setCompactName, app);
    g_lua.bindSingletonMethod("g_app", "setOrganizationName", &Application::setOrganizationName, app);
    g_lua.bindSingletonMethod("g_app", "isRunning", &Application::isRunning, app);
    g_lua.bindSingletonMethod("g_app", "isStopping", &Application::isStopping, app);
    g_lua.bindSingletonMethod("g_app", "getName", &Application::getName, app);
    g_lua.bindSingletonMethod("g_app", "getCompactName", &Application::getCompactName, app);
    g_lua.bindSingletonMethod("g_app", "getVersion", &Application::getVersion, app);
    g_lua.bindSingletonMethod("g_app", "getBuildCompiler", &Application::getBuildCompiler, app);
    g_lua.bindSingletonMethod("g_app", "getBuildDate", &Application::getBuildDate, app);
    g_lua.bindSingletonMethod("g_app", "getBuildRevision", &Application::getBuildRevision, app);
    g_lua.bindSingletonMethod("g_app", "getBuildCommit", &Application::getBuildCommit, app);
    g_lua.bindSingletonMethod("g_app", "getBuildType", &Application::getBuildType, app);
    g_lua.bindSingletonMethod("g_app", "getBuildArch", &Application::getBuildArch, app);
    g_lua.bindSingletonMethod("g_app", "getOs", &Application::getOs, app);
    g_lua.bindSingletonMethod("g_app", "getStartupOptions", &Application::getStartupOptions, app);
    g_lua.bindSingletonMethod("g_app", "exit", &Application::exit, app);
    g_lua.bindSingletonMethod("g_app", "restart", &Application::restart, app);
}

// To scripts g_configs is a table of functions, and each of them acts on the one global manager of
// the same name.
void registerConfigManager()
{
    g_lua.registerSingletonTable("g_configs");
    g_lua.bindSingletonMethod("g_configs", "getSettings", &ConfigManager::getSettings, &g_configs);
    g_lua.bindSingletonMethod("g_configs", "get", &ConfigManager::get, &g_configs);
    g_lua.bindSingletonMethod("g_configs", "loadSettings", &ConfigManager::loadSettings, &g_configs);
    g_lua.bindSingletonMethod("g_configs", "load", &ConfigManager::load, &g_configs);
    g_lua.bindSingletonMethod("g_configs", "unload", &ConfigManager::unload, &g_configs);
    g_lua.bindSingletonMethod("g_configs", "create", &ConfigManager::create, &g_configs);
    g_lua.bindSingletonMethod("g_configs", "saveSettings", &ConfigManager::saveSettings, &g_configs);
}

// Config is a class and not a singleton: no object is given when binding, because the config to
// act on comes with each script call. The class is registered before its methods are attached to
// it.
void registerConfig()
{
    g_lua.registerClass<Config>();
    g_lua.bindClassMethod<Config, &Config::save>("save");
    // The one method here that goes through a handwritten function. setConfigValue receives the
    // Lua interface itself and can look at the value's Lua type, which is lost once an argument
    // has been converted to a std::string.
    g_lua.bindClassMemberFunction<Config>("setValue", LuaCppFunction(&setConfigValue));
    g_lua.bindClassMethod<Config, &Config::setList>("setList");
    g_lua.bindClassMethod<Config, &Config::getValue>("getValue");
    g_lua.bindClassMethod<Config, &Config::getList>("getList");
    g_lua.bindClassMethod<Config, &Config::exists>("exists");
    g_lua.bindClassMethod<Config, &Config::remove>("remove");
    g_lua.bindClassMethod<Config, &Config::setNode>("setNode");
    g_lua.bindClassMethod<Config, &Config::getNode>("getNode");
    g_lua.bindClassMethod<Config, &Config::getNodeSize>("getNodeSize");
    g_lua.bindClassMethod<Config, &Config::getOrCreateNode>("getOrCreateNode");
    g_lua.bindClassMethod<Config, &Config::mergeNode>("mergeNode");
    g_lua.bindClassMethod<Config, &Config::getFileName>("getFileName");
    g_lua.bindClassMethod<Config, &Config::clear>("clear");
}

// Extends the g_app table that registerApplication made, so both should be given the same
// application object. A program that calls only registerApplication has a g_app without these
// functions.
void registerGraphicalApplication(GraphicalApplication* app)
{
    using G = GraphicalApplication;
    g_lua.bindSingletonMethod("g_app", "isOnInputEvent", &G::isOnInputEvent, app);
    g_lua.bindSingletonMethod("g_app", "getFps", &G::getFps, app);
    g_lua.bindSingletonMethod("g_app", "getGraphicsFps", &G::getGraphicsFps, app);
    g_lua.bindSingletonMethod("g_app", "getProcessingFps", &G::getProcessingFps, app);
    g_lua.bindSingletonMethod("g_app", "getMaxFps", &G::getMaxFps, app);
    g_lua.bindSingletonMethod("g_app", "setMaxFps", &G::setMaxFps, app);
    g_lua.bindSingletonMethod("g_app", "getTargetFps", &G::getTargetFps, app);
    g_lua.bindSingletonMethod("g_app", "setTargetFps", &G::setTargetFps, app);
    g_lua.bindSingletonMethod("g_app", "resetTargetFps", &G::resetTargetFps, app);
    g_lua.bindSingletonMethod("g_app", "setLoadingAsyncTexture", &G::setLoadingAsyncTexture, app);
    g_lua.bindSingletonMethod("g_app", "isEncrypted", &G::isEncrypted, app);
    g_lua.bindSingletonMethod("g_app", "isScaled", &G::isScaled, app);
    g_lua.bindSingletonMethod("g_app", "setHUDScale", &G::setHUDScale, app);
    g_lua.bindSingletonMethod("g_app", "doScreenshot", &G::doScreenshot, app);
    g_lua.bindSingletonMethod("g_app", "doMapScreenshot", &G::doMapScreenshot, app);
}
