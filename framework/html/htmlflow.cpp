/*
 * Works out which edges of an HTML widget are tied to its parent or to a sibling, and how far from
 * them it sits. A scan over the preceding siblings gathers the previous box, the last floats and
 * the current line; the display of the parent then picks the rules that fill an anchor plan, which
 * reaches the layout only when it differs from the anchors in place. The rules class at the end
 * takes an existing anchor group and supplies margins, the parent to measure from and the auto
 * margin position. The scans share one cached slot, which pays off when children are handled in
 * order under an unchanged flow stamp.
 */
#include "htmlflow.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <framework/ui/uianchorlayout.h>
#include <framework/ui/uiwidget.h>

#include "htmlbox.h"
#include "htmllayout.h"
#include "htmlnode.h"

namespace htmlflow {

namespace {

int outerHeight(const UIWidget& widget)
{
    return widget.getHeight() + widget.getMarginTop() + widget.getMarginBottom();
}

bool isFloating(const UIWidget& widget)
{
    return widget.getFloat() != 0;
}

// Values 1 and 3 both count as left, as 2 and 4 count as right; HtmlLayout::anchor folds 3 into 1
// and 4 into 2 before planning.
bool isLeftFloat(const uint8_t value)
{
    return value == 1 || value == 3;
}

bool isRightFloat(const uint8_t value)
{
    return value == 2 || value == 4;
}

// The walk over a parent's children up to a widget, kept so that anchoring the children of a long
// line one after another costs one step each instead of a walk from the first child.
struct FlowScan
{
    FlowContext context;
    // Two views of a line are kept side by side. lineTop, lineOpen and the line fields of the
    // context follow the Y positions the widgets have now, while the break fields work out from
    // widths alone where lines would wrap.
    int lineTop { 0 };
    bool lineOpen { false };
    // The line-break walk runs within the parent's content width; a negative width gives no break.
    int contentWidth { 0 };
    int breakLine { 0 };
    UIWidget* breakTallest { nullptr };
    UIWidget* breakPreviousTallest { nullptr };

    // Takes in one more sibling, and must be called in child order. A float only updates the last
    // float of its side: it neither becomes the previous box nor ends a line. An inline box
    // extends or starts a line, and any other box closes it.
    void fold(UIWidget& child)
    {
        if (!isInFlow(child))
            return;
        if (isFloating(child)) {
            if (isLeftFloat(child.getFloat()))
                context.lastLeftFloat = &child;
            else if (isRightFloat(child.getFloat()))
                context.lastRightFloat = &child;
            return;
        }
        context.previous = &child;
        if (isInlineLevel(child.getDisplay())) {
            const int width = child.getWidth() + child.getMarginLeft() + child.getMarginRight() + child.getPaddingLeft()
                + child.getPaddingRight();
            // A box lower than the top of the open line has wrapped, so the sums start again with
            // it. An open line has its tallest box set, which the comparison below relies on when
            // it dereferences the pointer.
            if (!lineOpen || child.getY() > lineTop) {
                lineOpen = true;
                lineTop = child.getY();
                context.lineWidth = width;
                context.lineTallest = &child;
            } else {
                context.lineWidth += width;
                if (outerHeight(child) > outerHeight(*context.lineTallest))
                    context.lineTallest = &child;
            }
            const int outer = child.getWidth() + child.getMarginLeft() + child.getMarginRight();
            // The first box of a line never breaks, however wide it is, because breakLine is still
            // 0. With a content width of 100 and boxes of 60, 30 and 20, the sum goes 60, 90, then
            // 110 is too much: the third box starts a line and breakLine becomes 20. On equal
            // heights the earlier box stays the tallest.
            if (breakLine > 0 && breakLine + outer > contentWidth) {
                breakPreviousTallest = breakTallest;
                breakLine = outer;
                breakTallest = &child;
            } else {
                breakLine += outer;
                if (!breakTallest || outerHeight(child) > outerHeight(*breakTallest))
                    breakTallest = &child;
            }
        } else {
            // Clearing both views here keeps a later inline box from being measured against, or
            // placed under, a line that lies above this block.
            lineOpen = false;
            context.lineWidth = 0;
            context.lineTallest = nullptr;
            breakLine = 0;
            breakTallest = nullptr;
        }
    }
};

// The weak pointers let widgets die while cached; a dead one locks to null and no longer matches.
// The scans hold plain pointers to siblings, so they may be reused only while the flow stamp and
// the parent are the same.
struct FlowCache
{
    std::weak_ptr<UIWidget> parent;
    // The widget last asked about, the scan before it and the scan past it.
    std::weak_ptr<UIWidget> current;
    size_t currentIndex { 0 };
    uint64_t stamp { 0 };
    FlowScan before;
    FlowScan after;
};

// There is one slot for all parents and no lock, so calls must stay on one thread. scanBefore
// returns a reference into it, whose content changes with the next call for another widget; copy
// what has to last.
FlowCache s_cache;

// The scan of the siblings before the widget, from the cache when the last call was for this
// widget or the sibling just before it and nothing changed since.
const FlowScan& scanBefore(const UIWidget& widget)
{
    const UIWidgetPtr parent = widget.getParent();
    const UIWidgetList& children = parent->getChildren();
    // The child index counts from 1 here, so slot 0 belongs to index 1. The guess is checked
    // against the pointer, and a plain search takes over when it does not hold.
    size_t index = static_cast<size_t>(std::max(widget.getChildIndex() - 1, 0));
    if (index >= children.size() || children[index].get() != &widget) {
        const auto it = std::find_if(
            children.begin(), children.end(), [&](const UIWidgetPtr& child) { return child.get() == &widget; });
        index = static_cast<size_t>(it - children.begin());
        if (index == children.size()) {
            // A widget that is not among its parent's children gets an empty scan, and the cache
            // is left alone.
            static const FlowScan none;
            return none;
        }
    }

    const bool sameWalk = s_cache.stamp == UIWidget::getHtmlFlowStamp() && s_cache.parent.lock() == parent;
    const UIWidgetPtr current = s_cache.current.lock();
    if (sameWalk && current.get() == &widget && s_cache.currentIndex == index)
        return s_cache.before;
    // Moving on to the next sibling, the scan past the last widget is exactly the scan before this
    // one. Anchoring children 0, 1, 2 and so on therefore folds one widget per call; any other
    // jump folds again from the first child.
    if (sameWalk && current && s_cache.currentIndex + 1 == index && children[index - 1] == current) {
        s_cache.before = s_cache.after;
    } else {
        s_cache.before = FlowScan();
        // Set only when a scan starts afresh and carried along by the copies, so a new parent
        // width is noticed only through a changed stamp.
        s_cache.before.contentWidth = parent->getWidth() - parent->getPaddingLeft() - parent->getPaddingRight();
        for (size_t i = 0; i < index; ++i)
            s_cache.before.fold(*children[i]);
        s_cache.parent = parent;
        s_cache.stamp = UIWidget::getHtmlFlowStamp();
    }
    // Prepared ahead for the sibling that follows. The widget itself goes into this copy only,
    // since the scan handed back must end just before it.
    s_cache.after = s_cache.before;
    s_cache.after.fold(*children[index]);
    s_cache.current = children[index];
    s_cache.currentIndex = index;
    return s_cache.before;
}

} // namespace

bool isBlockLevel(const uint8_t display)
{
    // Table cells, columns and column groups are not in the list, so they count as neither block
    // level here nor inline level below.
    switch (display) {
        case UIWidget::DisplayBlock:
        case UIWidget::DisplayFlex:
        case UIWidget::DisplayGrid:
        case UIWidget::DisplayTable:
        case UIWidget::DisplayTableRowGroup:
        case UIWidget::DisplayTableHeaderGroup:
        case UIWidget::DisplayTableFooterGroup:
        case UIWidget::DisplayTableRow:
        case UIWidget::DisplayTableCaption:
        case UIWidget::DisplayListItem:
            return true;
        default:
            return false;
    }
}

bool isInlineLevel(const uint8_t display)
{
    return display == UIWidget::DisplayInline || display == UIWidget::DisplayInlineBlock
        || display == UIWidget::DisplayInlineFlex || display == UIWidget::DisplayInlineGrid;
}

// A range test, which relies on the table displays lying together in the enumeration between
// DisplayTable and DisplayTableCaption.
bool isTableFamily(const uint8_t display)
{
    return display >= UIWidget::DisplayTable && display <= UIWidget::DisplayTableCaption;
}

// Floats pass this test; callers that need them apart ask isFloating as well.
bool isInFlow(const UIWidget& widget)
{
    return widget.getDisplay() != UIWidget::DisplayNone && widget.isInFlow()
        && widget.getPositionType() != UIWidget::PositionAbsolute;
}

// Gives back a copy, which later scans do not change, though its pointers still refer to the live
// siblings.
FlowContext collectHtmlFlowSiblings(const UIWidget& widget)
{
    if (!widget.getParent())
        return {};
    return scanBefore(widget).context;
}

// Applies the same width sum as the break walk in FlowScan to the widget itself, so both agree on
// where lines start. The box reported is the tallest of the line being left, under which the new
// line has to go. Widgets that are floating, out of flow or not inline never start a line.
LineBreak findInlineLineBreak(const UIWidget& widget)
{
    if (!widget.getParent() || !isInlineLevel(widget.getDisplay()) || !isInFlow(widget) || isFloating(widget))
        return {};
    const FlowScan& scan = scanBefore(widget);
    if (scan.contentWidth < 0)
        return {};
    const int outer = widget.getWidth() + widget.getMarginLeft() + widget.getMarginRight();
    if (scan.breakLine > 0 && scan.breakLine + outer > scan.contentWidth)
        return { true, scan.breakTallest };
    return {};
}

} // namespace htmlflow

