// The window singleton on X11: one top-level window with a GLX OpenGL context, its event pump
// translating X11 events into input events, the clipboard through X11 selections, cursors and
// icon. The event pump, buffer swaps and queued window operations run on the render thread;
// cursor creation, clipboard reads, the fatal-error box and the getters may run on the logic thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <framework/platform/declarations.h>
#include <framework/platform/platformwindow.h>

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
    void setIcon(const ImagePtr& image, const std::string& file) override;
    void setClipboardText(const std::string& text) override;
    void setTitleBarColor(uint8_t red, uint8_t green, uint8_t blue) override;

    Size getDisplaySize() override;
    std::string getClipboardText() override;
    std::string getPlatformType() override { return "X11-GLX"; }

    bool isCreated() const { return m_window != 0; }
    // The X window id, for tools that talk to the window from outside (screenshots, tests).
    unsigned long getNativeWindow() const { return m_window; }

protected:
    int createMouseCursor(const ImagePtr& image, const Point& hotSpot) override;

private:
    struct Atoms;
    struct CursorEntry
    {
        std::vector<unsigned long> frames;
        std::vector<int> delays;
    };

    void createWindow();
    void createGLContext();
    void setupInputMethod();
    void handleEvent(_XEvent& event);
    void handleKeyEvent(_XEvent& event, bool pressed);
    void handleButtonEvent(_XEvent& event, bool pressed);
    void handleMotionEvent(_XEvent& event);
    void handleConfigure(_XEvent& event);
    void handleSelectionRequest(_XEvent& event);
    void readWindowState();
    void sendNetWmState(bool add, unsigned long first, unsigned long second);
    // True when at least one character was sent.
    bool sendKeyText(const std::string& utf8);
    void stepCursorAnimation();
    void applyCursor();
    void updateSizeHints();
    int32_t modifiersFromState(unsigned int state) const;

    void internalMove(const Point& pos);
    void internalResize(const Size& size);
    void internalSetClipboardText(const std::string& text);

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

    // Cursors: created on the logic thread, selected and animated on the render thread.
    std::mutex m_cursorMutex;
    std::vector<CursorEntry> m_cursors;
    unsigned long m_currentCursor { 0 };
    unsigned long m_systemCursor { 0 };
    unsigned long m_blankCursor { 0 };
    bool m_mouseHidden { false };
    int m_cursorId { -1 };
    size_t m_cursorFrame { 0 };
    int64_t m_cursorFrameStart { 0 };

    // Text we offer as the clipboard's owner; read by other programs through the event pump.
    std::mutex m_clipboardMutex;
    std::string m_clipboardText;
    bool m_ownsClipboard { false };
};

extern X11Window g_window;
