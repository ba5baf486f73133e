#include "x11window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <poll.h>
#include <unistd.h>

#include "glxcontext.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <framework/core/logger.h>
#include <framework/graphics/image.h>
#include <framework/platform/clipboardtext.h>
#include <framework/platform/x11keymap.h>
#include <framework/stdext/time.h>

X11Window g_window;

namespace {

constexpr int MinWindowWidth = 32;
constexpr int MaxWindowWidth = 7680;
constexpr int MinWindowHeight = 32;
constexpr int MaxWindowHeight = 4320;
constexpr int64_t ClipboardTimeout = 500;
constexpr const char* WindowClassName = "BASED_ON_VORLEN_GAME_ENGINE";

// Xlib's own handler ends the process on any protocol error, and another program can cause one
// (a clipboard request naming a window that is gone). Such errors are logged and the work goes on.
int logXError(Display*, XErrorEvent* error)
{
    g_logger.error("X request {} failed with error {}", static_cast<int>(error->request_code),
        static_cast<int>(error->error_code));
    return 0;
}

// Some window calls come from the logic thread, so Xlib must lock its connections before the
// first call of all.
void ensureXlibThreads()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(logXError);
    });
}

// An X server that just lost its last client resets and refuses connections for a moment.
Display* openDisplay()
{
    constexpr int Attempts = 40;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        if (!std::getenv("DISPLAY"))
            break;
        stdext::millisleep(50);
    }
    return nullptr;
}

// Waits for an event of the given type on a private connection, up to a time limit.
bool waitForEvent(Display* display, const int type, XEvent& event, const int64_t timeout)
{
    const int64_t deadline = stdext::millis() + timeout;
    while (true) {
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            if (event.type == type)
                return true;
        }
        const int64_t left = deadline - stdext::millis();
        if (left <= 0)
            return false;
        pollfd fd { ConnectionNumber(display), POLLIN, 0 };
        ::poll(&fd, 1, static_cast<int>(left));
    }
}

// Reads a whole property into bytes; false when it is larger than the cap or cannot be read.
bool readProperty(Display* display, const ::Window window, const Atom property, Atom& type, std::string& bytes)
{
    unsigned char* data = nullptr;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    // The length is in 32-bit units; asking one unit more than the cap tells an oversized value.
    const long maxUnits = static_cast<long>(ClipboardText::MaxBytes / 4 + 1);
    if (XGetWindowProperty(
            display, window, property, 0, maxUnits, False, AnyPropertyType, &type, &format, &count, &remaining, &data)
        != Success) {
        return false;
    }
    bool ok = remaining == 0 && format == 8;
    if (ok && data)
        bytes.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return ok;
}

struct SystemCursor
{
    const char* name;
    const char* themeName;
    unsigned int fontShape;
};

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

// X button numbers: 1 left, 2 middle, 3 right, 4 and 5 the wheel, 8 and 9 the side buttons.
Fw::MouseButton buttonOf(const unsigned int xButton)
{
    switch (xButton) {
        case Button1:
            return Fw::MouseLeftButton;
        case Button2:
            return Fw::MouseMidButton;
        case Button3:
            return Fw::MouseRightButton;
        case 8:
            return Fw::MouseXButton1;
        case 9:
            return Fw::MouseXButton2;
        default:
            return Fw::MouseNoButton;
    }
}

// Appends the code points of a UTF-8 text one by one, each as its own string.
std::vector<std::string> splitCodePoints(const std::string& text)
{
    std::vector<std::string> result;
    size_t pos = 0;
    while (pos < text.size()) {
        const auto lead = static_cast<uint8_t>(text[pos]);
        size_t length = 1;
        if ((lead & 0xE0) == 0xC0)
            length = 2;
        else if ((lead & 0xF0) == 0xE0)
            length = 3;
        else if ((lead & 0xF8) == 0xF0)
            length = 4;
        length = std::min(length, text.size() - pos);
        result.emplace_back(text.substr(pos, length));
        pos += length;
    }
    return result;
}

uint32_t firstCodePoint(const std::string& character)
{
    const auto lead = static_cast<uint8_t>(character[0]);
    if (lead < 0x80 || character.size() == 1)
        return lead;
    uint32_t value = lead & (character.size() == 2 ? 0x1F : character.size() == 3 ? 0x0F : 0x07);
    for (size_t i = 1; i < character.size(); ++i)
        value = (value << 6) | (static_cast<uint8_t>(character[i]) & 0x3F);
    return value;
}

} // namespace

