// The cursors scripts name: pictures loaded into the window under a name, read from a markup list
// or added one by one, and a stack of pushed cursors through which widgets set a cursor and later
// take it back, the top one showing. Logic thread; the window does its part on the render thread.
#pragma once

#include <deque>
#include <string>

#include <absl/container/flat_hash_map.h>

#include <framework/const.h>
#include <framework/platform/declarations.h>
#include <framework/util/point.h>

class Mouse
{
public:
    // A pushed cursor beyond this many drops the oldest one.
    static constexpr size_t MaxStackSize = 5;

    explicit Mouse(PlatformWindow& window);

    // Every child of the list's "Cursors" node becomes a cursor named by its tag, with its
    // "image" (relative to the list's folder) and "hot-spot"; a markup error reaches the caller,
    // the cursors before it kept. A cursor named "default" is then shown.
    void loadCursors(const std::string& file);
    void addCursor(const std::string& name, const std::string& file, const Point& hotSpot);
    // Shows the named cursor on top of the stack; false for a name never added.
    bool pushCursor(const std::string& name);
    // Takes the named cursor's topmost entry off the stack, or the top one when the name is empty
    // or unknown, and shows what is then on top: "default" or the system's cursor when nothing is.
    void popCursor(const std::string& name);
    bool isCursorChanged() const { return !m_cursorStack.empty(); }
    // Whether widgets use the system's named cursors instead of the pictures.
    void setUseNativeCursor(const bool use) { m_useNativeCursor = use; }
    bool isUsingNativeCursor() const { return m_useNativeCursor; }
    // Whether the button is held; for no button, whether any is.
    bool isPressed(Fw::MouseButton button) const;
    // The window's index of the named cursor, -1 for an unknown name.
    int getCursorId(const std::string& name) const;

    // The stack as it stands, bottom first.
    const std::deque<int>& getCursorStack() const { return m_cursorStack; }

private:
    void checkStackSize();
    void showDefaultCursor();

    PlatformWindow& m_window;
    absl::flat_hash_map<std::string, int> m_cursors;
    std::deque<int> m_cursorStack;
    bool m_useNativeCursor { false };
};

extern Mouse g_mouse;
