// The layouts against rectangles computed by hand: vertical and horizontal boxes, the grid, the
// anchor layout's passes and cycles, and the flex layout.
#include <framework/qvml/qvmlnode.h>
#include <framework/ui/uianchorlayout.h>
#include <framework/ui/uigridlayout.h>
#include <framework/ui/uihorizontallayout.h>
#include <framework/ui/uiverticallayout.h>

#include "uifixture.h"

namespace {

using LayoutTest = UITest;

// Lists the children in child order, hidden ones included, so an expected list needs an entry for
// a hidden child too.
std::vector<Rect> rectsOf(const UIWidgetPtr& parent)
{
    std::vector<Rect> rects;
    for (const UIWidgetPtr& child : parent->getChildren())
        rects.push_back(child->getRect());
    return rects;
}

// The parent's padding rect is x 12 .. 107 (W 96), y 12 .. 207 (H 196). From the top the children
// step by their height and the spacing: 12, 12 + 20 + 5 = 37, then 62.
TEST_F(LayoutTest, VerticalBoxStacksAndFitsItsHeight)
{
    auto parent = make(g_ui.getRootWidget(), Rect(10, 10, 100, 200));
    parent->setPadding(2);
    auto layout = std::make_shared<UIVerticalLayout>(parent);
    parent->setLayout(layout);
    auto first = make(parent, Rect(0, 0, 30, 20));
    auto hidden = make(parent, Rect(0, 0, 30, 20));
    hidden->hide();
    // Taken after hide(), so the comparisons below show that later passes leave a hidden child
    // where it was.
    const Rect hiddenRect = hidden->getRect();
    auto second = make(parent, Rect(0, 0, 30, 20));
    auto third = make(parent, Rect(0, 0, 30, 20));
    layout->setSpacing(5);
    EXPECT_EQ(
        rectsOf(parent), (std::vector { Rect(12, 12, 96, 20), hiddenRect, Rect(12, 37, 96, 20), Rect(12, 62, 96, 20) }))
        << "a hidden child takes no room and is not moved";

    // Three children and two spacings take 3 x 20 + 2 x 5 = 70 rows, so the first starts at 207 -
    // 70 + 1 = 138.
    layout->setAlignBottom(true);
    EXPECT_EQ(rectsOf(parent),
        (std::vector { Rect(12, 138, 96, 20), hiddenRect, Rect(12, 163, 96, 20), Rect(12, 188, 96, 20) }))
        << "the last child's bottom row is the padding rect's";

    layout->setFitChildren(true);
    EXPECT_EQ(parent->getHeight(), 200) << "the fit waits for the dispatcher";
    poll();
    EXPECT_EQ(parent->getRect(), Rect(10, 10, 100, 74)) << "3 x 20 + 3 x 5 + 2 + 2 - 5";
    // At a height of 74 the children fill the 70 rows inside the padding exactly, so the alignment
    // can change without changing the height.
    layout->setAlignBottom(false);
    poll();
    EXPECT_EQ(parent->getHeight(), 74);

    // Fixed sizes keep their width: centred, or at the left edge with a left text alignment.
    second->setFixedSize(true);
    // A fixed width of 30 in the 96 available is centred at 12 + (96 - 30) / 2 = 45. For the third
    // child the left text alignment replaces that with the left edge plus its margin, 12 + 4 = 16.
    second->resize(30, 20);
    third->setFixedSize(true);
    third->resize(30, 20);
    third->setTextAlign(Fw::AlignLeftCenter);
    third->setMarginLeft(4);
    // This child is not fixed, so it stretches to what its margins leave, 96 - 4 - 6 = 86, and is
    // then centred: 12 + (96 - 86) / 2 = 17, not 12 + 4 = 16.
    first->setMarginLeft(4);
    first->setMarginRight(6);
    EXPECT_EQ(second->getRect(), Rect(45, 37, 30, 20));
    EXPECT_EQ(third->getRect(), Rect(16, 62, 30, 20));
    EXPECT_EQ(first->getRect(), Rect(17, 12, 86, 20)) << "the margins are shared out evenly";
}

// Here the free axis is the height: the first child stretches to all 50 rows, while the fixed one
// keeps its 10 and is centred at (50 - 10) / 2 = 20 until a top alignment moves it to 0.
TEST_F(LayoutTest, HorizontalBoxMirrorsTheVerticalOne)
{
    auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 200, 50));
    auto layout = std::make_shared<UIHorizontalLayout>(parent);
    parent->setLayout(layout);
    make(parent, Rect(0, 0, 30, 10));
    auto fixed = make(parent, Rect(0, 0, 40, 10));
    fixed->setFixedSize(true);
    layout->setSpacing(3);
    EXPECT_EQ(rectsOf(parent), (std::vector { Rect(0, 0, 30, 50), Rect(33, 20, 40, 10) }));
    fixed->setTextAlign(Fw::AlignTopLeft);
    EXPECT_EQ(fixed->getRect(), Rect(33, 0, 40, 10));

    // The children and the spacing take 30 + 3 + 40 = 73 columns, so the row starts at 200 - 73 =
    // 127. Fitting then shrinks the parent to those 73 and the row is back at 0.
    layout->setAlignRight(true);
    EXPECT_EQ(rectsOf(parent), (std::vector { Rect(127, 0, 30, 50), Rect(160, 0, 40, 10) }));
    layout->setFitChildren(true);
    poll();
    EXPECT_EQ(parent->getRect(), Rect(0, 0, 73, 50));
}