struct X11Window::Atoms
{
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom netWmName;
    Atom netWmPid;
    Atom netWmIcon;
    Atom netWmState;
    Atom netWmStateHidden;
    Atom netWmStateMaximizedVert;
    Atom netWmStateMaximizedHorz;
    Atom netWmStateFullscreen;
    Atom netSupportingWmCheck;
    Atom utf8String;
    Atom clipboard;
    Atom targets;
};

X11Window::X11Window()
{
    setSizeField({ 600, 480 });
    setMinimumSizeField({ 600, 480 });
    m_displayDensity = 1.0f;
    for (unsigned key = 0; key <= Fw::LastKey; ++key)
        setKeyDelay(static_cast<uint8_t>(key), DefaultKeyDelay);
}

X11Window::~X11Window()
{
    if (m_display)
        terminate();
}

void X11Window::init()
{
    ensureXlibThreads();
    m_display = openDisplay();
    if (!m_display)
        g_logger.fatal("Unable to open X display");
    m_screen = DefaultScreen(m_display);
    m_rootWindow = RootWindow(m_display, m_screen);

    // A held key must arrive as repeated presses without releases in between, or every repeat
    // would look like a new key-down.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(m_display, True, &supported);

    const KeyCode numLockCode = XKeysymToKeycode(m_display, XK_Num_Lock);
    if (XModifierKeymap* map = XGetModifierMapping(m_display)) {
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int i = 0; i < map->max_keypermod; ++i) {
                if (numLockCode != 0 && map->modifiermap[modifier * map->max_keypermod + i] == numLockCode)
                    m_numLockMask = 1u << modifier;
            }
        }
        XFreeModifiermap(map);
    }

    createWindow();
    createGLContext();
    if (!m_glContext->makeCurrent(m_window))
        g_logger.fatal("Unable to make current WGL context");
}

void X11Window::createWindow()
{
    m_atoms = std::make_unique<Atoms>();
    Atoms& atoms = *m_atoms;
    atoms.wmProtocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    atoms.wmDeleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    atoms.netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
    atoms.netWmPid = XInternAtom(m_display, "_NET_WM_PID", False);
    atoms.netWmIcon = XInternAtom(m_display, "_NET_WM_ICON", False);
    atoms.netWmState = XInternAtom(m_display, "_NET_WM_STATE", False);
    atoms.netWmStateHidden = XInternAtom(m_display, "_NET_WM_STATE_HIDDEN", False);
    atoms.netWmStateMaximizedVert = XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    atoms.netWmStateMaximizedHorz = XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    atoms.netWmStateFullscreen = XInternAtom(m_display, "_NET_WM_STATE_FULLSCREEN", False);
    atoms.netSupportingWmCheck = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    atoms.utf8String = XInternAtom(m_display, "UTF8_STRING", False);
    atoms.clipboard = XInternAtom(m_display, "CLIPBOARD", False);
    atoms.targets = XInternAtom(m_display, "TARGETS", False);

    m_glContext = std::make_unique<GlxContext>();
    XVisualInfo* visual = m_glContext->chooseVisual(m_display, m_screen);
    if (!visual)
        g_logger.fatal("Could not find a suitable pixel format");

    const Size size = getSize();
    const Size display = getDisplaySize();
    const Point pos(static_cast<int>((display.width() - size.width()) * 0.5),
        static_cast<int>((display.height() - size.height()) * 0.5));
    setPositionField(pos);
    updateUnmaximizedCoords();

    m_colormap = XCreateColormap(m_display, m_rootWindow, visual->visual, AllocNone);
    XSetWindowAttributes attributes {};
    attributes.colormap = m_colormap;
    attributes.background_pixel = WhitePixel(m_display, m_screen);
    attributes.border_pixel = 0;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask
        | FocusChangeMask | StructureNotifyMask | PropertyChangeMask | ExposureMask;
    m_window = XCreateWindow(m_display, m_rootWindow, pos.x, pos.y, static_cast<unsigned>(size.width()),
        static_cast<unsigned>(size.height()), 0, visual->depth, InputOutput, visual->visual,
        CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    if (!m_window)
        g_logger.fatal("Unable to create window");

    XClassHint classHint {};
    classHint.res_name = const_cast<char*>(WindowClassName);
    classHint.res_class = const_cast<char*>(WindowClassName);
    XSetClassHint(m_display, m_window, &classHint);

    Atom protocols[] = { atoms.wmDeleteWindow };
    XSetWMProtocols(m_display, m_window, protocols, 1);

    const long pid = static_cast<long>(getpid());
    XChangeProperty(m_display, m_window, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&pid), 1);
    updateSizeHints();

    // An empty 1x1 pixmap gives the invisible cursor that hides the pointer.
    static char emptyBits[1] = { 0 };
    const Pixmap blank = XCreateBitmapFromData(m_display, m_window, emptyBits, 1, 1);
    XColor black {};
    m_blankCursor = XCreatePixmapCursor(m_display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(m_display, blank);

    setupInputMethod();
    XFlush(m_display);
}

void X11Window::createGLContext()
{
    if (!m_glContext->create())
        g_logger.fatal("Unable to create GL context");
}

void X11Window::setupInputMethod()
{
    // The built-in input method turns key events into text without waiting on a server.
    XSetLocaleModifiers("@im=none");
    m_inputMethod = XOpenIM(m_display, nullptr, nullptr, nullptr);
    if (!m_inputMethod)
        return;
    m_inputContext = XCreateIC(m_inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
        m_window, XNFocusWindow, m_window, nullptr);
}

void X11Window::terminate()
{
    if (!m_display)
        return;

    m_currentCursor = 0;
    m_mouseHidden = false;
    {
        const std::lock_guard lock(m_cursorMutex);
        for (const auto& entry : m_cursors) {
            for (const auto cursor : entry.frames)
                XFreeCursor(m_display, cursor);
        }
        m_cursors.clear();
        m_cursorId = -1;
    }
    if (m_systemCursor)
        XFreeCursor(m_display, m_systemCursor);
    m_systemCursor = 0;
    if (m_blankCursor)
        XFreeCursor(m_display, m_blankCursor);
    m_blankCursor = 0;

    if (m_glContext) {
        if (!m_glContext->release())
            g_logger.error("Release rendering context failed.");
        m_glContext->destroy();
        m_glContext.reset();
    }
    if (m_inputContext)
        XDestroyIC(m_inputContext);
    m_inputContext = nullptr;
    if (m_inputMethod)
        XCloseIM(m_inputMethod);
    m_inputMethod = nullptr;

    if (m_window)
        XDestroyWindow(m_display, m_window);
    m_window = 0;
    if (m_colormap)
        XFreeColormap(m_display, m_colormap);
    m_colormap = 0;

    XCloseDisplay(m_display);
    m_display = nullptr;
    m_mapped = false;
    m_visible = false;
    {
        const std::lock_guard lock(m_clipboardMutex);
        m_ownsClipboard = false;
        m_clipboardText.clear();
    }
}

void X11Window::poll()
{
    fireKeysPress();
    if (!m_display)
        return;

    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (XFilterEvent(&event, None))
            continue;
        handleEvent(event);
    }

    updateUnmaximizedCoords();
    stepCursorAnimation();
}

