// The box update and table layout of pages built from HTML, against sizes worked out by hand: the
// 2-pixel rule of content sizes, text widths in a fit-content parent and in a cell, percent and
// auto sizes, span attributes, the two table passes on a 3 x 3 table with spans, the column
// fallback, all-fixed columns; and every page of the HTML corpus settling within a bounded number
// of polls.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <framework/html/htmlbox.h>
#include <framework/html/htmllayout.h>
#include <framework/html/htmlmanager.h>
#include <framework/html/htmlnode.h>
#include <framework/html/htmltable.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/ui/uianchorlayout.h>

#include "framework/ui/uiwidgettextfixture.h"

namespace {

namespace fs = std::filesystem;

// Display values and content sizes as a page's own style sheet would give them.
constexpr const char* PageStyle = R"(<style>
div, p, ul, ol, h1, h2, form, body { display: block; width: auto; height: fit-content }
li { display: list-item; width: auto; height: fit-content }
span, a, b, i, em, strong, label, code { display: inline; width: fit-content; height: fit-content }
table { display: table; height: fit-content }
tbody, thead, tfoot { display: table-row-group; width: auto; height: fit-content }
tr { display: table-row; width: auto; height: fit-content }
td, th { display: table-cell; width: auto; height: fit-content }
caption { display: table-caption; width: auto; height: fit-content }
</style>)";

class HtmlLayoutTest : public WidgetTextTest
{
protected:
    void SetUp() override
    {
        WidgetTextTest::SetUp();
        g_html.init();
        // HTML widgets place their children by anchors, as the interface's HTML style gives them.
        QVMLNodePtr style = QVMLNode::create("UIHTML < UIWidget");
        style->addChild(QVMLNode::create("layout", "anchor"));
        g_ui.importStyleFromQVML(style);
    }
    void TearDown() override
    {
        g_ui.terminate();
        g_html.terminate();
        WidgetTextTest::TearDown();
    }

    // The content in an 800 pixel wide page box, with the page style sheet.
    UIWidgetPtr loadPage(const std::string& content)
    {
        const std::string markup = R"(<html><div id="page" style="display: block; width: 800px">)" + content + "</div>"
            + PageStyle + "</html>";
        writeFile("/modules/m/page.html", markup);
        const uint32_t id = g_html.load("m", "page.html", nullptr);
        EXPECT_NE(id, 0u);
        return g_html.getRootWidget(id);
    }

    static void collectRects(const UIWidgetPtr& widget, std::vector<Rect>& rects)
    {
        rects.push_back(widget->getRect());
        for (const UIWidgetPtr& child : widget->getChildren())
            collectRects(child, rects);
    }

    // Polls until no widget waits for the HTML pass and a poll changes no rect; the number of
    // polls it took, or limit + 1 when the page was still changing.
    static int settle(const UIWidgetPtr& root, const int limit = 60)
    {
        std::vector<Rect> before;
        collectRects(root, before);
        for (int polls = 1; polls <= limit; ++polls) {
            poll();
            std::vector<Rect> after;
            collectRects(root, after);
            if (HtmlLayout::pendingUpdateCount() == 0 && after == before)
                return polls;
            before = std::move(after);
        }
        return limit + 1;
    }

    static UIWidgetPtr byId(const UIWidgetPtr& root, const std::string& id)
    {
        UIWidgetPtr widget = root->getId() == id ? root : root->recursiveGetChildById(id);
        EXPECT_TRUE(widget) << id;
        return widget ? widget : std::make_shared<UIWidget>();
    }

    static Size sizeOf(const UIWidgetPtr& root, const std::string& id) { return byId(root, id)->getSize(); }

    // The first text-node widget below the widget.
    static UIWidgetPtr textOf(const UIWidgetPtr& widget)
    {
        for (const UIWidgetPtr& child : widget->getChildren()) {
            if (htmlNodeOf(*child) && htmlNodeOf(*child)->type() == HtmlNodeType::Text)
                return child;
        }
        ADD_FAILURE() << "no text under " << widget->getId();
        return std::make_shared<UIWidget>();
    }
};

