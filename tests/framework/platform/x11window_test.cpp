/*
 * Runs X11Window against a live X server, with a second connection, m_peer, playing the rest of
 * the desktop: window manager, keyboard, mouse and clipboard partner. The fixture opens the peer,
 * then creates and initialises the window, and takes both down in reverse. Requests travel over
 * two connections and the window handles events only while it is polled, so the tests act, poll
 * until a condition holds, and then check. Input tests collect the window's callbacks in local
 * vectors and counters. Without a display the tests are skipped.
 */
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <GL/glew.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <framework/core/logger.h>
#include <framework/graphics/image.h>
#include <framework/platform/x11window.h>
#include <framework/stdext/time.h>

#include "testsupport.h"

namespace {

// Mesa's software renderer registers the unwind data of its compiled code once and never frees
// it; sanitizer builds are told to ignore what the GL set-up allocates.
#if defined(__SANITIZE_ADDRESS__)
struct IgnoreDriverAllocations
{
    // Leak checking is off for the lifetime of the object, so the scope in which it is declared
    // decides which allocations are ignored. The two calls must stay paired.
    IgnoreDriverAllocations() { __lsan_disable(); }
    ~IgnoreDriverAllocations() { __lsan_enable(); }
};
#else
struct IgnoreDriverAllocations
{
};
#endif

class X11WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, which leaves both m_peer and m_window null for
        // TearDown.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        // Xlib's locking has to be set up before other Xlib calls. The clipboard test later uses
        // m_peer from a second thread.
        XInitThreads();
        // The server resets when its last client leaves and refuses connections meanwhile.
        for (int attempt = 0; attempt < 50 && !m_peer; ++attempt) {
            // Up to 50 attempts with 20 ms between them give the server about one second to come
            // back.
            m_peer = XOpenDisplay(nullptr);
            if (!m_peer)
                stdext::millisleep(20);
        }
        ASSERT_NE(m_peer, nullptr);
        m_window = std::make_unique<X11Window>();
        // Declared just before init() and destroyed when SetUp ends, so what the test bodies
        // allocate is still checked for leaks.
        [[maybe_unused]] const IgnoreDriverAllocations ignore;
        m_window->init();
    }

    // GoogleTest runs this even after a skip or a failed assertion in SetUp, so each pointer is
    // tested first.
    void TearDown() override
    {
        if (m_window)
            m_window->terminate();
        if (m_peer)
            XCloseDisplay(m_peer);
    }

    // Hands the waiting to the shared helper and supplies the window's poll() as the step to
    // repeat, since without polling the awaited state would not change. The timeout is in
    // milliseconds. The leading :: is needed because this method hides the free function of the
    // same name.
    bool pollUntil(const std::function<bool()>& done, const int64_t timeout = 3000)
    {
        return ::pollUntil(done, std::chrono::milliseconds(timeout), [this] { m_window->poll(); });
    }

    // Polls for a fixed time, for cases with no condition to wait for: a key being held, or
    // something that must not happen. Checking at once would pass before a late event had a chance
    // to arrive.
    void pollFor(const int64_t duration)
    {
        const int64_t start = stdext::millis();
        while (stdext::millis() - start < duration) {
            m_window->poll();
            stdext::millisleep(1);
        }
    }

    // Returns void because ASSERT_TRUE can only be used in such a function. Tests that need focus,
    // input or drawing call it first, since init() alone is not taken to mean the window is on
    // screen.
    void showAndWait()
    {
        m_window->show();
        ASSERT_TRUE(pollUntil([this] { return m_window->isVisible(); }));
    }

    void fakeKey(const KeySym keysym, const bool down)
    {
        // XTest works with physical keys, so the keysym is turned into a keycode through the
        // server's current keymap. The server then sends the event to whichever window has the
        // focus. Each press needs a matching release, because a key left down stays down on the
        // server.
        XTestFakeKeyEvent(m_peer, XKeysymToKeycode(m_peer, keysym), down ? True : False, CurrentTime);
        // Nothing here waits for a reply, so without the flush the event could sit in the peer's
        // output buffer while the test polls the window.
        XFlush(m_peer);
    }

    std::unique_ptr<X11Window> m_window;
    Display* m_peer { nullptr };
};

