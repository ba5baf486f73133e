// The platform's services as scripts see them: the process and file helpers of g_platform, the
// window of g_window and the mouse cursors of g_mouse. Main thread, during start-up.
#include "luaapi.h"

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/image.h>
#include <framework/graphics/mouse.h>
#include <framework/luaengine/luabinder.h>
#include <framework/platform/platform.h>
#include <framework/platform/platformwindow.h>

namespace {

// Scripts reach files only inside the work, user and temporary folders; what a module or a
// server text names elsewhere is refused with a line in the log.
bool allowed(const std::string& path, const std::string_view function)
{
    // The platform object makes the decision; this helper only adds the log line on refusal, so a
    // permitted path leaves no trace in the log. Callers put it in front of the real operation and
    // skip that operation on false.
    if (g_platform.isScriptPathAllowed(path))
        return true;
    // The function name is passed in by the caller as text, so it must be kept in step with the
    // bound name. A refused removeFile on "/x/y" logs "g_platform.removeFile: '/x/y' is outside
    // the work, user and temporary folders".
    g_logger.error("g_platform.{}: '{}' is outside the work, user and temporary folders", function, path);
    return false;
}

// Bridges a script's single file name to the window's setIcon, which takes two things: the loaded
// image and the resolved path.
void setWindowIcon(const std::string& file)
{
    // Loading gets the name as the script gave it, while setIcon gets the resolved one. C++
    // doesn't fix which of the two arguments is worked out first, so neither call may come to rely
    // on the other having run.
    g_window.setIcon(Image::loadWindowImage(file), g_resources.resolvePath(file));
}

} // namespace

// Most names go directly to Platform. copyFile, fileExists, removeFile and getFileModificationTime
// are lambdas instead, so that allowed runs before Platform is asked; binding one of them as a
// plain method would drop that check and its log line.
void registerPlatform()
{
    Platform* const p = &g_platform;
    g_lua.registerSingletonTable("g_platform");
    g_lua.bindSingletonMethod("g_platform", "spawnProcess", &Platform::spawnProcess, p);
    g_lua.bindSingletonMethod("g_platform", "getProcessId", &Platform::getProcessId, p);
    g_lua.bindSingletonMethod("g_platform", "isProcessRunning", &Platform::isProcessRunning, p);
    g_lua.bindSingletonFunction("g_platform", "copyFile", [](const std::string& from, const std::string& to) {
        // The order matters: && stops at the first false, so both paths are checked before
        // anything is copied, and a refused call logs one line at most. With a permitted source
        // and a refused target, the first check passes, the second logs the target and the result
        // is false. With both refused, only the source is named. A failed copy also gives false,
        // but without a line from allowed.
        return allowed(from, "copyFile") && allowed(to, "copyFile") && g_platform.copyFile(from, to);
    });
    // A refused path answers false here, just as a missing file would; only the log tells a
    // script's author which it was.
    g_lua.bindSingletonFunction("g_platform", "fileExists",
        [](const std::string& file) { return allowed(file, "fileExists") && g_platform.fileExists(file); });
    // Nothing is deleted unless the path passes the check first. The false of a refusal looks to
    // the script like the false of a failed removal.
    g_lua.bindSingletonFunction("g_platform", "removeFile",
        [](const std::string& file) { return allowed(file, "removeFile") && g_platform.removeFile(file); });
    g_lua.bindSingletonMethod("g_platform", "killProcess", &Platform::killProcess, p);
    g_lua.bindSingletonMethod("g_platform", "getTempPath", &Platform::getTempPath, p);
    g_lua.bindSingletonMethod("g_platform", "openUrl", &Platform::openUrl, p);
    g_lua.bindSingletonMethod("g_platform", "getCPUName", &Platform::getCPUName, p);
    g_lua.bindSingletonMethod("g_platform", "getTotalSystemMemory", &Platform::getTotalSystemMemory, p);
    g_lua.bindSingletonMethod("g_platform", "getMemoryUsage", &Platform::getMemoryUsage, p);
    g_lua.bindSingletonMethod("g_platform", "getOSName", &Platform::getOSName, p);
    // The return type is written out so that scripts get a 64-bit time whatever type the
    // conditional below would otherwise yield.
    g_lua.bindSingletonFunction("g_platform", "getFileModificationTime", [](const std::string& file) -> int64_t {
        // Zero stands for a refused path, so a script comparing times should treat it as no
        // answer, not as a very old file. The platform isn't asked in that case.
        return allowed(file, "getFileModificationTime") ? g_platform.getFileModificationTime(file) : 0;
    });
    g_lua.bindSingletonMethod("g_platform", "getDevice", &Platform::getDevice, p);
    // This name and getOsShortName are bound as functions, without the object pointer their
    // neighbours carry, so no Platform object is passed along with the call.
    g_lua.bindSingletonFunction("g_platform", "getDeviceShortName", &Platform::getDeviceShortName);
    g_lua.bindSingletonFunction("g_platform", "getOsShortName", &Platform::getOsShortName);
    g_lua.bindSingletonMethod("g_platform", "isDesktop", &Platform::isDesktop, p);
    g_lua.bindSingletonMethod("g_platform", "isMobile", &Platform::isMobile, p);
    g_lua.bindSingletonMethod("g_platform", "isBrowser", &Platform::isBrowser, p);
    g_lua.bindSingletonMethod("g_platform", "isConsole", &Platform::isConsole, p);
    g_lua.bindSingletonMethod("g_platform", "openDir", &Platform::openDir, p);
}

// Runs for every application, graphical or not: in registerLuaFunctions only
// registerGraphicalApplication depends on the cast. All names but setIcon lead directly to a
// method of the window object.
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
    // Goes through setWindowIcon because a script has only a file name, whereas the window's own
    // setIcon needs an image as well as a path.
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

// Called right after registerWindow. The names split between the two tables: loading, pushing and
// popping cursors are found here, while setMouseCursor, restoreMouseCursor, showMouse and
// hideMouse belong to g_window, so a change to cursor handling may need a look at both.
void registerMouse()
{
    Mouse* const m = &g_mouse;
    g_lua.registerSingletonTable("g_mouse");
    g_lua.bindSingletonMethod("g_mouse", "loadCursors", &Mouse::loadCursors, m);
    g_lua.bindSingletonMethod("g_mouse", "addCursor", &Mouse::addCursor, m);
    g_lua.bindSingletonMethod("g_mouse", "pushCursor", &Mouse::pushCursor, m);
    g_lua.bindSingletonMethod("g_mouse", "popCursor", &Mouse::popCursor, m);
    g_lua.bindSingletonMethod("g_mouse", "isCursorChanged", &Mouse::isCursorChanged, m);
    g_lua.bindSingletonMethod("g_mouse", "setUseNativeCursor", &Mouse::setUseNativeCursor, m);
    g_lua.bindSingletonMethod("g_mouse", "isUsingNativeCursor", &Mouse::isUsingNativeCursor, m);
    g_lua.bindSingletonMethod("g_mouse", "isPressed", &Mouse::isPressed, m);
    g_lua.bindSingletonMethod("g_mouse", "getCursorId", &Mouse::getCursorId, m);
}
