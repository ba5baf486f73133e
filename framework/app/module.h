// One module of scripts: the folder that holds a ".qvmod" descriptor and the scripts it names.
// Loading runs its scripts (in its sandbox table when it is sandboxed) after its dependencies;
// unloading runs its unload hook and empties the sandbox. Logic thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <framework/luaengine/luaobject.h>
#include <framework/platform/device.h>
#include <framework/qvml/declarations.h>

#include "declarations.h"

class Module : public LuaObject
{
public:
    explicit Module(std::string name);
    ~Module() override;

    bool load();
    void unload();
    bool reload();

    bool canReload() const { return m_reloadable && !isDependent(); }
    bool canUnload() const { return m_loaded && m_reloadable && !isDependent(); }
    bool isLoaded() const { return m_loaded; }
    bool isReloadble() const { return m_reloadable; }
    bool isSandboxed() const { return m_sandboxed; }
    bool isEnabled() const { return m_enabled; }
    std::string getDescription() const { return m_description; }
    std::string getName() const { return m_name; }
    std::string getAuthor() const { return m_author; }
    std::string getWebsite() const { return m_website; }
    std::string getVersion() const { return m_version; }
    // Pushes the sandbox table; one result.
    int getSandbox(LuaInterface* lua);
    bool isAutoLoad() const { return m_autoLoad; }
    int getAutoLoadPriority() const { return m_autoLoadPriority; }

    const std::vector<std::string>& getDependencies() const { return m_dependencies; }
    const std::vector<std::string>& getScripts() const { return m_scripts; }
    const std::vector<std::string>& getLoadLaterModules() const { return m_loadLaterModules; }
    const std::vector<Device>& getDevices() const { return m_devices; }

    // Reads the descriptor keys into this module; a bad value throws and leaves the keys read
    // before it in place. Lists are appended to, never emptied.
    void discover(const QVMLNodePtr& moduleNode);
    bool hasDependency(const std::string& name, bool recursive = false) const;
    // Whether a loaded module lists this one among its direct dependencies.
    bool isDependent() const;

private:
    // A hook's code and the chunk name its errors and tracebacks show.
    using LuaHook = std::pair<std::string, std::string>;

    bool runsOnThisDevice() const;
    void loadSteps();
    void setPackageLoaded(bool present);
    void runHook(const LuaHook& hook);
    bool hasDependencyVisiting(const std::string& name, std::vector<const Module*>& visited) const;
    void addScript(const std::string& entry, const std::string& source);

    bool m_enabled { true };
    bool m_loaded { false };
    bool m_autoLoad { false };
    bool m_reloadable { false };
    bool m_sandboxed { false };
    int32_t m_autoLoadPriority { 0 };
    int m_sandboxEnv { -1 };
    // The state the sandbox reference belongs to; a reference of a closed state is never released
    // into a later one.
    uint32_t m_sandboxState { 0 };
    LuaHook m_onLoadFunc;
    LuaHook m_onUnloadFunc;
    std::string m_name;
    std::string m_description;
    std::string m_author;
    std::string m_website;
    std::string m_version;
    std::vector<std::string> m_dependencies;
    std::vector<std::string> m_scripts;
    std::vector<std::string> m_loadLaterModules;
    std::vector<Device> m_devices;
};
