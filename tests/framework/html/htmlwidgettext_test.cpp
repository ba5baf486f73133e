// The text of widgets built from HTML and the deferred HTML pass: the white-space rules, an
// element's text becoming widget text, inherit-text, coloured text, the text outline, and a pass
// that queues each widget once, keeps to its budget and lets the poll end when widgets keep
// re-queuing each other.
#include <framework/events/eventdispatcher.h>
#include <framework/html/htmlbox.h>
#include <framework/html/htmllayout.h>
#include <framework/html/htmlmanager.h>
#include <framework/html/htmlnode.h>

#include "framework/ui/uiwidgettextfixture.h"

namespace {

class HtmlWidgetTextTest : public WidgetTextTest
{
protected:
    void SetUp() override
    {
        WidgetTextTest::SetUp();
        g_html.init();
    }
    void TearDown() override
    {
        g_ui.terminate();
        g_html.terminate();
        WidgetTextTest::TearDown();
    }

    UIWidgetPtr loadPage(const std::string& markup)
    {
        writeFile("/modules/m/page.html", markup);
        const uint32_t id = g_html.load("m", "page.html", nullptr);
        EXPECT_NE(id, 0u);
        return g_html.getRootWidget(id);
    }

    // Polls until no widget waits for the HTML pass, at most the given number of polls.
    static int settle(const int limit = 50)
    {
        int polls = 0;
        do {
            poll();
            ++polls;
        } while (HtmlLayout::pendingUpdateCount() > 0 && polls < limit);
        return polls;
    }

    static UIWidgetPtr htmlWidget(const UIWidgetPtr& parent = g_ui.getRootWidget())
    {
        const UIWidgetPtr widget = make(parent);
        setHtmlNode(*widget, HtmlNode::create(HtmlNodeType::Element, "div"));
        return widget;
    }
};

TEST_F(HtmlWidgetTextTest, WhiteSpaceRulesShapeTheTextOfTextNodes)
{
    struct Case
    {
        const char* body;
        // The child of the div that holds the text.
        int child;
        std::string text;
        bool wrap;
        bool autoResize;
    };
    const Case cases[] = {
        // Blanks next to inline siblings stay as one space each.
        { "<span>x</span>  a  b  <span>y</span>", 2, " a b ", true, false },
        { "  a  b  ", 1, "a b", true, false },
        { "\n  a \t\n b ", 1, "a b", true, false },
        // White space alone between two inline elements is the one space between them.
        { "<b>x</b> \n <i>y</i>z", 4, "z", true, false },
        { "<b>x</b> \n <i>y</i>z", 2, " ", true, false },
    };
    for (const Case& c : cases) {
        const UIWidgetPtr div = loadPage(std::string("<html><div>") + c.body + "</div></html>");
        ASSERT_TRUE(div) << c.body;
        const UIWidgetPtr text = div->getChildByIndex(c.child);
        ASSERT_TRUE(text) << c.body;
        EXPECT_EQ(text->getText(), c.text) << c.body;
        EXPECT_EQ(text->isTextWrap(), c.wrap) << c.body;
        EXPECT_EQ(text->isTextHorizontalAutoResize(), c.autoResize) << c.body;
        EXPECT_EQ(text->isTextVerticalAutoResize(), c.autoResize) << c.body;
        // The natural size is the unwrapped text in the fixed-width font.
        EXPECT_EQ(text->getHtmlTextSize().width(), static_cast<int>(c.text.size()) * GlyphWidth) << c.body;
        settle();
        div->destroy();
    }

    struct StyleCase
    {
        const char* whiteSpace;
        std::string in;
        std::string out;
        bool wrap;
        bool autoResize;
    };
    const StyleCase styled[] = {
        { "pre-line", "x \n  y", "x \n y", true, false },
        { "pre", "\na  b", "a  b", false, true },
        { "pre-wrap", "\r\n a  b ", " a  b ", true, false },
        { "nowrap", "\na  b", "a b", false, true },
        { "unknown", " a\n\nb ", "a b", true, false },
    };
    for (const StyleCase& c : styled) {
        const UIWidgetPtr div = loadPage("<html><div></div></html>");
        ASSERT_TRUE(div);
        // A text set by a script goes through the same rules as the page's own.
        htmlNodeOf(*div)->inlineStyle()["white-space"] = c.whiteSpace;
        div->setText(c.in);
        EXPECT_EQ(div->getText(), c.out) << c.whiteSpace;
        EXPECT_EQ(div->isTextWrap(), c.wrap) << c.whiteSpace;
        EXPECT_EQ(div->isTextHorizontalAutoResize(), c.autoResize) << c.whiteSpace;
        EXPECT_EQ(div->isTextVerticalAutoResize(), c.autoResize) << c.whiteSpace;
        div->destroy();
    }
}

TEST_F(HtmlWidgetTextTest, ElementTextBecomesWidgetTextAndIsDrawnAfterThePass)
{
    // Sized boxes: placing them is the inline flow's work.
    const UIWidgetPtr div = loadPage("<html><div style='width: 200px; height: 40px'>"
                                     "<p id=para style='width: 200px; height: 20px'>hello  page</p></div></html>");
    ASSERT_TRUE(div);
    const UIWidgetPtr para = div->recursiveGetChildById("para");
    ASSERT_TRUE(para);
    const UIWidgetPtr text = para->getFirstChild();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getText(), "hello page");
    EXPECT_TRUE(text->isPhantom());
    EXPECT_LE(settle(), 3);
    EXPECT_EQ(text->getDrawText(), "hello page");
    // The text box of a block stands as wide as the block, as tall as its one line.
    EXPECT_EQ(text->getWidth(), 200);
    EXPECT_EQ(text->getHeight(), GlyphHeight);
    EXPECT_FALSE(textRecords(drawFrame()).empty());
}

