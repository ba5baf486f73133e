// The CSS box of widgets built from HTML: length texts, how a width or height becomes the rect or a
// record for the layout, display and overflow (with the scroll bar made once, and only under a
// parent), the containing block of absolute widgets, inline siblings and duplicate ids.
#include <framework/html/htmlbox.h>
#include <framework/html/htmlmanager.h>
#include <framework/html/htmlnode.h>
#include <framework/qvml/qvmlnode.h>

#include "framework/ui/uifixture.h"

namespace {

// Each test writes a page into module m, loads it through the HTML manager and works on the widget
// that loadPage returns. Setters are called from C++ or from Lua, and the CSS records, geometry,
// flags and logged lines are read back. The manager starts after the UI fixture is up, and at the
// end the widgets go before it does.
class HtmlWidgetBoxTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        g_html.init();
    }
    void TearDown() override
    {
        // The UI is ended while the HTML manager still runs, and the base teardown comes last.
        g_ui.terminate();
        g_html.terminate();
        UITest::TearDown();
    }

    // Returns the widget of the page's outer div. Every call overwrites the same file, so a loop
    // can load a different page each round. A failed load gives id 0, which is only an EXPECT here
    // because ASSERT needs a void function; callers therefore assert the returned pointer.
    UIWidgetPtr loadPage(const std::string& markup)
    {
        writeFile("/modules/m/page.html", markup);
        const uint32_t id = g_html.load("m", "page.html", nullptr);
        EXPECT_NE(id, 0u);
        return g_html.getRootWidget(id);
    }
};

TEST_F(HtmlWidgetBoxTest, LengthTextsReadAsTheirUnitAndRoundedNumber)
{
    struct Case
    {
        const char* text;
        HtmlLength::Unit unit;
        int value;
    };
    // Fractions go to the nearest whole number: 12.5 becomes 13 and -3.4 becomes -3. A number
    // without a unit is pixels, and text without any number reads as 0.
    const Case cases[] = {
        { "auto", HtmlLength::Auto, 0 },
        { "fit-content", HtmlLength::FitContent, 0 },
        { "120px", HtmlLength::Px, 120 },
        { "2em", HtmlLength::Em, 2 },
        { "50%", HtmlLength::Percent, 50 },
        { "%", HtmlLength::Percent, 0 },
        { "12", HtmlLength::Px, 12 },
        { "", HtmlLength::Px, 0 },
        { "12.5px", HtmlLength::Px, 13 },
        { "-3.4em", HtmlLength::Em, -3 },
        { "abc", HtmlLength::Px, 0 },
    };
    for (const Case& c : cases) {
        const HtmlLength length = HtmlLength::parse(c.text);
        EXPECT_EQ(length.unit, c.unit) << c.text;
        EXPECT_EQ(length.value, c.value) << c.text;
        // Parsing alone resolves nothing and queues nothing; setSizeFromCss decides that from the
        // widget, as the next test shows.
        EXPECT_EQ(length.resolved, -1) << c.text;
        EXPECT_FALSE(length.pending) << c.text;
    }
}

