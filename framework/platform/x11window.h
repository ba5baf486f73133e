// The window singleton on X11: one top-level window with a GLX OpenGL context and its event pump
// translating X11 events into input events, with the clipboard (X11Clipboard), the cursors
// (X11Cursors) and the fatal-error box (X11MessageBox) in classes of their own. The event pump,
// buffer swaps and queued window operations run on the render thread; cursor creation, clipboard
// reads, the fatal-error box and the getters may run on the logic thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <framework/platform/declarations.h>
#include <framework/platform/platformwindow.h>
#include <framework/platform/x11clipboard.h>
#include <framework/platform/x11cursors.h>

// Xlib's types, declared here so that users of the window need no X11 header.
struct _XDisplay;
struct _XIM;
struct _XIC;
union _XEvent;

class X11Window : public PlatformWindow
{
public:
    X11Window();
    ~X11Window() override;

    void init() override;
    void terminate() override;

    void move(const Point& pos) override;
    void resize(const Size& size) override;
    void show() override;
    void hide() override;
    void maximize() override;
    void poll() override;
    void swapBuffers() override;
    // Makes the window's GL context the calling thread's again, after another window's took its place.
    bool makeContextCurrent();
    void showMouse() override;
    void hideMouse() override;
    void displayFatalError(const std::string& message) override;

    void setMouseCursor(int cursorId) override;
    void restoreMouseCursor() override;
    void setSystemCursor(const std::string& name) override;

    void setTitle(const std::string& title) override;
    void setMinimumSize(const Size& minimumSize) override;
    void setFullscreen(bool fullscreen) override;
    void setVerticalSync(bool enable) override;
    void setIcon(const WindowImagePtr& image, const std::string& file) override;
    void setClipboardText(const std::string& text) override;
    void setTitleBarColor(uint8_t red, uint8_t green, uint8_t blue) override;

    Size getDisplaySize() override;
    std::string getClipboardText() override;
    std::string getPlatformType() override { return "X11-GLX"; }

    bool isCreated() const { return m_window != 0; }
    // The X window id, for tools that talk to the window from outside (screenshots, tests).
    unsigned long getNativeWindow() const { return m_window; }

protected:
    int createMouseCursor(const WindowImage& image, const Point& hotSpot) override;

private:
    struct Atoms;

    void createWindow();
    void createGLContext();
    void setupInputMethod();
    void handleEvent(_XEvent& event);
    void handleKeyEvent(_XEvent& event, bool pressed);
    void handleButtonEvent(_XEvent& event, bool pressed);
    void handleMotionEvent(_XEvent& event);
    void handleConfigure(_XEvent& event);
    void readWindowState();
    void sendNetWmState(bool add, unsigned long first, unsigned long second);
    // True when at least one character was sent.
    bool sendKeyText(const std::string& utf8);
    // Tells the program, once, that the display went away.
    void reportConnectionLost();
    void updateSizeHints();
    int32_t modifiersFromState(unsigned int state) const;

    void internalMove(const Point& pos);
    void internalResize(const Size& size);

    _XDisplay* m_display { nullptr };
    int m_screen { 0 };
    unsigned long m_rootWindow { 0 };
    unsigned long m_window { 0 };
    unsigned long m_colormap { 0 };
    std::unique_ptr<GlxContext> m_glContext;
    std::unique_ptr<Atoms> m_atoms;
    _XIM* m_inputMethod { nullptr };
    _XIC* m_inputContext { nullptr };
    unsigned int m_numLockMask { 0 };
    bool m_hidden { true };
    bool m_mapped { false };
    // Set by Xlib on whichever thread finds the connection broken; the render thread reports it.
    std::atomic<bool> m_connectionLost { false };
    bool m_lossReported { false };

    X11Cursors m_cursors;
    X11Clipboard m_clipboard;
};

// The concrete window, for the platform-aware framework code that needs its X11 side (the GL
// context, the native id); everything else reaches it as g_window (platformwindow.h).
extern X11Window g_x11Window;