// Counts events that match in both type and key; each comparison adds 0 or 1.
size_t countOf(const std::vector<InputEvent>& events, const Fw::InputEventType type, const uint8_t key)
{
    size_t count = 0;
    for (const auto& event : events)
        count += event.type == type && event.keyCode == key;
    return count;
}

} // namespace

TEST_F(X11WindowTest, OpensWithGLContextAndClearColourReadsBack)
{
    showAndWait();
    EXPECT_EQ(m_window->getSize(), Size(600, 480));
    EXPECT_EQ(m_window->getPlatformType(), "X11-GLX");

    // glGetString gives null when no context is current, so this must hold before the GL checks
    // that follow.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(GLEW_VERSION_2_0) << version;
    // With GLEW this name stands for a function pointer that is filled in when GLEW is
    // initialised, so a non-null value shows that the loading took place.
    EXPECT_NE(glCreateShader, nullptr);

    glViewport(0, 0, 600, 480);
    // The components become bytes by multiplying with 255: 0.2 gives 51, 0.4 gives 102 and 0.6
    // gives 153. The tolerance of 1 below allows for rounding.
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The pixel is read from the back buffer before swapBuffers(), as the back buffer's contents
    // are undefined after a swap.
    glReadBuffer(GL_BACK);
    uint8_t pixel[4] = {};
    glReadPixels(300, 200, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_NEAR(pixel[0], 51, 1);
    EXPECT_NEAR(pixel[1], 102, 1);
    EXPECT_NEAR(pixel[2], 153, 1);
    EXPECT_EQ(pixel[3], 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    m_window->swapBuffers();

    m_window->setVerticalSync(true);
    EXPECT_TRUE(m_window->isVerticalSync());
    m_window->setVerticalSync(false);
    EXPECT_FALSE(m_window->isVerticalSync());

    // The title goes in as UTF-8, where the accented letter is the two bytes C3 A9, and the peer
    // must read it back as the single Latin-1 byte E9.
    m_window->setTitle("caf\xC3\xA9");
    std::string title;
    EXPECT_TRUE(pollUntil([&] {
        XTextProperty name {};
        // A zero result means the property is not there yet; the lambda then returns false and
        // polling goes on.
        if (!XGetWMName(m_peer, m_window->getNativeWindow(), &name))
            return false;
        title.assign(reinterpret_cast<const char*>(name.value), name.nitems);
        XFree(name.value);
        return true;
    }));
    EXPECT_EQ(title, "caf\xE9");

    m_window->hide();
    EXPECT_TRUE(pollUntil([this] { return !m_window->isVisible(); }));
}

TEST_F(X11WindowTest, ResizeAndCloseReachTheirCallbacks)
{
    std::vector<Size> resizes;
    int closes = 0;
    m_window->setOnResize([&](const Size& size) { resizes.push_back(size); });
    m_window->setOnClose([&] { ++closes; });
    showAndWait();

    m_window->resize(Size(800, 600));
    // The change is awaited and not checked at once, because the server's answer to a resize is
    // seen only through poll().
    ASSERT_TRUE(pollUntil([this] { return m_window->getSize() == Size(800, 600); }));
    ASSERT_FALSE(resizes.empty());
    EXPECT_EQ(resizes.back(), Size(800, 600));

    // Below the minimum size the request is dropped.
    m_window->resize(Size(300, 200));
    // Nothing signals a dropped request, so the window is polled for a while to show that the size
    // stays at 800 x 600.
    pollFor(100);
    EXPECT_EQ(m_window->getSize(), Size(800, 600));
    // With the minimum lowered to 200 x 100, the same 300 x 200 request that was dropped above now
    // goes through.
    m_window->setMinimumSize(Size(200, 100));
    m_window->resize(Size(300, 200));
    ASSERT_TRUE(pollUntil([this] { return m_window->getSize() == Size(300, 200); }));

    // A size from outside is held to the supported range.
    XResizeWindow(m_peer, m_window->getNativeWindow(), 10, 5000);
    XFlush(m_peer);
    // The peer asked for 10 x 5000: the width is raised to 32 and the height cut to 4320.
    ASSERT_TRUE(pollUntil([this] { return m_window->getSize() == Size(32, 4320); }));
    // The callback must receive the limited size too, not the raw one, so that its listeners agree
    // with getSize().
    EXPECT_EQ(resizes.back(), Size(32, 4320));

    // Builds the message a window manager sends when the user closes a window. Format 32 means the
    // data is read as longs, and the first one names the protocol.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = m_window->getNativeWindow();
    event.xclient.message_type = XInternAtom(m_peer, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_peer, "WM_DELETE_WINDOW", False));
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(m_peer, m_window->getNativeWindow(), False, NoEventMask, &event);
    XFlush(m_peer);
    ASSERT_TRUE(pollUntil([&] { return closes == 1; }));
    // Closing is the application's decision: the window is still there.
    EXPECT_TRUE(m_window->isCreated());
    EXPECT_TRUE(m_window->isVisible());
}

// The only case that sends synthetic input. The window cases run one at a time (see
// tests/CMakeLists.txt): a window another case maps would be raised above this one and take its clicks.
TEST_F(X11WindowTest, SyntheticInputGivesKeyRepeatModifiersMouseAndAltF4)
{
    std::vector<InputEvent> events;
    int closes = 0;
    m_window->setOnInputEvent([&](const InputEvent& event) { events.push_back(event); });
    m_window->setOnClose([&] { ++closes; });
    showAndWait();

    int windowX = 0, windowY = 0;
    ::Window child = 0;
    // Turns the window's corner (0, 0) into root coordinates. XTest motion is given relative to
    // the screen, so the mouse step further down adds its offsets to this result.
    XTranslateCoordinates(
        m_peer, m_window->getNativeWindow(), DefaultRootWindow(m_peer), 0, 0, &windowX, &windowY, &child);
    XWarpPointer(m_peer, None, DefaultRootWindow(m_peer), 0, 0, 0, 0, windowX + 5, windowY + 5);
    // The test sets the focus itself and does not count on a window manager. X refuses the focus
    // for a window that is not viewable, so showAndWait() has to come first.
    XSetInputFocus(m_peer, m_window->getNativeWindow(), RevertToParent, CurrentTime);
    XFlush(m_peer);
    ASSERT_TRUE(pollUntil([this] { return m_window->hasFocus(); }));
    // Drops whatever the pointer move and focus change produced, so that the indexes checked below
    // start at the key press.
    events.clear();

    // Held key: one down, a press at once and then one about every 30 ms, one up.
    fakeKey(XK_a, true);
    // Holding for 330 ms at 30 ms a step allows at most 330 / 30 = 11 repeats after the first
    // press. The lower bound of 6 repeats leaves room for a slow machine.
    pollFor(330);
    fakeKey(XK_a, false);
    ASSERT_TRUE(pollUntil([&] { return countOf(events, Fw::KeyUpInputEvent, Fw::KeyA) > 0; }));
    // Keeps polling after the release so that a second key-up or a stray repeat would still be
    // counted.
    pollFor(50);

    EXPECT_EQ(countOf(events, Fw::KeyDownInputEvent, Fw::KeyA), 1u);
    EXPECT_EQ(countOf(events, Fw::KeyUpInputEvent, Fw::KeyA), 1u);
    const size_t presses = countOf(events, Fw::KeyPressInputEvent, Fw::KeyA);
    EXPECT_GE(presses, 1u + 6u);
    EXPECT_LE(presses, 1u + 11u);
    // Starting at -30 lets the first press pass with a tick count of 0, since 0 - (-30) = 30. Each
    // later press must then be at least 30 ticks after the one before.
    int32_t previousTicks = -30;
    for (const auto& event : events) {
        if (event.type != Fw::KeyPressInputEvent)
            continue;
        EXPECT_GE(event.autoRepeatTicks - previousTicks, 30);
        previousTicks = event.autoRepeatTicks;
    }
    // Must be fatal, because the lines below index the first three events. They fix the order of a
    // key stroke: down, press, text.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0].type, Fw::KeyDownInputEvent);
    EXPECT_EQ(events[1].type, Fw::KeyPressInputEvent);
    EXPECT_EQ(events[2].type, Fw::KeyTextInputEvent);
    EXPECT_EQ(events[2].keyText, "a");

    // The keypad: navigation codes while Num Lock is off, text only while it is on.
    events.clear();
    // XK_KP_Up and the digit 8 sit on the same physical key, so this call is used in both Num Lock
    // states. The state on the server picks the meaning.
    fakeKey(XK_KP_Up, true);
    fakeKey(XK_KP_Up, false);
    ASSERT_TRUE(pollUntil([&] { return countOf(events, Fw::KeyUpInputEvent, Fw::KeyNumpad8) == 1; }));
    EXPECT_EQ(countOf(events, Fw::KeyDownInputEvent, Fw::KeyNumpad8), 1u);
    fakeKey(XK_Num_Lock, true);
    fakeKey(XK_Num_Lock, false);
    ASSERT_TRUE(pollUntil([&] { return countOf(events, Fw::KeyUpInputEvent, Fw::KeyNumLock) == 1; }));
    events.clear();
    fakeKey(XK_KP_Up, true);
    fakeKey(XK_KP_Up, false);
    // Waits for text to be the latest event; the count below then shows that no navigation
    // key-down came along with it.
    ASSERT_TRUE(pollUntil([&] { return !events.empty() && events.back().type == Fw::KeyTextInputEvent; }));
    EXPECT_EQ(events.back().keyText, "8");
    EXPECT_EQ(countOf(events, Fw::KeyDownInputEvent, Fw::KeyNumpad8), 0u);
    // Num Lock is state of the server and outlives this window, so it is switched back off for
    // what runs next.
    fakeKey(XK_Num_Lock, true);
    fakeKey(XK_Num_Lock, false);
    pollFor(30);

    // Losing the focus lets go of a held key.
    events.clear();
    fakeKey(XK_b, true);
    ASSERT_TRUE(pollUntil([&] { return countOf(events, Fw::KeyDownInputEvent, Fw::KeyB) == 1; }));
    // The key is still down at this point, so the key-up awaited below can only come from the loss
    // of focus and not from a real release.
    XSetInputFocus(m_peer, None, RevertToNone, CurrentTime);
    XFlush(m_peer);
    ASSERT_TRUE(pollUntil([&] { return countOf(events, Fw::KeyUpInputEvent, Fw::KeyB) == 1; }));
    EXPECT_FALSE(m_window->hasFocus());
    EXPECT_FALSE(m_window->isKeyPressed(Fw::KeyB));
    // Releases the key on the server while no window has the focus. Otherwise it would still be
    // down when the focus returns.
    fakeKey(XK_b, false);
    XSetInputFocus(m_peer, m_window->getNativeWindow(), RevertToParent, CurrentTime);
    XFlush(m_peer);
    ASSERT_TRUE(pollUntil([this] { return m_window->hasFocus(); }));

    // A modifier alone sends no key event.
    events.clear();
    fakeKey(XK_Control_L, true);
    // Long enough for the modifier to be handled and for a wrongly sent key-down to show up.
    pollFor(60);
    EXPECT_EQ(m_window->getKeyboardModifiers(), 17);
    for (const auto& event : events)
        EXPECT_NE(event.type, Fw::KeyDownInputEvent);
    fakeKey(XK_Control_L, false);
    // Waits for the modifiers to clear, since a Control still held would alter the mouse and
    // Alt+F4 steps.
    ASSERT_TRUE(pollUntil([this] { return m_window->getKeyboardModifiers() == 0; }));

    // Mouse: position inside the window, button bits while held.
    events.clear();
    // The window's root position plus (20, 30) must come back from getMousePosition() as exactly
    // (20, 30).
    XTestFakeMotionEvent(m_peer, DefaultScreen(m_peer), windowX + 20, windowY + 30, CurrentTime);
    XTestFakeButtonEvent(m_peer, Button1, True, CurrentTime);
    XFlush(m_peer);
    ASSERT_TRUE(pollUntil([this] { return m_window->isMouseButtonPressed(Fw::MouseLeftButton); }));
    EXPECT_EQ(m_window->getMousePosition(), Point(20, 30));
    XTestFakeButtonEvent(m_peer, Button1, False, CurrentTime);
    // In X, button 4 is the wheel turned up, sent as a press and release pair. X keeps the order
    // of events, so once the wheel event arrives the earlier left-button release has been handled
    // too.
    XTestFakeButtonEvent(m_peer, Button4, True, CurrentTime);
    XTestFakeButtonEvent(m_peer, Button4, False, CurrentTime);
    XFlush(m_peer);
    ASSERT_TRUE(pollUntil([&] { return !events.empty() && events.back().type == Fw::MouseWheelInputEvent; }));
    EXPECT_FALSE(m_window->isMouseButtonPressed(Fw::MouseLeftButton));
    bool sawPress = false, sawRelease = false;
    for (const auto& event : events) {
        // The flags are accumulated over all events because the press and release may have motion
        // events around them.
        sawPress |= event.type == Fw::MousePressInputEvent && event.mouseButton == Fw::MouseLeftButton;
        sawRelease |= event.type == Fw::MouseReleaseInputEvent && event.mouseButton == Fw::MouseLeftButton;
    }
    EXPECT_TRUE(sawPress);
    EXPECT_TRUE(sawRelease);
    EXPECT_EQ(events.back().wheelDirection, Fw::MouseWheelUp);

    // Alt+F4 asks to close, as a window manager would.
    fakeKey(XK_Alt_L, true);
    // F4 goes down and up between Alt's press and release, so that Alt is held when the F4 press
    // is handled.
    fakeKey(XK_F4, true);
    fakeKey(XK_F4, false);
    fakeKey(XK_Alt_L, false);
    EXPECT_TRUE(pollUntil([&] { return closes == 1; }));
}

TEST_F(X11WindowTest, ClipboardIsSharedWithOtherProgramsAndCheckedOnTheWayIn)
{
    // The window is not shown here: owning a selection needs a window but not a visible one.
    m_window->setClipboardText("h\xC3\xA9llo");
    EXPECT_EQ(m_window->getClipboardText(), "h\xC3\xA9llo");

    // Another program reads what we offer.
    const Atom clipboard = XInternAtom(m_peer, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(m_peer, "UTF8_STRING", False);
    const Atom property = XInternAtom(m_peer, "PEER_PROPERTY", False);
    // Never mapped. It only gives the peer an address for the property and selection events, and
    // later an owner for the clipboard.
    const ::Window peerWindow = XCreateSimpleWindow(m_peer, DefaultRootWindow(m_peer), 0, 0, 1, 1, 0, 0, 0);
    // This only asks for the text. The window answers from its own poll(), so the wait below has
    // to poll the window and look into the peer's queue in turn.
    XConvertSelection(m_peer, clipboard, utf8, property, peerWindow, CurrentTime);
    XFlush(m_peer);
    XEvent reply {};
    ASSERT_TRUE(pollUntil([&] { return XCheckTypedWindowEvent(m_peer, peerWindow, SelectionNotify, &reply); }));
    // A refused conversion would arrive with the property set to None, and there would then be
    // nothing to read.
    ASSERT_EQ(reply.xselection.property, property);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so 1024 allows 4096 bytes. True deletes the property once it
    // has been read completely.
    XGetWindowProperty(
        m_peer, peerWindow, property, 0, 1024, True, AnyPropertyType, &type, &format, &count, &remaining, &data);
    EXPECT_EQ(type, utf8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), count), "h\xC3\xA9llo");
    XFree(data);

    // A request that names a window which does not exist costs an error line, not the program.
    XEvent bogus {};
    bogus.xselectionrequest.type = SelectionRequest;
    bogus.xselectionrequest.owner = m_window->getNativeWindow();
    bogus.xselectionrequest.requestor = 0x7FFFFF0;
    bogus.xselectionrequest.selection = clipboard;
    bogus.xselectionrequest.target = utf8;
    bogus.xselectionrequest.property = property;
    XSendEvent(m_peer, m_window->getNativeWindow(), False, NoEventMask, &bogus);
    XFlush(m_peer);
    // X errors arrive some time after the request that caused them, so the log is watched while
    // polling. The clipboard read that follows shows that the window still works.
    EXPECT_TRUE(pollUntil([] { return testLog().last().find("X request") != std::string::npos; }));
    EXPECT_EQ(m_window->getClipboardText(), "h\xC3\xA9llo");

    // Another program takes the clipboard over and offers invalid UTF-8.
    XSetSelectionOwner(m_peer, clipboard, peerWindow, CurrentTime);
    XFlush(m_peer);
    // Gives the window time to learn that it lost the selection, so that the next read asks the
    // new owner and does not return its own earlier text.
    pollFor(50);
    std::atomic<bool> stop { false };
    // getClipboardText() returns the finished text, so the peer must answer while that call is
    // still running, which takes a second thread. Until join() only that thread touches m_peer.
    std::thread owner([&] {
        while (!stop) {
            XEvent event;
            // This check does not block, so the loop keeps coming back to the stop flag even when
            // no request arrives.
            if (!XCheckTypedWindowEvent(m_peer, peerWindow, SelectionRequest, &event)) {
                stdext::millisleep(1);
                continue;
            }
            const XSelectionRequestEvent& request = event.xselectionrequest;
            // The literal is split because a hex escape takes in all hex digits that follow:
            // "\xFFc" would be one oversized character. The four bytes are a, b, FF and c.
            static const char offered[] = "ab\xFF"
                                          "c";
            // The data must be in the property before the notification is sent, because the
            // requestor reads it as soon as it is notified.
            XChangeProperty(m_peer, request.requestor, request.property, utf8, 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(offered), 4);
            XEvent notify {};
            notify.xselection.type = SelectionNotify;
            notify.xselection.requestor = request.requestor;
            notify.xselection.selection = request.selection;
            notify.xselection.target = request.target;
            // Selection, target, property and time are copied from the request so that the
            // requestor can match the answer to what it asked.
            notify.xselection.property = request.property;
            notify.xselection.time = request.time;
            XSendEvent(m_peer, request.requestor, False, NoEventMask, &notify);
            XFlush(m_peer);
        }
    });
    const std::string text = m_window->getClipboardText();
    // The flag is set first, or join() would wait for ever. The thread must have ended before this
    // function uses m_peer again to destroy the window.
    stop = true;
    owner.join();
    // FF cannot occur in UTF-8, so it is replaced by U+FFFD, whose encoding is EF BF BD. The valid
    // bytes around it stay.
    EXPECT_EQ(text,
        "ab\xEF\xBF\xBD"
        "c");
    XDestroyWindow(m_peer, peerWindow);
}