namespace {

using namespace htmlflow;

// An empty string stands both for a widget without a node and for a property without a value.
std::string nodeStyle(const UIWidget& widget, const std::string& property)
{
    const HtmlNodePtr& node = htmlNodeOf(widget);
    return node ? node->getStyle(property) : std::string();
}

// The first non-empty value of the property on the widget's node, then on the nodes of the table
// family above it.
std::string tableInheritedStyle(const UIWidget& widget, const std::string& property)
{
    std::string value = nodeStyle(widget, property);
    // The walk ends at the first ancestor whose display lies outside the table family, so a value
    // set on a block around the table is not picked up.
    for (UIWidgetPtr parent = widget.getParent(); value.empty() && parent && isTableFamily(parent->getDisplay());
         parent = parent->getParent())
        value = nodeStyle(*parent, property);
    return value;
}

// hookedId holds a widget id or one of the words "parent" and "next", which are handed to the
// layout as they are.
struct PlannedAnchor
{
    Fw::AnchorEdge edge;
    std::string hookedId;
    Fw::AnchorEdge hookedEdge;
};

// The anchors one placement asks for, applied in one go so that an unchanged placement runs no pass.
class AnchorPlan
{
public:
    // Without the hooked sibling the anchor goes to the same edge of the parent.
    void add(const Fw::AnchorEdge edge, const UIWidget* hooked, const Fw::AnchorEdge hookedEdge)
    {
        // With a null sibling the hooked edge is dropped: top under the bottom of nothing becomes
        // top to the top of the parent. The planning functions lean on this to treat a first child
        // like the others.
        if (hooked)
            add(edge, hooked->getId(), hookedEdge);
        else
            toParent(edge);
    }
    void add(const Fw::AnchorEdge edge, std::string hookedId, const Fw::AnchorEdge hookedEdge)
    {
        // Remembered for planBlockParent, which leaves the widget to the flow rules when no
        // horizontal anchor was planned.
        if (edge == Fw::AnchorLeft || edge == Fw::AnchorRight || edge == Fw::AnchorHorizontalCenter)
            m_horizontal = true;
        // An edge has one anchor at most. A later request replaces the earlier one in place, so
        // the order of the planning calls decides who wins.
        for (PlannedAnchor& anchor : m_anchors) {
            if (anchor.edge == edge) {
                anchor = { edge, std::move(hookedId), hookedEdge };
                return;
            }
        }
        m_anchors.push_back({ edge, std::move(hookedId), hookedEdge });
    }
    void toParent(const Fw::AnchorEdge edge) { add(edge, std::string("parent"), edge); }
    bool hasHorizontal() const { return m_horizontal; }

