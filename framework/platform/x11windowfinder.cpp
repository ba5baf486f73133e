#include "x11windowfinder.h"

#include <atomic>
#include <optional>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "x11connection.h"

namespace {

// A property of the window as bytes, when it has the type and 8-bit format; longer titles than
// this are not titles anyone searches for.
std::optional<std::string> readText(Display* display, const Window window, const Atom property, const Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format, &count, &after, &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<std::string> text;
    if (actualType == type && format == 8)
        text.emplace(reinterpret_cast<const char*>(data), count);
    XFree(data);
    return text;
}

int readPid(Display* display, const Window window, const Atom property)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(
            display, window, property, 0, 1, False, XA_CARDINAL, &actualType, &format, &count, &after, &data)
            != Success
        || !data)
        return 0;
    int pid = 0;
    // 32-bit properties arrive as C longs.
    if (actualType == XA_CARDINAL && format == 32 && count == 1)
        pid = static_cast<int>(*reinterpret_cast<const long*>(data));
    XFree(data);
    return pid;
}

std::vector<Window> childrenOf(Display* display, const Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> list;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children)
        list.assign(children, children + count);
    if (children)
        XFree(children);
    return list;
}

} // namespace

std::vector<X11WindowFinder::Found> X11WindowFinder::find(const std::string& title)
{
    std::vector<Found> found;
    if (title.empty())
        return found;
    X11Connection::prepareThreads();
    std::atomic<bool> lost { false };
    Display* display = X11Connection::open(&lost);
    if (!display)
        return found;

    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom netPid = XInternAtom(display, "_NET_WM_PID", False);
    const auto titleOf = [&](const Window window) {
        if (auto text = readText(display, window, netName, utf8))
            return text;
        return readText(display, window, XA_WM_NAME, XA_STRING);
    };
    const auto check = [&](const Window window) {
        const auto text = titleOf(window);
        if (text && *text == title)
            found.push_back({ window, readPid(display, window, netPid) });
        return text.has_value();
    };

    // A window manager puts each client window into a frame of its own; the title is on the
    // client, one level down.
    for (const Window window : childrenOf(display, DefaultRootWindow(display))) {
        if (lost)
            break;
        if (check(window))
            continue;
        for (const Window child : childrenOf(display, window))
            check(child);
    }
    XCloseDisplay(display);
    return found;
}
