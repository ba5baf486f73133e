#include "x11connection.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include <poll.h>

#include <framework/core/logger.h>
#include <framework/stdext/time.h>

namespace {

// Xlib's own handler ends the process on any protocol error, and another program can cause one
// (a clipboard request naming a window that is gone). Such errors are logged and the work goes on.
int logXError(Display*, XErrorEvent* error)
{
    g_logger.error("X request {} failed with error {}", static_cast<int>(error->request_code),
        static_cast<int>(error->error_code));
    return 0;
}

// Xlib's default reaction to a broken connection is to print a line and call exit() on whichever
// thread noticed, while the other threads still run. Its handler only keeps quiet here; the exit
// hook of each connection marks that connection lost and returns, and its owner ends its work in
// order.
int quietIoError(Display*)
{
    return 0;
}

void markConnectionLost(Display*, void* lost)
{
    static_cast<std::atomic<bool>*>(lost)->store(true);
}

} // namespace

void X11Connection::prepareThreads()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(logXError);
        XSetIOErrorHandler(quietIoError);
    });
}

Display* X11Connection::open(std::atomic<bool>* lost)
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    constexpr int64_t RetryTime = 2000;
    const int64_t deadline = stdext::millis() + RetryTime;
    while (true) {
        errno = 0;
        if (Display* display = XOpenDisplay(nullptr)) {
            XSetIOErrorExitHandler(display, markConnectionLost, lost);
            return display;
        }
        const int error = errno;
        if (error == ECONNREFUSED || error == ENOENT || stdext::millis() >= deadline)
            return nullptr;
        stdext::millisleep(50);
    }
}

bool X11Connection::waitForEvent(
    Display* display, const int type, XEvent& event, const int64_t timeout, const std::atomic<bool>& lost)
{
    const int64_t deadline = stdext::millis() + timeout;
    while (true) {
        while (!lost && XPending(display) > 0) {
            XNextEvent(display, &event);
            if (event.type == type)
                return true;
        }
        const int64_t left = deadline - stdext::millis();
        if (left <= 0 || lost)
            return false;
        pollfd fd { ConnectionNumber(display), POLLIN, 0 };
        ::poll(&fd, 1, static_cast<int>(left));
    }
}

std::string X11Connection::noDisplayMessage()
{
    const char* name = std::getenv("DISPLAY");
    const std::string where = !name || !*name ? std::string("DISPLAY is not set")
                                              : fmt::format("no X server answers at DISPLAY '{}'", name);
    return fmt::format("Unable to open X display: {}. The program needs an X display for its window; to run it "
                       "without a screen, start it under a virtual X server: xvfb-run -a {}",
        where, program_invocation_name);
}