TEST_F(HtmlLayoutTest, AFlexItemKeepsAWidthOnePixelOffItsContentAndTakesTwo)
{
    auto page = loadPage(
        R"(<div id="row" style="display: flex; width: 400px">)"
        R"(<div id="item" style="width: fit-content"><div style="width: 40px; height: 10px"></div></div></div>)");
    ASSERT_LE(settle(page), 60);
    const UIWidgetPtr row = byId(page, "row");
    const UIWidgetPtr item = byId(page, "item");
    ASSERT_EQ(item->getWidth(), 40);
    // The width the item was left with, against what the box update makes of it in the running
    // flex layout.
    const std::pair<int, int> cases[] = { { 41, 41 }, { 39, 39 }, { 40, 40 }, { 42, 40 }, { 38, 40 }, { 90, 40 } };
    for (const auto& [width, expected] : cases) {
        item->resize(width, item->getHeight());
        item->cssWidth().pending = true;
        row->layoutFlex();
        EXPECT_EQ(item->getWidth(), expected) << width;
        EXPECT_EQ(item->getCssWidth().unit, HtmlLength::FitContent) << width;
        EXPECT_EQ(item->getCssWidth().resolved, expected) << width;
        EXPECT_FALSE(item->getCssWidth().pending) << width;
    }
}

TEST_F(HtmlLayoutTest, TextTakesItsOwnWidthInAFitContentParentAndTheCellsInACell)
{
    struct Case
    {
        const char* body;
        int textWidth;
        int boxWidth;
    };
    // Glyphs are 6 pixels wide: "hello" is 30, "a much longer text" 108.
    const Case cases[] = {
        { R"(<div id="box" style="width: fit-content; padding: 3px">hello</div>)", 30, 36 },
        { R"(<div id="box" style="width: 200px">hello</div>)", 200, 200 },
        { R"(<span id="box">hello</span>)", 30, 30 },
        { R"(<table style="width: 40px"><tr><td id="box" style="width: fit-content">a much longer text</td></tr></table>)",
            40, 40 },
        { R"(<table style="width: 200px"><tr><td id="box" style="width: fit-content">hello</td></tr></table>)", 30,
            200 },
    };
    for (const Case& c : cases) {
        auto page = loadPage(c.body);
        ASSERT_LE(settle(page), 60) << c.body;
        const UIWidgetPtr box = byId(page, "box");
        EXPECT_EQ(textOf(box)->getWidth(), c.textWidth) << c.body;
        EXPECT_EQ(box->getWidth(), c.boxWidth) << c.body;
        g_html.destroy(htmlDocumentOf(*page));
    }
}

TEST_F(HtmlLayoutTest, TextMeasuredToItsWidthStaysOnOneLineWithSpacedGlyphs)
{
    for (const int spacing : { 1, 2 }) {
        const BitmapFontPtr font = importSpacedFont(spacing);
        const std::string name = font->getName();
        g_fonts.setDefaultWidgetFont(font);
        const int alpha = font->calculateTextBoxSize("alpha").width();
        struct Case
        {
            std::string body;
            bool broken;
        };
        const Case cases[] = {
            { R"(<p id="box" style="width: fit-content">alpha</p>)", false },
            { R"(<table style="width: 240px"><tr><td id="box">One</td><td>Two</td></tr></table>)", false },
            { R"(<table style="width: 240px"><tr><td>One</td><td id="box">Two</td></tr></table>)", false },
            { R"(<div id="box" style="width: )" + std::to_string(alpha) + R"(px">alpha</div>)", false },
            { R"(<div id="box" style="width: )" + std::to_string(alpha - 1) + R"(px">alpha</div>)", true },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(name + " " + c.body);
            auto page = loadPage(c.body);
            ASSERT_LE(settle(page), 60);
            const UIWidgetPtr text = textOf(byId(page, "box"));
            EXPECT_EQ(text->getDrawText().find('\n') != std::string::npos, c.broken) << text->getDrawText();
            g_html.destroy(htmlDocumentOf(*page));
        }
    }
}