int32_t X11Window::modifiersFromState(const unsigned int state) const
{
    int32_t modifiers = Fw::KeyboardNoModifier;
    if (state & ControlMask)
        modifiers |= Fw::KeyboardCtrlModifier;
    if (state & ShiftMask)
        modifiers |= Fw::KeyboardShiftModifier;
    if (state & Mod1Mask)
        modifiers |= Fw::KeyboardAltModifier;
    if (state & Mod4Mask)
        modifiers |= Fw::KeyboardMetaModifier;
    return modifiers;
}

void X11Window::handleEvent(XEvent& event)
{
    bool handled = true;
    switch (event.type) {
        case KeyPress:
        case KeyRelease:
            handleKeyEvent(event, event.type == KeyPress);
            // Key events call the listeners themselves.
            return;
        case ButtonPress:
        case ButtonRelease:
            setKeyboardModifiers(modifiersFromState(event.xbutton.state));
            handleButtonEvent(event, event.type == ButtonPress);
            break;
        case MotionNotify:
            setKeyboardModifiers(modifiersFromState(event.xmotion.state));
            handleMotionEvent(event);
            break;
        case ConfigureNotify:
            handleConfigure(event);
            break;
        case MapNotify:
            m_mapped = true;
            m_visible = true;
            break;
        case UnmapNotify:
            m_mapped = false;
            m_visible = false;
            break;
        case PropertyNotify:
            if (event.xproperty.atom == m_atoms->netWmState)
                readWindowState();
            else
                handled = false;
            break;
        case FocusIn:
        case FocusOut:
            m_focused = event.type == FocusIn;
            if (m_inputContext) {
                if (event.type == FocusIn)
                    XSetICFocus(m_inputContext);
                else
                    XUnsetICFocus(m_inputContext);
            }
            releaseAllKeys();
            break;
        case ClientMessage:
            if (event.xclient.message_type == m_atoms->wmProtocols
                && static_cast<Atom>(event.xclient.data.l[0]) == m_atoms->wmDeleteWindow) {
                if (m_onClose)
                    m_onClose();
            } else {
                handled = false;
            }
            break;
        case SelectionRequest:
            handleSelectionRequest(event);
            break;
        case SelectionClear:
            if (event.xselectionclear.selection == m_atoms->clipboard) {
                const std::lock_guard lock(m_clipboardMutex);
                m_ownsClipboard = false;
                m_clipboardText.clear();
            }
            break;
        default:
            handled = false;
            break;
    }

    if (handled && getKeyboardModifiers() != Fw::KeyboardNoModifier)
        callKeyListeners();
}