    void apply(const UIWidgetPtr& widget, const std::shared_ptr<UIAnchorLayout>& layout) const
    {
        // A widget without a group is already as an empty plan wants it. An empty plan against
        // existing anchors does go on, and strips them.
        const UIAnchorGroupPtr group = layout->getAnchorGroup(widget);
        if (group ? sameAs(*group) : m_anchors.empty())
            return;
        // Updates stay off while the old anchors are removed and the new ones added, so no pass
        // sees the widget half anchored; the one update follows at the end.
        layout->disableUpdates();
        layout->removeAnchors(widget);
        for (const PlannedAnchor& anchor : m_anchors)
            layout->addAnchor(widget, anchor.edge, anchor.hookedId, anchor.hookedEdge);
        layout->enableUpdates();
        layout->update();
    }

private:
    // Compares position by position, so the same anchors in another order count as a change.
    // Planning code should add them in a steady order to avoid needless passes.
    bool sameAs(const UIAnchorGroup& group) const
    {
        const auto& anchors = group.getAnchors();
        if (anchors.size() != m_anchors.size())
            return false;
        for (size_t i = 0; i < anchors.size(); ++i) {
            if (anchors[i]->getAnchoredEdge() != m_anchors[i].edge
                || anchors[i]->getHookedWidgetId() != m_anchors[i].hookedId
                || anchors[i]->getHookedEdge() != m_anchors[i].hookedEdge)
                return false;
        }
        return true;
    }

