/*
 * Runs the program's window on X11 with its GL context, input, cursors and clipboard. init opens
 * the connection and builds everything on it, poll drains the server's events and turns them into
 * input events and window state, and terminate takes it all down. Many setters only post a task to
 * the render thread, and the task checks again that it still has a window to work on. For a live
 * window, a move, resize or maximize is a request, and the stored state follows from the event
 * that answers it. A lost connection stops the drawing and is reported once.
 */
#include "x11window.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <unistd.h>

#include "glxcontext.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <framework/core/logger.h>
#include <framework/platform/clipboardtext.h>
#include <framework/platform/x11keymap.h>
#include <framework/stdext/time.h>

#include "x11connection.h"
#include "x11messagebox.h"

// The one window object; g_window is the same object seen through the platform-neutral type.
X11Window g_x11Window;
PlatformWindow& g_window = g_x11Window;

namespace {

constexpr int MinWindowWidth = 32;
constexpr int MaxWindowWidth = 7680;
constexpr int MinWindowHeight = 32;
constexpr int MaxWindowHeight = 4320;
constexpr const char* WindowClassName = "BASED_ON_VORLEN_GAME_ENGINE";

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
        // The high bits of the lead byte tell the length: 0xC3 & 0xE0 is 0xC0, so two bytes. A
        // byte that fits no pattern counts as one, so pos moves on whatever the input.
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

// Needs a non-empty string. For the bytes 0xC3 0xA9 the lead leaves 3 and the next byte adds 0x29,
// so the result is 3 * 64 + 41 = 233.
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

// Atoms are numbers that the server assigns to names. Asking for one can cost a round trip, so
// they are fetched once in createWindow and compared as plain numbers when events arrive.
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
};

X11Window::X11Window()
{
    setSizeField({ 600, 480 });
    setMinimumSizeField({ 600, 480 });
    m_displayDensity = 1.0f;
    // The counter is wider than the key type, so the loop ends even if LastKey is 255.
    for (unsigned key = 0; key <= Fw::LastKey; ++key)
        setKeyDelay(static_cast<uint8_t>(key), DefaultKeyDelay);
}

X11Window::~X11Window()
{
    if (m_display)
        terminate();
}