TEST_F(HtmlWidgetTextTest, InheritTextTakesTheNodeTextAndDropsTheChildren)
{
    run("CALLS = {} function UIWidget:__applyOrBindHtmlAttribute(name, value) "
        "CALLS[#CALLS + 1] = name .. '=' .. value end invalidateEventCache()");
    const UIWidgetPtr div = loadPage("<html><div style='inherit-text: true'>one <b>two</b></div></html>");
    ASSERT_TRUE(div);
    EXPECT_EQ(div->getText(), "one two");
    EXPECT_EQ(div->getChildCount(), 0);
    EXPECT_EQ(eval("table.concat(CALLS, ';')"), "*text=one two");
}

TEST_F(HtmlWidgetTextTest, ColouredTextSplitsIntoRangesAndPieces)
{
    const UIWidgetPtr widget = make(g_ui.getRootWidget(), Rect(0, 0, 200, 20));
    widget->setColor(Color::white);
    run("CHANGES = 0");
    expose("w", widget);
    run("function w:onTextChange() CHANGES = CHANGES + 1 end");

    widget->setColoredText("{#ff0000, red} plain");
    EXPECT_EQ(widget->getText(), "red plain");
    using Ranges = std::vector<std::pair<int, Color>>;
    EXPECT_EQ(widget->getColorRanges(), (Ranges { { 0, Color("#ff0000") }, { 3, Color::white } }));
    EXPECT_EQ(eval("CHANGES"), "1");

    // Both colours reach the pool, each in a buffer of its own.
    std::vector<uint32_t> colors;
    for (const DrawnRecord& record : textRecords(drawFrame()))
        colors.push_back(record.color.rgba());
    EXPECT_NE(std::find(colors.begin(), colors.end(), Color("#ff0000").rgba()), colors.end());
    EXPECT_NE(std::find(colors.begin(), colors.end(), Color::white.rgba()), colors.end());

    // A range in the widget's colour follows it.
    widget->setColor(Color::green);
    EXPECT_EQ(widget->getColorRanges(), (Ranges { { 0, Color("#ff0000") }, { 3, Color::green } }));

    widget->setColoredText("{blue, [text-event]go[/text-event]}", true);
    EXPECT_EQ(widget->getText(), "go");
    EXPECT_EQ(widget->getTextEventPieces(), (std::vector<UIWidget::TextEventPiece> { { "go", 0, 2, false } }));
    EXPECT_EQ(eval("CHANGES"), "1");

    // The colour part is greedy: the piece is what follows the last comma.
    widget->setColoredText("a{#00ff00, b, c}d[text-event]open");
    EXPECT_EQ(widget->getText(), "acd[text-event]open");
    EXPECT_TRUE(widget->getTextEventPieces().empty());
    widget->setColoredText("x {#ffffff, [text-event]\x01m[/text-event] and [text-event]n[/text-event]}");
    EXPECT_EQ(widget->getText(), "x m and n");
    EXPECT_EQ(widget->getTextEventPieces(),
        (std::vector<UIWidget::TextEventPiece> { { "m", 2, 3, true }, { "n", 8, 9, false } }));

    widget->setTextOnlyUpperCase(true);
    widget->setColoredText("{#ff0000, up}");
    EXPECT_EQ(widget->getText(), "UP");

    // A plain text afterwards drops the colours, even when it equals the coloured one.
    widget->setText("UP");
    EXPECT_TRUE(widget->getColorRanges().empty());
}

