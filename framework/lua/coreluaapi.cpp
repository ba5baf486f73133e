// The bottom services as scripts see them: the clock, the logger, the main dispatcher and its
// events, the resource manager and the statistics. Main thread, during start-up.
#include "luaapi.h"

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/core/stats.h>
#include <framework/events/event.h>
#include <framework/events/eventdispatcher.h>
#include <framework/events/scheduledevent.h>
#include <framework/luaengine/luabinder.h>

namespace {

// Takes an optional list of paths. A call with no argument and a call with nil both pass an empty
// list on to the resource manager, which decides what that means; a table of two paths passes
// those two.
int filesChecksums(LuaInterface* lua)
{
    std::vector<std::string> paths;
    // The size is tested first, so slot 1 is looked at only when the script gave an argument.
    if (lua->stackSize() >= 1 && !lua->isNil(1)) {
        // Cuts off whatever follows the list: a call with a table and a number keeps just the
        // table.
        lua->setStackSize(1);
        paths = lua->castValue<std::vector<std::string>>(1);
    }
    // The paths are in a C++ vector by now, so the argument can be dropped. Clearing has to come
    // before the push below, or it would remove the result as well.
    lua->setStackSize(0);
    // Pushes the checksums for the script and returns how many values were pushed.
    return push_luavalue(g_resources.filesChecksums(paths));
}

} // namespace

// The table is registered first and the functions are then put into it under its name; the other
// singletons in this file keep the same order. The functions are bound to the address of the
// global clock, so they act on that object and not on a copy.
void registerClock()
{
    g_lua.registerSingletonTable("g_clock");
    g_lua.bindSingletonMethod("g_clock", "micros", &Clock::micros, &g_clock);
    g_lua.bindSingletonMethod("g_clock", "millis", &Clock::millis, &g_clock);
    g_lua.bindSingletonMethod("g_clock", "seconds", &Clock::seconds, &g_clock);
    g_lua.bindSingletonMethod("g_clock", "realMillis", &Clock::realMillis, &g_clock);
    g_lua.bindSingletonMethod("g_clock", "realMicros", &Clock::realMicros, &g_clock);
}

// LogText is the signature of a logger method that takes one piece of text and returns nothing.
// The casts below use it to name one overload, since the bare address of an overloaded method does
// not tell the binder which one is meant.
void registerLogger()
{
    using LogText = void (Logger::*)(std::string_view);
    g_lua.registerSingletonTable("g_logger");
    // Bound without a cast, which compiles only while log has a single overload; a second one
    // would call for a cast here too.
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

// Binds the main dispatcher alone, so work that scripts post through this table goes to
// g_dispatcher. Post is the form of addEvent that takes just a callback, by rvalue reference, and
// returns an EventPtr; the methods a script can call on that event come from registerEvents.
void registerDispatcher()
{
    using Post = EventPtr (EventDispatcher::*)(Event::Callback &&);
    g_lua.registerSingletonTable("g_dispatcher");
    // The cast picks the overload that matches Post. Any parameter added to that overload, even
    // one with a default, changes its type and stops this line from compiling.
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
    // The pointer is const but the manager is not, so methods that change it can be bound through
    // it as well.
    ResourceManager* const r = &g_resources;
    g_lua.registerSingletonTable("g_resources");
    // Default arguments are not part of a method pointer's type. A default written in the
    // manager's declaration is therefore unknown to the binder and does not apply to a call from a
    // script.
    g_lua.bindSingletonMethod("g_resources", "addSearchPath", &ResourceManager::addSearchPath, r);
    g_lua.bindSingletonMethod("g_resources", "setupUserWriteDir", &ResourceManager::setupUserWriteDir, r);
    g_lua.bindSingletonMethod("g_resources", "setWriteDir", &ResourceManager::setWriteDir, r);
    g_lua.bindSingletonMethod("g_resources", "searchAndAddPackages", &ResourceManager::searchAndAddPackages, r);
    g_lua.bindSingletonMethod("g_resources", "removeSearchPath", &ResourceManager::removeSearchPath, r);
    // The quoted name is what scripts use, and nothing ties it to the method beside it. Renaming
    // the method alone fails to compile here, while changing the text alone compiles and breaks
    // the scripts that use the old name.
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
    // This function and the next two are bound without the manager, as they need no object.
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
    // Inside this file the plain name means the wrapper above, not the manager's method. Going
    // through it lets scripts leave the list out, because the wrapper reads the Lua stack itself.
    g_lua.bindSingletonFunction("g_resources", "filesChecksums", LuaCppFunction(&filesChecksums));
    g_lua.bindSingletonMethod("g_resources", "selfChecksum", &ResourceManager::selfChecksum, r);
    g_lua.bindSingletonMethod("g_resources", "updateFiles", &ResourceManager::updateFiles, r);
    g_lua.bindSingletonMethod("g_resources", "updateExecutable", &ResourceManager::updateExecutable, r);
    g_lua.bindSingletonMethod("g_resources", "createArchive", &ResourceManager::createArchive, r);
    g_lua.bindSingletonMethod("g_resources", "decompressArchive", &ResourceManager::decompressArchive, r);
}

// All these functions work on the one global g_stats, so scripts share its state: what one of them
// clears or pauses is cleared or paused for the others too.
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

// Gives scripts the methods of the event objects they hold. No object is bound here, unlike for
// the singletons: the event comes with each call. Event is registered before ScheduledEvent, which
// names it as its base.
void registerEvents()
{
    g_lua.registerClass<Event>();
    g_lua.bindClassMethod<Event, &Event::cancel>("cancel");
    g_lua.bindClassMethod<Event, &Event::execute>("execute");
    g_lua.bindClassMethod<Event, &Event::isCanceled>("isCanceled");
    g_lua.bindClassMethod<Event, &Event::isExecuted>("isExecuted");

    // With Event as its base, a scheduled event also answers to cancel, execute, isCanceled and
    // isExecuted, so these are not bound a second time. The methods below belong to ScheduledEvent
    // alone; a plain Event does not have them.
    g_lua.registerClass<ScheduledEvent, Event>();
    g_lua.bindClassMethod<ScheduledEvent, &ScheduledEvent::nextCycle>("nextCycle");
    g_lua.bindClassMethod<ScheduledEvent, &ScheduledEvent::ticks>("ticks");
    g_lua.bindClassMethod<ScheduledEvent, &ScheduledEvent::remainingTicks>("remainingTicks");
    g_lua.bindClassMethod<ScheduledEvent, &ScheduledEvent::delay>("delay");
    g_lua.bindClassMethod<ScheduledEvent, &ScheduledEvent::cyclesExecuted>("cyclesExecuted");
    g_lua.bindClassMethod<ScheduledEvent, &ScheduledEvent::maxCycles>("maxCycles");
}