void X11Window::handleKeyEvent(XEvent& event, const bool pressed)
{
    XKeyEvent& keyEvent = event.xkey;
    const KeySym keysym = XLookupKeysym(&keyEvent, 0);

    // The event's state is the one before this key; the key itself is added or removed so that
    // a modifier reads as held from its own press on.
    int32_t modifiers = modifiersFromState(keyEvent.state);
    int32_t ownBit = 0;
    switch (X11KeyMap::lookup(keysym)) {
        case Fw::KeyCtrl:
            ownBit = Fw::KeyboardCtrlModifier;
            break;
        case Fw::KeyShift:
            ownBit = Fw::KeyboardShiftModifier;
            break;
        case Fw::KeyAlt:
            ownBit = Fw::KeyboardAltModifier;
            break;
        case Fw::KeyMeta:
            ownBit = Fw::KeyboardMetaModifier;
            break;
        default:
            break;
    }
    modifiers = pressed ? (modifiers | ownBit) : (modifiers & ~ownBit);
    setKeyboardModifiers(modifiers);

    const bool numLockOn = m_numLockMask != 0 && (keyEvent.state & m_numLockMask) != 0;
    const uint8_t keyCode = X11KeyMap::translate(keysym, numLockOn);

    if (pressed) {
        // Without a window manager nothing turns Alt+F4 into a close request, so do it here.
        if (keyCode == Fw::KeyF4 && (modifiers & Fw::KeyboardAltModifier)) {
            if (m_onClose)
                m_onClose();
            return;
        }
        processKeyDown(keyCode);
        callKeyListeners();

        std::string text;
        char buffer[64];
        KeySym ignored = 0;
        if (m_inputContext) {
            Status status = 0;
            const int length = Xutf8LookupString(m_inputContext, &keyEvent, buffer, sizeof(buffer), &ignored, &status);
            if ((status == XLookupChars || status == XLookupBoth) && length > 0)
                text.assign(buffer, static_cast<size_t>(length));
        } else {
            const int length = XLookupString(&keyEvent, buffer, sizeof(buffer), &ignored, nullptr);
            if (length > 0)
                text = ClipboardText::latin1ToUtf8(std::string_view(buffer, static_cast<size_t>(length)));
        }
        if (!text.empty() && sendKeyText(ClipboardText::sanitizeUtf8(text)))
            callKeyListeners();
    } else {
        processKeyUp(keyCode);
        callKeyListeners();
    }
}

bool X11Window::sendKeyText(const std::string& utf8)
{
    bool sent = false;
    for (const std::string& character : splitCodePoints(utf8)) {
        const uint32_t codePoint = firstCodePoint(character);
        // Control characters are not text, as on the other platform.
        if (codePoint < 32 || codePoint == 127 || (codePoint >= 0x80 && codePoint < 0xA0))
            continue;
        m_inputEvent.reset(Fw::KeyTextInputEvent);
        m_inputEvent.keyText = character;
        sendInputEvent();
        sent = true;
    }
    return sent;
}

void X11Window::handleButtonEvent(XEvent& event, const bool pressed)
{
    const unsigned int xButton = event.xbutton.button;
    if (xButton == Button4 || xButton == Button5) {
        // The wheel arrives as a press and release pair; the press is the step.
        if (!pressed)
            return;
        m_inputEvent.reset(Fw::MouseWheelInputEvent);
        m_inputEvent.mouseButton = Fw::MouseMidButton;
        m_inputEvent.wheelDirection = xButton == Button4 ? Fw::MouseWheelUp : Fw::MouseWheelDown;
        sendInputEvent();
        return;
    }

    const Fw::MouseButton button = buttonOf(xButton);
    if (button == Fw::MouseNoButton)
        return;

    if (pressed) {
        m_inputEvent.reset(Fw::MousePressInputEvent);
        m_inputEvent.mouseButton = button;
        setMouseButtonBit(button);
    } else {
        m_inputEvent.reset(Fw::MouseReleaseInputEvent);
        m_inputEvent.mouseButton = button;
        // The logic thread reads the button state while it handles the release, so the bit is
        // cleared behind the events already queued there.
        postLogicTask([this, button] { clearMouseButtonBit(button); });
    }
    sendInputEvent();
}

