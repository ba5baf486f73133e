// Input events at a widget: double clicks by the time between presses, the click sound and text
// spans, the sounds map, focus rotation and the deferred shader lookup.
#include <framework/core/clock.h>
#include <framework/platform/inputevent.h>

#include "uifixture.h"

namespace {

// Calls a widget's press, click, sound and focus methods directly, or sends events through
// g_ui.inputEvent, and checks what the widget reports back. The fixture routes the client sound
// player into m_played, so sounds can be compared as a list of ids. Handlers are Lua functions:
// expose gives a widget a global name, run defines functions on it, and eval reads their counters
// and logs back as text. Time is set by hand through setMillis, which makes the gap between two
// presses exact.
class WidgetEventsTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        g_ui.setClientSoundPlayer([this](const int soundId) { m_played.push_back(soundId); });
    }

    void TearDown() override
    {
        // The tests leave the clock at made-up times, so it is updated before the base teardown
        // runs.
        g_clock.update();
        UITest::TearDown();
    }

    // The clock is set in microseconds: 1'000'150 ms becomes 1'000'150'000.
    static void setMillis(const int64_t millis) { g_clock.set(millis * 1000); }

    std::vector<int> m_played;
};

TEST_F(WidgetEventsTest, DoubleClicksFollowTheTimeBetweenLeftPresses)
{
    struct Case
    {
        const char* name;
        std::vector<int64_t> pressesAt;
        int doubleClicks;
    };
    // The limit of 200 ms is inclusive. A completed pair uses up both presses: with 0, 150, 250
    // the press at 150 completes a pair, so the one at 250 starts the next although only 100 ms
    // have passed. A press that comes too late becomes the first of a new pair itself.
    const Case cases[] = {
        { "150 ms apart", { 0, 150 }, 1 },
        { "a third press 100 ms later starts a new pair", { 0, 150, 250 }, 1 },
        { "and a fourth completes it", { 0, 150, 250, 300 }, 2 },
        { "250 ms apart", { 0, 250, 500, 750 }, 0 },
        { "just over the limit", { 0, 201 }, 0 },
        { "at the limit", { 0, 200 }, 1 },
    };
    for (const Case& c : cases) {
        // Every case starts at the same clock time again, so it needs a new widget that remembers
        // no earlier press.
        auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 50, 50));
        expose("w", widget);
        run("COUNT = 0 function w:onDoubleClick(pos) COUNT = COUNT + 1 return false end");
        for (const int64_t at : c.pressesAt) {
            setMillis(1'000'000 + at);
            widget->onMousePress(Point(10, 10), Fw::MouseLeftButton);
        }
        EXPECT_EQ(eval("COUNT"), std::to_string(c.doubleClicks)) << c.name;
        EXPECT_EQ(widget->getLastClickPosition(), Point(10, 10));
        widget->destroy();
    }

    // A right press neither starts nor completes a pair; a handled double click takes the press.
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 50, 50));
    expose("w", widget);
    run("COUNT = 0 function w:onDoubleClick() COUNT = COUNT + 1 return true end "
        "PRESSES = 0 function w:onMousePress() PRESSES = PRESSES + 1 return false end");
    // Had the right press started a pair, the left press 50 ms later would have completed it and
    // the last press would return false. The two counted presses are the right one and the first
    // left one.
    setMillis(2'000'000);
    widget->onMousePress(Point(), Fw::MouseRightButton);
    setMillis(2'000'050);
    widget->onMousePress(Point(), Fw::MouseLeftButton);
    setMillis(2'000'100);
    EXPECT_TRUE(widget->onMousePress(Point(), Fw::MouseLeftButton));
    EXPECT_EQ(eval("COUNT"), "1");
    EXPECT_EQ(eval("PRESSES"), "2") << "the handled second press does not reach onMousePress";
}

TEST_F(WidgetEventsTest, TheWindowsPressesAndReleasesGiveClicksWithSoundsAndOneDoubleClick)
{
    auto button = make(g_ui.getRootWidget(), Rect(10, 10, 50, 20));
    button->setClickSound(3);
    expose("b", button);
    run("LOG = '' function b:onClick() LOG = LOG .. 'click;' return true end "
        "function b:onDoubleClick() LOG = LOG .. 'double;' return false end");
    InputEvent event;
    // The one event is reused, so reset comes before the position and button are filled in. The
    // time is in milliseconds.
    const auto send = [&event](const Fw::InputEventType type, const int64_t at) {
        g_clock.set(at * 1000);
        event.reset(type);
        event.mousePos = Point(20, 15);
        event.mouseButton = Fw::MouseLeftButton;
        g_ui.inputEvent(event);
    };
    // The presses are 150 ms apart, so the second fires the double click. Its handler returns
    // false, so the release that follows still gives a click with its sound.
    send(Fw::MousePressInputEvent, 5'000'000);
    send(Fw::MouseReleaseInputEvent, 5'000'040);
    send(Fw::MousePressInputEvent, 5'000'150);
    send(Fw::MouseReleaseInputEvent, 5'000'190);
    EXPECT_EQ(eval("LOG"), "click;double;click;");
    EXPECT_EQ(m_played, (std::vector<int> { 3, 3 }));
}