TEST_F(LayoutTest, GridPlacesCellsByColumns)
{
    auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 100, 100));
    parent->setPadding(1);
    auto layout = std::make_shared<UIGridLayout>(parent);
    parent->setLayout(layout);
    for (int i = 0; i < 7; ++i)
        make(parent, Rect(0, 0, 5, 5));
    QVMLNodePtr style = QVMLNode::create("layout");
    style->addChild(QVMLNode::create("cell-size", "10 10"));
    style->addChild(QVMLNode::create("cell-spacing", "2"));
    style->addChild(QVMLNode::create("num-columns", "3"));
    layout->applyStyle(style);
    std::vector<Rect> expected;
    // A cell and its spacing make a step of 12 from the padding of 1. The seventh child (i = 6) is
    // in column 0 of the third line, at (1, 25).
    for (int i = 0; i < 7; ++i)
        expected.emplace_back(1 + (i % 3) * 12, 1 + (i / 3) * 12, 10, 10);
    EXPECT_EQ(rectsOf(parent), expected);

    layout->setFitChildren(true);
    poll();
    EXPECT_EQ(parent->getHeight(), 36) << "three lines of 10 with two spacings and the paddings";

    // Flow takes the column count from the width instead of num-columns: eight cells need 8 x 10 +
    // 7 x 2 = 94 of the 98 pixels, a ninth would need 106. The seventh child then starts at 1 + 6
    // x 12 = 73.
    layout->setFlow(true);
    EXPECT_EQ(parent->getChildByIndex(7)->getRect(), Rect(73, 1, 10, 10)) << "98 pixels take eight columns";
    layout->setFlow(false);
    layout->setNumLines(2);
    // Two lines of three columns hold six children. The seventh gets a size unlike a cell's first,
    // so a pass that still placed it would show.
    parent->getChildByIndex(7)->setRect(Rect(0, 0, 5, 5));
    layout->update();
    EXPECT_EQ(parent->getChildByIndex(7)->getRect(), Rect(0, 0, 5, 5)) << "no cell is left for the seventh";
    layout->setNumColumns(0);
    EXPECT_EQ(parent->getChildByIndex(2)->getRect(), Rect(1, 13, 10, 10)) << "no columns is one column";
}