    std::vector<PlannedAnchor> m_anchors;
    bool m_horizontal { false };
};

// The horizontal anchor that a text alignment asks for inside the parent.
void alignHorizontally(AnchorPlan& plan, const Fw::AlignmentFlag align)
{
    if (align == Fw::AlignRight)
        plan.toParent(Fw::AnchorRight);
    else if (align == Fw::AlignCenter)
        plan.toParent(Fw::AnchorHorizontalCenter);
    else
        plan.toParent(Fw::AnchorLeft);
}

// The placement flags of a widget that sits at a fixed spot of its parent.
bool planPlacement(AnchorPlan& plan, const Fw::AlignmentFlag placement)
{
    struct Spot
    {
        Fw::AlignmentFlag placement;
        Fw::AnchorEdge vertical;
        Fw::AnchorEdge horizontal;
    };
    static constexpr Spot Spots[] = {
        { Fw::AlignTopLeft, Fw::AnchorTop, Fw::AnchorLeft },
        { Fw::AlignTopRight, Fw::AnchorTop, Fw::AnchorRight },
        { Fw::AlignBottomLeft, Fw::AnchorBottom, Fw::AnchorLeft },
        { Fw::AlignBottomRight, Fw::AnchorBottom, Fw::AnchorRight },
        { Fw::AlignTopCenter, Fw::AnchorTop, Fw::AnchorHorizontalCenter },
        { Fw::AlignBottomCenter, Fw::AnchorBottom, Fw::AnchorHorizontalCenter },
        { Fw::AlignLeftCenter, Fw::AnchorVerticalCenter, Fw::AnchorLeft },
        { Fw::AlignRightCenter, Fw::AnchorVerticalCenter, Fw::AnchorRight },
        { Fw::AlignCenter, Fw::AnchorVerticalCenter, Fw::AnchorHorizontalCenter },
    };
    // A placement outside the table leaves the plan untouched and returns false, which sends the
    // widget on to the flow rules.
    for (const Spot& spot : Spots) {
        if (spot.placement == placement) {
            plan.toParent(spot.horizontal);
            plan.toParent(spot.vertical);
            return true;
        }
    }
    return false;
}

bool hasFollowingInFlow(const UIWidget& widget)
{
    const UIWidgetList& children = widget.getParent()->getChildren();
    // As the child index counts from 1, it is also the slot of the next sibling, and the widget
    // itself is not looked at.
    for (size_t i = static_cast<size_t>(std::max(widget.getChildIndex(), 0)); i < children.size(); ++i) {
        if (isInFlow(*children[i]))
            return true;
    }
    return false;
}

// Places a child of a table cell. The first box takes its alignment from the styles, inline boxes
// chain to the right until the line is full, and everything else stacks under the box before it.
void planTableCell(AnchorPlan& plan, const UIWidget& widget, const FlowContext& flow)
{
    const Fw::AlignmentFlag textAlign = HtmlLayout::textAlign(widget);
    if (!flow.previous) {
        alignHorizontally(plan, textAlign);
        // Vertical alignment applies only to a child that is alone in the flow. With others to
        // follow, the first goes to the top, because they hang below it and would be carried down
        // with it.
        if (hasFollowingInFlow(widget)) {
            plan.toParent(Fw::AnchorTop);
            return;
        }
        switch (HtmlLayout::verticalAlign(widget)) {
            case 1:
                plan.toParent(Fw::AnchorVerticalCenter);
                break;
            case 2:
                plan.toParent(Fw::AnchorBottom);
                break;
            default:
                plan.toParent(Fw::AnchorTop);
                break;
        }
        return;
    }
    if (isInlineLevel(widget.getDisplay()) && isInlineLevel(flow.previous->getDisplay())) {
        // A new line goes under the tallest box of the line it leaves, not under the previous box,
        // which may be shorter. On the same line the boxes share their vertical centres.
        if (const LineBreak lineBreak = findInlineLineBreak(widget); lineBreak.startsLine) {
            alignHorizontally(plan, textAlign);
            plan.add(Fw::AnchorTop, lineBreak.previousLineTallest, Fw::AnchorBottom);
        } else {
            plan.add(Fw::AnchorLeft, flow.previous, Fw::AnchorRight);
            plan.add(Fw::AnchorVerticalCenter, flow.previous, Fw::AnchorVerticalCenter);
        }
        return;
    }
    alignHorizontally(plan, textAlign);
    plan.add(Fw::AnchorTop, flow.previous, Fw::AnchorBottom);
}

// Each axis is settled alone. With right set and left not, only the right edge is tied; with both
// set, both are; with neither, the widget falls back to the left edge. Top and bottom work alike.
// The distances themselves are added in HtmlAnchorRules::margin.
void planAbsolute(AnchorPlan& plan, const UIWidget& widget)
{
    const bool left = widget.isCssOffsetSet(UIWidget::SideLeft);
    const bool right = widget.isCssOffsetSet(UIWidget::SideRight);
    const bool top = widget.isCssOffsetSet(UIWidget::SideTop);
    const bool bottom = widget.isCssOffsetSet(UIWidget::SideBottom);
    if (left || !right)
        plan.toParent(Fw::AnchorLeft);
    if (right)
        plan.toParent(Fw::AnchorRight);
    if (top || !bottom)
        plan.toParent(Fw::AnchorTop);
    if (bottom)
        plan.toParent(Fw::AnchorBottom);
}

// Inside a block or inline-block parent: the line alignment of inline boxes and justify-items of
// blocks. Returns false when the widget is left to the float and flow rules.
bool planBlockParent(AnchorPlan& plan, const UIWidget& widget, const UIWidget& parent, const FlowContext& flow)
{
    const bool inlineLevel = isInlineLevel(widget.getDisplay());
    const bool previousInline = flow.previous && isInlineLevel(flow.previous->getDisplay());
    const Fw::AlignmentFlag parentAlign = parent.getTextAlign();
    // Centre is tested first and rules out right, so a flag value holding both bits is treated as
    // centred.
    const bool centre = (parentAlign & Fw::AlignHorizontalCenter) != 0;
    const bool right = !centre && (parentAlign & Fw::AlignRight) != 0;
    LineBreak lineBreak;
    if (inlineLevel && previousInline) {
        lineBreak = findInlineLineBreak(widget);
        // Only the first box of a centred line is tied to the centre of the parent; the others
        // chain to its right. HtmlAnchorRules then shifts that first box left so that the line as
        // a whole is centred.
        if (centre) {
            if (lineBreak.startsLine) {
                plan.toParent(Fw::AnchorHorizontalCenter);
                plan.add(Fw::AnchorTop, lineBreak.previousLineTallest, Fw::AnchorBottom);
            } else {
                plan.add(Fw::AnchorLeft, flow.previous, Fw::AnchorRight);
            }
        } else if (right) {
            if (lineBreak.startsLine)
                plan.toParent(Fw::AnchorRight);
            else
                plan.add(Fw::AnchorRight, std::string("next"), Fw::AnchorLeft);
        } else {
            if (lineBreak.startsLine)
                plan.toParent(Fw::AnchorLeft);
            else
                plan.add(Fw::AnchorLeft, flow.previous, Fw::AnchorRight);
        }
    } else if (inlineLevel) {
        alignHorizontally(plan, centre ? Fw::AlignCenter : right ? Fw::AlignRight : Fw::AlignLeft);
    } else if (widget.getJustifyItems() == 1) {
        plan.toParent(Fw::AnchorHorizontalCenter);
    } else if (widget.getJustifyItems() == 2) {
        plan.toParent(Fw::AnchorLeft);
    } else if (widget.getJustifyItems() == 3) {
        plan.toParent(Fw::AnchorRight);
    }

    const bool middle
        = (parent.getDisplay() == UIWidget::DisplayInlineBlock && nodeStyle(parent, "vertical-align") == "middle")
        || (parent.getDisplay() == UIWidget::DisplayBlock && nodeStyle(parent, "align-items") == "center");
    // The parent's own centring replaces the vertical chain, and the widget counts as placed even
    // when no horizontal anchor was planned.
    if (middle) {
        plan.toParent(Fw::AnchorVerticalCenter);
        return true;
    }
    // No horizontal anchor means that nothing at all was planned so far, so planFlow starts from
    // an empty plan.
    if (!plan.hasHorizontal())
        return false;
    // lineBreak keeps its default outside the case of an inline box after another, so the second
    // test holds only for a box that really starts a line.
    if (!flow.previous)
        plan.toParent(Fw::AnchorTop);
    else if (lineBreak.startsLine)
        plan.add(Fw::AnchorTop, lineBreak.previousLineTallest, Fw::AnchorBottom);
    else if (inlineLevel && previousInline)
        plan.add(Fw::AnchorVerticalCenter, flow.previous, Fw::AnchorVerticalCenter);
    else
        plan.add(Fw::AnchorTop, flow.previous, Fw::AnchorBottom);
    return true;
}

// Floats, clear and the flow of each kind of parent, for a widget no alignment placed.
void planFlow(
    AnchorPlan& plan, const UIWidget& widget, const UIWidget& parent, const FlowContext& flow, const uint8_t floatKind)
{
    // A float found here fixes the top edge just under it. From then on the lambda top drops the
    // vertical requests of the flow rules, which would otherwise replace that anchor, while the
    // horizontal ones still apply.
    const UIWidget* cleared = nullptr;
    switch (widget.getClear()) {
        case 1:
        case 4:
            cleared = flow.lastLeftFloat;
            break;
        case 2:
        case 5:
            cleared = flow.lastRightFloat;
            break;
        // Clearing both sides takes the float that reaches lower, by the present rectangles; on
        // equal bottoms the left one stays.
        case 3:
            cleared = flow.lastLeftFloat;
            if (flow.lastRightFloat
                && (!cleared || flow.lastRightFloat->getRect().bottom() > cleared->getRect().bottom()))
                cleared = flow.lastRightFloat;
            break;
        default:
            break;
    }
    if (cleared)
        plan.add(Fw::AnchorTop, cleared, Fw::AnchorBottom);
    const auto top = [&](const UIWidget* hooked, const Fw::AnchorEdge hookedEdge) {
        if (!cleared)
            plan.add(Fw::AnchorTop, hooked, hookedEdge);
    };
    const auto topUnder = [&](const UIWidget* hooked) { top(hooked, Fw::AnchorBottom); };

    const uint8_t parentDisplay = parent.getDisplay();
    const bool inlineLevel = isInlineLevel(widget.getDisplay());
    const bool previousInline = flow.previous && isInlineLevel(flow.previous->getDisplay());
    // Chains the boxes in a row: each starts at the right edge of the one before, tops level, and
    // the first goes to the top left of the parent.
    const auto asGrid = [&] {
        if (flow.previous) {
            plan.add(Fw::AnchorLeft, flow.previous, Fw::AnchorRight);
            top(flow.previous, Fw::AnchorTop);
        } else {
            plan.toParent(Fw::AnchorLeft);
            top(nullptr, Fw::AnchorTop);
        }
    };

    // The kind passed in is tested, not the float of the widget, because the caller sets it to 0
    // under parents that ignore floats. The first left float has no earlier one to hook and so
    // lands at the top left of the parent.
    if (floatKind == 1) {
        plan.add(Fw::AnchorLeft, flow.lastLeftFloat, Fw::AnchorRight);
        top(flow.lastLeftFloat, Fw::AnchorTop);
    } else if (floatKind == 2) {
        // A right float that comes after a block, which itself follows a left float, lines up with
        // the top of that block. Without this case it would go to the top of the parent, as no
        // right float is there to hook.
        const bool besideBlock = flow.lastLeftFloat && !flow.lastRightFloat && flow.previous && !inlineLevel
            && !isInlineLevel(flow.previous->getDisplay())
            && flow.previous->getChildIndex() > flow.lastLeftFloat->getChildIndex();
        if (besideBlock) {
            plan.toParent(Fw::AnchorRight);
            top(flow.previous, Fw::AnchorTop);
        } else {
            plan.add(Fw::AnchorRight, flow.lastRightFloat, Fw::AnchorLeft);
            top(flow.lastRightFloat, Fw::AnchorTop);
        }
    } else if (parentDisplay == UIWidget::DisplayFlex || parentDisplay == UIWidget::DisplayInlineFlex) {
        // The flex layout places the widget.
    } else if (parentDisplay == UIWidget::DisplayGrid || parentDisplay == UIWidget::DisplayInlineGrid) {
        asGrid();
    } else if (!isTableFamily(parentDisplay) && inlineLevel) {
        const int contentWidth = parent.getWidth() - parent.getPaddingLeft() - parent.getPaddingRight();
        const int outer = widget.getWidth() + widget.getMarginLeft() + widget.getMarginRight();
        // With 180 used on the line, an outer width of 40 and a content width of 200, the sum of
        // 220 moves the box to the left edge under the previous one. A first box wider than the
        // parent also comes here, and the missing previous box puts it at the top.
        if (flow.lineWidth + outer > contentWidth) {
            plan.toParent(Fw::AnchorLeft);
            topUnder(flow.previous);
        } else if (!flow.previous) {
            if (flow.lastLeftFloat)
                plan.add(Fw::AnchorLeft, flow.lastLeftFloat, Fw::AnchorRight);
            else if (flow.lastRightFloat)
                plan.toParent(Fw::AnchorRight);
            else
                plan.toParent(Fw::AnchorLeft);
            top(nullptr, Fw::AnchorTop);
        } else if (previousInline) {
            plan.add(Fw::AnchorLeft, flow.previous, Fw::AnchorRight);
            top(flow.previous, Fw::AnchorTop);
        } else {
            plan.toParent(Fw::AnchorLeft);
            topUnder(flow.previous);
        }
    } else if (!isTableFamily(parentDisplay)) {
        // A block after a line of inline boxes goes under the tallest of them; hooked to the last
        // one, it could overlap a taller neighbour.
        if (previousInline && flow.lineTallest) {
            plan.toParent(Fw::AnchorLeft);
            topUnder(flow.lineTallest);
        } else if (flow.previous) {
            plan.toParent(Fw::AnchorLeft);
            topUnder(flow.previous);
        } else if (flow.lastLeftFloat) {
            plan.add(Fw::AnchorLeft, flow.lastLeftFloat, Fw::AnchorRight);
            plan.toParent(Fw::AnchorRight);
            top(nullptr, Fw::AnchorTop);
        } else if (flow.lastRightFloat) {
            plan.toParent(Fw::AnchorRight);
            top(nullptr, Fw::AnchorTop);
        } else {
            plan.toParent(Fw::AnchorLeft);
            top(nullptr, Fw::AnchorTop);
        }
    } else if (parentDisplay >= UIWidget::DisplayTableRowGroup && parentDisplay <= UIWidget::DisplayTableFooterGroup) {
        // Tied to both sides, a row takes its width from the group, and the rows stack under each
        // other.
        plan.toParent(Fw::AnchorLeft);
        plan.toParent(Fw::AnchorRight);
        topUnder(flow.previous);
    } else if (parentDisplay == UIWidget::DisplayTableRow) {
        // Cells run from left to right, each from the right edge of the one before; the first
        // falls back to the left edge of the row.
        top(nullptr, Fw::AnchorTop);
        plan.add(Fw::AnchorLeft, flow.previous, Fw::AnchorRight);
    } else if (parentDisplay == UIWidget::DisplayTable) {
        const uint8_t display = widget.getDisplay();
        // Columns are tied to the top and bottom of the table and take no place in the stack of
        // row groups.
        if (display == UIWidget::DisplayTableColumnGroup || display == UIWidget::DisplayTableColumn) {
            plan.toParent(Fw::AnchorLeft);
            top(nullptr, Fw::AnchorTop);
            plan.toParent(Fw::AnchorBottom);
        } else if (display == UIWidget::DisplayTableCaption) {
            plan.toParent(Fw::AnchorLeft);
            plan.toParent(Fw::AnchorRight);
            top(nullptr, Fw::AnchorTop);
        } else {
            plan.toParent(Fw::AnchorLeft);
            plan.toParent(Fw::AnchorRight);
            topUnder(flow.previous);
        }
    } else {
        // Table parents not matched above chain their children as a grid does.
        asGrid();
    }
}

} // namespace

