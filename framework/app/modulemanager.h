// Finds module descriptors one folder below the root of the virtual file system, keeps one Module
// per name in load order (loaded ones first, the most recent at the front), loads the auto-load
// list by priority and watches the modules' files to reload a changed module. Logic thread only,
// except the watcher's file check, which runs as a task on the shared thread pool.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "declarations.h"

class ModuleManager
{
public:
    // The application shows live reloading in its window title; it hands over how to set the
    // title and where the application's name comes from. Without a handler the title is left alone.
    using TitleHandler = std::function<void(const std::string& title)>;
    using NameSource = std::function<std::string()>;

    void discoverModules();
    void autoLoadModules(int maxPriority);
    ModulePtr discoverModule(const std::string& moduleFile);
    void ensureModuleLoaded(const std::string& moduleName);
    void unloadModules();
    void reloadModules();
    ModulePtr getModule(const std::string& moduleName) const;
    std::vector<ModulePtr> getModules() const { return { m_modules.begin(), m_modules.end() }; }
    ModulePtr getCurrentModule() const { return m_currentModule; }
    void enableAutoReload();
    bool isAutoReloadEnabled() const { return m_reloadEnabled; }

    void updateModuleLoadOrder(const ModulePtr& module);
    void setCurrentModule(ModulePtr module) { m_currentModule = std::move(module); }
    void clear();

    void setWindowTitleHandler(TitleHandler setTitle, NameSource applicationName);
    // How often the watcher looks at the files, in milliseconds; read when the watcher starts.
    void setAutoReloadPeriod(const int milliseconds) { m_autoReloadPeriod = milliseconds; }
    // Whether a file check is queued or running on the pool; a check reads the file system.
    static bool isFileCheckRunning();

private:
    // A watched file and its last modification time. Shared, so every copy of the watch list
    // sees the time the check stored.
    struct FileInfo
    {
        std::string path;
        int64_t modificationTime { 0 };
    };
    using FileInfoPtr = std::shared_ptr<FileInfo>;
    using WatchedModule = std::pair<ModulePtr, std::vector<FileInfoPtr>>;
    using WatchList = std::vector<WatchedModule>;

    static int64_t currentModificationTime(const std::string& path);
    // Pool thread: reports at most one changed module per check.
    static void checkWatchedFiles(const WatchList& watchList);

    std::deque<ModulePtr> m_modules;
    std::multimap<int32_t, ModulePtr> m_autoLoadModules;
    ModulePtr m_currentModule;
    bool m_reloadEnabled { false };

    int m_autoReloadPeriod { 500 };
    TitleHandler m_titleHandler;
    NameSource m_applicationName;
};

extern ModuleManager g_modules;