// The padding rect is x 10 .. 189, y 10 .. 89. Edges are the last pixel inside a rect, so a widget
// anchored to another's bottom starts on that bottom row, not on the one below it.
TEST_F(LayoutTest, AnchorsMoveStretchAndCentre)
{
    auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 200, 100));
    parent->setPadding(10);
    parent->setVirtualOffset(Point(0, 4));
    parent->setLayout(std::make_shared<UIAnchorLayout>(parent));
    auto a = make(parent, Rect(0, 0, 21, 11));
    a->setId("a");
    auto b = make(parent, Rect(0, 0, 30, 10));
    b->setId("b");

    a->setMarginTop(5);
    a->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    a->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    EXPECT_EQ(a->getRect(), Rect(10, 11, 21, 11)) << "padding 10 + margin 5 - virtual offset 4";
    // With a at y 11 .. 21, b starts on row 21; its bottom is 89 less the virtual offset of 4, row
    // 85, which makes it 65 high. Its left is a's right column 30 plus the margin of 2.
    b->addAnchor(Fw::AnchorTop, "a", Fw::AnchorBottom);
    b->addAnchor(Fw::AnchorBottom, "parent", Fw::AnchorBottom);
    b->addAnchor(Fw::AnchorLeft, "prev", Fw::AnchorRight);
    b->setMarginLeft(2);
    EXPECT_EQ(b->getRect(), Rect(32, 21, 30, 65)) << "the top moves under a, the bottom stretches to the parent's";

    a->breakAnchors();
    // Breaking the anchors leaves the top margin of 5 in force: x is 10 + (180 - 21) / 2 = 89, and
    // y is 10 + (80 - 11) / 2 + 5 - 4 = 45, halves dropped.
    a->centerIn("parent");
    EXPECT_EQ(a->getRect(), Rect(89, 45, 21, 11)) << "odd sizes round toward the top left";
    EXPECT_EQ(b->getRect().top(), 55) << "what hangs on a follows it";
}

TEST_F(LayoutTest, AnchorCyclesAreReportedOncePerPass)
{
    auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 200, 100));
    auto layout = std::make_shared<UIAnchorLayout>(parent);
    parent->setLayout(layout);
    parent->setId("panel");
    auto a = make(parent, Rect(0, 0, 10, 10));
    a->setId("a");
    auto b = make(parent, Rect(0, 0, 10, 10));
    b->setId("b");
    auto c = make(parent, Rect(0, 0, 10, 10));
    c->setId("c");
    // With updates off, adding the anchors starts no passes over a half-built ring, so the counts
    // below belong to the explicit update() calls.
    layout->disableUpdates();
    a->addAnchor(Fw::AnchorLeft, "b", Fw::AnchorRight);
    b->addAnchor(Fw::AnchorLeft, "a", Fw::AnchorRight);
    // c stays out of the ring between a and b. Its top goes to the middle row of 0 .. 99, which is
    // 49.
    c->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorVerticalCenter);
    layout->enableUpdates();
    layout->update();
    EXPECT_EQ(countLogged("is recursively anchored to itself, please fix this"), 1u);
    EXPECT_EQ(c->getRect(), Rect(0, 49, 10, 10)) << "the pass goes on past the cycle";
    layout->update();
    EXPECT_EQ(countLogged("is recursively anchored to itself, please fix this"), 2u);
}

TEST_F(LayoutTest, AnEndlessChainOfAnchorsStopsWithAnError)
{
    auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 200, 100));
    auto layout = std::make_shared<UIAnchorLayout>(parent);
    parent->setLayout(layout);
    layout->disableUpdates();
    // Each widget hangs below the one after it. The pass visits the widgets in the order of its map:
    // the first one it visits follows the chain to its end, and with 20,000 links one of the first
    // visits starts more than 2000 links before the part already placed, whatever the order.
    constexpr int Chain = 20000;
    // "next" names a sibling by its place, so a link can be anchored before the widget it hangs on
    // exists; updates are off until the chain is complete.
    for (int i = 0; i < Chain; ++i) {
        auto link = make(parent, Rect(0, 0, 10, 1));
        link->addAnchor(
            Fw::AnchorTop, i + 1 < Chain ? "next" : "parent", i + 1 < Chain ? Fw::AnchorBottom : Fw::AnchorTop);
    }
    layout->enableUpdates();
    layout->update();
    // At least one, not an exact count, because the order of the map decides how many visits start
    // that far from a placed link.
    EXPECT_GE(countLogged("hangs on a chain of more than 2000 anchored widgets"), 1u);
    // The last link hangs on the parent itself and needs no other link, so the error does not keep
    // it from its place.
    EXPECT_EQ(parent->getLastChild()->getRect(), Rect(0, 0, 10, 1));
}

