// The framework's Lua API: every global function, service table and class of the framework that
// scripts see, bound in one fixed order before any script runs. Main thread, during start-up.
#include <regex>
#include <sstream>

#include <framework/core/clock.h>
#include <framework/core/config.h>
#include <framework/core/configmanager.h>
#include <framework/core/event.h>
#include <framework/core/eventdispatcher.h>
#include <framework/core/graphicalapplication.h>
#include <framework/core/logger.h>
#include <framework/core/moduleluaapi.h>
#include <framework/core/resourcemanager.h>
#include <framework/core/scheduledevent.h>
#include <framework/core/stats.h>
#include <framework/graphics/image.h>
#include <framework/http/loginhttp.h>
#include <framework/luaengine/luainterface.h>
#include <framework/luaengine/luaobject.h>
#include <framework/net/connection.h>
#include <framework/net/inputmessage.h>
#include <framework/net/outputmessage.h>
#include <framework/net/protocol.h>
#include <framework/net/proxymanager.h>
#include <framework/net/server.h>
#include <framework/platform/platform.h>
#include <framework/platform/x11window.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/stdext/cast.h>
#include <framework/stdext/net.h>
#include <framework/stdext/string.h>
#include <framework/util/color.h>
#include <framework/util/crypt.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

namespace {

// The text forms of the geometry values end at the first zero byte.
std::string_view untilZero(const std::string& text)
{
    return std::string_view(text).substr(0, text.find('\0'));
}

template <typename T> std::string toText(const T& value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::vector<std::vector<std::string>> regexMatch(const std::string& text, const std::string& pattern)
{
    std::vector<std::vector<std::string>> entries;
    if (text.empty() || pattern.empty())
        return entries;
    try {
        const std::regex expression(pattern, std::regex::ECMAScript);
        std::string remaining = text;
        for (int pass = 0; pass < 10000; ++pass) {
            std::smatch match;
            // A fresh copy each time: anchors match at the start of what is left.
            const std::string subject = remaining;
            if (!std::regex_search(subject, match, expression))
                break;
            std::vector<std::string> entry;
            entry.reserve(match.size());
            for (size_t group = 0; group < match.size(); ++group)
                entry.push_back(match[group].matched ? match[group].str() : std::string());
            entries.push_back(std::move(entry));
            remaining = match.suffix().str();
        }
    } catch (const std::exception&) {
        // A pattern that does not compile or a search that gives up ends the list as it is.
    }
    return entries;
}

int filesChecksums(LuaInterface* lua)
{
    std::vector<std::string> paths;
    if (lua->stackSize() >= 1 && !lua->isNil(1)) {
        lua->setStackSize(1);
        paths = lua->castValue<std::vector<std::string>>(1);
    }
    lua->setStackSize(0);
    return push_luavalue(g_resources.filesChecksums(paths));
}

void setWindowIcon(const std::string& file)
{
    const std::string path = g_resources.resolvePath(file);
    ImagePtr image;
    try {
        image = Image::loadFromMemory(g_resources.readFileContents(path), path);
    } catch (const std::exception& e) {
        g_logger.error("Unable to load window icon '{}': {}", path, e.what());
    }
    g_window.setIcon(image, path);
}

void registerGlobalFunctions()
{
    g_lua.bindGlobalFunction("invalidateEventCache", [] { LuaInterface::invalidateEventCache(); });
    g_lua.bindGlobalFunction(
        "torect", [](const std::string& text) { return stdext::safe_cast<Rect>(untilZero(text)); });
    g_lua.bindGlobalFunction(
        "topoint", [](const std::string& text) { return stdext::safe_cast<Point>(untilZero(text)); });
    g_lua.bindGlobalFunction(
        "tocolor", [](const std::string& text) { return stdext::safe_cast<Color>(untilZero(text)); });
    g_lua.bindGlobalFunction(
        "tosize", [](const std::string& text) { return stdext::safe_cast<Size>(untilZero(text)); });
    g_lua.bindGlobalFunction("recttostring", [](const Rect& rect) { return toText(rect); });
    g_lua.bindGlobalFunction("pointtostring", [](const Point& point) { return toText(point); });
    g_lua.bindGlobalFunction("colortostring", [](const Color& color) { return toText(color); });
    g_lua.bindGlobalFunction("sizetostring", [](const Size& size) { return toText(size); });
    g_lua.bindGlobalFunction("iptostring", [](const uint32_t address) { return stdext::ip_to_string(address); });
    g_lua.bindGlobalFunction(
        "stringtoip", [](const std::string& text) { return uint32_t(stdext::string_to_ip(untilZero(text))); });
    g_lua.bindGlobalFunction("listSubnetAddresses", [](const uint32_t address, const uint8_t prefixLength) {
        std::vector<uint32_t> addresses;
        for (const auto value : stdext::listSubnetAddresses(address, prefixLength))
            addresses.push_back(value);
        return addresses;
    });
    g_lua.bindGlobalFunction("ucwords", [](std::string text) {
        stdext::ucwords(text);
        return text;
    });
    g_lua.bindGlobalFunction("regexMatch", &regexMatch);
}

void registerPlatform()
{
    g_lua.registerSingletonTable("g_platform");
    g_lua.bindSingletonMethod("g_platform", "spawnProcess", &Platform::spawnProcess, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "getProcessId", &Platform::getProcessId, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "isProcessRunning", &Platform::isProcessRunning, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "copyFile", &Platform::copyFile, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "fileExists", &Platform::fileExists, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "removeFile", &Platform::removeFile, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "killProcess", &Platform::killProcess, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "getTempPath", &Platform::getTempPath, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "openUrl", &Platform::openUrl, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "getCPUName", &Platform::getCPUName, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "getTotalSystemMemory", &Platform::getTotalSystemMemory, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "getMemoryUsage", &Platform::getMemoryUsage, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "getOSName", &Platform::getOSName, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "getFileModificationTime", &Platform::getFileModificationTime, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "getDevice", &Platform::getDevice, &g_platform);
    g_lua.bindSingletonFunction("g_platform", "getDeviceShortName", &Platform::getDeviceShortName);
    g_lua.bindSingletonFunction("g_platform", "getOsShortName", &Platform::getOsShortName);
    g_lua.bindSingletonMethod("g_platform", "isDesktop", &Platform::isDesktop, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "isMobile", &Platform::isMobile, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "isBrowser", &Platform::isBrowser, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "isConsole", &Platform::isConsole, &g_platform);
    g_lua.bindSingletonMethod("g_platform", "openDir", &Platform::openDir, &g_platform);
}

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

void registerCoreServices()
{
    g_lua.registerSingletonTable("g_crypt");
    g_lua.bindSingletonMethod("g_crypt", "genUUID", &Crypt::genUUID, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "setMachineUUID", &Crypt::setMachineUUID, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "getMachineUUID", &Crypt::getMachineUUID, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "encrypt", &Crypt::encrypt, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "decrypt", &Crypt::decrypt, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "rsaSetPublicKey", &Crypt::rsaSetPublicKey, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "rsaSetPrivateKey", &Crypt::rsaSetPrivateKey, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "rsaGetSize", &Crypt::rsaGetSize, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "crc32", &Crypt::crc32, &g_crypt);
    g_lua.bindSingletonMethod("g_crypt", "sha256", &Crypt::sha256, &g_crypt);

    g_lua.registerSingletonTable("g_clock");
    g_lua.bindSingletonMethod("g_clock", "micros", &Clock::micros, &g_clock);
    g_lua.bindSingletonMethod("g_clock", "millis", &Clock::millis, &g_clock);
    g_lua.bindSingletonMethod("g_clock", "seconds", &Clock::seconds, &g_clock);
    g_lua.bindSingletonMethod("g_clock", "realMillis", &Clock::realMillis, &g_clock);
    g_lua.bindSingletonMethod("g_clock", "realMicros", &Clock::realMicros, &g_clock);

    g_lua.registerSingletonTable("g_configs");
    g_lua.bindSingletonMethod("g_configs", "getSettings", &ConfigManager::getSettings, &g_configs);
    g_lua.bindSingletonMethod("g_configs", "get", &ConfigManager::get, &g_configs);
    g_lua.bindSingletonMethod("g_configs", "loadSettings", &ConfigManager::loadSettings, &g_configs);
    g_lua.bindSingletonMethod("g_configs", "load", &ConfigManager::load, &g_configs);
    g_lua.bindSingletonMethod("g_configs", "unload", &ConfigManager::unload, &g_configs);
    g_lua.bindSingletonMethod("g_configs", "create", &ConfigManager::create, &g_configs);
    g_lua.bindSingletonMethod("g_configs", "saveSettings", &ConfigManager::saveSettings, &g_configs);

    using LogText = void (Logger::*)(std::string_view);
    g_lua.registerSingletonTable("g_logger");
    g_lua.bindSingletonMethod("g_logger", "log", &Logger::log, &g_logger);
    g_lua.bindSingletonMethod("g_logger", "fireOldMessages", &Logger::fireOldMessages, &g_logger);
    g_lua.bindSingletonMethod("g_logger", "setLogFile", &Logger::setLogFile, &g_logger);
    g_lua.bindSingletonMethod("g_logger", "setOnLog", &Logger::setOnLog, &g_logger);
    g_lua.bindSingletonMethod("g_logger", "debug", static_cast<LogText>(&Logger::debug), &g_logger);
    g_lua.bindSingletonMethod("g_logger", "info", static_cast<LogText>(&Logger::info), &g_logger);
    g_lua.bindSingletonMethod("g_logger", "warning", static_cast<LogText>(&Logger::warning), &g_logger);
    g_lua.bindSingletonMethod("g_logger", "error", static_cast<LogText>(&Logger::error), &g_logger);
    g_lua.bindSingletonMethod("g_logger", "fatal", static_cast<LogText>(&Logger::fatal), &g_logger);
    g_lua.bindSingletonMethod("g_logger", "setLevel", &Logger::setLevel, &g_logger);
    g_lua.bindSingletonMethod("g_logger", "getLevel", &Logger::getLevel, &g_logger);
}

void registerLoginHttp()
{
    g_lua.registerClass<LoginHttp>();
    g_lua.bindClassStaticFunction<LoginHttp>("create", [] { return LoginHttp::create(); });
    g_lua.bindClassMethod<LoginHttp>("httpLogin", &LoginHttp::httpLogin);
}

void registerDispatcher()
{
    using Post = EventPtr (EventDispatcher::*)(Event::Callback &&);
    g_lua.registerSingletonTable("g_dispatcher");
    g_lua.bindSingletonMethod("g_dispatcher", "addEvent", static_cast<Post>(&EventDispatcher::addEvent), &g_dispatcher);
    g_lua.bindSingletonMethod("g_dispatcher", "addEventEx", &EventDispatcher::addEventEx, &g_dispatcher);
    g_lua.bindSingletonMethod("g_dispatcher", "scheduleEvent", &EventDispatcher::scheduleEvent, &g_dispatcher);
    g_lua.bindSingletonMethod("g_dispatcher", "scheduleEventEx", &EventDispatcher::scheduleEventEx, &g_dispatcher);
    g_lua.bindSingletonMethod("g_dispatcher", "cycleEvent", &EventDispatcher::cycleEvent, &g_dispatcher);
    g_lua.bindSingletonMethod("g_dispatcher", "cycleEventEx", &EventDispatcher::cycleEventEx, &g_dispatcher);
    g_lua.bindSingletonMethod("g_dispatcher", "deferEvent", &EventDispatcher::deferEvent, &g_dispatcher);
    g_lua.bindSingletonMethod("g_dispatcher", "deferEventEx", &EventDispatcher::deferEventEx, &g_dispatcher);
}

void registerResources()
{
    ResourceManager* const r = &g_resources;
    g_lua.registerSingletonTable("g_resources");
    g_lua.bindSingletonMethod("g_resources", "addSearchPath", &ResourceManager::addSearchPath, r);
    g_lua.bindSingletonMethod("g_resources", "setupUserWriteDir", &ResourceManager::setupUserWriteDir, r);
    g_lua.bindSingletonMethod("g_resources", "setWriteDir", &ResourceManager::setWriteDir, r);
    g_lua.bindSingletonMethod("g_resources", "searchAndAddPackages", &ResourceManager::searchAndAddPackages, r);
    g_lua.bindSingletonMethod("g_resources", "removeSearchPath", &ResourceManager::removeSearchPath, r);
    g_lua.bindSingletonMethod("g_resources", "fileExists", &ResourceManager::fileExists, r);
    g_lua.bindSingletonMethod("g_resources", "fileExistsInWorkDir", &ResourceManager::fileExistsInWorkDir, r);
    g_lua.bindSingletonMethod("g_resources", "directoryExists", &ResourceManager::directoryExists, r);
    g_lua.bindSingletonMethod("g_resources", "getRealDir", &ResourceManager::getRealDir, r);
    g_lua.bindSingletonMethod("g_resources", "getWorkDir", &ResourceManager::getWorkDir, r);
    g_lua.bindSingletonMethod("g_resources", "getUserDir", &ResourceManager::getUserDir, r);
    g_lua.bindSingletonMethod("g_resources", "getWriteDir", &ResourceManager::getWriteDir, r);
    g_lua.bindSingletonMethod("g_resources", "getSearchPaths", &ResourceManager::getSearchPaths, r);
    g_lua.bindSingletonMethod("g_resources", "getRealPath", &ResourceManager::getRealPath, r);
    g_lua.bindSingletonMethod("g_resources", "listDirectoryFiles", &ResourceManager::listDirectoryFiles, r);
    g_lua.bindSingletonMethod("g_resources", "getDirectoryFiles", &ResourceManager::getDirectoryFiles, r);
    g_lua.bindSingletonMethod("g_resources", "readFileContents", &ResourceManager::readFileContents, r);
    g_lua.bindSingletonMethod(
        "g_resources", "readFileContentsFromWorkDir", &ResourceManager::readFileContentsFromWorkDir, r);
    g_lua.bindSingletonMethod("g_resources", "writeFileContents", &ResourceManager::writeFileContents, r);
    g_lua.bindSingletonFunction("g_resources", "guessFilePath", &ResourceManager::guessFilePath);
    g_lua.bindSingletonFunction("g_resources", "isFileType", &ResourceManager::isFileType);
    g_lua.bindSingletonFunction("g_resources", "getFileName", &ResourceManager::getFileName);
    g_lua.bindSingletonMethod("g_resources", "getFileTime", &ResourceManager::getFileTime, r);
    g_lua.bindSingletonMethod("g_resources", "makeDir", &ResourceManager::makeDir, r);
    g_lua.bindSingletonMethod("g_resources", "deleteFile", &ResourceManager::deleteFile, r);
    g_lua.bindSingletonMethod("g_resources", "resolvePath", &ResourceManager::resolvePath, r);
    g_lua.bindSingletonMethod("g_resources", "fileChecksum", &ResourceManager::fileChecksum, r);
    g_lua.bindSingletonMethod("g_resources", "fileSha256", &ResourceManager::fileSha256, r);
    g_lua.bindSingletonMethod("g_resources", "fileSha256InWorkDir", &ResourceManager::fileSha256InWorkDir, r);
    g_lua.bindSingletonMethod("g_resources", "writeDownloadedFile", &ResourceManager::writeDownloadedFile, r);
    g_lua.bindSingletonMethod(
        "g_resources", "writeDownloadedFileToWorkDir", &ResourceManager::writeDownloadedFileToWorkDir, r);
    g_lua.bindSingletonMethod("g_resources", "extractDownloadedArchive", &ResourceManager::extractDownloadedArchive, r);
    g_lua.bindSingletonMethod(
        "g_resources", "extractDownloadedArchiveToWorkDir", &ResourceManager::extractDownloadedArchiveToWorkDir, r);
    g_lua.bindSingletonMethod("g_resources", "extractDownloadedZip", &ResourceManager::extractDownloadedZip, r);
    g_lua.bindSingletonMethod(
        "g_resources", "writeFileContentsToWorkDir", &ResourceManager::writeFileContentsToWorkDir, r);
    g_lua.bindSingletonFunction("g_resources", "filesChecksums", LuaCppFunction(&filesChecksums));
    g_lua.bindSingletonMethod("g_resources", "selfChecksum", &ResourceManager::selfChecksum, r);
    g_lua.bindSingletonMethod("g_resources", "updateFiles", &ResourceManager::updateFiles, r);
    g_lua.bindSingletonMethod("g_resources", "updateExecutable", &ResourceManager::updateExecutable, r);
    g_lua.bindSingletonMethod("g_resources", "createArchive", &ResourceManager::createArchive, r);
    g_lua.bindSingletonMethod("g_resources", "decompressArchive", &ResourceManager::decompressArchive, r);
}

void registerStats()
{
    g_lua.registerSingletonTable("g_stats");
    g_lua.bindSingletonMethod("g_stats", "types", &Stats::types, &g_stats);
    g_lua.bindSingletonMethod("g_stats", "get", &Stats::get, &g_stats);
    g_lua.bindSingletonMethod("g_stats", "clear", &Stats::clear, &g_stats);
    g_lua.bindSingletonMethod("g_stats", "clearAll", &Stats::clearAll, &g_stats);
    g_lua.bindSingletonMethod("g_stats", "pause", &Stats::pause, &g_stats);
    g_lua.bindSingletonMethod("g_stats", "resume", &Stats::resume, &g_stats);
    g_lua.bindSingletonMethod("g_stats", "getSlow", &Stats::getSlow, &g_stats);
    g_lua.bindSingletonMethod("g_stats", "clearSlow", &Stats::clearSlow, &g_stats);
    g_lua.bindSingletonMethod("g_stats", "getSleepTime", &Stats::getSleepTime, &g_stats);
    g_lua.bindSingletonMethod("g_stats", "resetSleepTime", &Stats::resetSleepTime, &g_stats);
    g_lua.bindSingletonMethod("g_stats", "getWidgetsInfo", &Stats::getWidgetsInfo, &g_stats);
}

void registerProxies()
{
    g_lua.registerSingletonTable("g_proxy");
    g_lua.bindSingletonMethod("g_proxy", "addProxy", &ProxyManager::addProxy, &g_proxy);
    g_lua.bindSingletonMethod("g_proxy", "removeProxy", &ProxyManager::removeProxy, &g_proxy);
    g_lua.bindSingletonMethod("g_proxy", "clear", &ProxyManager::clear, &g_proxy);
    g_lua.bindSingletonMethod("g_proxy", "setMaxActiveProxies", &ProxyManager::setMaxActiveProxies, &g_proxy);
    g_lua.bindSingletonMethod("g_proxy", "getProxies", &ProxyManager::getProxies, &g_proxy);
    g_lua.bindSingletonMethod("g_proxy", "getProxiesDebugInfo", &ProxyManager::getProxiesDebugInfo, &g_proxy);
    g_lua.bindSingletonMethod("g_proxy", "getPing", &ProxyManager::getPing, &g_proxy);
}

void registerConfig()
{
    g_lua.registerClass<Config>();
    g_lua.bindClassMethod<Config>("save", &Config::save);
    g_lua.bindClassMethod<Config>("setValue", &Config::setValue);
    g_lua.bindClassMethod<Config>("setList", &Config::setList);
    g_lua.bindClassMethod<Config>("getValue", &Config::getValue);
    g_lua.bindClassMethod<Config>("getList", &Config::getList);
    g_lua.bindClassMethod<Config>("exists", &Config::exists);
    g_lua.bindClassMethod<Config>("remove", &Config::remove);
    g_lua.bindClassMethod<Config>("setNode", &Config::setNode);
    g_lua.bindClassMethod<Config>("getNode", &Config::getNode);
    g_lua.bindClassMethod<Config>("getNodeSize", &Config::getNodeSize);
    g_lua.bindClassMethod<Config>("getOrCreateNode", &Config::getOrCreateNode);
    g_lua.bindClassMethod<Config>("mergeNode", &Config::mergeNode);
    g_lua.bindClassMethod<Config>("getFileName", &Config::getFileName);
    g_lua.bindClassMethod<Config>("clear", &Config::clear);
}

void registerEvents()
{
    g_lua.registerClass<Event>();
    g_lua.bindClassMethod<Event>("cancel", &Event::cancel);
    g_lua.bindClassMethod<Event>("execute", &Event::execute);
    g_lua.bindClassMethod<Event>("isCanceled", &Event::isCanceled);
    g_lua.bindClassMethod<Event>("isExecuted", &Event::isExecuted);

    g_lua.registerClass<ScheduledEvent, Event>();
    g_lua.bindClassMethod<ScheduledEvent>("nextCycle", &ScheduledEvent::nextCycle);
    g_lua.bindClassMethod<ScheduledEvent>("ticks", &ScheduledEvent::ticks);
    g_lua.bindClassMethod<ScheduledEvent>("remainingTicks", &ScheduledEvent::remainingTicks);
    g_lua.bindClassMethod<ScheduledEvent>("delay", &ScheduledEvent::delay);
    g_lua.bindClassMethod<ScheduledEvent>("cyclesExecuted", &ScheduledEvent::cyclesExecuted);
    g_lua.bindClassMethod<ScheduledEvent>("maxCycles", &ScheduledEvent::maxCycles);
}

void registerGraphicalApplication(GraphicalApplication* app)
{
    using G = GraphicalApplication;
    g_lua.bindSingletonMethod("g_app", "isOnInputEvent", &G::isOnInputEvent, app);
    g_lua.bindSingletonMethod("g_app", "optimize", &G::optimize, app);
    g_lua.bindSingletonMethod("g_app", "forceEffectOptimization", &G::forceEffectOptimization, app);
    g_lua.bindSingletonMethod("g_app", "setDrawEffectOnTop", &G::setDrawEffectOnTop, app);
    g_lua.bindSingletonMethod("g_app", "getFps", &G::getFps, app);
    g_lua.bindSingletonMethod("g_app", "getGraphicsFps", &G::getGraphicsFps, app);
    g_lua.bindSingletonMethod("g_app", "getProcessingFps", &G::getProcessingFps, app);
    g_lua.bindSingletonMethod("g_app", "getMaxFps", &G::getMaxFps, app);
    g_lua.bindSingletonMethod("g_app", "setMaxFps", &G::setMaxFps, app);
    g_lua.bindSingletonMethod("g_app", "getTargetFps", &G::getTargetFps, app);
    g_lua.bindSingletonMethod("g_app", "setTargetFps", &G::setTargetFps, app);
    g_lua.bindSingletonMethod("g_app", "resetTargetFps", &G::resetTargetFps, app);
    g_lua.bindSingletonMethod("g_app", "isDrawingTexts", &G::isDrawingTexts, app);
    g_lua.bindSingletonMethod("g_app", "setDrawTexts", &G::setDrawTexts, app);
    g_lua.bindSingletonMethod("g_app", "setLoadingAsyncTexture", &G::setLoadingAsyncTexture, app);
    g_lua.bindSingletonMethod("g_app", "isEncrypted", &G::isEncrypted, app);
    g_lua.bindSingletonMethod("g_app", "isScaled", &G::isScaled, app);
    g_lua.bindSingletonMethod("g_app", "setHUDScale", &G::setHUDScale, app);
    g_lua.bindSingletonMethod("g_app", "setCreatureInformationScale", &G::setCreatureInformationScale, app);
    g_lua.bindSingletonMethod("g_app", "setAnimatedTextScale", &G::setAnimatedTextScale, app);
    g_lua.bindSingletonMethod("g_app", "setStaticTextScale", &G::setStaticTextScale, app);
    g_lua.bindSingletonMethod("g_app", "doScreenshot", &G::doScreenshot, app);
    g_lua.bindSingletonMethod("g_app", "doMapScreenshot", &G::doMapScreenshot, app);
}

void registerWindow()
{
    using W = PlatformWindow;
    PlatformWindow* const w = &g_window;
    g_lua.registerSingletonTable("g_window");
    g_lua.bindSingletonMethod("g_window", "move", &W::move, w);
    g_lua.bindSingletonMethod("g_window", "resize", &W::resize, w);
    g_lua.bindSingletonMethod("g_window", "show", &W::show, w);
    g_lua.bindSingletonMethod("g_window", "hide", &W::hide, w);
    g_lua.bindSingletonMethod("g_window", "poll", &W::poll, w);
    g_lua.bindSingletonMethod("g_window", "maximize", &W::maximize, w);
    g_lua.bindSingletonMethod("g_window", "restoreMouseCursor", &W::restoreMouseCursor, w);
    g_lua.bindSingletonMethod("g_window", "setSystemCursor", &W::setSystemCursor, w);
    g_lua.bindSingletonMethod("g_window", "showMouse", &W::showMouse, w);
    g_lua.bindSingletonMethod("g_window", "hideMouse", &W::hideMouse, w);
    g_lua.bindSingletonMethod("g_window", "setTitle", &W::setTitle, w);
    g_lua.bindSingletonMethod("g_window", "setMouseCursor", &W::setMouseCursor, w);
    g_lua.bindSingletonMethod("g_window", "setMinimumSize", &W::setMinimumSize, w);
    g_lua.bindSingletonMethod("g_window", "setFullscreen", &W::setFullscreen, w);
    g_lua.bindSingletonMethod("g_window", "setVerticalSync", &W::setVerticalSync, w);
    g_lua.bindSingletonFunction("g_window", "setIcon", &setWindowIcon);
    g_lua.bindSingletonMethod("g_window", "setClipboardText", &W::setClipboardText, w);
    g_lua.bindSingletonMethod("g_window", "getDisplaySize", &W::getDisplaySize, w);
    g_lua.bindSingletonMethod("g_window", "getClipboardText", &W::getClipboardText, w);
    g_lua.bindSingletonMethod("g_window", "getPlatformType", &W::getPlatformType, w);
    g_lua.bindSingletonMethod("g_window", "getDisplayWidth", &W::getDisplayWidth, w);
    g_lua.bindSingletonMethod("g_window", "getDisplayHeight", &W::getDisplayHeight, w);
    g_lua.bindSingletonMethod("g_window", "getUnmaximizedSize", &W::getUnmaximizedSize, w);
    g_lua.bindSingletonMethod("g_window", "getSize", &W::getSize, w);
    g_lua.bindSingletonMethod("g_window", "getWidth", &W::getWidth, w);
    g_lua.bindSingletonMethod("g_window", "getHeight", &W::getHeight, w);
    g_lua.bindSingletonMethod("g_window", "getUnmaximizedPos", &W::getUnmaximizedPos, w);
    g_lua.bindSingletonMethod("g_window", "getPosition", &W::getPosition, w);
    g_lua.bindSingletonMethod("g_window", "getX", &W::getX, w);
    g_lua.bindSingletonMethod("g_window", "getY", &W::getY, w);
    g_lua.bindSingletonMethod("g_window", "getMousePosition", &W::getMousePosition, w);
    g_lua.bindSingletonMethod("g_window", "getKeyboardModifiers", &W::getKeyboardModifiers, w);
    g_lua.bindSingletonMethod("g_window", "isKeyPressed", &W::isKeyPressed, w);
    g_lua.bindSingletonMethod("g_window", "isMouseButtonPressed", &W::isMouseButtonPressed, w);
    g_lua.bindSingletonMethod("g_window", "isVisible", &W::isVisible, w);
    g_lua.bindSingletonMethod("g_window", "isFullscreen", &W::isFullscreen, w);
    g_lua.bindSingletonMethod("g_window", "isMaximized", &W::isMaximized, w);
    g_lua.bindSingletonMethod("g_window", "hasFocus", &W::hasFocus, w);
    g_lua.bindSingletonMethod("g_window", "getDisplayDensity", &W::getDisplayDensity, w);
    g_lua.bindSingletonMethod("g_window", "setKeyDelay", &W::setKeyDelay, w);
}

void registerNetwork()
{
    g_lua.registerClass<Server>();
    g_lua.bindClassStaticFunction<Server>("create", &Server::create);
    g_lua.bindClassMethod<Server>("close", &Server::close);
    g_lua.bindClassMethod<Server>("isOpen", &Server::isOpen);
    g_lua.bindClassMethod<Server>("acceptNext", &Server::acceptNext);

    g_lua.registerClass<Connection>();
    g_lua.bindClassMethod<Connection>("getIp", &Connection::getIp);

    g_lua.registerClass<Protocol>();
    g_lua.bindClassStaticFunction<Protocol>("create", [] { return Protocol::create(); });
    g_lua.bindClassMethod<Protocol>("connect", &Protocol::connect);
    g_lua.bindClassMethod<Protocol>("disconnect", &Protocol::disconnect);
    g_lua.bindClassMethod<Protocol>("isConnected", &Protocol::isConnected);
    g_lua.bindClassMethod<Protocol>("isConnecting", &Protocol::isConnecting);
    g_lua.bindClassMethod<Protocol>("getConnection", &Protocol::getConnection);
    g_lua.bindClassMethod<Protocol>("setConnection", &Protocol::setConnection);
    g_lua.bindClassMethod<Protocol>("send", &Protocol::send);
    g_lua.bindClassMethod<Protocol>("recv", &Protocol::recv);
    g_lua.bindClassMethod<Protocol>("setXteaKey", &Protocol::setXteaKey);
    g_lua.bindClassMethod<Protocol>("getXteaKey", &Protocol::getXteaKey);
    g_lua.bindClassMethod<Protocol>("generateXteaKey", &Protocol::generateXteaKey);
    g_lua.bindClassMethod<Protocol>("enableXteaEncryption", &Protocol::enableXteaEncryption);
    g_lua.bindClassMethod<Protocol>("enabledSequencedPackets", &Protocol::enabledSequencedPackets);
    g_lua.bindClassMethod<Protocol>("enableChecksum", &Protocol::enableChecksum);

    g_lua.registerClass<InputMessage>();
    g_lua.bindClassStaticFunction<InputMessage>("create", [] { return InputMessage::create(); });
    g_lua.bindClassMethod<InputMessage>("setBuffer", &InputMessage::setBuffer);
    g_lua.bindClassMethod<InputMessage>("getBuffer", &InputMessage::getBuffer);
    g_lua.bindClassMethod<InputMessage>("skipBytes", &InputMessage::skipBytes);
    g_lua.bindClassMethod<InputMessage>("getU8", &InputMessage::getU8);
    g_lua.bindClassMethod<InputMessage>("getU16", &InputMessage::getU16);
    g_lua.bindClassMethod<InputMessage>("getU32", &InputMessage::getU32);
    g_lua.bindClassMethod<InputMessage>("getU64", &InputMessage::getU64);
    g_lua.bindClassMethod<InputMessage>("getString", &InputMessage::getString);
    g_lua.bindClassMethod<InputMessage>("peekU8", &InputMessage::peekU8);
    g_lua.bindClassMethod<InputMessage>("peekU16", &InputMessage::peekU16);
    g_lua.bindClassMethod<InputMessage>("peekU32", &InputMessage::peekU32);
    g_lua.bindClassMethod<InputMessage>("peekU64", &InputMessage::peekU64);
    g_lua.bindClassMethod<InputMessage>("decryptRsa", &InputMessage::decryptRsa);
    g_lua.bindClassMethod<InputMessage>("getReadSize", &InputMessage::getReadSize);
    g_lua.bindClassMethod<InputMessage>("getUnreadSize", &InputMessage::getUnreadSize);
    g_lua.bindClassMethod<InputMessage>("getMessageSize", &InputMessage::getMessageSize);
    g_lua.bindClassMethod<InputMessage>("eof", &InputMessage::eof);

    g_lua.registerClass<OutputMessage>();
    g_lua.bindClassStaticFunction<OutputMessage>("create", [] { return OutputMessage::create(); });
    g_lua.bindClassMethod<OutputMessage>("setBuffer", &OutputMessage::setBuffer);
    g_lua.bindClassMethod<OutputMessage>("getBuffer", &OutputMessage::getBuffer);
    g_lua.bindClassMethod<OutputMessage>("reset", &OutputMessage::reset);
    g_lua.bindClassMethod<OutputMessage>("addU8", &OutputMessage::addU8);
    g_lua.bindClassMethod<OutputMessage>("addU16", &OutputMessage::addU16);
    g_lua.bindClassMethod<OutputMessage>("addU32", &OutputMessage::addU32);
    g_lua.bindClassMethod<OutputMessage>("addU64", &OutputMessage::addU64);
    g_lua.bindClassMethod<OutputMessage>("addString", &OutputMessage::addString);
    g_lua.bindClassMethod<OutputMessage>("addBytes", &OutputMessage::addBytes);
    g_lua.bindClassMethod<OutputMessage>("addPaddingBytes", &OutputMessage::addPaddingBytes);
    g_lua.bindClassMethod<OutputMessage>("encryptRsa", &OutputMessage::encryptRsa);
    g_lua.bindClassMethod<OutputMessage>("getMessageSize", &OutputMessage::getMessageSize);
    g_lua.bindClassMethod<OutputMessage>("setMessageSize", &OutputMessage::setMessageSize);
    g_lua.bindClassMethod<OutputMessage>("getWritePos", &OutputMessage::getWritePos);
    g_lua.bindClassMethod<OutputMessage>("setWritePos", &OutputMessage::setWritePos);
}

} // namespace

void Application::registerLuaFunctions()
{
    // The order is what scripts may rely on; the HTTP facility joins at its place, after the
    // login class, when it exists.
    registerGlobalFunctions();
    registerPlatform();
    registerApplication(this);
    registerCoreServices();
    registerLoginHttp();
    registerModuleManagerLuaApi();
    registerDispatcher();
    registerResources();
    registerStats();
    registerProxies();
    registerConfig();
    registerModuleLuaApi();
    registerEvents();
    if (auto* graphical = dynamic_cast<GraphicalApplication*>(this))
        registerGraphicalApplication(graphical);
    registerWindow();
    // The graphics, interface and particle services and classes come here when they exist.
    registerNetwork();
    // The sound services and classes come here when they exist.
}