// The order is fixed: thread support before the first Xlib call, the connection before anything
// that uses it, and the window before the context is made current, since that happens on a window.
void X11Window::init()
{
    X11Connection::prepareThreads();
    m_connectionLost = false;
    m_lossReported = false;
    m_display = X11Connection::open(&m_connectionLost);
    if (!m_display)
        g_logger.fatal(X11Connection::noDisplayMessage());
    m_screen = DefaultScreen(m_display);
    m_rootWindow = RootWindow(m_display, m_screen);

    // A held key must arrive as repeated presses without releases in between, or every repeat
    // would look like a new key-down.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(m_display, True, &supported);

    const KeyCode numLockCode = XKeysymToKeycode(m_display, XK_Num_Lock);
    if (XModifierKeymap* map = XGetModifierMapping(m_display)) {
        // The map has 8 rows of max_keypermod key codes, one row for each modifier. Num Lock found
        // in row 4 gives the mask 1 << 4 = 16. Unused slots hold 0, so without the test for 0 a
        // keyboard that has no Num Lock would match them.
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

// Returns false while there is no context or no window, as before init and after terminate.
bool X11Window::makeContextCurrent()
{
    return m_glContext && m_window != 0 && m_glContext->makeCurrent(m_window);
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

    m_glContext = std::make_unique<GlxContext>();
    // The visual is chosen first because the colormap and the window's depth must match it.
    XVisualInfo* visual = m_glContext->chooseVisual(m_display, m_screen);
    if (!visual)
        g_logger.fatal("Could not find a suitable pixel format");

    const Size size = getSize();
    const Size display = getDisplaySize();
    // Centred: a 600x480 window on a 1920x1080 display goes to 660, 300. A window manager may
    // place it elsewhere, and ConfigureNotify then corrects the field.
    const Point pos(static_cast<int>((display.width() - size.width()) * 0.5),
        static_cast<int>((display.height() - size.height()) * 0.5));
    setPositionField(pos);
    updateUnmaximizedCoords();

    m_colormap = XCreateColormap(m_display, m_rootWindow, visual->visual, AllocNone);
    XSetWindowAttributes attributes {};
    attributes.colormap = m_colormap;
    attributes.background_pixel = WhitePixel(m_display, m_screen);
    // A window whose depth differs from its parent's needs a border pixel and a colormap of its
    // own, or the server refuses it with BadMatch.
    attributes.border_pixel = 0;
    // StructureNotifyMask brings the size and map events, and PropertyChangeMask the changes of
    // the window state. Client messages and selection requests arrive without a mask.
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

    // With this the close button sends a message that ends in m_onClose; without it the window
    // manager would break the connection.
    Atom protocols[] = { atoms.wmDeleteWindow };
    XSetWMProtocols(m_display, m_window, protocols, 1);

    // To Xlib, format 32 means an array of C longs whatever their size, so the pid has to be
    // widened before its address is passed.
    const long pid = static_cast<long>(getpid());
    XChangeProperty(m_display, m_window, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&pid), 1);
    updateSizeHints();

    m_cursors.attach(m_display, m_window);
    m_clipboard.attach(m_display, m_window);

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
    // A failure here is not fatal: m_inputContext stays null, and handleKeyEvent then gets its
    // text from XLookupString.
    m_inputMethod = XOpenIM(m_display, nullptr, nullptr, nullptr);
    if (!m_inputMethod)
        return;
    m_inputContext = XCreateIC(m_inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
        m_window, XNFocusWindow, m_window, nullptr);
}

// What depends on the window goes before the window, and the connection closes last because the
// steps before it still use it. Handles are cleared along the way and a null m_display returns at
// once, so a second call, such as the destructor's, does nothing.
void X11Window::terminate()
{
    if (!m_display)
        return;

    m_cursors.detach();
    m_clipboard.detach();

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
}

// One turn of the event pump. It does not wait for events: XPending returns 0 when none is there,
// so XNextEvent, which would block, is reached only with an event at hand.
void X11Window::poll()
{
    fireKeysPress();
    if (!m_display)
        return;

    while (!m_connectionLost && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        // The input method may keep an event for itself, such as a dead key that waits for its
        // letter. Handling it here as well would treat it as an ordinary key.
        if (XFilterEvent(&event, None))
            continue;
        handleEvent(event);
    }

    if (m_connectionLost) {
        reportConnectionLost();
        return;
    }
    updateUnmaximizedCoords();
    m_cursors.step();
}

// poll comes here on each turn after a loss, and m_lossReported lets only the first one through.
// The window's resources stay until terminate.
void X11Window::reportConnectionLost()
{
    if (m_lossReported)
        return;
    m_lossReported = true;
    const char* name = std::getenv("DISPLAY");
    g_logger.error("Lost the connection to the X display '{}': the program ends", name ? name : "");
    // Nothing is drawn or swapped from now on.
    m_mapped = false;
    m_visible = false;
    m_focused = false;
    if (m_onDisplayLost)
        m_onDisplayLost();
}

// Mod1 and Mod4 are where Alt and Super sit by convention. The bits of Caps Lock and Num Lock are
// left out, so a lock that is on does not count as a held modifier.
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

// Passes one event to its handler. The handled flag marks events that meant something to the
// window; after those the key listeners run too if a modifier is held, so that a combination such
// as Ctrl with a click is noticed.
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
            // While another window has the focus, key releases go there. A key held across the
            // change would otherwise stay down here.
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
            m_clipboard.handleSelectionRequest(event);
            break;
        case SelectionClear:
            m_clipboard.handleSelectionClear(event);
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
    // Index 0 is the symbol without Shift, so Shift+1 still counts as the key 1.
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
            // Leaves before processKeyDown, so this F4 is not recorded as a held key and sends no
            // text.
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
            // The other statuses mean that the buffer holds no text, as for an arrow key.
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

// Sends one event for each code point, so a composed text of two characters arrives as two events.
// Backspace yields code 8 and Enter 13, which are dropped; the result is then false and the caller
// skips its second round of listeners.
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

// m_inputEvent is one object that the input handlers share: reset starts it over, the fields are
// filled in after that, and sendInputEvent comes last.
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
    // During a drag the pointer may leave the window. At a width of 600, x = 650 becomes 599, and
    // a density of 2 turns that into 299. The inner max keeps the upper bound of clamp from
    // falling below the lower one.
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

// This is where a live window learns its real geometry, whether the program, the user or the
// window manager changed it.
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
    // A plain move brings the same size, and m_onResize is then left alone.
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
    // Reads up to 64 states. On failure the old values stay; a property that is not set succeeds
    // with no data and reads as neither hidden nor maximized.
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
    // A window stretched along one axis only does not count as maximized. A minimized window may
    // remain mapped, so visibility needs the hidden state as well.
    m_maximized = vertical && horizontal;
    m_visible = m_mapped && !hidden;
}

void X11Window::swapBuffers()
{
    if (m_glContext && m_window && !m_connectionLost)
        m_glContext->swapBuffers(m_window);
}

void X11Window::showMouse()
{
    postRenderTask([this] { m_cursors.show(); });
}

void X11Window::hideMouse()
{
    postRenderTask([this] { m_cursors.hide(); });
}