TEST_F(LayoutTest, APassAskedForInAPassRunsOnceLater)
{
    auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 200, 100));
    auto layout = std::make_shared<UIAnchorLayout>(parent);
    parent->setLayout(layout);
    expose("p", parent);
    // expose() takes widgets, so the layout is pushed by hand.
    g_lua.pushObject(layout);
    g_lua.setGlobal("l");
    // The handler asks for more passes from inside the first one alone. Without that check each
    // deferred pass would ask for another, and the count would grow with each poll.
    run("PASSES = 0 function p:onLayoutUpdate() PASSES = PASSES + 1 if PASSES == 1 then l:update() l:update() end "
        "end");
    layout->update();
    EXPECT_EQ(eval("PASSES"), "1");
    poll();
    EXPECT_EQ(eval("PASSES"), "2") << "one deferred pass, however often it was asked for";
    // A second poll shows that the deferred pass left nothing more in the queue.
    poll();
    EXPECT_EQ(eval("PASSES"), "2");
}

// The column is anchored to the root's top and bottom, so resizing the root resizes the column
// too, and both containers need a new pass. Each must get one, although placing the column is
// itself a change under the root.
TEST_F(LayoutTest, AResizeLaysEachContainerOutOncePerCycle)
{
    auto root = make(g_ui.getRootWidget(), Rect(0, 0, 200, 100));
    root->setLayout(std::make_shared<UIAnchorLayout>(root));
    auto column = make(root, Rect(0, 0, 20, 10));
    column->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    column->addAnchor(Fw::AnchorBottom, "parent", Fw::AnchorBottom);
    column->setLayout(std::make_shared<UIAnchorLayout>(column));
    for (int i = 0; i < 3; ++i) {
        auto cell = make(column, Rect(0, 0, 20, 5));
        cell->addAnchor(Fw::AnchorBottom, i == 0 ? "parent" : "prev", i == 0 ? Fw::AnchorBottom : Fw::AnchorTop);
    }
    // Runs the passes left over from building the tree before the counting handlers exist, so that
    // they are not counted.
    poll();
    expose("root", root);
    expose("column", column);
    run("PASSES = {} function root:onLayoutUpdate() PASSES.root = (PASSES.root or 0) + 1 end "
        "function column:onLayoutUpdate() PASSES.column = (PASSES.column or 0) + 1 end");
    root->setRect(Rect(0, 0, 200, 120));
    poll();
    EXPECT_EQ(eval("PASSES.root"), "1") << "placing its children asks for no second pass";
    EXPECT_EQ(eval("PASSES.column"), "1");
    // The column now ends at row 119. The first cell takes rows 115 .. 119, and each later one
    // ends on the top row of the one before: 111 .. 115, then 107 .. 111.
    EXPECT_EQ(column->getLastChild()->getRect(), Rect(0, 107, 20, 5)) << "bottom edges on the top edges above";
}

TEST_F(LayoutTest, ScriptsMakeAndSetTheLayouts)
{
    auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 100, 100));
    make(parent, Rect(0, 0, 10, 10));
    make(parent, Rect(0, 0, 10, 10));
    expose("p", parent);
    // A failed assert in the chunk raises a Lua error, which run() turns into a test failure. The
    // second layout replaces the grid on the same parent, so the vertical box starts from cells
    // that are 10 high.
    run("local l = UIGridLayout.create(p) p:setLayout(l) l:setCellSize({width = 20, height = 10}) l:setNumColumns(2) "
        "l:setCellSpacing(5)\n"
        "assert(l:isUIGridLayout() and not l:isUIBoxLayout() and l:getNumColumns() == 2)\n"
        "RESULT = tostring(p:getLastChild():getX()) .. ' ' .. tostring(p:getBorderTopWidth())\n"
        "local v = UIVerticalLayout.create(p) v:setSpacing(4) v:setAlignBottom(true) p:setLayout(v)\n"
        "assert(v:isUIBoxLayout() and v:isAlignBottom())\n"
        "RESULT = RESULT .. ' ' .. tostring(p:getLastChild():getY())");
    // The x is a cell of 20 plus the spacing of 5, the 0 is the border width, and the y is the
    // bottom-aligned last child at 100 - 10 = 90.
    EXPECT_EQ(eval("RESULT"), "25 0 90") << "the grid places the second child one cell and a spacing on";
}