TEST_F(WidgetEventsTest, ClicksPlayTheirSoundAndTellTheTextSpanUnderThem)
{
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 100, 20));
    widget->setClickSound(7);
    EXPECT_FALSE(widget->onClick(Point(5, 5))) << "no handler: dispatch goes on";
    EXPECT_EQ(m_played, std::vector<int> { 7 });

    // The spans overlap on purpose: (5, 5) lies in both, (20, 5) in the second only and (60, 5) in
    // neither.
    widget->setTextEvents({ { Rect(0, 0, 10, 10), "" }, { Rect(0, 0, 40, 20), "link" } });
    expose("w", widget);
    run("LOG = '' function w:onTextClick(text, pos) LOG = LOG .. text .. pos.x .. ';' end "
        "function w:onClick(pos) LOG = LOG .. 'click;' return true end");
    // Without the listener bit the spans are not asked.
    EXPECT_TRUE(widget->onClick(Point(20, 5)));
    EXPECT_EQ(eval("LOG"), "click;");

    widget->setEventListener(UIWidget::EventTextClick);
    run("LOG = ''");
    // The text handler runs before onClick and does not replace it, which gives "link20;click;"
    // for this one click.
    widget->onClick(Point(20, 5));
    // The first span holding the point decides: an empty text calls nothing.
    widget->onClick(Point(5, 5));
    widget->onClick(Point(60, 5));
    EXPECT_EQ(eval("LOG"), "link20;click;click;click;");
    EXPECT_EQ(widget->getTextByPos(Point(30, 3)), "link");
    EXPECT_EQ(widget->getTextByPos(Point(60, 3)), "");
}

TEST_F(WidgetEventsTest, TheSoundsMapStoresRemovesAndPlaysOnAppearance)
{
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 10, 10));
    widget->addSound(UIWidget::SoundDisplay, 4);
    // Event 3 is stored beside the display sound and must stay silent when the widget appears.
    widget->addSound(3, 9);
    widget->hide();
    widget->show();
    EXPECT_EQ(m_played, std::vector<int> { 4 }) << "becoming visible plays event 2";

    // Sound 0 removes the entry, and getSound gives 0 for an event without one.
    widget->addSound(3, 0);
    EXPECT_EQ(widget->getSound(3), 0);
    // Event 0 is not stored.
    widget->addSound(0, 5);
    EXPECT_EQ(widget->getSound(0), 0);
    widget->setClickSound(8);
    // Event 0 clears the whole map here, so the click sound and the display sound both go and the
    // click below plays nothing.
    widget->removeSound(0);
    EXPECT_EQ(widget->getClickSound(), 0);
    EXPECT_EQ(widget->getSound(UIWidget::SoundDisplay), 0);
    widget->onClick(Point());
    EXPECT_EQ(m_played.size(), 1u);
}

TEST_F(WidgetEventsTest, RotatingFocusWithOneCandidateFiresNothing)
{
    auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 100, 100));
    auto only = make(parent);
    auto hidden = make(parent);
    auto disabled = make(parent);
    hidden->hide();
    disabled->disable();
    // The focus is given before the Lua handlers exist, so the log holds only what the rotation
    // fires.
    parent->focusChild(only, Fw::MouseFocusReason);
    expose("p", parent);
    expose("c", only);
    run("LOG = '' function p:onChildFocusChange() LOG = LOG .. 'child;' end "
        "function c:onFocusChange(f) LOG = LOG .. tostring(f) .. ';' end");
    for (const bool rotate : { true, false }) {
        parent->focusNextChild(Fw::KeyboardFocusReason, rotate);
        parent->focusPreviousChild(Fw::KeyboardFocusReason, rotate);
    }
    EXPECT_EQ(parent->getFocusedChild(), only);
    EXPECT_EQ(eval("LOG"), "");

    // A child of another parent is refused with an error and nothing fired.
    parent->focusChild(make(), Fw::MouseFocusReason);
    EXPECT_TRUE(logged("Attempt to focus an unknown child in a UIWidget"));
    EXPECT_EQ(eval("LOG"), "");
}

TEST_F(WidgetEventsTest, ShadersAreLookedUpAtThePollAndAnEmptyNameClearsAtOnce)
{
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 10, 10));
    widget->setShader("no such shader");
    EXPECT_EQ(widget->getShaderName(), "no such shader");
    // The name is stored at once, but the shader is looked up during this poll. An unknown name
    // leaves the widget without one.
    poll();
    EXPECT_FALSE(widget->hasShader());

    widget->setShader("");
    EXPECT_EQ(widget->getShaderName(), "");
    EXPECT_FALSE(widget->hasShader());
}

} // namespace
