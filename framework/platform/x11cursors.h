// The window's mouse cursors on X11: colour cursors made from pictures (animated ones step through
// their frames as the event pump runs), the system's named cursors, and the invisible cursor that
// hides the pointer. Cursors are made on the logic thread; choosing, animating and showing them
// happens on the render thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <framework/platform/windowimage.h>
#include <framework/util/point.h>

struct _XDisplay;

class X11Cursors
{
public:
    // The window's connection and window; render thread, once the window exists and before it goes.
    void attach(_XDisplay* display, unsigned long window);
    void detach();

    // Logic thread: the new cursor's index, or -1 with the reason logged.
    int create(const WindowImage& image, const Point& hotSpot);

    // Render thread.
    void select(int cursorId);
    void restore();
    void setSystemCursor(const std::string& name);
    void show();
    void hide();
    // Moves an animated cursor to its next frame when the frame's time is up.
    void step();

private:
    struct Entry
    {
        std::vector<unsigned long> frames;
        std::vector<int> delays;
    };

    void apply();

    _XDisplay* m_display { nullptr };
    unsigned long m_window { 0 };

    // Made on the logic thread, read on the render thread.
    std::mutex m_mutex;
    std::vector<Entry> m_cursors;
    int m_cursorId { -1 };
    size_t m_frame { 0 };
    int64_t m_frameStart { 0 };

    // Render thread only.
    unsigned long m_current { 0 };
    unsigned long m_system { 0 };
    unsigned long m_blank { 0 };
    bool m_hidden { false };
};
