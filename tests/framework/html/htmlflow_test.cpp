// The anchoring of HTML widgets in inline flow against rectangles worked out by hand: lines and
// wraps, right-aligned lines, floats with clear, absolute boxes, table cells, collapsed margins and
// auto-margin centring; and the cached sibling walk against the full one.
#include <framework/html/htmlbox.h>
#include <framework/html/htmlflow.h>
#include <framework/html/htmllayout.h>
#include <framework/html/htmlnode.h>
#include <framework/ui/uianchorlayout.h>

#include "framework/ui/uifixture.h"

namespace {

class HtmlFlowTest : public UITest
{
protected:
    // An HTML box with an anchor layout for its children.
    static UIWidgetPtr box(
        const UIWidgetPtr& parent, const std::string& id, const Rect& rect, const UIWidget::DisplayType display)
    {
        UIWidgetPtr widget = make(parent, rect);
        widget->setId(id);
        setHtmlNode(*widget, HtmlNode::create(HtmlNodeType::Element, "div"));
        widget->setDisplay(display);
        widget->setTextAlign(Fw::AlignLeft);
        widget->setLayout(std::make_shared<UIAnchorLayout>(widget));
        return widget;
    }

    static UIWidgetPtr page(const Rect& rect, const UIWidget::DisplayType display = UIWidget::DisplayBlock)
    {
        return box(g_ui.getRootWidget(), "page", rect, display);
    }

    // Anchors the children in order, as the deferred pass does, and lets the moves settle.
    static std::vector<Rect> layOut(const UIWidgetPtr& parent)
    {
        for (const UIWidgetPtr& child : parent->getChildren())
            HtmlLayout::anchor(*child);
        poll();
        std::vector<Rect> rects;
        for (const UIWidgetPtr& child : parent->getChildren())
            rects.push_back(child->getRect());
        return rects;
    }