TEST_F(HtmlLayoutTest, AMovedFlexContainerTakesItsItemsAlongInTheSameCycle)
{
    auto page = loadPage(
        R"(<div id="row" style="display: flex; width: 300px; height: 40px">)"
        R"(<div id="a" style="width: 50px; height: 20px"><div id="inner" style="width: 10px; height: 5px"></div></div>)"
        R"(<div id="b" style="width: 60px; height: 30px"></div></div>)");
    ASSERT_LE(settle(page), 60);
    const UIWidgetPtr row = byId(page, "row");
    const auto placesInRow = [&] {
        std::vector<Rect> places;
        for (const char* id : { "a", "inner", "b" })
            places.push_back(byId(page, id)->getRect().translated(-row->getPosition()));
        return places;
    };
    const std::vector<Rect> before = placesInRow();
    ASSERT_NE(before[1], before[2]);
    for (const Point& offset : { Point(7, 5), Point(-3, 11) }) {
        SCOPED_TRACE(offset);
        row->setRect(row->getRect().translated(offset));
        EXPECT_EQ(placesInRow(), before) << "read before any poll";
        ASSERT_LE(settle(page), 60);
        EXPECT_EQ(placesInRow(), before) << "after the layout ran";
    }
    // A change of size is the layout's to follow, not a shift.
    const Rect itemBefore = byId(page, "b")->getRect();
    row->setRect(Rect(row->getPosition() + Point(4, 0), Size(row->getWidth() + 10, row->getHeight())));
    EXPECT_EQ(byId(page, "b")->getRect(), itemBefore);
}

