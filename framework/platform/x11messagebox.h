// The message box of a fatal error on X11: a window of its own, on a connection of its own, that
// shows the message until the user presses a key, clicks or closes it, a SIGINT or SIGTERM
// arrives or the display goes away. Shown on the thread that hit
// the fatal error, which waits in it; the rest of the program is not needed for it.
#pragma once

#include <string>

class X11MessageBox
{
public:
    // Returns when the box was closed, or at once when no display can be reached.
    static void show(const std::string& title, const std::string& message);
};