Fw::AlignmentFlag HtmlLayout::textAlign(const UIWidget& w)
{
    const std::string align = tableInheritedStyle(w, "text-align");
    if (align == "right")
        return Fw::AlignRight;
    // Any other value, "justify" and an empty one included, counts as left.
    if (align == "center")
        return Fw::AlignCenter;
    return Fw::AlignLeft;
}

// The codes are 0 for top, 1 for middle and 2 for bottom, as planTableCell reads them; "center" is
// taken as another word for "middle".
int HtmlLayout::verticalAlign(const UIWidget& w)
{
    const std::string align = tableInheritedStyle(w, "vertical-align");
    if (align == "middle" || align == "center")
        return 1;
    return align == "bottom" ? 2 : 0;
}

void HtmlLayout::anchor(UIWidget& w)
{
    if (!w.isOnHtml() || !w.m_inFlow || !w.m_parent)
        return;
    // Only an anchor layout can take a plan; under any other layout the widget is left as it is.
    const auto layout = std::dynamic_pointer_cast<UIAnchorLayout>(w.m_parent->getLayout());
    if (!layout)
        return;
    const UIWidgetPtr self = w.static_self_cast();
    AnchorPlan plan;
    // A widget that is not displayed gets the empty plan, which removes its anchors. A fixed
    // placement comes before all flow rules, so the siblings need not be scanned.
    if (w.m_display == UIWidget::DisplayNone || planPlacement(plan, w.m_placement)) {
        plan.apply(self, layout);
        return;
    }

    const FlowContext flow = collectHtmlFlowSiblings(w);
    const UIWidget& parent = *w.m_parent;
    if (parent.getDisplay() == UIWidget::DisplayTableCell) {
        planTableCell(plan, w, flow);
    } else if (w.m_positionType == UIWidget::PositionAbsolute) {
        planAbsolute(plan, w);
    } else {
        uint8_t floatKind = w.m_float == 3 ? 1 : w.m_float == 4 ? 2 : w.m_float;
        const uint8_t parentDisplay = parent.getDisplay();
        // Flex, grid and table parents ignore floats. Both tests are ranges and depend on the
        // order of the display values.
        if ((parentDisplay >= UIWidget::DisplayFlex && parentDisplay <= UIWidget::DisplayTable)
            || (parentDisplay >= UIWidget::DisplayTableRowGroup && parentDisplay <= UIWidget::DisplayTableRow))
            floatKind = 0;
        const bool blockParent
            = parentDisplay == UIWidget::DisplayBlock || parentDisplay == UIWidget::DisplayInlineBlock;
        // The block rules are tried first and only for a widget that does not float; when they
        // return false the plan is still empty and the flow rules take over.
        if (!(floatKind == 0 && blockParent && planBlockParent(plan, w, parent, flow)))
            planFlow(plan, w, parent, flow, floatKind);
    }
    plan.apply(self, layout);
}