TEST_F(HtmlWidgetTextTest, StrokeRemakesTheTrueTypeFontWhereTheFontNameAllows)
{
    writeFile("/data/fonts/ttf/DejaVuSans.ttf", g_resources.readFileContents("/fonts/DejaVuSans.ttf"));
    const fixtures::GlyphSheet sheet = fixtures::standardGlyphSheet();
    writeFile("/fonts/DejaVuSans_11.qvfont", fixtures::fontMarkup("DejaVuSans_11", "sheet.png", sheet));
    writeFile("/fonts/plain.qvfont", fixtures::fontMarkup("plain", "sheet.png", sheet));
    ASSERT_TRUE(g_fonts.importFont("/fonts/DejaVuSans_11"));
    ASSERT_TRUE(g_fonts.importFont("/fonts/plain"));

    const UIWidgetPtr widget = make();
    widget->setFont("DejaVuSans_11");
    widget->setStroke(2, Color::red);
    EXPECT_EQ(widget->getTTFFile(), "DejaVuSans");
    EXPECT_EQ(widget->getTTFSize(), 11);
    EXPECT_EQ(widget->getTTFStrokeWidth(), 2);
    // A TrueType font is made again from its file and size.
    widget->setStroke(1, Color::blue);
    EXPECT_EQ(widget->getTTFSize(), 11);
    EXPECT_EQ(widget->getTTFStrokeWidth(), 1);
    EXPECT_EQ(widget->getTTFStrokeColor(), Color::blue);

    // A name without a size keeps the font and only records the outline.
    widget->setFont("plain");
    widget->setStroke(3, Color::green);
    EXPECT_EQ(widget->getFontName(), "plain");
    EXPECT_EQ(widget->getTTFStrokeWidth(), 3);
    EXPECT_EQ(widget->getTTFStrokeColor(), Color::green);
}