TEST_F(HtmlWidgetBoxTest, SizesBecomeRectsOrRecordsForTheLayout)
{
    struct Case
    {
        const char* display;
        // The box is taken out of its parent before the size is set, so the layout has nothing to
        // measure it against.
        bool detached;
        bool horizontal;
        const char* text;
        // The unit in the record afterwards, which can differ from the text: "auto" turns into
        // FitContent for an inline width or a block height.
        HtmlLength::Unit unit;
        bool pending;
        // -1: the rect keeps its size.
        int size;
        // For a length this is the size with padding, for a percentage the bare number.
        int value;
        // The length without padding, or -1 while no pixel size is known. For "120px" the value is
        // 120 + 5 + 7 = 132 and this stays 120.
        int resolved;
    };
    // Only an attached block leaves a percentage or an auto width pending. An inline box keeps 50%
    // as a record without queuing it, and a detached block does the same with auto.
    const Case cases[] = {
        { "inline", false, true, "50%", HtmlLength::Percent, false, -1, 50, -1 },
        { "block", false, true, "50%", HtmlLength::Percent, true, -1, 50, -1 },
        { "block", true, true, "auto", HtmlLength::Auto, false, -1, 0, -1 },
        { "block", false, true, "auto", HtmlLength::Auto, true, -1, 0, -1 },
        { "inline", false, true, "auto", HtmlLength::FitContent, true, -1, 0, -1 },
        { "block", false, false, "auto", HtmlLength::FitContent, true, -1, 0, -1 },
        { "block", false, true, " FIT-CONTENT ", HtmlLength::FitContent, true, -1, 0, -1 },
        // The padding (5 left, 7 right, 2 top, 3 bottom) is added to a pixel size.
        { "block", false, true, "120px", HtmlLength::Px, false, 132, 132, 120 },
        { "block", false, true, "2em", HtmlLength::Em, false, 14, 14, 2 },
        { "block", false, true, "12", HtmlLength::Px, false, 24, 24, 12 },
        { "block", false, true, "", HtmlLength::Px, false, 12, 12, 0 },
        { "block", false, false, "40px", HtmlLength::Px, false, 45, 45, 40 },
    };
    for (const Case& c : cases) {
        const UIWidgetPtr outer = loadPage(std::string("<html><div><div id=box style='display: ") + c.display
            + "; padding-left: 5; padding-right: 7; padding-top: 2; padding-bottom: 3'></div></div></html>");
        ASSERT_TRUE(outer);
        const UIWidgetPtr box = outer->getChildById("box");
        ASSERT_TRUE(box);
        if (c.detached)
            outer->removeChild(box);
        // Taken after the removal, so that rows with size -1 compare against the rect just before
        // the call under test.
        const Size before = box->getSize();
        box->setSizeFromCss(c.horizontal, c.text);
        const HtmlLength& record = c.horizontal ? box->getCssWidth() : box->getCssHeight();
        const std::string label = std::string(c.display) + " " + c.text;
        EXPECT_EQ(record.unit, c.unit) << label;
        EXPECT_EQ(record.pending, c.pending) << label;
        EXPECT_EQ(record.value, c.value) << label;
        EXPECT_EQ(record.resolved, c.resolved) << label;
        const int side = c.horizontal ? box->getWidth() : box->getHeight();
        EXPECT_EQ(side, c.size < 0 ? (c.horizontal ? before.width() : before.height()) : c.size) << label;
        // Later style passes see what the script set.
        EXPECT_EQ(htmlNodeOf(*box)->getStyle(c.horizontal ? "width" : "height"), c.text) << label;
        outer->destroy();
        // Destroying the outer widget does not reach a box that was detached, so the box is
        // destroyed by itself.
        box->destroy();
    }

    // From Lua a number arrives as text; a widget not on HTML takes pixels without padding.
    const UIWidgetPtr plain = make();
    // Padding that would show up if it were added: the width must come out as 30, not 34.
    plain->setPaddingLeft(4);
    expose("plain", plain);
    run("plain:setWidth(30) plain:setHeight('7px')");
    EXPECT_EQ(plain->getSize(), Size(30, 7));
}

