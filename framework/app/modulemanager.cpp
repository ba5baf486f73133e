#include "modulemanager.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <framework/app/module.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/core/threadpool.h>
#include <framework/events/eventdispatcher.h>
#include <framework/platform/platform.h>
#include <framework/qvml/qvmldocument.h>

ModuleManager g_modules;

namespace {
// Set by the logic thread before a check is queued, cleared by the check when it ends: at most
// one check runs at a time, and only that check writes the stored file times.
std::atomic<bool> s_checkRunning { false };
} // namespace

void ModuleManager::discoverModules()
{
    m_autoLoadModules.clear();

    for (const std::string& dir : g_resources.listDirectoryFiles("/")) {
        for (const std::string& file : g_resources.listDirectoryFiles("/" + dir)) {
            if (!file.ends_with(".qvmod"))
                continue;
            const ModulePtr module = discoverModule("/" + dir + "/" + file);
            // A module whose descriptor failed half-way is handed back but takes no part: not in
            // the auto-load list either, even when its switch came before the bad key.
            if (module && module->isAutoLoad() && getModule(module->getName()) == module)
                m_autoLoadModules.emplace(module->getAutoLoadPriority(), module);
        }
    }
}

ModulePtr ModuleManager::discoverModule(const std::string& moduleFile)
{
    ModulePtr module;
    try {
        // A descriptor carries hook code; finished downloads are data and never run.
        if (ResourceManager::isDownloadPath(g_resources.resolvePath(moduleFile)))
            throw stdext::exception("refusing to read a module descriptor from the download store");
        const QVMLDocumentPtr document = QVMLDocument::parse(moduleFile, QVMLVariables());
        const QVMLNodePtr moduleNode = document->at("Module");
        const auto name = moduleNode->at("name")->value<std::string>();

        bool push = false;
        module = getModule(name);
        if (!module) {
            module = std::make_shared<Module>(name);
            push = true;
        }
        module->discover(moduleNode);

        // A new module takes part only once its descriptor was read without error.
        if (push)
            m_modules.push_back(module);
    } catch (const stdext::exception& e) {
        g_logger.error("Unable to discover module from file '{}': {}", moduleFile, e.what());
    }
    return module;
}

void ModuleManager::autoLoadModules(const int maxPriority)
{
    // A copy: a module's script may discover again, which rebuilds the list under the walk.
    const auto autoLoadModules = m_autoLoadModules;
    for (const auto& [priority, module] : autoLoadModules) {
        if (priority > maxPriority)
            break;
        module->load();
    }
}

void ModuleManager::ensureModuleLoaded(const std::string& moduleName)
{
    const ModulePtr module = getModule(moduleName);
    if (!module || !module->load())
        g_logger.fatal("Unable to load '{}' module", moduleName);
}

void ModuleManager::unloadModules()
{
    const auto modules = m_modules;
    for (const ModulePtr& module : modules)
        module->unload();
}

void ModuleManager::reloadModules()
{
    std::deque<ModulePtr> toLoad;

    // Each pass unloads what no loaded module depends on any longer: dependants go first and,
    // being put in front, are loaded last.
    for (int pass = 0; pass < 10; ++pass) {
        const auto modules = m_modules;
        for (const ModulePtr& module : modules) {
            if (module->isLoaded() && module->canReload()) {
                module->unload();
                toLoad.push_front(module);
            }
        }
    }

    for (const ModulePtr& module : toLoad)
        module->load();
}

ModulePtr ModuleManager::getModule(const std::string& moduleName) const
{
    for (const ModulePtr& module : m_modules) {
        if (module->getName() == moduleName)
            return module;
    }
    return nullptr;
}

void ModuleManager::updateModuleLoadOrder(const ModulePtr& module)
{
    if (const auto it = std::find(m_modules.begin(), m_modules.end(), module); it != m_modules.end())
        m_modules.erase(it);
    if (module->isLoaded())
        m_modules.push_front(module);
    else
        m_modules.push_back(module);
}

void ModuleManager::clear()
{
    m_modules.clear();
    m_autoLoadModules.clear();

    // The application closes the file system after this; a check still running reads it. The
    // dispatchers are shut down by now, so no further check starts, and a check never waits.
    while (isFileCheckRunning())
        std::this_thread::yield();
}

void ModuleManager::setWindowTitleHandler(TitleHandler setTitle, NameSource applicationName)
{
    m_titleHandler = std::move(setTitle);
    m_applicationName = std::move(applicationName);
}

int64_t ModuleManager::currentModificationTime(const std::string& path)
{
    // Absolute virtual paths only: resolving them never consults the Lua state, so a pool
    // thread may ask.
    return g_platform.getFileModificationTime(g_resources.getRealDir(path) + "/" + path);
}

void ModuleManager::enableAutoReload()
{
    if (m_reloadEnabled)
        return;

    if (m_titleHandler)
        m_titleHandler((m_applicationName ? m_applicationName() : std::string()) + " (LIVE RELOAD ENABLED)");
    m_reloadEnabled = true;

    WatchList watchList;
    const auto modules = m_modules;
    for (const ModulePtr& module : modules) {
        if (!module->isReloadble())
            continue;
        std::vector<FileInfoPtr> files;
        for (const std::string& path : g_resources.listDirectoryFiles("/" + module->getName(), true, false, true)) {
            const int64_t time = currentModificationTime(path);
            if (time > 0)
                files.push_back(std::make_shared<FileInfo>(FileInfo { path, time }));
        }
        if (files.empty()) {
            g_logger.warning("ERROR: unable to find any file for module(" + module->getName() + ")");
            continue;
        }
        watchList.emplace_back(module, std::move(files));
    }

    g_dispatcher.cycleEvent(
        [watchList] {
            if (s_checkRunning.exchange(true, std::memory_order_acq_rel))
                return;
            g_threadPool.detach_task("ModuleWatcher", [watchList] { checkWatchedFiles(watchList); });
        },
        m_autoReloadPeriod);
}

bool ModuleManager::isFileCheckRunning()
{
    return s_checkRunning.load(std::memory_order_acquire);
}

void ModuleManager::checkWatchedFiles(const WatchList& watchList)
{
    for (const auto& [module, files] : watchList) {
        for (const FileInfoPtr& file : files) {
            const int64_t time = currentModificationTime(file->path);
            if (time <= file->modificationTime)
                continue;
            file->modificationTime = time;
            // Named anew: clang 14 cannot capture a structured binding.
            g_dispatcher.addEvent([module = module] {
                g_logger.info("Reloading " + module->getName());
                module->unload();
                module->load();
            });
            s_checkRunning.store(false, std::memory_order_release);
            return;
        }
    }
    s_checkRunning.store(false, std::memory_order_release);
}