TEST_F(X11WindowTest, IconCursorsFullscreenAndFatalBox)
{
    showAndWait();

    // The icon goes to the window manager as ARGB longs after the width and height.
    Image icon(Size(2, 1));
    // Pixels hold red in the lowest byte and alpha in the highest, so the icon must swap red and
    // blue: 0xFF0000FF becomes 0xFFFF0000 and 0x80FF0000 becomes 0x800000FF.
    icon.setPixel(0, 0, 0xFF0000FF);
    icon.setPixel(1, 0, 0x80FF0000);
    m_window->setIcon(icon.toWindowImage(), "icon.png");
    std::vector<unsigned long> values;
    EXPECT_TRUE(pollUntil([&] {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(m_peer, m_window->getNativeWindow(), XInternAtom(m_peer, "_NET_WM_ICON", False), 0, 16,
            False, XA_CARDINAL, &type, &format, &count, &remaining, &data);
        // The pointer stays null until the window manager property exists; values then remains
        // empty and the wait goes on.
        if (data) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            // 32-bit items come back as longs, sign-extended.
            for (unsigned long i = 0; i < count; ++i)
                values.push_back(longs[i] & 0xFFFFFFFFul);
            XFree(data);
        }
        return !values.empty();
    }));
    EXPECT_EQ(values, (std::vector<unsigned long> { 2, 1, 0xFFFF0000, 0x800000FF }));
    // An image with three channels and a null image are both refused with a log line. It is
    // written during the call, so the history is read without polling.
    m_window->setIcon(Image(Size(2, 2), 3).toWindowImage(), "rgb.png");
    EXPECT_NE(g_logger.getHistory().back().message.find("The app icon must have 4 channels"), std::string::npos);
    m_window->setIcon(nullptr, "missing.png");
    EXPECT_NE(g_logger.getHistory().back().message.find("unable to load icon file missing.png"), std::string::npos);

    // Cursors: one index per image, animated ones step through their frames.
    const auto still = Image(Size(4, 4)).toWindowImage();
    Image animated(Size(4, 4));
    animated.setAnimation({ std::make_shared<Image>(Size(4, 4)), std::make_shared<Image>(Size(4, 4)) }, { 10, 10 }, 0);
    EXPECT_EQ(m_window->loadMouseCursor(still, "still.png", Point(1, 1)), 0);
    // The hot spot (9, 9) lies outside the 4 x 4 image, yet the cursor still gets the next index.
    EXPECT_EQ(m_window->loadMouseCursor(animated.toWindowImage(), "animated.png", Point(9, 9)), 1);
    m_window->setMouseCursor(1);
    // No cursor with index 7 was loaded. The test asks only that this call, like the unknown
    // cursor name below, returns normally.
    m_window->setMouseCursor(7);
    pollFor(40);
    m_window->restoreMouseCursor();
    m_window->setSystemCursor("text");
    m_window->setSystemCursor("no such cursor");
    m_window->hideMouse();
    m_window->showMouse();
    pollFor(10);

    // Without a window manager, full screen is the display's size and back.
    m_window->setFullscreen(true);
    EXPECT_TRUE(m_window->isFullscreen());
    EXPECT_TRUE(pollUntil([this] { return m_window->getSize() == m_window->getDisplaySize(); }));
    m_window->setFullscreen(false);
    // Leaving full screen must bring back the earlier 600 x 480 and not keep the display's size.
    EXPECT_TRUE(pollUntil([this] { return m_window->getSize() == Size(600, 480); }));

    // Tests set QUARVEL_NO_DIALOG, so the box must not wait for a click.
    ASSERT_TRUE(std::getenv("QUARVEL_NO_DIALOG"));
    // The check above comes first and is fatal, so a run without the variable ends there and does
    // not reach a box that could wait. Passing means no more than that the call returns.
    m_window->displayFatalError("stop");
}