TEST_F(HtmlLayoutTest, OneSpaceStaysBetweenInlineSiblingsAndNoneBesideBlocks)
{
    // Glyphs and the space are 6 pixels wide.
    struct Case
    {
        const char* body;
        // The second element's left edge against the first's (-1: not looked at), and the children
        // of the box.
        int gap;
        size_t children;
    };
    const Case cases[] = {
        { R"(<p id="box"><span id="a">one</span> <span id="b">two</span></p>)", 24, 3 },
        { "<p id=\"box\"><span id=\"a\">one</span>\n   <b id=\"b\">two</b></p>", 24, 3 },
        { R"(<p id="box"><span id="a">one</span><span id="b">two</span></p>)", 18, 2 },
        { R"(<p id="box"><span id="a">one</span> <span id="b" style="display: inline-block">two</span></p>)", 24, 3 },
        // Beside a block, in a flex row and at the end of the parent the white space shows nowhere.
        { R"(<div id="box"><span id="a">one</span> <div id="b">two</div> </div>)", -1, 2 },
        { R"(<div id="box" style="display: flex"><span id="a">one</span> <span id="b">two</span></div>)", 18, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto page = loadPage(c.body);
        ASSERT_LE(settle(page), 60);
        const UIWidgetPtr box = byId(page, "box");
        EXPECT_EQ(box->getChildCount(), c.children);
        if (c.gap >= 0)
            EXPECT_EQ(byId(page, "b")->getX() - byId(page, "a")->getX(), c.gap);
        EXPECT_EQ(htmlNodeOf(*box)->children().size(), c.children);
        g_html.destroy(htmlDocumentOf(*page));
    }

    // A page of blocks laid out one under the other, white space between them or not.
    auto spaced
        = loadPage("<div id=\"x\" style=\"height: 10px\"></div>\n  <div id=\"y\" style=\"height: 7px\"></div>\n");
    ASSERT_LE(settle(spaced), 60);
    EXPECT_EQ(byId(spaced, "y")->getY() - byId(spaced, "x")->getY(), 10);
    EXPECT_EQ(byId(spaced, "page")->getChildCount(), 2u);
}

TEST_F(HtmlLayoutTest, AChildOutsideItsBoxDrawsWhereTheBoxLetsItsOverflowShow)
{
    struct Case
    {
        const char* name;
        bool parentOnHtml;
        const char* overflow;
        Rect child;
        bool drawn;
    };
    const Case cases[] = {
        { "outside a box with visible overflow", true, "visible", Rect(150, 10, 20, 20), true },
        { "half outside it", true, "visible", Rect(90, 10, 20, 20), true },
        { "outside a box with hidden overflow", true, "hidden", Rect(150, 10, 20, 20), false },
        { "inside a box with hidden overflow", true, "hidden", Rect(10, 10, 20, 20), true },
        { "outside a plain widget", false, nullptr, Rect(150, 10, 20, 20), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 100, 100));
        if (c.parentOnHtml) {
            setHtmlNode(*parent, HtmlNode::create(HtmlNodeType::Element, "div"));
            parent->setOverflow(c.overflow);
        }
        auto child = make(parent, c.child);
        setHtmlNode(*child, HtmlNode::create(HtmlNodeType::Element, "span"));
        child->setBackgroundColor(Color::red);
        const std::vector<DrawnRecord> drawn = inColor(drawFrame(), Color::red);
        ASSERT_EQ(drawn.size(), c.drawn ? 1u : 0u);
        if (c.drawn)
            EXPECT_EQ(drawn.front().bounds, c.child);
        parent->destroy();
    }

    // An HTML box that has no size yet is not skipped: what it holds still draws.
    auto box = make(g_ui.getRootWidget(), Rect(0, 0, 100, 100));
    setHtmlNode(*box, HtmlNode::create(HtmlNodeType::Element, "div"));
    box->setOverflow("visible");
    auto empty = make(box);
    setHtmlNode(*empty, HtmlNode::create(HtmlNodeType::Element, "span"));
    ASSERT_FALSE(empty->getRect().isValid());
    auto inner = make(empty, Rect(10, 10, 5, 5));
    setHtmlNode(*inner, HtmlNode::create(HtmlNodeType::Element, "b"));
    inner->setBackgroundColor(Color::red);
    EXPECT_EQ(inColor(drawFrame(), Color::red).size(), 1u);
    setHtmlNode(*empty, nullptr);
    EXPECT_EQ(inColor(drawFrame(), Color::red).size(), 0u) << "a plain widget without a size is skipped";
}

TEST_F(HtmlLayoutTest, PercentAndAutoSizesFollowTheContainingBlock)
{
    auto page = loadPage(R"(
        <div id="outer" style="position: relative; padding: 10px; width: 300px; height: 200px">
          <div id="auto"><div id="inner" style="padding: 5px"></div></div>
          <div id="half" style="width: 50%; height: 25%"></div>
          <div id="abs" style="position: absolute; left: 10%; right: 20px; top: 4px; bottom: 6px"></div>
        </div>)");
    ASSERT_LE(settle(page), 60);
    // outer: a rect of 300 x 200 (the padding follows the width here), a content box of 280 x 180.
    ASSERT_EQ(sizeOf(page, "outer"), Size(300, 200));
    EXPECT_EQ(sizeOf(page, "auto").width(), 280);
    EXPECT_EQ(sizeOf(page, "inner").width(), 280);
    EXPECT_EQ(sizeOf(page, "half"), Size(140, 45));
    // Absolute against outer's rect: left 10% of 300 is 30, the width what the offsets leave:
    // 300 - 30 - 20; the height 200 - 4 - 6. It stands at the offsets inside outer.
    const UIWidgetPtr abs = byId(page, "abs");
    EXPECT_EQ(abs->getSize(), Size(250, 190));
    EXPECT_EQ(abs->getCssOffsetPixels(UIWidget::SideLeft), 30);
    EXPECT_EQ(abs->getPosition() - byId(page, "outer")->getPosition(), Point(30, 4));
}

