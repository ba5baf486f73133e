// The window's clipboard through X11 selections. As the owner of the CLIPBOARD selection it keeps
// the text and answers other programs' requests, which arrive through the window's event pump on
// the render thread; reading another program's text opens a connection of its own, so any thread
// may read (scripts read on the logic thread) and the wait is bounded.
#pragma once

#include <mutex>
#include <string>

// Xlib's types, declared here so that users of the window need no X11 header.
struct _XDisplay;
union _XEvent;

class X11Clipboard
{
public:
    // The window's connection and window that own the selection; render thread.
    void attach(_XDisplay* display, unsigned long window);
    void detach();

    // Render thread.
    void setText(const std::string& text);
    void handleSelectionRequest(const _XEvent& event);
    void handleSelectionClear(const _XEvent& event);

    // Any thread.
    std::string getText();

private:
    void forget();

    _XDisplay* m_display { nullptr };
    unsigned long m_window { 0 };
    unsigned long m_clipboardAtom { 0 };
    unsigned long m_utf8StringAtom { 0 };
    unsigned long m_targetsAtom { 0 };

    // The text we offer as the owner; read by the event pump and by scripts.
    std::mutex m_mutex;
    std::string m_text;
    bool m_owned { false };
};
