// A second client of a test's X display that finds the program's window, reads its pixels and
// sends it synthetic input through the XTEST extension, as a user's mouse and keyboard would.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "testsupport.h"

class Peer
{
public:
    explicit Peer(const std::string& display)
        : m_display(XOpenDisplay(display.c_str()))
    {
        // A request on a window that has just gone is no reason to end the test's process. The
        // handler is the process's, so the one before is back once the peer is gone: the windows
        // of later tests in the same process log their X errors again.
        m_previousHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Peer()
    {
        if (m_display)
            XCloseDisplay(m_display);
        XSetErrorHandler(m_previousHandler);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    Display* get() const { return m_display; }

    // The program's viewable top-level window of that title and size; 0 until it is there.
    ::Window findWindow(const std::string& title, const int width, const int height) const
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        ::Window found = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (!XFetchName(m_display, children[i], &name) || !name)
                continue;
            const bool match = title == name;
            XFree(name);
            XWindowAttributes attributes {};
            if (match && XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable
                && attributes.width == width && attributes.height == height)
                found = children[i];
        }
        if (children)
            XFree(children);
        return found;
    }

    // Waits for that window for up to the limit; 0 when it never came.
    ::Window waitForWindow(const std::string& title, const int width, const int height,
        const std::chrono::milliseconds limit = std::chrono::seconds(120)) const
    {
        ::Window window = 0;
        return waitUntil([&] { return (window = findWindow(title, width, height)) != 0; }, limit) ? window : 0;
    }

    // Polls the condition every 25 ms until it holds or the limit passes.
    static bool waitUntil(const std::function<bool()>& condition, const std::chrono::milliseconds limit)
    {
        return pollUntil(condition, limit, {}, std::chrono::milliseconds(25));
    }

    // The window's pixel as 0xRRGGBB, or -1 when it cannot be read. It is read from the screen,
    // which any client may read, at the window's place there.
    long pixel(const ::Window window, const int x, const int y) const
    {
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        const ::Window root = DefaultRootWindow(m_display);
        if (!XTranslateCoordinates(m_display, window, root, x, y, &rootX, &rootY, &child))
            return -1;
        XImage* image = XGetImage(m_display, root, rootX, rootY, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return -1;
        const unsigned long value = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return static_cast<long>(value & 0xFFFFFF);
    }

    // A rectangle of the window as RGBA pixels, top row first, read from the screen; empty when it
    // cannot be read.
    std::vector<uint8_t> capture(
        const ::Window window, const int x, const int y, const int width, const int height) const
    {
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        const ::Window root = DefaultRootWindow(m_display);
        if (!XTranslateCoordinates(m_display, window, root, x, y, &rootX, &rootY, &child))
            return {};
        XImage* image = XGetImage(m_display, root, rootX, rootY, static_cast<unsigned>(width),
            static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image)
            return {};
        std::vector<uint8_t> rgba;
        rgba.reserve(static_cast<size_t>(width) * height * 4);
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const unsigned long value = XGetPixel(image, column, row);
                rgba.insert(rgba.end(),
                    { static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value),
                        0xFF });
            }
        }
        XDestroyImage(image);
        return rgba;
    }

    void moveTo(const ::Window window, const int x, const int y) const
    {
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), rootX, rootY, CurrentTime);
        XFlush(m_display);
    }
    void click() const
    {
        XTestFakeButtonEvent(m_display, Button1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, Button1, False, CurrentTime);
        XFlush(m_display);
    }
    void key(const KeySym keysym) const
    {
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XFlush(m_display);
    }
    // The key pressed and released while the modifier is held, as Ctrl+C is typed.
    void chord(const KeySym modifier, const KeySym keysym) const
    {
        const KeyCode held = XKeysymToKeycode(m_display, modifier);
        XTestFakeKeyEvent(m_display, held, True, CurrentTime);
        key(keysym);
        XTestFakeKeyEvent(m_display, held, False, CurrentTime);
        XFlush(m_display);
    }
    void moveResize(const ::Window window, const int x, const int y, const int width, const int height) const
    {
        XMoveResizeWindow(m_display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFlush(m_display);
    }

private:
    Display* m_display;
    XErrorHandler m_previousHandler { nullptr };
};
