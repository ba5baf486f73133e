/*
 * Tests the key, modifier, mouse and cursor logic of PlatformWindow without a real window. A test
 * feeds key codes in as a platform would, and the recording window collects the input events that
 * the base sends out. Key repeats come from poll, so the repeat tests call it in a loop on real
 * time. What the base keeps as state, such as held keys and modifiers, is read through its
 * getters.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <framework/core/logger.h>
#include <framework/graphics/image.h>
#include <framework/platform/platformwindow.h>
#include <framework/stdext/time.h>

#include "nullwindow.h"

namespace {

// The platform part only records; the key state under test is the base's own.
class RecordingWindow : public NullWindow
{
public:
    // The handler holds this pointer, so a window must stay where it was built: a copy would still
    // record into the first one.
    RecordingWindow()
    {
        setOnInputEvent([this](const InputEvent& event) { events.push_back(event); });
    }

    // Stands in for a platform's message loop: each call gives held keys the chance to repeat.
    void poll() override { fireKeysPress(); }

    // Numbers cursors from 1. The base class's -1 would look like a failed load.
    int createMouseCursor(const WindowImage&, const Point&) override { return ++cursorsCreated; }

    // Lets a test hold a mouse button with no platform message behind it.
    void pressMouse(const uint8_t button) { setMouseButtonBit(button); }

    std::vector<InputEvent> events;
    int cursorsCreated { 0 };
};

std::vector<Fw::InputEventType> typesOf(const std::vector<InputEvent>& events)
{
    std::vector<Fw::InputEventType> types;
    for (const auto& event : events)
        types.push_back(event.type);
    return types;
}

} // namespace

TEST(PlatformWindow, HeldKeyRepeatsAtItsDelay)
{
    RecordingWindow window;
    window.processKeyDown(Fw::KeyA);
    window.processKeyDown(Fw::KeyA); // a second down message while held
    // The first down gives a down and a press event; the second, with the key already held, adds
    // nothing.
    ASSERT_EQ(
        typesOf(window.events), (std::vector<Fw::InputEventType> { Fw::KeyDownInputEvent, Fw::KeyPressInputEvent }));
    EXPECT_EQ(window.events[0].keyCode, Fw::KeyA);
    EXPECT_TRUE(window.events[0].keyText.empty());
    EXPECT_EQ(window.events[0].autoRepeatTicks, 0);
    EXPECT_TRUE(window.isKeyPressed(Fw::KeyA));

    const int64_t start = stdext::millis();
    while (stdext::millis() - start < 200) {
        window.poll();
        stdext::millisleep(1);
    }
    window.processKeyUp(Fw::KeyA);

    // Down, first press, at least one repeat, and the up.
    ASSERT_GE(window.events.size(), 4u);
    EXPECT_EQ(window.events.back().type, Fw::KeyUpInputEvent);
    EXPECT_FALSE(window.isKeyPressed(Fw::KeyA));

    int repeats = 0;
    int32_t previousTicks = 0;
    // Leaves out the two events from the key going down and the final up, so all in between must
    // be repeats.
    for (size_t i = 2; i + 1 < window.events.size(); ++i) {
        const InputEvent& event = window.events[i];
        ASSERT_EQ(event.type, Fw::KeyPressInputEvent);
        // The ticks count on from one repeat to the next, so their difference is the gap: 30, then
        // 61, gives 31.
        EXPECT_GE(event.autoRepeatTicks - previousTicks, 30);
        previousTicks = event.autoRepeatTicks;
        ++repeats;
    }
    // About every 30 ms over 200 ms; the poll loop's own slack only makes it fewer.
    EXPECT_GE(repeats, 3);
    // 200 / 30 is 6.67, so a seventh repeat would mean the delay was not kept.
    EXPECT_LE(repeats, 6);
}

TEST(PlatformWindow, KeyDelayChangesTheRepeatAndIgnoresCodesOutsideTheTable)
{
    RecordingWindow window;
    window.setKeyDelay(Fw::KeyB, 100);
    // A code outside the table must be dropped without touching the delay of a real key.
    window.setKeyDelay(200, 1);
    window.processKeyDown(Fw::KeyB);
    const int64_t start = stdext::millis();
    while (stdext::millis() - start < 150) {
        window.poll();
        stdext::millisleep(1);
    }
    // Down, press and one repeat at 100 ms; the next would be due at 200, after the loop has
    // ended.
    EXPECT_EQ(window.events.size(), 3u);

    window.events.clear();
    window.processKeyDown(151);
    window.processKeyDown(255);
    window.processKeyUp(200);
    // Code 0 gives no event either.
    window.processKeyDown(0);
    EXPECT_TRUE(window.events.empty());
    EXPECT_FALSE(window.isKeyPressed(151));
    EXPECT_FALSE(window.isKeyPressed(255));
}

TEST(PlatformWindow, ModifierKeysOnlySetBits)
{
    RecordingWindow window;
    window.processKeyDown(Fw::KeyCtrl);
    EXPECT_TRUE(window.events.empty());
    // Ctrl sets two bits, 0x10 and 0x01; the three other keys add the remaining ones up to 0x1F.
    EXPECT_EQ(window.getKeyboardModifiers(), 17);
    window.processKeyDown(Fw::KeyShift);
    window.processKeyDown(Fw::KeyAlt);
    window.processKeyDown(Fw::KeyMeta);
    EXPECT_EQ(window.getKeyboardModifiers(), 0x1F);

    window.processKeyDown(Fw::KeyC);
    // An ordinary key's event carries the modifiers held at that moment.
    EXPECT_EQ(window.events.front().keyboardModifiers, 0x1F);

    window.processKeyUp(Fw::KeyCtrl);
    window.processKeyUp(Fw::KeyAlt);
    // Releasing Ctrl has to clear both of its bits.
    EXPECT_EQ(window.getKeyboardModifiers(), Fw::KeyboardShiftModifier | Fw::KeyboardMetaModifier);
    // These are the down and press of C; no modifier, pressed or released, sent one.
    EXPECT_EQ(window.events.size(), 2u);
}

TEST(PlatformWindow, NumLockReleaseLetsGoOfKeypadKeysFirst)
{
    RecordingWindow window;
    window.processKeyDown(Fw::KeyNumpad8);
    window.processKeyDown(Fw::KeyNumpad2);
    window.processKeyDown(Fw::KeyNumLock);
    // Only the events of the release matter from here on.
    window.events.clear();

    window.processKeyUp(Fw::KeyNumLock);
    ASSERT_EQ(window.events.size(), 3u);
    // The keypad keys go up in a different order than they were pressed, 2 before 8, and Num Lock
    // itself comes last.
    EXPECT_EQ(window.events[0].keyCode, Fw::KeyNumpad2);
    EXPECT_EQ(window.events[1].keyCode, Fw::KeyNumpad8);
    EXPECT_EQ(window.events[2].keyCode, Fw::KeyNumLock);
    for (const auto& event : window.events)
        EXPECT_EQ(event.type, Fw::KeyUpInputEvent);
}

TEST(PlatformWindow, ReleaseAllKeysSendsOneUpEachAndClearsState)
{
    RecordingWindow window;
    window.processKeyDown(Fw::KeyA);
    window.processKeyDown(Fw::KeyF6);
    window.processKeyDown(Fw::KeyCtrl);
    window.pressMouse(Fw::MouseLeftButton);
    window.pressMouse(Fw::MouseXButton2);
    EXPECT_TRUE(window.isMouseButtonPressed(Fw::MouseLeftButton));
    EXPECT_TRUE(window.isMouseButtonPressed(Fw::MouseXButton2));
    EXPECT_FALSE(window.isMouseButtonPressed(Fw::MouseRightButton));
    window.events.clear();

    window.releaseAllKeys();
    // Two events for five held inputs: Ctrl and the mouse buttons are cleared silently.
    ASSERT_EQ(typesOf(window.events), (std::vector<Fw::InputEventType> { Fw::KeyUpInputEvent, Fw::KeyUpInputEvent }));
    EXPECT_EQ(window.events[0].keyCode, Fw::KeyA);
    EXPECT_EQ(window.events[1].keyCode, Fw::KeyF6);
    EXPECT_EQ(window.getKeyboardModifiers(), 0);
    EXPECT_FALSE(window.isMouseButtonPressed(Fw::MouseLeftButton));
    EXPECT_FALSE(window.isMouseButtonPressed(Fw::MouseXButton2));

    window.events.clear();
    // With nothing held any more, a second call must send no event.
    window.releaseAllKeys();
    EXPECT_TRUE(window.events.empty());
}

TEST(PlatformWindow, GeometryStartsUnsetAndCursorImagesAreChecked)
{
    RecordingWindow window;
    // Sizes start at -1 by -1, which means not set, while the position starts at the origin.
    EXPECT_EQ(window.getSize(), Size(-1, -1));
    EXPECT_EQ(window.getMinimumSize(), Size(-1, -1));
    EXPECT_EQ(window.getPosition(), Point(0, 0));
    EXPECT_EQ(window.getUnmaximizedSize(), Size(-1, -1));
    EXPECT_FLOAT_EQ(window.getDisplayDensity(), 1.0f);
    EXPECT_FLOAT_EQ(window.getHudScale(), 1.0f);

    // A null image is refused with -1, and the log names the file passed along with it.
    EXPECT_EQ(window.loadMouseCursor(nullptr, "cursor.png", Point()), -1);
    EXPECT_NE(
        g_logger.getHistory().back().message.find("unable to load cursor image file cursor.png"), std::string::npos);
    EXPECT_EQ(window.loadMouseCursor(Image(Size(2, 2), 3).toWindowImage(), "rgb.png", Point()), -1);
    EXPECT_NE(g_logger.getHistory().back().message.find("The cursor image must have 4 channels"), std::string::npos);
    // An image has four channels unless told otherwise. The result 1 also shows that the two
    // refused images never reached createMouseCursor, which would have counted them.
    EXPECT_EQ(window.loadMouseCursor(Image(Size(2, 2)).toWindowImage(), "ok.png", Point()), 1);
}