namespace htmlflow {

namespace {

bool isInlineOrInlineBlock(const UIWidget& widget)
{
    return widget.getDisplay() == UIWidget::DisplayInline || widget.getDisplay() == UIWidget::DisplayInlineBlock;
}

bool isPositioned(const UIWidget& widget)
{
    return widget.getPositionType() != UIWidget::PositionStatic;
}

// The nearest positioned ancestor, else the parent.
UIWidgetPtr positionedParentOf(const UIWidget& widget)
{
    for (UIWidgetPtr ancestor = widget.getParent(); ancestor; ancestor = ancestor->getParent()) {
        if (isPositioned(*ancestor))
            return ancestor;
    }
    return widget.getParent();
}

int collapsed(const int own, const int other)
{
    // Two positive margins collapse to the larger, 10 and 16 giving 16. If either is zero or
    // negative they are added, so 10 and -4 give 6.
    return own > 0 && other > 0 ? std::max(own, other) : own + other;
}

} // namespace

// Does the walks over the siblings once per widget and keeps the results, so that margin can
// answer for each anchor without repeating them.
HtmlAnchorRules::HtmlAnchorRules(
    const UIWidget& widget, const UIAnchorGroup& group, const UIWidgetPtr& parent, const UIAnchorLayout& layout)
    : m_widget(widget)
{
    m_inline = isInlineOrInlineBlock(widget);
    const UIWidgetList& siblings = parent->getChildren();
    // Counting from 1, the child index is the slot of the next sibling, and the one before the
    // widget sits two slots lower. For index 3 the widget is in slot 2 and the previous one in
    // slot 1; index 1 has none.
    const size_t next = static_cast<size_t>(std::max(widget.getChildIndex(), 0));
    const UIWidget* previous = next >= 2 && next <= siblings.size() ? siblings[next - 2].get() : nullptr;
    const bool startsLine = m_inline && (!previous || previous->getDisplay() == UIWidget::DisplayBlock);
    m_lineMarginTop = startsLine && widget.getDisplay() == UIWidget::DisplayInlineBlock ? widget.getMarginTop() : 0;
    const bool centerLine = m_inline && (parent->getTextAlign() == Fw::AlignCenter || parent->getJustifyItems() == 1)
        && (!previous || !isInlineOrInlineBlock(*previous));
    if (centerLine)
        m_lineShift = (widget.getPaddingRight() + widget.getPaddingLeft()) / 2;

    // Follows the line to the right until a box that is not inline, or one that no longer fits.
    // With 200 available, an own width of 80 and followers of 60, 50 and 40, the sum runs 140,
    // 190, 230: the last is left out and, without padding or margins, m_lineShift ends at 110. A
    // parent without positive width sets no limit.
    if (centerLine || startsLine) {
        const int available = parent->getWidth() - parent->getPaddingLeft() - parent->getPaddingRight();
        int lineWidth = widget.getWidth() + widget.getMarginLeft() + widget.getMarginRight();
        for (size_t i = next; i < siblings.size(); ++i) {
            const UIWidget& sibling = *siblings[i];
            if (!sibling.isInFlow() || sibling.getPositionType() == UIWidget::PositionAbsolute
                || !isInlineOrInlineBlock(sibling))
                break;
            const int width
                = sibling.getWidth() + sibling.getMarginLeft() + sibling.getPaddingLeft() + sibling.getPaddingRight();
            lineWidth += width;
            if (available > 0 && lineWidth > available)
                break;
            if (centerLine)
                m_lineShift += width;
            if (startsLine && sibling.getDisplay() == UIWidget::DisplayInlineBlock)
                m_lineMarginTop = std::max(m_lineMarginTop, sibling.getMarginTop());
        }
    }

    const auto& anchors = group.getAnchors();
    const bool ownVerticalCenter = std::any_of(anchors.begin(), anchors.end(),
        [](const UIAnchorPtr& anchor) { return anchor->getAnchoredEdge() == Fw::AnchorVerticalCenter; });
    // Measures the chain of following boxes whose vertical centres hang on this one. A first box
    // 20 high with a chained box of 50 gets an offset of 15, so the taller box, centred on it,
    // begins at the top of the line and not above it. A box that is itself hooked by its centre
    // needs no such offset.
    if (m_inline && !ownVerticalCenter) {
        int lineHeight = widget.getHeight();
        std::string last = widget.getId();
        for (size_t i = next; i < siblings.size(); ++i) {
            const UIWidgetPtr& sibling = siblings[i];
            const UIAnchorGroupPtr siblingGroup = layout.getAnchorGroup(sibling);
            const bool extends = siblingGroup
                && std::any_of(siblingGroup->getAnchors().begin(), siblingGroup->getAnchors().end(),
                    [&](const UIAnchorPtr& anchor) {
                        return anchor->getAnchoredEdge() == Fw::AnchorVerticalCenter
                            && anchor->getHookedEdge() == Fw::AnchorVerticalCenter
                            && anchor->getHookedWidgetId() == last;
                    });
            // Each link must name the box before it, so last moves along with the chain. Absolute,
            // floating and hidden siblings are passed over; any other that does not extend the
            // chain ends it.
            if (extends) {
                lineHeight = std::max(lineHeight, sibling->getHeight());
                last = sibling->getId();
            } else if (sibling->getPositionType() != UIWidget::PositionAbsolute && sibling->getFloat() == 0
                && !sibling->isHidden()) {
                break;
            }
        }
        m_vAlignOffset = std::max((lineHeight - widget.getHeight()) / 2, 0);
    }

    if (widget.getPositionType() == UIWidget::PositionAbsolute)
        m_positionedParent = positionedParentOf(widget);

    const uint8_t display = widget.getDisplay();
    const uint8_t parentDisplay = parent->getDisplay();
    // Auto margins count only for block boxes in normal placement under a block-like parent; for
    // floats and absolute widgets the ordinary margins stay in force.
    m_autoCentre = (widget.isMarginAuto(UIWidget::SideLeft) || widget.isMarginAuto(UIWidget::SideRight))
        && widget.getPositionType() != UIWidget::PositionAbsolute && widget.getFloat() == 0
        && (display == UIWidget::DisplayBlock || display == UIWidget::DisplayFlex || display == UIWidget::DisplayGrid
            || display == UIWidget::DisplayTable || display == UIWidget::DisplayListItem)
        && (parentDisplay == UIWidget::DisplayBlock || parentDisplay == UIWidget::DisplayInlineBlock
            || parentDisplay == UIWidget::DisplayTableCell || parentDisplay == UIWidget::DisplayListItem);
}

UIWidgetPtr HtmlAnchorRules::anchorParent(const Fw::AnchorEdge anchoredEdge) const
{
    // Without absolute positioning m_positionedParent is empty and the plain parent serves.
    // Otherwise each edge decides alone: with top set and left not, top is measured from the
    // positioned ancestor and left from the parent. Centre anchors keep the parent.
    if (!m_positionedParent)
        return m_widget.getParent();
    const auto offsetSet = [&](const UIWidget::Side side) { return m_widget.isCssOffsetSet(side); };
    const bool set = (anchoredEdge == Fw::AnchorTop && offsetSet(UIWidget::SideTop))
        || (anchoredEdge == Fw::AnchorBottom && offsetSet(UIWidget::SideBottom))
        || (anchoredEdge == Fw::AnchorLeft && offsetSet(UIWidget::SideLeft))
        || (anchoredEdge == Fw::AnchorRight && offsetSet(UIWidget::SideRight));
    return set ? m_positionedParent : m_widget.getParent();
}

int HtmlAnchorRules::margin(const Fw::AnchorEdge anchoredEdge, const Fw::AnchorEdge hookedEdge, const UIWidget& hooked,
    const UIWidget& anchorParent) const
{
    const UIWidget& w = m_widget;
    // The parent is told from a sibling by address, so the caller must pass the very object the
    // anchor was resolved against.
    const bool isParent = &hooked == &anchorParent;
    const bool floated = w.getFloat() != 0;
    const bool positioned = isPositioned(w);
    const bool absolute = w.getPositionType() == UIWidget::PositionAbsolute;
    const bool hookedRelative = hooked.getPositionType() == UIWidget::PositionRelative;
    const bool hookedBlock = hooked.getDisplay() == UIWidget::DisplayBlock;
    const auto offset = [&](const UIWidget::Side side) { return w.getCssOffsetPixels(side); };
    const auto offsetSet = [&](const UIWidget::Side side) { return w.isCssOffsetSet(side); };

    switch (anchoredEdge) {
        case Fw::AnchorTop: {
            int m = w.getMarginTop();
            // An inline box uses the margin of its line, not its own. A float aligns its top with
            // another float, so only the difference of the margins counts: 10 and 10 give 0. Under
            // a block the two margins collapse, and under anything else they add up.
            if (m_inline)
                m = m_lineMarginTop;
            else if (!isParent && floated)
                m = w.getMarginTop() - hooked.getMarginTop();
            else if (!isParent && hookedBlock)
                m = collapsed(w.getMarginTop(), hooked.getMarginBottom());
            else if (!isParent)
                m = w.getMarginTop() + hooked.getMarginBottom();
            // A relative sibling has been moved by its top offset; taking that off keeps the boxes
            // after it where they would be without the move.
            if (!isParent && hookedRelative)
                m -= hooked.getCssOffsetPixels(UIWidget::SideTop);
            if (m_inline)
                m += m_vAlignOffset + w.getHtmlLineHeight() - hooked.getHtmlLineHeight();
            if (positioned && offsetSet(UIWidget::SideTop))
                m += offset(UIWidget::SideTop) - hooked.getPaddingTop();
            // A hook to a different edge, as when going under a sibling, adds one pixel; aligning
            // equal edges does not.
            if (anchoredEdge != hookedEdge)
                ++m;
            return m;
        }
        case Fw::AnchorBottom: {
            int m = w.getMarginBottom();
            // Mirrors the top case with the facing margins exchanged, except that an inline box
            // drops its bottom margin against a sibling.
            if (!isParent) {
                if (floated)
                    m = w.getMarginBottom() - hooked.getMarginBottom();
                else if (w.getDisplay() == UIWidget::DisplayInline)
                    m = 0;
                else if (hookedBlock)
                    m = collapsed(w.getMarginBottom(), hooked.getMarginTop());
                else
                    m = w.getMarginBottom() + hooked.getMarginTop();
                if (hookedRelative)
                    m += hooked.getCssOffsetPixels(UIWidget::SideBottom);
            }
            if (absolute && offsetSet(UIWidget::SideBottom))
                m -= hooked.getPaddingBottom();
            if (positioned && !offsetSet(UIWidget::SideTop))
                m += offset(UIWidget::SideBottom);
            return m;
        }
        case Fw::AnchorLeft: {
            // Horizontal margins do not collapse. With a left margin of 4, no table shift and an
            // inline neighbour whose right margin is 6, a hook to its right edge gives 4 + 6 + 1 =
            // 11.
            int m = w.getMarginLeft() + w.getHtmlTableShift();
            if (!isParent && isInlineOrInlineBlock(hooked))
                m += hooked.getMarginRight();
            if (positioned && offsetSet(UIWidget::SideLeft))
                m += offset(UIWidget::SideLeft) - hooked.getPaddingLeft();
            if (hookedEdge != Fw::AnchorLeft)
                ++m;
            return m;
        }
        case Fw::AnchorRight: {
            int m = w.getMarginRight();
            if (absolute && offsetSet(UIWidget::SideRight))
                m -= hooked.getPaddingRight();
            if (positioned && !offsetSet(UIWidget::SideLeft))
                m += offset(UIWidget::SideRight);
            return m;
        }
        case Fw::AnchorHorizontalCenter:
            // The first box of a centred line moves left by half of what follows it: a shift of
            // 110 gives -55. A line of 190 then starts 95 left of the centre, and the middle of
            // its 80 wide first box is 55 left of it.
            return m_lineShift > 0 ? -(m_lineShift / 2) : w.getMarginLeft() - w.getMarginRight();
        case Fw::AnchorVerticalCenter:
            return w.getMarginTop() - w.getMarginBottom();
        default:
            return 0;
    }
}

// Auto margins take over only for horizontal anchors tied to the parent itself; one hooked to a
// sibling keeps the ordinary margin.
bool HtmlAnchorRules::centresByAutoMargins(
    const Fw::AnchorEdge anchoredEdge, const UIWidget& hooked, const UIWidget& anchorParent) const
{
    return m_autoCentre && &hooked == &anchorParent
        && (anchoredEdge == Fw::AnchorLeft || anchoredEdge == Fw::AnchorRight
            || anchoredEdge == Fw::AnchorHorizontalCenter);
}

int HtmlAnchorRules::autoMarginLeft(const Rect& rect, const UIWidget& anchorParent) const
{
    const UIWidget& w = m_widget;
    const Rect area = anchorParent.getPaddingRect();
    const bool leftAuto = w.isMarginAuto(UIWidget::SideLeft);
    const bool rightAuto = w.isMarginAuto(UIWidget::SideRight);
    const int usedLeft = leftAuto ? 0 : w.getMarginLeft();
    const int usedRight = rightAuto ? 0 : w.getMarginRight();
    // Free space never goes below 0, so a widget wider than the area starts at its left edge
    // instead of hanging out on that side. With an area from 10 to 209, a widget whose edges lie
    // 99 apart and both margins auto, 100 is free, half goes left, and x is 60 without offsets.
    // With only the left margin auto it takes all 100.
    int free = std::max((area.right() - area.left()) - (rect.right() - rect.left()) - usedLeft - usedRight, 0);
    if (rightAuto)
        free /= 2;
    if (!leftAuto)
        free = 0;
    int shift = 0;
    // A relative offset is added after the free space is shared out, so it moves the widget from
    // its centred spot. The left offset wins over the right one, which counts backwards.
    if (w.getPositionType() == UIWidget::PositionRelative)
        shift = w.isCssOffsetSet(UIWidget::SideLeft) ? w.getCssOffsetPixels(UIWidget::SideLeft)
                                                     : -w.getCssOffsetPixels(UIWidget::SideRight);
    return area.left() + usedLeft + shift + free - anchorParent.getVirtualOffset().x;
}

} // namespace htmlflow