void X11Window::handleMotionEvent(XEvent& event)
{
    const Size size = getSize();
    const int x = std::clamp(event.xmotion.x, 0, std::max(0, size.width() - 1));
    const int y = std::clamp(event.xmotion.y, 0, std::max(0, size.height() - 1));
    const Point newPos(static_cast<int>(x / m_displayDensity), static_cast<int>(y / m_displayDensity));
    const Point oldPos = getMousePosition();
    setMousePositionField(newPos);

    m_inputEvent.reset(Fw::MouseMoveInputEvent);
    m_inputEvent.mouseMoved = newPos - oldPos;
    sendInputEvent();
}

void X11Window::handleConfigure(XEvent& event)
{
    const XConfigureEvent& configure = event.xconfigure;
    if (configure.window != m_window)
        return;

    // Synthetic events from a window manager carry root coordinates; real ones are relative to
    // the frame the manager put around the window.
    Point pos(configure.x, configure.y);
    if (!configure.send_event) {
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        if (XTranslateCoordinates(m_display, m_window, m_rootWindow, 0, 0, &rootX, &rootY, &child))
            pos = Point(rootX, rootY);
    }
    setPositionField(pos);

    const Size size(std::clamp(configure.width, MinWindowWidth, MaxWindowWidth),
        std::clamp(configure.height, MinWindowHeight, MaxWindowHeight));
    if (size != getSize()) {
        setSizeField(size);
        if (m_onResize)
            m_onResize(size);
    }
}

void X11Window::readWindowState()
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(
            m_display, m_window, m_atoms->netWmState, 0, 64, False, XA_ATOM, &type, &format, &count, &remaining, &data)
        != Success) {
        return;
    }
    bool hidden = false, vertical = false, horizontal = false;
    if (data && format == 32) {
        const auto* states = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            hidden |= states[i] == m_atoms->netWmStateHidden;
            vertical |= states[i] == m_atoms->netWmStateMaximizedVert;
            horizontal |= states[i] == m_atoms->netWmStateMaximizedHorz;
        }
    }
    if (data)
        XFree(data);
    m_maximized = vertical && horizontal;
    m_visible = m_mapped && !hidden;
}