// Changing the position type works the sizes out again. If that started from the stored 60 instead
// of the 50px of the style, the padding of 4 + 6 would be counted twice and give 70.
TEST_F(HtmlWidgetBoxTest, AbsolutePositionSizesAutoToContentWithoutAddingPaddingTwice)
{
    const UIWidgetPtr outer = loadPage("<html><div><div id=box style='display: block; padding-left: 4; "
                                       "padding-right: 6; width: 50px; height: auto'></div></div></html>");
    ASSERT_TRUE(outer);
    const UIWidgetPtr box = outer->getChildById("box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->getWidth(), 60);
    box->setPositionType(UIWidget::PositionAbsolute);
    EXPECT_EQ(box->getWidth(), 60);
    EXPECT_EQ(box->getCssWidth().value, 60);
    EXPECT_EQ(box->getCssHeight().unit, HtmlLength::FitContent);

    // An attached block that is not absolute keeps Auto for its width; an absolute one is sized to
    // its content instead.
    box->setSizeFromCss(true, "auto");
    EXPECT_EQ(box->getCssWidth().unit, HtmlLength::FitContent);
}

TEST_F(HtmlWidgetBoxTest, DisplayShowsAndHidesAndQueuesThePlacement)
{
    const UIWidgetPtr outer = loadPage("<html><div><span id=s></span></div></html>");
    ASSERT_TRUE(outer);
    const UIWidgetPtr span = outer->getChildById("s");
    ASSERT_TRUE(span);
    // Runs the placement queued by loading, so that the flag checked below can only come from
    // setDisplay.
    poll();
    expose("s", span);
    run("s:setDisplay(0)");
    EXPECT_FALSE(span->isVisible());
    EXPECT_EQ(eval("s:getDisplay()"), "0");
    EXPECT_TRUE(span->hasProp(UIWidget::PropHtmlAlignmentScheduled));
    span->setDisplay(UIWidget::DisplayBlock);
    EXPECT_TRUE(span->isVisible());
    // Between two displays that both show, visibility is left as it is.
    span->hide();
    span->setDisplay(UIWidget::DisplayFlex);
    EXPECT_FALSE(span->isVisible());
    // The poll carries out the queued placement and clears its flag.
    poll();
    EXPECT_FALSE(span->hasProp(UIWidget::PropHtmlAlignmentScheduled));
}

TEST_F(HtmlWidgetBoxTest, OverflowScrollMakesOneBarBesideTheWidget)
{
    // The bar is made from a style of this name, so the style has to exist before the first switch
    // to scroll.
    g_ui.importStyleFromQVML(QVMLNode::create("VerticalScrollBar < UIWidget"));
    // These Lua methods only log their calls, which lets the test check both their order and that
    // they ran once.
    run("CALLS = {}\n"
        "function UIWidget:setVerticalScrollBar(bar) CALLS[#CALLS + 1] = 'bar:' .. bar:getStyleName() end\n"
        "function UIWidget:setStep(step) CALLS[#CALLS + 1] = 'step:' .. step end\n"
        "function UIWidget:setPixelsScroll(on) CALLS[#CALLS + 1] = 'pixels:' .. tostring(on) end\n"
        "invalidateEventCache()");
    const UIWidgetPtr outer = loadPage("<html><div layout=anchor><p id=a></p><p id=b></p></div></html>");
    ASSERT_TRUE(outer);
    const UIWidgetPtr a = outer->getChildById("a");
    ASSERT_TRUE(a);
    ASSERT_EQ(outer->getChildCount(), 2);

    expose("a", a);
    // The second call asks for the same mode in other letter case and must add neither a bar nor
    // more calls.
    run("a:setOverflow('SCROLL') a:setOverflow('scroll')");
    EXPECT_EQ(a->getOverflow(), UIWidget::OverflowScroll);
    EXPECT_TRUE(a->isClipping());
    ASSERT_EQ(outer->getChildCount(), 3);
    // Child indexes count from 1, so the bar stands directly after a and before b, not at the end.
    const UIWidgetPtr bar = outer->getChildByIndex(2);
    EXPECT_EQ(bar, a->getVerticalScrollBar());
    EXPECT_EQ(bar->getStyleName(), "VerticalScrollBar");
    // Out of the flow, the bar takes no place among the paragraphs.
    EXPECT_FALSE(bar->isInFlow());
    EXPECT_EQ(bar->getAnchors().size(), 3u);
    EXPECT_EQ(eval("table.concat(CALLS, ' ')"), "bar:VerticalScrollBar step:48 pixels:true");

    // Leaving scroll keeps the bar, and coming back uses it again.
    a->setOverflow("visible");
    EXPECT_FALSE(a->isClipping());
    a->setOverflow("scroll");
    EXPECT_EQ(outer->getChildCount(), 3);
    EXPECT_EQ(a->getVerticalScrollBar(), bar);

    struct Case
    {
        const char* text;
        UIWidget::OverflowType mode;
        bool clips;
    };
    // Letter case is ignored, auto does not clip, and an unknown word falls back to visible.
    const Case cases[] = {
        { "hidden", UIWidget::OverflowHidden, true },
        { "auto", UIWidget::OverflowAuto, false },
        { "Clip", UIWidget::OverflowClip, true },
        { "whatever", UIWidget::OverflowVisible, false },
    };
    for (const Case& c : cases) {
        a->setOverflow(c.text);
        EXPECT_EQ(a->getOverflow(), c.mode) << c.text;
        EXPECT_EQ(a->isClipping(), c.clips) << c.text;
    }

    // Without a parent the mode is kept and no bar is made.
    outer->removeChild(a);
    a->setOverflow("scroll");
    EXPECT_EQ(a->getOverflow(), UIWidget::OverflowScroll);
    // The two left are b and the bar made earlier, which stays with the old parent.
    EXPECT_EQ(outer->getChildCount(), 2);
    // No bar was even attempted: a failed creation would have been logged.
    EXPECT_EQ(countLogged("Failed to create widget"), 0u);
    a->destroy();
}

// Both questions are asked of one small tree while a single property changes at a time, so each
// answer can be traced to the step before it.
TEST_F(HtmlWidgetBoxTest, PositionedParentAndInlineSiblings)
{
    const UIWidgetPtr outer = loadPage("<html><div id=top><div id=mid><div id=inner>"
                                       "<span id=abs></span><span id=s1></span></div></div></div></html>");
    ASSERT_TRUE(outer);
    const UIWidgetPtr mid = outer->recursiveGetChildById("mid");
    const UIWidgetPtr inner = outer->recursiveGetChildById("inner");
    const UIWidgetPtr abs = outer->recursiveGetChildById("abs");
    const UIWidgetPtr s1 = outer->recursiveGetChildById("s1");
    ASSERT_TRUE(mid && inner && abs && s1);

    // While the span is static, its direct parent is the answer, positioned or not.
    EXPECT_EQ(abs->getPositionedParent(), inner);
    abs->setPositionType(UIWidget::PositionAbsolute);
    // No positioned ancestor: the topmost one.
    EXPECT_EQ(abs->getPositionedParent(), g_ui.getRootWidget());
    mid->setPositionType(UIWidget::PositionRelative);
    // The search passes over inner, which is still static, and stops at the nearest positioned
    // ancestor.
    EXPECT_EQ(abs->getPositionedParent(), mid);

    // The absolute sibling does not count; a second inline one does.
    EXPECT_FALSE(s1->hasInlineSibling());
    abs->setPositionType(UIWidget::PositionStatic);
    EXPECT_TRUE(s1->hasInlineSibling());
    abs->setFloat(1);
    EXPECT_FALSE(s1->hasInlineSibling());
    // The float is reset first, so that the next answer depends on the display alone.
    abs->setFloat(0);
    abs->setDisplay(UIWidget::DisplayNone);
    EXPECT_FALSE(s1->hasInlineSibling());
    abs->setDisplay(UIWidget::DisplayInlineBlock);
    EXPECT_TRUE(s1->hasInlineSibling());
    // The widget asked must be inline itself; its inline sibling no longer helps once it is a
    // block.
    s1->setDisplay(UIWidget::DisplayBlock);
    EXPECT_FALSE(s1->hasInlineSibling());
}

TEST_F(HtmlWidgetBoxTest, DuplicateIdsAreReassignedWithAWarningNamingThePage)
{
    const UIWidgetPtr outer = loadPage("<html><div><p id=twin></p><p id=twin></p><p id=solo></p></div></html>");
    ASSERT_TRUE(outer);
    ASSERT_EQ(outer->getChildCount(), 3);
    const UIWidgetPtr first = outer->getChildByIndex(1);
    const UIWidgetPtr second = outer->getChildByIndex(2);
    // The page's id index names the element registered last: that one keeps the id, the one
    // before it gives it up.
    EXPECT_EQ(second->getId(), "twin");
    // The element that loses its id takes its generated HTML id as widget id, so both read the
    // same.
    EXPECT_TRUE(first->getHtmlId().starts_with("html_"));
    EXPECT_EQ(first->getId(), first->getHtmlId());
    EXPECT_EQ(outer->getChildByIndex(3)->getId(), "solo");
    EXPECT_EQ(
        countLogged("[page.html] Duplicate id 'twin' detected. Widget id reassigned to '" + first->getHtmlId() + "'."),
        1u);
    // Together with the exact text above, this shows that the clash is reported once and that solo
    // causes no warning.
    EXPECT_EQ(countLogged("Duplicate id"), 1u);
    // Generated ids count up across widgets.
    const int firstNumber = std::stoi(first->getHtmlId().substr(5));
    // The second element has a generated id as well, although its widget id stays twin. Dropping
    // the five characters of "html_" leaves the number.
    EXPECT_EQ(std::stoi(second->getHtmlId().substr(5)), firstNumber + 1);
}

} // namespace