TEST_F(HtmlLayoutTest, SpanAttributesAreHeldToTheirLimits)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> attributes;
        uint32_t colspan;
        uint32_t rowspan;
    };
    const Case cases[] = {
        { {}, 1, 1 },
        { { { "colspan", "0" }, { "rowspan", "-2" } }, 1, 1 },
        { { { "colspan", "5000" }, { "rowspan", "1000" } }, 1000, 1000 },
        { { { "colspan", "2.5" }, { "rowspan", "x" } }, 3, 1 },
        { { { "colrows", "4" } }, 1, 4 },
        { { { "rowspan", "2" }, { "colrows", "4" } }, 1, 2 },
        { { { "colspan", "" }, { "colrows", "" } }, 1, 1 },
    };
    for (const Case& c : cases) {
        const HtmlNodePtr node = HtmlNode::create(HtmlNodeType::Element, "td");
        for (const auto& [name, value] : c.attributes)
            node->setAttr(name, value);
        EXPECT_EQ(htmltable::readSpanAttribute(htmltable::MaxSpan, node, "colspan", {}), c.colspan);
        EXPECT_EQ(htmltable::readSpanAttribute(htmltable::MaxSpan, node, "rowspan", "colrows"), c.rowspan);
    }
}

// A 3 x 3 table: A spans two columns, C two rows, so F and G of the last row move right past C.
constexpr const char* SpannedTable
    = R"(<table id="t" style="width: 300px">)"
      R"(<tr id="r0"><td id="A" colspan="2"><div style="width: 100px; height: 20px"></div></td>)"
      R"(<td id="B"><div style="width: 50px; height: 20px"></div></td></tr>)"
      R"(<tr id="r1"><td id="C" rowspan="2"><div style="width: 40px; height: 50px"></div></td>)"
      R"(<td id="D"><div style="width: 60px; height: 20px"></div></td>)"
      R"(<td id="E"><div style="width: 30px; height: 20px"></div></td></tr>)"
      R"(<tr id="r2"><td id="F"><div style="width: 60px; height: 10px"></div></td>)"
      R"(<td id="G"><div style="width: 30px; height: 30px"></div></td></tr></table>)";

TEST_F(HtmlLayoutTest, TheGridPassSizesASpannedTable)
{
    auto page = loadPage(SpannedTable);
    ASSERT_LE(settle(page), 60);
    const UIWidgetPtr table = byId(page, "t");
    for (const char* id : { "A", "B", "C", "D", "E", "F", "G" })
        byId(page, id)->resize(byId(page, id)->getChildren().front()->getWidth(), 0);
    HtmlLayout::layoutTable(*table);
    // Minimum widths per column: A's 100 shared by columns 0 and 1 (50 each), C 40, D and F 60,
    // B 50: 50, 60, 50. The 140 left of 300 go 47, 47, 46. Row heights: 20; C's 50 over two rows
    // gives 25 to rows 1 and 2, G's 30 makes row 2 30.
    const std::vector<std::pair<std::string, Size>> expected = {
        { "A", Size(204, 20) },
        { "B", Size(96, 20) },
        { "C", Size(97, 25) },
        { "D", Size(107, 25) },
        { "E", Size(96, 25) },
        { "F", Size(107, 30) },
        { "G", Size(96, 30) },
        { "r0", Size(300, 20) },
        { "r1", Size(300, 25) },
        { "r2", Size(300, 30) },
        { "t", Size(300, 75) },
    };
    for (const auto& [id, size] : expected)
        EXPECT_EQ(sizeOf(page, id), size) << id;
}