void X11Window::move(const Point& pos)
{
    postRenderTask([this, pos] { internalMove(pos); });
}

// Without a window the position is only remembered. With one, the field waits for the
// ConfigureNotify that tells where the window really went.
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
    // A size below the minimum in either direction is refused whole and not rounded up: with a
    // minimum of 600x480, a request for 800x400 does nothing.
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
        // State messages are meant for mapped windows, so a maximize asked for while the window
        // was hidden is sent here, after the mapping.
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
        // Without a shown window the wish is kept for show. Otherwise the flag is left to
        // readWindowState, which sets it once the window manager has complied.
        if (m_hidden || !m_display || !m_window) {
            m_maximized = true;
            return;
        }
        sendNetWmState(true, m_atoms->netWmStateMaximizedVert, m_atoms->netWmStateMaximizedHorz);
        XFlush(m_display);
    });
}

// Asks the window manager through a message to the root window, sent with the substructure masks
// because that is where a manager listens. l[0] is 1 to add and 0 to remove, one message can carry
// two states (0 for no second one), and the final 1 says that an ordinary application is asking.
// The callers check the window beforehand and flush afterwards.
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
        // The title is stored twice: the plain name holds Latin-1 only, so a title with other
        // characters is complete only in the UTF-8 property, which modern window managers prefer.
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

// Called at creation and again when the minimum changes. It tells the window manager the smallest
// size to allow; a minimum of 0x0 becomes 32x32.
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
    // exchange returns the previous value, so of several equal calls in a row only the first posts
    // a task.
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
        // A window manager that follows the EWMH standard leaves the id of a window of its own in
        // this root property. It is read at each switch because a manager can start or quit while
        // the program runs.
        if (XGetWindowProperty(m_display, m_rootWindow, m_atoms->netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type,
                &format, &count, &remaining, &data)
            == Success) {
            hasWindowManager = data && count == 1;
        }
        if (data)
            XFree(data);

        if (hasWindowManager) {
            // A manager remembers the old geometry and restores it itself. Without one the window
            // is stretched over the display by hand and later put back at the stored unmaximized
            // place.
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

void X11Window::setIcon(const WindowImagePtr& image, const std::string& file)
{
    if (!image) {
        g_logger.error("unable to load icon file {}", file);
        return;
    }
    // Checked before the task is posted, so the task can read width * height pixels without
    // checking again.
    if (image->bpp != 4 || image->pixels.size() < static_cast<size_t>(image->size.area()) * 4) {
        g_logger.error("The app icon must have 4 channels");
        return;
    }
    postRenderTask([this, image] {
        if (!m_display || !m_window)
            return;
        // The property's 32-bit elements are C longs, ARGB in each.
        const int width = image->size.width();
        const int height = image->size.height();
        // Width and height come first, then the pixels row by row, so a 2x1 icon takes 4 longs and
        // an opaque red pixel is 0xFFFF0000. The cast before the shift matters, as an alpha of 128
        // or more shifted by 24 does not fit an int. Colours are not multiplied by alpha here,
        // unlike those of the cursors.
        std::vector<long> data;
        data.reserve(2 + static_cast<size_t>(width) * height);
        data.push_back(width);
        data.push_back(height);
        const uint8_t* pixels = image->pixels.data();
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
    postRenderTask([this, text] { m_clipboard.setText(text); });
}

// Not posted, unlike setClipboardText: the caller waits for the text, and the clipboard reads it
// over a connection of its own.
std::string X11Window::getClipboardText()
{
    return m_clipboard.getText();
}

// Gives the whole X screen, which may span several monitors. Without a connection the window's own
// size stands in for it.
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

// stderr comes first, so the message is out even when no box can be shown. QUARVEL_NO_DIALOG turns
// the box off by being set at all, even to an empty value.
void X11Window::displayFatalError(const std::string& message)
{
    std::cerr << "FATAL ERROR: " << message << std::endl;
    if (std::getenv("QUARVEL_NO_DIALOG") || !std::getenv("DISPLAY"))
        return;
    X11MessageBox::show("FATAL ERROR", message);
}

// Runs on the calling thread because the index has to be returned; setMouseCursor later carries
// that index to the render thread.
int X11Window::createMouseCursor(const WindowImage& image, const Point& hotSpot)
{
    return m_cursors.create(image, hotSpot);
}

void X11Window::setMouseCursor(const int cursorId)
{
    postRenderTask([this, cursorId] { m_cursors.select(cursorId); });
}

void X11Window::restoreMouseCursor()
{
    postRenderTask([this] { m_cursors.restore(); });
}

void X11Window::setSystemCursor(const std::string& name)
{
    postRenderTask([this, name] { m_cursors.setSystemCursor(name); });
}