void X11Window::handleSelectionRequest(XEvent& event)
{
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XSelectionEvent reply {};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // Old clients leave the property empty and mean the target's name.
    const Atom property = request.property != None ? request.property : request.target;
    reply.property = None;

    std::string text;
    bool owned = false;
    {
        const std::lock_guard lock(m_clipboardMutex);
        owned = m_ownsClipboard;
        text = m_clipboardText;
    }

    if (owned && request.selection == m_atoms->clipboard) {
        if (request.target == m_atoms->targets) {
            const Atom targets[] = { m_atoms->targets, m_atoms->utf8String, XA_STRING };
            XChangeProperty(m_display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(targets), 3);
            reply.property = property;
        } else if (request.target == m_atoms->utf8String) {
            XChangeProperty(m_display, request.requestor, property, m_atoms->utf8String, 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
            reply.property = property;
        } else if (request.target == XA_STRING) {
            const std::string latin1 = ClipboardText::utf8ToLatin1(text);
            XChangeProperty(m_display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
            reply.property = property;
        }
    }
    XSendEvent(m_display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(m_display);
}

void X11Window::swapBuffers()
{
    if (m_glContext && m_window)
        m_glContext->swapBuffers(m_window);
}

void X11Window::applyCursor()
{
    if (!m_display || !m_window)
        return;
    if (m_mouseHidden)
        XDefineCursor(m_display, m_window, m_blankCursor);
    else if (m_currentCursor)
        XDefineCursor(m_display, m_window, m_currentCursor);
    else
        XUndefineCursor(m_display, m_window);
    XFlush(m_display);
}

void X11Window::showMouse()
{
    postRenderTask([this] {
        m_mouseHidden = false;
        applyCursor();
    });
}

void X11Window::hideMouse()
{
    postRenderTask([this] {
        m_mouseHidden = true;
        applyCursor();
    });
}

void X11Window::move(const Point& pos)
{
    postRenderTask([this, pos] { internalMove(pos); });
}

void X11Window::internalMove(const Point& pos)
{
    if (!m_display || !m_window) {
        setPositionField(pos);
        return;
    }
    XMoveWindow(m_display, m_window, pos.x, pos.y);
    XFlush(m_display);
}

void X11Window::resize(const Size& size)
{
    postRenderTask([this, size] { internalResize(size); });
}

void X11Window::internalResize(const Size& size)
{
    const Size minimum = getMinimumSize();
    if (size.width() < minimum.width() || size.height() < minimum.height())
        return;
    if (!m_display || !m_window)
        return;
    XResizeWindow(m_display, m_window, static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height()));
    XFlush(m_display);
}

void X11Window::show()
{
    postRenderTask([this] {
        m_hidden = false;
        if (!m_display || !m_window)
            return;
        XMapRaised(m_display, m_window);
        if (isMaximized())
            sendNetWmState(true, m_atoms->netWmStateMaximizedVert, m_atoms->netWmStateMaximizedHorz);
        XFlush(m_display);
    });
}

void X11Window::hide()
{
    postRenderTask([this] {
        m_hidden = true;
        if (!m_display || !m_window)
            return;
        XUnmapWindow(m_display, m_window);
        XFlush(m_display);
    });
}

void X11Window::maximize()
{
    postRenderTask([this] {
        if (m_hidden || !m_display || !m_window) {
            m_maximized = true;
            return;
        }
        sendNetWmState(true, m_atoms->netWmStateMaximizedVert, m_atoms->netWmStateMaximizedHorz);
        XFlush(m_display);
    });
}

void X11Window::sendNetWmState(const bool add, const unsigned long first, const unsigned long second)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_window;
    event.xclient.message_type = m_atoms->netWmState;
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(first);
    event.xclient.data.l[2] = static_cast<long>(second);
    event.xclient.data.l[3] = 1;
    XSendEvent(m_display, m_rootWindow, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void X11Window::setTitle(const std::string& title)
{
    postRenderTask([this, title] {
        if (!m_display || !m_window)
            return;
        XStoreName(m_display, m_window, ClipboardText::utf8ToLatin1(title).c_str());
        XChangeProperty(m_display, m_window, m_atoms->netWmName, m_atoms->utf8String, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        XFlush(m_display);
    });
}

void X11Window::setMinimumSize(const Size& minimumSize)
{
    postRenderTask([this, minimumSize] {
        setMinimumSizeField(minimumSize);
        updateSizeHints();
    });
}

void X11Window::updateSizeHints()
{
    if (!m_display || !m_window)
        return;
    const Size minimum = getMinimumSize();
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    hints->flags = PMinSize;
    hints->min_width = std::max(minimum.width(), MinWindowWidth);
    hints->min_height = std::max(minimum.height(), MinWindowHeight);
    XSetWMNormalHints(m_display, m_window, hints);
    XFree(hints);
}

void X11Window::setFullscreen(const bool fullscreen)
{
    if (m_fullscreen.exchange(fullscreen) == fullscreen)
        return;
    postRenderTask([this, fullscreen] {
        if (!m_display || !m_window)
            return;

        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        bool hasWindowManager = false;
        if (XGetWindowProperty(m_display, m_rootWindow, m_atoms->netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type,
                &format, &count, &remaining, &data)
            == Success) {
            hasWindowManager = data && count == 1;
        }
        if (data)
            XFree(data);

        if (hasWindowManager) {
            sendNetWmState(fullscreen, m_atoms->netWmStateFullscreen, 0);
        } else if (fullscreen) {
            const Size display = getDisplaySize();
            XMoveResizeWindow(m_display, m_window, 0, 0, static_cast<unsigned>(display.width()),
                static_cast<unsigned>(display.height()));
        } else {
            const Point pos = getUnmaximizedPos();
            const Size size = getUnmaximizedSize();
            if (!size.isEmpty())
                XMoveResizeWindow(m_display, m_window, pos.x, pos.y, static_cast<unsigned>(size.width()),
                    static_cast<unsigned>(size.height()));
        }
        XFlush(m_display);
    });
}

void X11Window::setVerticalSync(const bool enable)
{
    // The flag is the wish; whether the driver can honour it shows only in the frame rate.
    m_verticalSync = enable;
    postRenderTask([this, enable] {
        if (m_glContext && m_window && !m_glContext->setSwapInterval(m_window, enable ? 1 : 0))
            g_logger.debug("vertical sync is not available on this display");
    });
}

void X11Window::setIcon(const ImagePtr& image, const std::string& file)
{
    if (!image) {
        g_logger.error("unable to load icon file {}", file);
        return;
    }
    if (image->getBpp() != 4) {
        g_logger.error("The app icon must have 4 channels");
        return;
    }
    postRenderTask([this, image] {
        if (!m_display || !m_window)
            return;
        // The property's 32-bit elements are C longs, ARGB in each.
        const int width = image->getWidth();
        const int height = image->getHeight();
        std::vector<long> data;
        data.reserve(2 + static_cast<size_t>(width) * height);
        data.push_back(width);
        data.push_back(height);
        const uint8_t* pixels = image->getPixelData();
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            const uint8_t* p = pixels + i * 4;
            data.push_back(static_cast<long>((static_cast<unsigned long>(p[3]) << 24)
                | (static_cast<unsigned long>(p[0]) << 16) | (static_cast<unsigned long>(p[1]) << 8) | p[2]));
        }
        XChangeProperty(m_display, m_window, m_atoms->netWmIcon, XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        XFlush(m_display);
    });
}

void X11Window::setClipboardText(const std::string& text)
{
    postRenderTask([this, text] { internalSetClipboardText(text); });
}

void X11Window::internalSetClipboardText(const std::string& text)
{
    if (!m_display || !m_window)
        return;
    {
        const std::lock_guard lock(m_clipboardMutex);
        m_clipboardText = ClipboardText::sanitizeUtf8(text);
        m_ownsClipboard = true;
    }
    XSetSelectionOwner(m_display, m_atoms->clipboard, m_window, CurrentTime);
    if (XGetSelectionOwner(m_display, m_atoms->clipboard) != m_window) {
        const std::lock_guard lock(m_clipboardMutex);
        m_ownsClipboard = false;
        m_clipboardText.clear();
    }
    XFlush(m_display);
}

std::string X11Window::getClipboardText()
{
    {
        const std::lock_guard lock(m_clipboardMutex);
        if (m_ownsClipboard)
            return m_clipboardText;
    }

    // Another program owns it: ask on a private connection, so that the render thread's event
    // pump never sees our reply and the wait is bounded.
    ensureXlibThreads();
    Display* display = openDisplay();
    if (!display)
        return {};

    std::string result;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "QUARVEL_CLIPBOARD", False);
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);

    if (XGetSelectionOwner(display, clipboard) != None) {
        for (const Atom target : { utf8String, static_cast<Atom>(XA_STRING) }) {
            XConvertSelection(display, clipboard, target, property, window, CurrentTime);
            XFlush(display);
            XEvent event;
            if (!waitForEvent(display, SelectionNotify, event, ClipboardTimeout))
                break;
            if (event.xselection.property == None)
                continue;
            Atom type = 0;
            std::string bytes;
            const bool ok = readProperty(display, window, property, type, bytes);
            XDeleteProperty(display, window, property);
            // Transfers in pieces (INCR) are only used for data beyond our cap.
            if (ok && type == utf8String)
                result = ClipboardText::sanitizeUtf8(bytes);
            else if (ok && type == XA_STRING)
                result = ClipboardText::latin1ToUtf8(bytes);
            break;
        }
    }

    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return result;
}

Size X11Window::getDisplaySize()
{
    if (m_display)
        return { DisplayWidth(m_display, m_screen), DisplayHeight(m_display, m_screen) };
    return getSize();
}

void X11Window::setTitleBarColor(uint8_t, uint8_t, uint8_t)
{
    // The window manager draws the title bar on X11; there is nothing to colour from here.
    if (!m_window)
        g_logger.error("Window not created yet, cannot set title bar color");
}

void X11Window::displayFatalError(const std::string& message)
{
    std::cerr << "FATAL ERROR: " << message << std::endl;
    if (std::getenv("QUARVEL_NO_DIALOG") || !std::getenv("DISPLAY"))
        return;

    ensureXlibThreads();
    Display* display = openDisplay();
    if (!display)
        return;

    const int screen = DefaultScreen(display);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= message.size() && lines.size() < 40) {
        const size_t end = message.find('\n', start);
        lines.push_back(ClipboardText::utf8ToLatin1(
            message.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    XFontStruct* font = XLoadQueryFont(display, "fixed");
    const int lineHeight = font ? font->ascent + font->descent + 2 : 14;
    int textWidth = 200;
    for (const auto& line : lines) {
        const int width
            = font ? XTextWidth(font, line.c_str(), static_cast<int>(line.size())) : static_cast<int>(line.size()) * 7;
        textWidth = std::max(textWidth, width);
    }
    const int width = std::min(textWidth + 40, DisplayWidth(display, screen));
    const int height = std::min(static_cast<int>(lines.size()) * lineHeight + 60, DisplayHeight(display, screen));

    const ::Window window
        = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
            static_cast<unsigned>(height), 1, BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, "FATAL ERROR");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask);
    XMapRaised(display, window);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    if (font)
        XSetFont(display, gc, font->fid);

    bool done = false;
    while (!done) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
            case Expose:
                for (size_t i = 0; i < lines.size(); ++i) {
                    XDrawString(display, window, gc, 20, 30 + static_cast<int>(i) * lineHeight, lines[i].c_str(),
                        static_cast<int>(lines[i].size()));
                }
                XDrawString(display, window, gc, 20, height - 15, "Press any key or click to close.", 32);
                break;
            case KeyPress:
            case ButtonPress:
            case DestroyNotify:
                done = true;
                break;
            case ClientMessage:
                done = static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
                break;
            default:
                break;
        }
    }

    XFreeGC(display, gc);
    if (font)
        XFreeFont(display, font);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

int X11Window::createMouseCursor(const ImagePtr& image, const Point& hotSpot)
{
    if (!m_display) {
        g_logger.error("Failed to create colored cursor");
        return -1;
    }

    std::vector<ImagePtr> frames;
    std::vector<int> delays;
    if (image->getFrameCount() > 0) {
        for (size_t i = 0; i < image->getFrameCount(); ++i) {
            frames.push_back(image->getFrame(i));
            delays.push_back(image->getFrameDelay(i));
        }
    } else {
        frames.push_back(image);
        delays.push_back(0);
    }

    CursorEntry entry;
    for (const auto& frame : frames) {
        XcursorImage* cursorImage
            = frame && frame->getBpp() == 4 ? XcursorImageCreate(frame->getWidth(), frame->getHeight()) : nullptr;
        if (!cursorImage) {
            for (const auto cursor : entry.frames)
                XFreeCursor(m_display, cursor);
            g_logger.error("Failed to create colored cursor");
            return -1;
        }
        cursorImage->xhot = static_cast<XcursorDim>(std::clamp(hotSpot.x, 0, frame->getWidth() - 1));
        cursorImage->yhot = static_cast<XcursorDim>(std::clamp(hotSpot.y, 0, frame->getHeight() - 1));
        const uint8_t* pixels = frame->getPixelData();
        const size_t count = static_cast<size_t>(frame->getWidth()) * frame->getHeight();
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = pixels + i * 4;
            // Xcursor wants premultiplied ARGB.
            const uint32_t alpha = p[3];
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

    const std::lock_guard lock(m_cursorMutex);
    m_cursors.push_back(std::move(entry));
    return static_cast<int>(m_cursors.size()) - 1;
}

void X11Window::setMouseCursor(const int cursorId)
{
    postRenderTask([this, cursorId] {
        {
            const std::lock_guard lock(m_cursorMutex);
            if (cursorId < 0 || cursorId >= static_cast<int>(m_cursors.size()))
                return;
            m_cursorId = cursorId;
            m_cursorFrame = 0;
            m_currentCursor = m_cursors[static_cast<size_t>(cursorId)].frames.front();
            m_cursorFrameStart = stdext::millis();
        }
        m_mouseHidden = false;
        applyCursor();
    });
}

void X11Window::restoreMouseCursor()
{
    postRenderTask([this] {
        if (!m_currentCursor)
            return;
        m_currentCursor = 0;
        m_mouseHidden = false;
        applyCursor();
    });
}

void X11Window::setSystemCursor(const std::string& name)
{
    postRenderTask([this, name] {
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
        if (m_systemCursor)
            XFreeCursor(m_display, m_systemCursor);
        m_systemCursor = cursor;
        m_currentCursor = cursor;
        m_mouseHidden = false;
        applyCursor();
    });
}

void X11Window::stepCursorAnimation()
{
    const std::lock_guard lock(m_cursorMutex);
    if (m_cursorId < 0 || m_cursorId >= static_cast<int>(m_cursors.size()))
        return;
    const CursorEntry& entry = m_cursors[static_cast<size_t>(m_cursorId)];
    if (entry.frames.size() < 2)
        return;
    const int64_t now = stdext::millis();
    if (now - m_cursorFrameStart < entry.delays[m_cursorFrame])
        return;
    m_cursorFrameStart = now;
    m_cursorFrame = (m_cursorFrame + 1) % entry.frames.size();
    m_currentCursor = entry.frames[m_cursorFrame];
    applyCursor();
}