    static std::vector<std::string> anchorsOf(const UIWidgetPtr& widget)
    {
        const auto layout = std::dynamic_pointer_cast<UIAnchorLayout>(widget->getParent()->getLayout());
        std::vector<std::string> anchors;
        if (const UIAnchorGroupPtr group = layout->getAnchorGroup(widget)) {
            for (const UIAnchorPtr& anchor : group->getAnchors())
                anchors.push_back(std::to_string(anchor->getAnchoredEdge()) + ">" + anchor->getHookedWidgetId() + "."
                    + std::to_string(anchor->getHookedEdge()));
        }
        return anchors;
    }
};

TEST_F(HtmlFlowTest, InlineBoxesShareALineAndWrapUnderItsTallest)
{
    auto parent = page(Rect(0, 0, 100, 200));
    box(parent, "a", Rect(0, 0, 30, 10), UIWidget::DisplayInline);
    box(parent, "b", Rect(0, 0, 40, 20), UIWidget::DisplayInline);
    box(parent, "c", Rect(0, 0, 50, 10), UIWidget::DisplayInline);
    // a starts the line, shifted down to the middle of the 20 px line; b follows a's right edge on
    // its centre; c does not fit and goes to the left under b, the tallest of the first line.
    EXPECT_EQ(layOut(parent), (std::vector<Rect> { Rect(0, 5, 30, 10), Rect(30, 0, 40, 20), Rect(0, 20, 50, 10) }));
    EXPECT_EQ(anchorsOf(parent->getChildById("b")), (std::vector<std::string> { "3>a.4", "5>a.5" }));
    EXPECT_EQ(anchorsOf(parent->getChildById("c")), (std::vector<std::string> { "3>parent.3", "1>b.2" }));
}

TEST_F(HtmlFlowTest, ACentredParentCentresEachLine)
{
    auto parent = page(Rect(0, 0, 100, 50));
    parent->setTextAlign(Fw::AlignCenter);
    for (const char* id : { "a", "b", "c" })
        box(parent, id, Rect(0, 0, 40, 10), UIWidget::DisplayInline);
    // a and b fill 80 of the 100 px and are centred together; c wraps and is centred alone under b.
    EXPECT_EQ(layOut(parent), (std::vector<Rect> { Rect(10, 0, 40, 10), Rect(50, 0, 40, 10), Rect(30, 10, 40, 10) }));
}

TEST_F(HtmlFlowTest, ARightAlignedLineHooksTheFollowingSibling)
{
    auto parent = page(Rect(0, 0, 100, 50));
    parent->setTextAlign(Fw::AlignRight);
    auto a = box(parent, "a", Rect(0, 0, 30, 10), UIWidget::DisplayInline);
    auto b = box(parent, "b", Rect(0, 0, 30, 10), UIWidget::DisplayInline);
    layOut(parent);
    EXPECT_EQ(anchorsOf(a), (std::vector<std::string> { "4>parent.4", "1>parent.1" }));
    EXPECT_EQ(anchorsOf(b), (std::vector<std::string> { "4>next.3", "5>a.5" }));
    EXPECT_EQ(a->getRect(), Rect(70, 0, 30, 10));
}

TEST_F(HtmlFlowTest, FloatsTakeTheSidesAndClearGoesBelowTheLowerOne)
{
    auto parent = page(Rect(0, 0, 200, 100));
    auto left = box(parent, "left", Rect(0, 0, 50, 30), UIWidget::DisplayBlock);
    left->setFloat(1);
    auto right = box(parent, "right", Rect(0, 0, 40, 20), UIWidget::DisplayBlock);
    right->setFloat(2);
    auto cleared = box(parent, "cleared", Rect(0, 0, 100, 10), UIWidget::DisplayBlock);
    cleared->setClear(3);
    // The cleared block stands under the left float (the lower one) and between it and the right
    // edge of the parent.
    EXPECT_EQ(layOut(parent), (std::vector<Rect> { Rect(0, 0, 50, 30), Rect(160, 0, 40, 20), Rect(50, 30, 150, 10) }));

    right->setFloat(0);
    right->setDisplay(UIWidget::DisplayBlock);
    cleared->setClear(2);
    // No right float left: nothing to clear; the former float now stands beside the left float
    // and the cleared block follows it.
    EXPECT_EQ(layOut(parent), (std::vector<Rect> { Rect(0, 0, 50, 30), Rect(50, 0, 150, 20), Rect(0, 20, 150, 10) }));
}

TEST_F(HtmlFlowTest, AFloatInAFlexContainerIsIgnored)
{
    auto parent = page(Rect(0, 0, 200, 100), UIWidget::DisplayFlex);
    auto item = box(parent, "item", Rect(0, 0, 50, 30), UIWidget::DisplayBlock);
    item->setFloat(2);
    layOut(parent);
    EXPECT_TRUE(anchorsOf(item).empty()) << "the flex layout places it";
}

TEST_F(HtmlFlowTest, AbsoluteBoxesSitAtThePaddingOrTheirOffsets)
{
    auto parent = page(Rect(0, 0, 200, 100));
    parent->setPadding(10);
    parent->setPositionType(UIWidget::PositionRelative);
    // Absolute boxes size to their content unless given a size, which these are.
    const auto absoluteBox = [&](const std::string& id) {
        auto widget = box(parent, id, Rect(0, 0, 20, 20), UIWidget::DisplayBlock);
        widget->setPositionType(UIWidget::PositionAbsolute);
        widget->setCssWidth("20px");
        widget->setCssHeight("20px");
        return widget;
    };
    absoluteBox("plain");
    auto offset = absoluteBox("offset");
    offset->setCssOffset("left", "5px");
    offset->setCssOffset("top", "7px");
    auto corner = absoluteBox("corner");
    corner->setCssOffset("right", "0");
    corner->setCssOffset("bottom", "0");
    EXPECT_EQ(layOut(parent), (std::vector<Rect> { Rect(10, 10, 20, 20), Rect(5, 7, 20, 20), Rect(180, 80, 20, 20) }));
}

TEST_F(HtmlFlowTest, CellsAlignByTheirTextAndVerticalAlignment)
{
    auto cell = page(Rect(0, 0, 100, 50), UIWidget::DisplayTableCell);
    struct Case
    {
        std::string textAlign;
        std::string verticalAlign;
        Rect expected;
    };
    const Case cases[] = {
        { "", "", Rect(0, 0, 20, 10) },
        { "center", "middle", Rect(40, 20, 20, 10) },
        { "right", "bottom", Rect(80, 40, 20, 10) },
    };
    auto content = box(cell, "content", Rect(0, 0, 20, 10), UIWidget::DisplayBlock);
    for (const Case& c : cases) {
        htmlNodeOf(*cell)->inlineStyle()["text-align"] = c.textAlign;
        htmlNodeOf(*cell)->inlineStyle()["vertical-align"] = c.verticalAlign;
        EXPECT_EQ(layOut(cell)[0], c.expected) << c.textAlign << " " << c.verticalAlign;
    }
}

TEST_F(HtmlFlowTest, BlockMarginsCollapseAndAutoMarginsCentre)
{
    auto parent = page(Rect(0, 0, 200, 100));
    auto first = box(parent, "first", Rect(0, 0, 50, 10), UIWidget::DisplayBlock);
    first->setMarginBottom(10);
    auto second = box(parent, "second", Rect(0, 0, 50, 10), UIWidget::DisplayBlock);
    second->setMarginTop(5);
    second->setMarginAuto(UIWidget::SideLeft);
    second->setMarginAuto(UIWidget::SideRight);
    // 10 and 5 collapse to 10 below the first block; the free 150 px are shared by the auto margins.
    EXPECT_EQ(layOut(parent), (std::vector<Rect> { Rect(0, 0, 50, 10), Rect(75, 20, 50, 10) }));
}

TEST_F(HtmlFlowTest, TheCachedSiblingWalkAnswersAsTheFullWalk)
{
    auto parent = page(Rect(0, 0, 300, 2000));
    for (int i = 0; i < 120; ++i) {
        const auto display = i % 17 == 16 ? UIWidget::DisplayBlock : UIWidget::DisplayInline;
        auto child = box(parent, "c" + std::to_string(i), Rect(0, 0, 10 + (i * 37) % 70, 8 + (i * 13) % 11), display);
        child->setMarginLeft(i % 3);
        child->setFloat(i % 29 == 5 ? 1 : 0);
    }
    layOut(parent);
    struct Answer
    {
        htmlflow::FlowContext flow;
        htmlflow::LineBreak lineBreak;
    };
    const auto ask = [](const UIWidgetPtr& child) {
        // The line break first here and last below, so that either can be the one that walks.
        const htmlflow::LineBreak lineBreak = htmlflow::findInlineLineBreak(*child);
        return Answer { htmlflow::collectHtmlFlowSiblings(*child), lineBreak };
    };
    // In child order each walk goes on from the one before; backwards every walk starts over.
    const UIWidgetList& children = parent->getChildren();
    std::vector<Answer> forward;
    for (const UIWidgetPtr& child : children)
        forward.push_back(ask(child));
    int lines = 0;
    for (size_t i = children.size(); i-- > 0;) {
        const htmlflow::FlowContext flow = htmlflow::collectHtmlFlowSiblings(*children[i]);
        const htmlflow::LineBreak lineBreak = htmlflow::findInlineLineBreak(*children[i]);
        SCOPED_TRACE(i);
        EXPECT_EQ(flow.previous, forward[i].flow.previous);
        EXPECT_EQ(flow.lastLeftFloat, forward[i].flow.lastLeftFloat);
        EXPECT_EQ(flow.lineWidth, forward[i].flow.lineWidth);
        EXPECT_EQ(flow.lineTallest, forward[i].flow.lineTallest);
        EXPECT_EQ(lineBreak.startsLine, forward[i].lineBreak.startsLine);
        EXPECT_EQ(lineBreak.previousLineTallest, forward[i].lineBreak.previousLineTallest);
        lines += lineBreak.startsLine ? 1 : 0;
    }
    EXPECT_GT(lines, 10) << "the page has to wrap for the comparison to mean anything";
}

TEST_F(HtmlFlowTest, AnchoringAgainChangesNothing)
{
    auto parent = page(Rect(0, 0, 100, 200));
    for (int i = 0; i < 6; ++i)
        box(parent, "s" + std::to_string(i), Rect(0, 0, 30, 10 + i), UIWidget::DisplayInline);
    const std::vector<Rect> settled = layOut(parent);
    int polls = 0;
    while (layOut(parent) != settled && polls < 8)
        ++polls;
    EXPECT_EQ(polls, 0);
}

} // namespace