TEST_F(HtmlWidgetTextTest, PassQueuesOnceAndKeepsToItsBudget)
{
    settle();
    const UIWidgetPtr widget = htmlWidget();
    for (int i = 0; i < 10; ++i)
        widget->scheduleHtmlUpdate(i % 2 ? UIWidget::PropHtmlLayoutScheduled : UIWidget::PropHtmlAlignmentScheduled);
    // Other flags and widgets not on HTML are not queued.
    widget->scheduleHtmlUpdate(UIWidget::PropClipping);
    make()->scheduleHtmlUpdate(UIWidget::PropHtmlLayoutScheduled);
    EXPECT_EQ(HtmlLayout::pendingUpdateCount(), 1u);
    const uint32_t generation = HtmlLayout::generation();
    poll();
    EXPECT_EQ(HtmlLayout::pendingUpdateCount(), 0u);
    EXPECT_FALSE(widget->hasProp(UIWidget::PropHtmlLayoutScheduled));
    EXPECT_FALSE(widget->hasProp(UIWidget::PropHtmlAlignmentScheduled));
    EXPECT_EQ(HtmlLayout::generation(), generation + 1);

    UIWidgetVector many;
    for (int i = 0; i < 3000; ++i) {
        many.push_back(htmlWidget(widget));
        many.back()->scheduleHtmlUpdate(UIWidget::PropHtmlLayoutScheduled);
    }
    // A destroyed widget keeps its place in the queue and is passed over.
    many[5]->destroy();
    EXPECT_EQ(HtmlLayout::pendingUpdateCount(), 3000u);
    poll();
    EXPECT_EQ(HtmlLayout::pendingUpdateCount(), 3000u - 2048u);
    EXPECT_FALSE(many[2047]->hasProp(UIWidget::PropHtmlLayoutScheduled));
    EXPECT_TRUE(many[2048]->hasProp(UIWidget::PropHtmlLayoutScheduled));
    poll();
    EXPECT_EQ(HtmlLayout::pendingUpdateCount(), 0u);
    EXPECT_FALSE(many.back()->hasProp(UIWidget::PropHtmlLayoutScheduled));

    // A refresh queues the placement of every sibling again once they were placed, and of a
    // sibling that came after the last refresh.
    const UIWidgetPtr box = htmlWidget(widget);
    const UIWidgetPtr first = htmlWidget(box);
    const UIWidgetPtr second = htmlWidget(box);
    settle();
    for (int round = 0; round < 2; ++round) {
        first->refreshHtmlAutoSize(true);
        first->refreshHtmlAutoSize(true);
        EXPECT_TRUE(second->hasProp(UIWidget::PropHtmlAlignmentScheduled)) << round;
        const UIWidgetPtr third = htmlWidget(box);
        first->refreshHtmlAutoSize(true);
        EXPECT_TRUE(third->hasProp(UIWidget::PropHtmlAlignmentScheduled)) << round;
        EXPECT_EQ(HtmlLayout::pendingUpdateCount(), 3u) << round;
        poll();
        third->destroy();
        settle();
    }
}

TEST_F(HtmlWidgetTextTest, WidgetsRequeuingEachOtherLetEveryPollEnd)
{
    // Texts that do not wrap take their size from the text.
    const UIWidgetPtr div = loadPage("<html><div style='white-space: nowrap'><i>x</i><b>y</b></div></html>");
    ASSERT_TRUE(div);
    settle();
    const UIWidgetPtr a = div->getChildByIndex(1)->getFirstChild();
    const UIWidgetPtr b = div->getChildByIndex(2)->getFirstChild();
    ASSERT_TRUE(a && b);
    expose("a", a);
    expose("b", b);
    // Each size change of one gives the other a text of another length, for ever.
    run("FLIPS = 0\n"
        "local function flip(other) FLIPS = FLIPS + 1 other:setText(#other:getText() == 1 and 'xx' or 'x') end\n"
        "function a:onGeometryChange() flip(b) end\n"
        "function b:onGeometryChange() flip(a) end\n"
        "a:setText('xyz')");
    int last = 0;
    for (int i = 0; i < 5; ++i) {
        poll();
        const int flips = std::stoi(eval("FLIPS"));
        // Each poll ends, and the next one goes on with the work.
        EXPECT_GT(flips, last);
        EXPECT_LT(flips - last, 10);
        last = flips;
    }
    run("a.onGeometryChange = nil b.onGeometryChange = nil");
    EXPECT_LT(settle(), 50);
}

} // namespace
