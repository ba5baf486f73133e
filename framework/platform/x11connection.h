// What the X11 window and its helpers share about talking to the X server: Xlib prepared for use
// from more than one thread, opening a connection of one's own, and waiting for an event on it.
// Any thread; a connection is used by the thread that opened it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <X11/Xlib.h>

class X11Connection
{
public:
    // Once, before the first Xlib call: Xlib locks its connections (some window calls come from the
    // logic thread), a protocol error is logged instead of ending the process, and a broken
    // connection is left to its owner instead of Xlib's exit() on whichever thread noticed.
    static void prepareThreads();
    // A new connection to the display that DISPLAY names, or null; lost is set when the connection
    // later breaks. A server that resets because its last client just left drops new connections
    // for a moment, so those are tried again briefly; where nothing listens at all the answer is final.
    static Display* open(std::atomic<bool>* lost);
    // Waits for an event of the type on the connection, up to the time limit in milliseconds; gives
    // up at once when the connection is lost.
    static bool waitForEvent(Display* display, int type, XEvent& event, int64_t timeout, const std::atomic<bool>& lost);
    // What a user without a usable display is told.
    static std::string noDisplayMessage();
};
