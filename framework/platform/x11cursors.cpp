/*
 * Makes X cursors from pictures and from named shapes, and keeps track of the one the window
 * shows. Finished pictures go into m_cursors, and their index there is the id that select takes.
 * Choosing, animating and hiding all end in m_current and m_hidden, from which apply works out
 * what to tell the server. attach has to come first, since making a cursor needs its connection,
 * and detach has to run while that connection is still open. m_mutex covers the list and the
 * animation position, because two threads touch them.
 */
#include "x11cursors.h"

#include <algorithm>

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

#include <framework/core/logger.h>
#include <framework/stdext/time.h>

namespace {

// A name scripts use, the cursor theme's name for it, and the core font's shape when the theme has
// none.
struct SystemCursor
{
    const char* name;
    const char* themeName;
    unsigned int fontShape;
};

// The first row doubles as the answer for a name that is not listed, so it must stay the arrow.
constexpr SystemCursor SystemCursors[] = {
    { "arrow", "left_ptr", XC_left_ptr },
    { "default", "left_ptr", XC_left_ptr },
    { "text", "xterm", XC_xterm },
    { "ibeam", "xterm", XC_xterm },
    { "textselect", "xterm", XC_xterm },
    { "hand", "hand2", XC_hand2 },
    { "link", "hand2", XC_hand2 },
    { "pointer", "hand2", XC_hand2 },
    { "linkselect", "hand2", XC_hand2 },
    { "wait", "watch", XC_watch },
    { "hourglass", "watch", XC_watch },
    { "cross", "crosshair", XC_crosshair },
    { "precision", "crosshair", XC_crosshair },
    { "precisionselect", "crosshair", XC_crosshair },
    { "move", "fleur", XC_fleur },
    { "sizeall", "fleur", XC_fleur },
    { "sizewe", "sb_h_double_arrow", XC_sb_h_double_arrow },
    { "horizontal", "sb_h_double_arrow", XC_sb_h_double_arrow },
    { "sizens", "sb_v_double_arrow", XC_sb_v_double_arrow },
    { "vertical", "sb_v_double_arrow", XC_sb_v_double_arrow },
    { "sizenwse", "bottom_right_corner", XC_bottom_right_corner },
    { "diagonal1", "bottom_right_corner", XC_bottom_right_corner },
    { "sizenesw", "bottom_left_corner", XC_bottom_left_corner },
    { "diagonal2", "bottom_left_corner", XC_bottom_left_corner },
    { "no", "not-allowed", XC_X_cursor },
    { "forbidden", "not-allowed", XC_X_cursor },
    { "unavailable", "not-allowed", XC_X_cursor },
    { "help", "question_arrow", XC_question_arrow },
    { "appstarting", "left_ptr_watch", XC_watch },
    { "uparrow", "sb_up_arrow", XC_sb_up_arrow },
};

} // namespace

void X11Cursors::attach(_XDisplay* display, const unsigned long window)
{
    m_display = display;
    m_window = window;
    // An empty 1x1 pixmap gives the invisible cursor that hides the pointer.
    static char emptyBits[1] = { 0 };
    const Pixmap blank = XCreateBitmapFromData(display, window, emptyBits, 1, 1);
    XColor black {};
    // Source and mask are the same bitmap with no bit set, so no pixel is drawn. The cursor does
    // not need the pixmap afterwards, which is why it can be freed at once.
    m_blank = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(display, blank);
}

void X11Cursors::detach()
{
    if (!m_display)
        return;
    // m_current owns nothing: it repeats a handle held by m_cursors or m_system, so it is cleared
    // without being freed.
    m_current = 0;
    m_hidden = false;
    {
        const std::lock_guard lock(m_mutex);
        for (const auto& entry : m_cursors) {
            for (const auto cursor : entry.frames)
                XFreeCursor(m_display, cursor);
        }
        m_cursors.clear();
        m_cursorId = -1;
    }
    if (m_system)
        XFreeCursor(m_display, m_system);
    m_system = 0;
    if (m_blank)
        XFreeCursor(m_display, m_blank);
    m_blank = 0;
    m_display = nullptr;
    m_window = 0;
}