// A flex container of 300 x 100 (or as given) with items of the given sizes.
struct FlexCase
{
    std::string name;
    Size container;
    std::vector<std::pair<std::string, std::string>> containerKeys;
    // The size an item has before the layout, which also serves as its basis where no flex key
    // gives another.
    std::vector<Size> items;
    // Matched to the items from the front. It may be shorter than items or empty, and the items
    // past its end get no style.
    std::vector<std::vector<std::pair<std::string, std::string>>> itemKeys;
    std::vector<Rect> expected;
};

// Worked through: growing shares 300 - 150 = 150 as 1 to 2, so 50 becomes 100 and 150. Space
// evenly splits 300 - 120 = 180 into three gaps of 60. Shrinking has 200 of basis for 100 of room
// and takes 25 and 75, which leaves 75 and 25. In row-reverse the first item ends 5 before the
// right edge, at x 245, and the second goes 2 and its own 30 further left, to 213.
TEST_F(LayoutTest, FlexPlacesItemsAsFlexBoxesDo)
{
    // Items stretch across unless told otherwise, so many cases set align-items to keep the cross
    // size out of the result. Two 80 wide items in 100 overflow by 60, half on each side, hence x
    // -30. With a maximum of 50 the first item gives up the rest of its 150, and the second grows
    // to 250. A basis of 20% is 60 of the 300, and the auto margin pushes the second item to 300 -
    // 10 = 290.
    const std::vector<FlexCase> cases {
        { "grow shares the free room and items stretch", { 300, 100 }, {}, { { 50, 20 }, { 50, 20 }, { 50, 20 } },
            { { { "flex-grow", "1" } }, { { "flex-grow", "2" } }, {} },
            { Rect(0, 0, 100, 100), Rect(100, 0, 150, 100), Rect(250, 0, 50, 100) } },
        { "centred on both axes with a gap", { 300, 100 },
            { { "justify-content", "center" }, { "align-items", "center" }, { "column-gap", "10" } },
            { { 50, 20 }, { 50, 20 }, { 50, 20 } }, {},
            { Rect(65, 40, 50, 20), Rect(125, 40, 50, 20), Rect(185, 40, 50, 20) } },
        { "space between", { 300, 100 }, { { "justify-content", "space-between" }, { "align-items", "start" } },
            { { 50, 20 }, { 50, 20 }, { 50, 20 } }, {},
            { Rect(0, 0, 50, 20), Rect(125, 0, 50, 20), Rect(250, 0, 50, 20) } },
        { "space evenly", { 300, 100 }, { { "justify-content", "space-evenly" }, { "align-items", "end" } },
            { { 60, 20 }, { 60, 20 } }, {}, { Rect(60, 80, 60, 20), Rect(180, 80, 60, 20) } },
        { "wrapping lines with both gaps", { 120, 100 },
            { { "flex-wrap", "wrap" }, { "gap", "5" }, { "column-gap", "10" }, { "align-content", "start" },
                { "align-items", "start" } },
            { { 50, 20 }, { 50, 20 }, { 50, 20 } }, {},
            { Rect(0, 0, 50, 20), Rect(60, 0, 50, 20), Rect(0, 25, 50, 20) } },
        { "wrap-reverse starts at the cross end", { 120, 100 },
            { { "flex-wrap", "wrap-reverse" }, { "align-content", "start" }, { "align-items", "start" } },
            { { 70, 20 }, { 70, 20 } }, {}, { Rect(0, 80, 70, 20), Rect(0, 60, 70, 20) } },
        { "shrink weighs by the basis", { 100, 100 }, { { "align-items", "start" } }, { { 10, 20 }, { 10, 20 } },
            { { { "flex", "0 1 100px" } }, { { "flex", "0 3 100px" } } }, { Rect(0, 0, 75, 20), Rect(75, 0, 25, 20) } },
        { "row-reverse", { 300, 100 }, { { "flex-direction", "row-reverse" }, { "align-items", "start" } },
            { { 50, 20 }, { 30, 20 } }, { { { "margin-right", "5" }, { "margin-left", "2" } } },
            { Rect(245, 0, 50, 20), Rect(213, 0, 30, 20) } },
        { "overflowing items spread around are centred", { 100, 100 },
            { { "justify-content", "space-around" }, { "align-items", "start" } }, { { 80, 20 }, { 80, 20 } },
            { { { "flex-shrink", "0" } }, { { "flex-shrink", "0" } } }, { Rect(-30, 0, 80, 20), Rect(50, 0, 80, 20) } },
        { "order comes before the children's order", { 300, 100 }, { { "align-items", "start" } },
            { { 50, 20 }, { 30, 20 } }, { {}, { { "order", "-1" } } }, { Rect(30, 0, 50, 20), Rect(0, 0, 30, 20) } },
        { "column to the end", { 100, 300 }, { { "flex-direction", "column" }, { "justify-content", "end" } },
            { { 20, 50 }, { 20, 50 } }, {}, { Rect(0, 200, 100, 50), Rect(0, 250, 100, 50) } },
        { "a maximum freezes the item and the rest takes the room", { 300, 100 }, { { "align-items", "start" } },
            { { 10, 20 }, { 10, 20 } }, { { { "flex", "1 1 0" }, { "max-width", "50" } }, { { "flex", "1 1 0" } } },
            { Rect(0, 0, 50, 20), Rect(50, 0, 250, 20) } },
        { "percent basis, margins and an auto margin", { 300, 100 }, { { "align-items", "start" } },
            { { 10, 20 }, { 10, 20 } },
            { { { "flex-basis", "20%" }, { "margin", "5 4" } }, { { "margin-left", "auto" } } },
            { Rect(4, 5, 60, 20), Rect(290, 0, 10, 20) } },
        { "an endless basis stays within a rect", { 300, 100 }, { { "align-items", "start" } }, { { 10, 20 } },
            { { { "flex", "0 0 1e30" } } }, { Rect(0, 0, 10000000, 20) } },
        { "align-self over align-items", { 300, 100 }, { { "align-items", "start" } }, { { 10, 20 }, { 10, 20 } },
            { { { "align-self", "center" } }, { { "align-self", "stretch" } } },
            { Rect(0, 40, 10, 20), Rect(10, 0, 10, 100) } },
    };
    for (const FlexCase& c : cases) {
        auto container = make(g_ui.getRootWidget(), Rect(Point(0, 0), c.container));
        QVMLNodePtr style = QVMLNode::create("Flex");
        for (const auto& [key, value] : c.containerKeys)
            style->addChild(QVMLNode::create(key, value));
        container->applyStyle(style);
        for (size_t i = 0; i < c.items.size(); ++i) {
            auto item = make(container, Rect(Point(0, 0), c.items[i]));
            if (i < c.itemKeys.size()) {
                QVMLNodePtr itemStyle = QVMLNode::create("Item");
                for (const auto& [key, value] : c.itemKeys[i])
                    itemStyle->addChild(QVMLNode::create(key, value));
                item->applyStyle(itemStyle);
            }
        }
        // Called directly, so the rects can be compared at once without polling the dispatcher.
        container->layoutFlex();
        EXPECT_EQ(rectsOf(container), c.expected) << c.name;
        // The root is shared by the cases, so each container is taken away before the next one is
        // made.
        container->destroy();
    }
}

} // namespace