TEST_F(HtmlLayoutTest, ASpannedTableSettlesWithItsSpansHeld)
{
    auto page = loadPage(SpannedTable);
    ASSERT_LE(settle(page), 60);
    // The column pass works on the grid: A covers columns 0 and 1, C covers column 0 of rows 1
    // and 2, so F and G stand in columns 1 and 2. The widest contents per column are 50 (A's 100
    // shared by two, C's 40), 60 and 50; none asks more than a third of 300, so each takes 100.
    // A spanning cell takes the widths of its columns; the cells after C's span stand past it.
    const std::vector<std::pair<std::string, Rect>> expected = {
        { "t", Rect(0, 0, 300, 75) },
        { "r0", Rect(0, 0, 300, 20) },
        { "r1", Rect(0, 20, 300, 25) },
        { "r2", Rect(0, 45, 300, 30) },
        { "A", Rect(0, 0, 200, 20) },
        { "B", Rect(200, 0, 100, 20) },
        { "C", Rect(0, 20, 100, 25) },
        { "D", Rect(100, 20, 100, 25) },
        { "E", Rect(200, 20, 100, 25) },
        { "F", Rect(100, 45, 100, 30) },
        { "G", Rect(200, 45, 100, 30) },
    };
    const Point origin = byId(page, "t")->getPosition();
    for (const auto& [id, rect] : expected) {
        Rect actual = byId(page, id)->getRect();
        actual.translate(-origin.x, -origin.y);
        EXPECT_EQ(actual, rect) << id;
    }

    // Padded cells: a span of three over the columns the rows below ask for, and the cell after a
    // two-row span past the spanning cell.
    auto padded = loadPage(
        R"(<table id="t2" style="width: 300px"><tr><td id="wide" colspan="3" style="padding: 4px">w</td></tr>)"
        R"(<tr><td id="tall" rowspan="2" style="width: 52px; padding: 4px">t</td><td id="m" style="width: 52px; padding: 4px">m</td><td id="n">n</td></tr>)"
        R"(<tr><td id="p" style="padding: 2px">p</td><td id="q">q</td></tr></table>)");
    ASSERT_LE(settle(padded), 60);
    const Point corner = byId(padded, "t2")->getPosition();
    const auto placed = [&](const char* id) { return byId(padded, id)->getRect().translated(-corner); };
    // Columns of 60 (tall's 52 and its padding), 60 (m's) and the 180 left; a cell's rect is its
    // columns less its padding, and cells follow each other's rects. p stands past tall's rect.
    EXPECT_EQ(placed("wide"), Rect(0, 0, 300 - 8, placed("wide").height()));
    EXPECT_EQ(placed("tall").left(), 0);
    EXPECT_EQ(placed("tall").width(), 52);
    EXPECT_EQ(placed("m").left(), 52);
    EXPECT_EQ(placed("n").left(), 104);
    EXPECT_EQ(placed("n").width(), 180);
    EXPECT_EQ(placed("p").left(), 52);
    EXPECT_EQ(placed("p").width(), 60 - 4);
    EXPECT_EQ(placed("q").left(), 108);
    EXPECT_EQ(placed("q").width(), 180);
}

TEST_F(HtmlLayoutTest, TheColumnPassSharesWhatFixedPercentAndContentColumnsLeave)
{
    struct Case
    {
        const char* table;
        std::vector<int> widths;
    };
    const Case cases[] = {
        // Fixed 100, 20% of 300 is 60; the content column wants 90, more than half of the 140
        // left, and takes it; the text-only cell has no preferred width and takes the last 50.
        { R"(<table style="width: 300px"><tr><td style="width: 100px">x</td><td style="width: 20%">x</td>)"
          R"(<td>only text</td><td><div style="width: 90px; height: 5px"></div></td></tr></table>)",
            { 100, 60, 50, 90 } },
        // Every column fixed and together wider than the table: scaled to 85 and 214, the one
        // pixel short given to the first.
        { R"(<table style="width: 300px"><tr><td style="width: 100px">x</td><td style="width: 250px">x</td></tr>)"
          R"(</table>)",
            { 86, 214 } },
        // Every column fixed and narrower: nothing is left to share among unset columns.
        { R"(<table style="width: 300px"><tr><td style="width: 100px">x</td><td style="width: 50px">x</td></tr>)"
          R"(</table>)",
            { 100, 50 } },
        // Nothing but text: the columns share the width, the first of them the odd pixel.
        { R"(<table style="width: 301px"><tr><td>a</td><td>b</td></tr></table>)", { 151, 150 } },
    };
    for (const Case& c : cases) {
        auto page = loadPage(c.table);
        ASSERT_LE(settle(page), 60) << c.table;
        std::vector<int> widths;
        std::function<void(const UIWidgetPtr&)> walk = [&](const UIWidgetPtr& widget) {
            if (widget->getDisplay() == UIWidget::DisplayTableCell) {
                widths.push_back(widget->getWidth());
                return;
            }
            for (const UIWidgetPtr& child : widget->getChildren())
                walk(child);
        };
        walk(page);
        EXPECT_EQ(widths, c.widths) << c.table;
        g_html.destroy(htmlDocumentOf(*page));
    }
}

