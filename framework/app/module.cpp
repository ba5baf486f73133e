/*
 * Fills a module from its parsed descriptor and moves it between unloaded and loaded. Loading goes
 * in a fixed order: the package.loaded entry, dependencies, scripts, the load hook, then the
 * modules named to load later. Unloading runs the unload hook, empties the sandbox table and
 * removes the package.loaded entry. The sandbox table is made once per object and serves again
 * after a reload. While a sandboxed module's code loads, that table is also Lua's global
 * environment, so the normal one must be put back afterwards, after errors too.
 */
#include "module.h"

#include <algorithm>

#include <framework/app/modulemanager.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/platform/platform.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/stdext/string.h>
#include <framework/stdext/time.h>

namespace {

// A parsed node's source is "file:line"; hook chunks are named after the file alone.
std::string descriptorPath(const std::string& source)
{
    // Only digits after the last colon count as a line number: "/a/b.qvmod:12" gives "/a/b.qvmod",
    // while "/a/b:x" and a path ending in a colon come back unchanged.
    const size_t colon = source.rfind(':');
    if (colon == std::string::npos || colon + 1 == source.size())
        return source;
    const bool lineNumber = std::all_of(
        source.begin() + static_cast<long>(colon) + 1, source.end(), [](const char c) { return c >= '0' && c <= '9'; });
    return lineNumber ? source.substr(0, colon) : source;
}

// The path without the extension of its last element.
std::string withoutExtension(const std::string& path)
{
    // A dot before the last slash belongs to a folder: "/mod.v1/main" stays whole,
    // "/mod.v1/main.lua" loses ".lua".
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

std::vector<std::string> listItems(const QVMLNodePtr& node)
{
    // A null node gives an empty list, so discover can treat an absent key like an empty one.
    std::vector<std::string> items;
    if (!node)
        return items;
    for (const QVMLNodePtr& item : node->children())
        items.emplace_back(item->value<std::string>());
    return items;
}

} // namespace

Module::Module(std::string name)
    : m_name(std::move(name))
{
    // Without a Lua state m_sandboxEnv stays -1, and the destructor then has nothing to release.
    if (g_lua.hasState()) {
        m_sandboxEnv = g_lua.newSandboxEnv();
        m_sandboxState = g_lua.getStateSerial();
    }
}

Module::~Module()
{
    if (m_sandboxEnv < 0)
        return;
    // A copy of the watch list on a pool thread may hold the last reference.
    LuaInterface::releaseRef(m_sandboxEnv, m_sandboxState);
}

void Module::discover(const QVMLNodePtr& moduleNode)
{
    m_description = moduleNode->valueAt<std::string>("description", "none");
    m_author = moduleNode->valueAt<std::string>("author", "none");
    m_website = moduleNode->valueAt<std::string>("website", "none");
    m_version = moduleNode->valueAt<std::string>("version", "none");
    m_enabled = moduleNode->valueAt<bool>("enabled", true);
    m_autoLoad = moduleNode->valueAt<bool>("autoload", false);
    m_reloadable = moduleNode->valueAt<bool>("reloadable", true);
    m_sandboxed = moduleNode->valueAt<bool>("sandboxed", false);
    m_autoLoadPriority = moduleNode->valueAt<int>("autoload-priority", 9999);

    // An entry is "type" or "type:os". With the type alone the system stays OsUnknown, which
    // runsOnThisDevice accepts as a match for whatever system is running.
    for (const std::string& entry : listItems(moduleNode->get("devices"))) {
        const std::vector<std::string> pieces = stdext::split(entry, ":");
        if (pieces.empty())
            continue;
        const auto type = Platform::getDeviceTypeByShortName(pieces[0]);
        const auto os = pieces.size() > 1 ? Platform::getOsByShortName(pieces[1]) : Device::OsUnknown;
        m_devices.emplace_back(type, os);
    }

    for (std::string& name : listItems(moduleNode->get("dependencies")))
        m_dependencies.emplace_back(std::move(name));

    if (const QVMLNodePtr scripts = moduleNode->get("scripts")) {
        for (const std::string& entry : listItems(scripts))
            addScript(entry, scripts->source());
    }

    for (std::string& name : listItems(moduleNode->get("load-later")))
        m_loadLaterModules.emplace_back(std::move(name));

    // The leading "@" is Lua's mark for a chunk that comes from a file, so messages show the
    // descriptor's path instead of quoting the hook's code.
    if (const QVMLNodePtr onLoad = moduleNode->get("@onLoad"))
        m_onLoadFunc
            = { onLoad->value<std::string>(), "@" + descriptorPath(onLoad->source()) + ":[" + onLoad->tag() + "]" };
    if (const QVMLNodePtr onUnload = moduleNode->get("@onUnload"))
        m_onUnloadFunc = { onUnload->value<std::string>(),
            "@" + descriptorPath(onUnload->source()) + ":[" + onUnload->tag() + "]" };
}

void Module::addScript(const std::string& entry, const std::string& source)
{
    std::string path = withoutExtension(stdext::resolve_path(entry, source));
    if (!path.ends_with('*')) {
        m_scripts.emplace_back(std::move(path));
        return;
    }

    path.pop_back();
    if (path.ends_with('/'))
        path.pop_back();
    for (const std::string& file : g_resources.listDirectoryFiles(path, true, false, true)) {
        if (!file.ends_with(".lua"))
            continue;
        std::string script = withoutExtension(file);
        // A script already in the list keeps its earlier place, so naming one before the wildcard
        // makes it run first without running twice.
        if (std::find(m_scripts.begin(), m_scripts.end(), script) == m_scripts.end())
            m_scripts.emplace_back(std::move(script));
    }
}

bool Module::runsOnThisDevice() const
{
    // No entries means no restriction. Otherwise one matching entry is enough, and an unknown type
    // or system in it matches everything.
    if (m_devices.empty())
        return true;
    const Device current = g_platform.getDevice();
    return std::any_of(m_devices.begin(), m_devices.end(), [&](const Device& device) {
        return (device.type == Device::DeviceUnknown || device.type == current.type)
            && (device.os == Device::OsUnknown || device.os == current.os);
    });
}

bool Module::load()
{
    // True means "no failure", not "loaded": a disabled module, or one for another device, also
    // returns true. loadSteps therefore carries on past such a dependency; ask isLoaded for the
    // real state.
    if (m_loaded || !m_enabled)
        return true;
    if (!runsOnThisDevice())
        return true;

    const stdext::millis_t startTime = stdext::millis();
    g_modules.setCurrentModule(std::static_pointer_cast<Module>(asLuaObject()));
    try {
        loadSteps();
        g_logger.debug(
            "Loaded module '{}' ({:.2f}s)", m_name, static_cast<double>(stdext::millis() - startTime) / 1000.0);
        g_modules.updateModuleLoadOrder(std::static_pointer_cast<Module>(asLuaObject()));

        // m_loaded is already true here, so a later module that depends on this one finds it
        // loaded. A later module that is missing or fails does not fail this one.
        for (const std::string& name : m_loadLaterModules) {
            const ModulePtr module = g_modules.getModule(name);
            if (!module) {
                g_logger.error("Unable to find module '{}' required by '{}'", name, m_name);
                continue;
            }
            if (!module->isLoaded())
                module->load();
        }
    } catch (const stdext::exception& e) {
        // Takes back the entry loadSteps made before its first check, so a later require does not
        // get the sandbox of a failed module. What the scripts already did outside the sandbox is
        // not undone.
        setPackageLoaded(false);
        if (m_sandboxed)
            g_lua.resetGlobalEnvironment();
        g_logger.error("Unable to load module '{}': {}", m_name, e.what());
        g_modules.setCurrentModule(nullptr);
        return false;
    }
    g_modules.setCurrentModule(nullptr);
    return true;
}

void Module::loadSteps()
{
    // A require of the module's name yields its sandbox, also while its dependencies load.
    setPackageLoaded(true);

    // Dependencies load before the sandbox becomes the global environment, because a sandboxed
    // dependency resets that environment when it finishes and this module's scripts would then
    // load outside their sandbox.
    for (const std::string& name : m_dependencies) {
        if (name == m_name)
            throw stdext::exception("cannot depend on itself");
        const ModulePtr dependency = g_modules.getModule(name);
        if (!dependency)
            throw stdext::exception("dependency '{}' was not found", name);
        // Must come before the load call: m_loaded is set only at the end, so modules in a cycle
        // would load each other without end. If A needs B, B needs C and C needs A, loading A
        // stops here at B.
        if (dependency->hasDependency(m_name, true))
            throw stdext::exception("dependency '{}' is recursively depending on itself", name);
        if (!dependency->isLoaded() && !dependency->load())
            throw stdext::exception("dependency '{}' has failed to load", name);
    }

    // Every chunk loaded from here on takes the sandbox as its globals.
    if (m_sandboxed)
        g_lua.setGlobalEnvironment(m_sandboxEnv);

    for (const std::string& script : m_scripts) {
        g_lua.loadScript(script);
        g_lua.pcall(0, 0);
    }

    if (!m_onLoadFunc.first.empty()) {
        g_lua.loadBuffer(m_onLoadFunc.first, m_onLoadFunc.second);
        // With the sandbox table pushed on top, the hook's chunk sits at -2 and gets the table as
        // its environment.
        if (m_sandboxed) {
            g_lua.getRef(m_sandboxEnv);
            g_lua.setFenv(-2);
        }
        g_lua.pcall(0, 0);
    }

    if (m_sandboxed)
        g_lua.resetGlobalEnvironment();

    // Set last, so an exception in a step above leaves the module unloaded.
    m_loaded = true;
}

void Module::setPackageLoaded(const bool present)
{
    g_lua.getGlobalField("package", "loaded");
    // Whatever was fetched is on the stack, table or not, and has to be popped on this path too.
    if (!g_lua.isTable()) {
        g_lua.pop();
        return;
    }
    if (present)
        g_lua.getRef(m_sandboxEnv);
    else
        g_lua.pushNil();
    // The value is on top and package.loaded below it at -2. Storing nil removes the entry; the
    // pop that follows drops the table.
    g_lua.setField(m_name, -2);
    g_lua.pop();
}

void Module::unload()
{
    if (!m_loaded)
        return;

    try {
        if (m_sandboxed)
            g_lua.setGlobalEnvironment(m_sandboxEnv);
        if (!m_onUnloadFunc.first.empty()) {
            g_lua.loadBuffer(m_onUnloadFunc.first, m_onUnloadFunc.second);
            g_lua.pcall(0, 0);
        }
        if (m_sandboxed)
            g_lua.resetGlobalEnvironment();
    } catch (const stdext::exception& e) {
        // The hook may have thrown before the reset above, and chunks loaded later would then get
        // this module's sandbox as their globals. The failure is only logged and unloading goes
        // on.
        if (m_sandboxed)
            g_lua.resetGlobalEnvironment();
        g_logger.error("Unable to unload module '{}': {}", m_name, e.what());
    }

    // The table is emptied, not replaced: the reference stays valid for the next load, and whoever
    // still holds the table sees it empty.
    g_lua.getRef(m_sandboxEnv);
    if (g_lua.isTable())
        g_lua.clearTable(-1);
    g_lua.pop();

    setPackageLoaded(false);

    m_loaded = false;
    g_modules.updateModuleLoadOrder(std::static_pointer_cast<Module>(asLuaObject()));
}

bool Module::reload()
{
    // Clearing m_loaded in unload is what lets load run again. A module that was not loaded is
    // simply loaded. The descriptor is not read again, so the script list stays as discover left
    // it.
    unload();
    return load();
}

bool Module::isDependent() const
{
    // Modules that are not loaded do not count, so a dependency can be unloaded or reloaded once
    // its dependents are unloaded.
    for (const ModulePtr& module : g_modules.getModules()) {
        if (module->isLoaded() && module->hasDependency(m_name, false))
            return true;
    }
    return false;
}

bool Module::hasDependency(const std::string& name, const bool recursive) const
{
    if (!recursive)
        return std::find(m_dependencies.begin(), m_dependencies.end(), name) != m_dependencies.end();
    std::vector<const Module*> visited;
    return hasDependencyVisiting(name, visited);
}

bool Module::hasDependencyVisiting(const std::string& name, std::vector<const Module*>& visited) const
{
    // Each module is visited once, so a cycle elsewhere in the graph ends the search.
    visited.push_back(this);
    // Names are compared before any lookup, so a listed dependency is found even if no such module
    // exists.
    if (std::find(m_dependencies.begin(), m_dependencies.end(), name) != m_dependencies.end())
        return true;
    for (const std::string& dependencyName : m_dependencies) {
        const ModulePtr dependency = g_modules.getModule(dependencyName);
        // An unknown module is passed over here; loadSteps reports it when it is a direct
        // dependency of the module being loaded.
        if (!dependency || std::find(visited.begin(), visited.end(), dependency.get()) != visited.end())
            continue;
        if (dependency->hasDependencyVisiting(name, visited))
            return true;
    }
    return false;
}

int Module::getSandbox(LuaInterface* lua)
{
    // Lua gets the table itself, not a copy, so what a caller writes into it is seen by the
    // module's scripts.
    lua->getRef(m_sandboxEnv);
    return 1;
}
