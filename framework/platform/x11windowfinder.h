// Finds the display's top-level windows by their exact title and reads the process id that each
// one's owner published. Any thread: every search opens a connection of its own and closes it.
#pragma once

#include <string>
#include <vector>

class X11WindowFinder
{
public:
    struct Found
    {
        unsigned long window { 0 };
        // From _NET_WM_PID; 0 when the owner did not publish one.
        int pid { 0 };
    };

    // The windows whose title (_NET_WM_NAME, else WM_NAME) equals title byte for byte; none
    // without a display or for an empty title.
    static std::vector<Found> find(const std::string& title);
};