int X11Cursors::create(const WindowImage& image, const Point& hotSpot)
{
    if (!m_display) {
        g_logger.error("Failed to create colored cursor");
        return -1;
    }

    std::vector<const WindowImage*> frames;
    std::vector<int> delays;
    // A still picture counts as one frame, so both kinds share the code below. A frame without a
    // delay of its own gets 0, which keeps delays as long as frames; step relies on that when it
    // indexes both with m_frame.
    if (!image.frames.empty()) {
        for (size_t i = 0; i < image.frames.size(); ++i) {
            frames.push_back(&image.frames[i]);
            delays.push_back(i < image.frameDelays.size() ? image.frameDelays[i] : 0);
        }
    } else {
        frames.push_back(&image);
        delays.push_back(0);
    }

    Entry entry;
    for (const WindowImage* frame : frames) {
        // Four bytes a pixel must really be there: a 32x32 frame needs 4096. One bad frame fails
        // the whole cursor, and the frames made so far are freed here because the entry is not in
        // the list yet.
        const bool usable = frame->bpp == 4 && frame->size.width() > 0 && frame->size.height() > 0
            && frame->pixels.size() >= static_cast<size_t>(frame->size.area()) * 4;
        XcursorImage* cursorImage = usable ? XcursorImageCreate(frame->size.width(), frame->size.height()) : nullptr;
        if (!cursorImage) {
            for (const auto cursor : entry.frames)
                XFreeCursor(m_display, cursor);
            g_logger.error("Failed to create colored cursor");
            return -1;
        }
        // The hot spot has to lie inside the picture: at a width of 32, x = 40 becomes 31.
        cursorImage->xhot = static_cast<XcursorDim>(std::clamp(hotSpot.x, 0, frame->size.width() - 1));
        cursorImage->yhot = static_cast<XcursorDim>(std::clamp(hotSpot.y, 0, frame->size.height() - 1));
        const uint8_t* pixels = frame->pixels.data();
        const size_t count = static_cast<size_t>(frame->size.width()) * frame->size.height();
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = pixels + i * 4;
            // Xcursor wants premultiplied ARGB.
            const uint32_t alpha = p[3];
            // RGBA 200, 100, 50 with alpha 128 gives 200 * 128 / 255 = 100, then 50 and 25, packed
            // as 0x80643219.
            const uint32_t red = p[0] * alpha / 255, green = p[1] * alpha / 255, blue = p[2] * alpha / 255;
            cursorImage->pixels[i] = (alpha << 24) | (red << 16) | (green << 8) | blue;
        }
        const Cursor cursor = XcursorImageLoadCursor(m_display, cursorImage);
        XcursorImageDestroy(cursorImage);
        if (!cursor) {
            for (const auto created : entry.frames)
                XFreeCursor(m_display, created);
            g_logger.error("Failed to create colored cursor");
            return -1;
        }
        entry.frames.push_back(cursor);
    }
    entry.delays = std::move(delays);

    // Locked only for the append, so step does not have to wait while pictures are converted.
    const std::lock_guard lock(m_mutex);
    m_cursors.push_back(std::move(entry));
    return static_cast<int>(m_cursors.size()) - 1;
}

// Hiding wins over a chosen cursor, and with neither the window shows its parent's cursor. The
// flush matters because Xlib buffers requests, and the pointer would otherwise change only when
// something else sends them.
void X11Cursors::apply()
{
    if (!m_display || !m_window)
        return;
    if (m_hidden)
        XDefineCursor(m_display, m_window, m_blank);
    else if (m_current)
        XDefineCursor(m_display, m_window, m_current);
    else
        XUndefineCursor(m_display, m_window);
    XFlush(m_display);
}

void X11Cursors::show()
{
    m_hidden = false;
    apply();
}

void X11Cursors::hide()
{
    m_hidden = true;
    apply();
}

// An unknown id changes nothing. frames.front() is valid because create stores an entry only with
// at least one frame.
void X11Cursors::select(const int cursorId)
{
    {
        const std::lock_guard lock(m_mutex);
        if (cursorId < 0 || cursorId >= static_cast<int>(m_cursors.size()))
            return;
        m_cursorId = cursorId;
        m_frame = 0;
        m_current = m_cursors[static_cast<size_t>(cursorId)].frames.front();
        m_frameStart = stdext::millis();
    }
    m_hidden = false;
    apply();
}

void X11Cursors::restore()
{
    if (!m_current)
        return;
    m_current = 0;
    m_hidden = false;
    apply();
}

void X11Cursors::setSystemCursor(const std::string& name)
{
    if (!m_display || !m_window)
        return;
    const SystemCursor* chosen = &SystemCursors[0];
    for (const auto& entry : SystemCursors) {
        if (name == entry.name) {
            chosen = &entry;
            break;
        }
    }
    Cursor cursor = XcursorLibraryLoadCursor(m_display, chosen->themeName);
    if (!cursor)
        cursor = XCreateFontCursor(m_display, chosen->fontShape);
    // The old cursor may still be on the window. The server keeps it alive until the window lets
    // go of it, so it can be freed before apply sets the new one.
    if (m_system)
        XFreeCursor(m_display, m_system);
    m_system = cursor;
    m_current = cursor;
    m_hidden = false;
    apply();
}

void X11Cursors::step()
{
    const std::lock_guard lock(m_mutex);
    if (m_cursorId < 0 || m_cursorId >= static_cast<int>(m_cursors.size()))
        return;
    const Entry& entry = m_cursors[static_cast<size_t>(m_cursorId)];
    if (entry.frames.size() < 2)
        return;
    const int64_t now = stdext::millis();
    if (now - m_frameStart < entry.delays[m_frame])
        return;
    // Time restarts from now and not from when the frame was due, so a late call delays the
    // animation but skips no frame. With 3 frames m_frame goes 0, 1, 2, 0; a delay of 0 moves on
    // at each call.
    m_frameStart = now;
    m_frame = (m_frame + 1) % entry.frames.size();
    m_current = entry.frames[m_frame];
    apply();
}