TEST_F(HtmlLayoutTest, AHostileTableIsHeldToTheSpanLimit)
{
    std::string cells;
    for (int i = 0; i < 5; ++i)
        cells += R"(<td colspan="5000"><div style="width: 10px; height: 5px"></div></td>)";
    auto page = loadPage(R"(<table id="t" style="width: 800px"><tr id="r">)" + cells
        + R"(</tr><tr><td id="last" colspan="0">x</td></tr></table>)");
    ASSERT_LE(settle(page), 60);
    // Five cells held to 1,000 columns each: every column asks 1 pixel (a cell's 10 over 1,000,
    // rounded up) and keeps it, more than the 800 hold, so each cell spans 1,000 pixels and the
    // colspan 0 cell in the next row is one column of 1. Unheld, each would span 5,000 columns.
    HtmlLayout::layoutTable(*byId(page, "t"));
    const UIWidgetList& row = byId(page, "r")->getChildren();
    ASSERT_EQ(row.size(), 5u);
    for (const UIWidgetPtr& cell : row)
        EXPECT_EQ(cell->getWidth(), 1000);
    EXPECT_EQ(byId(page, "last")->getWidth(), 1);
}

TEST_F(HtmlLayoutTest, ATreeDeeperThanTheMeasuringGoesIsCutWithOneError)
{
    // Scripts can nest widgets deeper than any page: the measuring stops at its depth and says so.
    const UIWidgetPtr top = make();
    setHtmlNode(*top, HtmlNode::create(HtmlNodeType::Element, "div"));
    UIWidgetPtr at = top;
    for (int depth = 0; depth < 3000; ++depth) {
        const UIWidgetPtr child = make(at);
        setHtmlNode(*child, HtmlNode::create(HtmlNodeType::Element, "div"));
        child->setDisplay(UIWidget::DisplayBlock);
        child->applyDimension(true, HtmlLength::FitContent, 0);
        at = child;
    }
    at->resize(30, 10);
    at->applyDimension(true, HtmlLength::Px, 30);
    EXPECT_EQ(HtmlLayout::measureWidth(*top), 0);
    EXPECT_EQ(countLogged("nest deeper than 1024 levels"), 1u);
    top->destroy();
}

TEST_F(HtmlLayoutTest, EveryCorpusPageSettlesWithinBoundedPolls)
{
    const fs::path corpus = fs::path(QUARVEL_SOURCE_DIR) / "tests/framework/html/corpus";
    std::vector<fs::path> files;
    for (const char* folder : { "wellformed", "malformed" }) {
        for (const fs::directory_entry& entry : fs::directory_iterator(corpus / folder)) {
            if (entry.path().extension() == ".html")
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string markup { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        auto page = loadPage(markup);
        ASSERT_TRUE(page) << file;
        EXPECT_LE(settle(page), 60) << file.filename();
        g_html.destroy(htmlDocumentOf(*page));
        poll();
    }
}

} // namespace
