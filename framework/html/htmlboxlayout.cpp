// The box update of HTML widgets: a widget's width and height from its CSS records, its content and
// its containing block, percent sizes against the space they are given, the offsets of absolute
// boxes, and the flex, table or text layout that follows. Sizes are applied through setRect, which
// keeps the top-left corner; the anchors of the parent's layout place the widget. The records'
// generation keeps a box from being resolved twice in one pass. Logic thread.
#include <algorithm>
#include <cmath>

#include <framework/core/logger.h>

#include <framework/ui/uiwidget.h>

#include "htmlbox.h"
#include "htmlflow.h"
#include "htmllayout.h"
#include "htmlnode.h"
#include "htmlpadding.h"
#include "htmltable.h"

namespace {

using namespace htmlbox;

// Above the deepest element nesting the HTML builder makes; a tree grown deeper by scripts is
// measured down to here and no further, so that the measuring cannot run out of stack.
constexpr int MaxLayoutDepth = 1024;

int s_layoutDepth = 0;
bool s_depthReported = false;

class DepthGuard
{
public:
    DepthGuard()
        : m_ok(++s_layoutDepth <= MaxLayoutDepth)
    {
        if (!m_ok && !s_depthReported) {
            g_logger.error("HTML widgets nest deeper than {} levels; the deeper ones are not measured", MaxLayoutDepth);
            s_depthReported = true;
        }
    }
    // One error per outermost call, not one per widget cut off.
    ~DepthGuard()
    {
        if (--s_layoutDepth == 0)
            s_depthReported = false;
    }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};

bool isFlexContainer(const uint8_t display)
{
    return display == UIWidget::DisplayFlex || display == UIWidget::DisplayInlineFlex;
}

bool isColumnFlex(const UIWidget& widget)
{
    return isFlexContainer(widget.getDisplay()) && widget.getFlexDirection() >= 2;
}

// The displays whose auto width is the width of the containing block.
bool takesAvailableWidth(const uint8_t display)
{
    return display == UIWidget::DisplayBlock || display == UIWidget::DisplayFlex || display == UIWidget::DisplayGrid
        || display == UIWidget::DisplayListItem;
}

bool isContentSized(const HtmlLength& record)
{
    return record.unit == HtmlLength::Auto || record.unit == HtmlLength::FitContent;
}

bool upToDate(const HtmlLength& record)
{
    return record.generation == HtmlLayout::generation();
}

bool stale(const HtmlLength& record)
{
    return record.pending && !upToDate(record);
}

void recordSize(HtmlLength& record, const int size)
{
    record.resolved = size;
    record.generation = HtmlLayout::generation();
    record.pending = false;
}

// Sets one side of the rect keeping its top-left corner, and records what the rect took.
void applySize(UIWidget& widget, const bool horizontal, const int size)
{
    htmlbox::setSide(widget, horizontal, size);
    if (horizontal)
        recordSize(widget.cssWidth(), widget.getWidth());
    else
        recordSize(widget.cssHeight(), widget.getHeight());
}

// A computed content size is applied only when it moved by 2 pixels or more, so that rounding in
// the measuring cannot make a box grow and shrink by one pixel from pass to pass.
void applyDamped(UIWidget& widget, const bool horizontal, const int size, const HtmlLength::Unit unit)
{
    const int current = horizontal ? widget.getWidth() : widget.getHeight();
    if (std::abs(size - current) >= 2)
        htmlbox::setSide(widget, horizontal, size);
    HtmlLength& record = horizontal ? widget.cssWidth() : widget.cssHeight();
    record.unit = unit;
    recordSize(record, horizontal ? widget.getWidth() : widget.getHeight());
}

// Marks a size as content-sized and still to be computed, stamped as this pass's, so that the
// measuring the box update runs leaves the size to the update's 2-pixel rule.
HtmlLength::Unit markFitContent(HtmlLength& record)
{
    const HtmlLength::Unit unit = record.unit;
    record.unit = HtmlLength::FitContent;
    record.pending = true;
    record.generation = HtmlLayout::generation();
    return unit;
}

int roundedPercent(const int percent, const int size)
{
    return static_cast<int>(std::lround(static_cast<double>(percent) / 100.0 * size));
}

int offsetPixels(const HtmlLength& record, const int size)
{
    switch (record.unit) {
        case HtmlLength::Px:
        case HtmlLength::Em:
            return record.value;
        case HtmlLength::Percent:
            return roundedPercent(record.value, size);
        default:
            return 0;
    }
}

// min-width / max-width (or the heights): a minimum counts when above 0, a maximum likewise.
int clampToLimits(const int size, const int minimum, const int maximum)
{
    int clamped = minimum > 0 ? std::max(minimum, size) : size;
    if (maximum > 0)
        clamped = std::min(maximum, clamped);
    return clamped;
}

bool hasText(const UIWidget& widget)
{
    return !widget.getText().empty();
}

// The inline-level ancestors of a text take their size from it.
void refreshInlineParents(UIWidget& widget)
{
    for (UIWidgetPtr at = widget.getParent(); at && at->isOnHtml() && htmlflow::isInlineLevel(at->getDisplay());
         at = at->getParent())
        at->scheduleHtmlUpdate(UIWidget::PropHtmlLayoutScheduled);
}

// The height of a flex container from its in-flow children: the tallest for a row, the sum with
// the row gaps for a column; with the vertical padding.
int flexContentHeight(const UIWidget& widget)
{
    const bool column = isColumnFlex(widget);
    int height = 0;
    int count = 0;
    for (const UIWidgetPtr& child : widget.getChildren()) {
        if (!htmlflow::isInFlow(*child))
            continue;
        const int outer = child->getHeight() + child->getMarginTop() + child->getMarginBottom();
        height = column ? height + outer : std::max(height, outer);
        ++count;
    }
    if (column && count > 1)
        height += std::max(widget.getRowGap(), 0) * (count - 1);
    return height + verticalPadding(widget);
}

// The height a wrapping row flex layout gave its items: down to the lowest item's margin edge.
int laidOutFlexHeight(const UIWidget& widget)
{
    int bottom = widget.getY() + widget.getPaddingTop();
    for (const UIWidgetPtr& child : widget.getChildren()) {
        if (htmlflow::isInFlow(*child))
            bottom = std::max(bottom, child->getY() + child->getHeight() + child->getMarginBottom());
    }
    return bottom - widget.getY() + widget.getPaddingBottom();
}

UIWidgetPtr nearestTable(const UIWidget& widget)
{
    for (UIWidgetPtr at = widget.getParent(); at; at = at->getParent()) {
        if (at->getDisplay() == UIWidget::DisplayTable)
            return at;
    }
    return nullptr;
}

} // namespace

bool HtmlLayout::isTextBox(const UIWidget& w)
{
    if (w.isHtmlTextNode())
        return true;
    return w.isOnHtml() && htmlNodeOf(w)->getStyle("inherit-text") == "true";
}

void HtmlLayout::layoutInline(UIWidget& w)
{
    if (!w.m_inFlow || w.isDestroyed())
        return;
    const DepthGuard depth;
    if (!depth.ok())
        return;
    // Held to the end: the text and flex layouts may run Lua that lets go of this widget.
    const UIWidgetPtr self = w.static_self_cast();
    const UIWidgetPtr parent = w.m_parent;

    if (isTextBox(w)) {
        w.setProp(UIWidget::PropTextVerticalAutoResize, true);
        if (parent) {
            const bool parentFits = parent->m_cssWidth.unit == HtmlLength::FitContent;
            const bool inlineSibling = w.hasInlineSibling();
            int target;
            if (parentFits) {
                w.setProp(UIWidget::PropTextHorizontalAutoResize, true);
                target = w.m_htmlTextSize.width();
                const int cell = contentWidth(*parent);
                if (parent->m_display == UIWidget::DisplayTableCell && cell > 0 && cell < target) {
                    w.setProp(UIWidget::PropTextHorizontalAutoResize, false);
                    target = cell;
                }
            } else {
                w.setProp(UIWidget::PropTextHorizontalAutoResize, false);
                target = parent->getWidth();
                if (w.m_htmlTextSize.width() > 0 && inlineSibling)
                    target = std::min(target, w.m_htmlTextSize.width());
            }
            if (target != w.getWidth()) {
                Rect rect = w.m_rect;
                rect.setWidth(std::max(target, 0));
                w.setRect(rect);
                if (inlineSibling) {
                    for (const UIWidgetPtr& sibling : parent->m_children)
                        sibling->scheduleHtmlUpdate(UIWidget::PropHtmlAlignmentScheduled);
                    if (!parentFits)
                        refreshInlineParents(w);
                }
            }
        }
        if (!w.isDestroyed())
            w.updateText();
        return;
    }

    const bool absolute = w.m_positionType == UIWidget::PositionAbsolute;
    const bool inRunningFlex = parent && !absolute && isFlexContainer(parent->m_display) && parent->m_flexLayoutRunning;
    const bool columnFlexParent = inRunningFlex && isColumnFlex(*parent);
    const auto unknown
        = [](const HtmlLength& record, const int size) { return record.pending || record.resolved < 0 || size <= 0; };
    const bool flexWidth = inRunningFlex && isContentSized(w.m_cssWidth) && unknown(w.m_cssWidth, w.getWidth());
    const bool needWidth = flexWidth
        || (stale(w.m_cssWidth) && (w.m_cssWidth.unit == HtmlLength::Auto || w.m_cssWidth.unit == HtmlLength::Percent));
    const bool flexHeight = columnFlexParent && isContentSized(w.m_cssHeight) && unknown(w.m_cssHeight, w.getHeight());
    const bool needHeight
        = flexHeight || (w.m_cssHeight.unit == HtmlLength::Percent && stale(w.m_cssHeight)) || needWidth;

    const UIWidgetPtr block = absolute ? w.getPositionedParent() : parent;

    int availableWidth = -1;
    if (flexWidth && block && isFlexContainer(block->m_display)) {
        const HtmlLength::Unit unit = markFitContent(w.m_cssWidth);
        int measuredWidth = 0;
        int measuredHeight = 0;
        measureContent(w, measuredWidth, measuredHeight, -1);
        if (w.isDestroyed())
            return;
        int width = horizontalPadding(w) + measuredWidth;
        if (width < 1 && hasText(w))
            width = w.m_htmlTextSize.width() > 0 ? w.m_htmlTextSize.width() + horizontalPadding(w) : 0;
        applyDamped(w, true, width, unit);
    } else if (block) {
        availableWidth = block->getWidth() - (absolute ? 0 : horizontalPadding(*block));
    }

    int availableHeight = -1;
    if (block) {
        const bool lengthHeight = w.m_cssHeight.unit == HtmlLength::Px || w.m_cssHeight.unit == HtmlLength::Em
            || w.m_cssHeight.unit == HtmlLength::Percent;
        if (!isColumnFlex(*block) || lengthHeight) {
            availableHeight = block->getHeight() - (absolute ? 0 : verticalPadding(*block));
        } else if (needHeight && !absolute) {
            const HtmlLength::Unit unit = markFitContent(w.m_cssHeight);
            int height;
            if (isFlexContainer(w.m_display) && !isColumnFlex(w) && w.m_flexWrap != 0 && w.getWidth() > 0) {
                w.layoutFlex();
                if (w.isDestroyed())
                    return;
                height = laidOutFlexHeight(w);
            } else if (isFlexContainer(w.m_display)) {
                height = flexContentHeight(w);
            } else {
                int measuredWidth = 0;
                int measuredHeight = 0;
                measureContent(w, measuredWidth, measuredHeight, -1);
                if (w.isDestroyed())
                    return;
                height = measuredHeight + verticalPadding(w);
            }
            applyDamped(w, false, height, unit);
        }
    }

    if (availableWidth >= 0 || availableHeight >= 0)
        resolvePercentSizes(w, availableWidth, availableHeight);
    if (w.isDestroyed())
        return;

    if (absolute && block) {
        if (!block->m_flexLayoutRunning && block->m_inFlow)
            block->layoutHtmlInline();
        if (w.isDestroyed())
            return;
        const bool leftSet = w.isCssOffsetSet(UIWidget::SideLeft);
        const bool rightSet = w.isCssOffsetSet(UIWidget::SideRight);
        const bool topSet = w.isCssOffsetSet(UIWidget::SideTop);
        const bool bottomSet = w.isCssOffsetSet(UIWidget::SideBottom);
        const int blockWidth = block->getWidth() + (!leftSet && !rightSet ? horizontalPadding(*block) : 0);
        const int blockHeight = block->getHeight() + (!topSet && !bottomSet ? verticalPadding(*block) : 0);
        const auto side = [&](const UIWidget::Side s, const bool set, const int size, const int padding) {
            return set ? offsetPixels(w.m_cssOffsets[s], size) : padding;
        };
        const int left = side(UIWidget::SideLeft, leftSet, blockWidth, block->getPaddingLeft());
        const int right = side(UIWidget::SideRight, rightSet, blockWidth, block->getPaddingRight());
        const int top = side(UIWidget::SideTop, topSet, blockHeight, block->getPaddingTop());
        const int bottom = side(UIWidget::SideBottom, bottomSet, blockHeight, block->getPaddingBottom());

        // A content-sized axis spans between two set offsets, or takes its content's size.
        const auto resolveAxis = [&](const bool horizontal) {
            const HtmlLength& record = horizontal ? w.m_cssWidth : w.m_cssHeight;
            if (!isContentSized(record))
                return;
            int size;
            if (horizontal && leftSet && rightSet)
                size = std::max(blockWidth - w.m_marginLeft - w.m_marginRight - left - right, 0);
            else if (!horizontal && topSet && bottomSet)
                size = std::max(blockHeight - w.m_marginTop - w.m_marginBottom - top - bottom, 0);
            else if (horizontal)
                size = measureWidth(w) + horizontalPadding(w);
            else
                size = measureHeight(w) + verticalPadding(w);
            if (w.isDestroyed())
                return;
            size = horizontal ? clampToLimits(size, w.m_minSize.width(), w.m_maxSize.width())
                              : clampToLimits(size, w.m_minSize.height(), w.m_maxSize.height());
            applySize(w, horizontal, size);
        };
        resolveAxis(true);
        if (w.isDestroyed())
            return;
        resolveAxis(false);
        if (w.isDestroyed())
            return;
        // The anchor pass adds the left and top offsets, and a right or bottom one that stands
        // alone; with both sides of an axis set, the far one acts through the margin. Writing
        // every offset into the margins as well would move the box twice as far.
        if (leftSet && rightSet && w.m_marginRight != std::max(right, 0))
            w.setMarginRight(std::max(right, 0));
        if (topSet && bottomSet && w.m_marginBottom != std::max(bottom, 0))
            w.setMarginBottom(std::max(bottom, 0));
        // A percent offset is kept resolved for the anchor pass.
        const std::pair<UIWidget::Side, int> offsets[] = { { UIWidget::SideLeft, left }, { UIWidget::SideRight, right },
            { UIWidget::SideTop, top }, { UIWidget::SideBottom, bottom } };
        for (const auto& [s, value] : offsets) {
            HtmlLength& record = w.m_cssOffsets[s];
            if (record.unit != HtmlLength::Auto)
                recordSize(record, value);
        }
    }

    const bool hasContent = !w.m_children.empty() || hasText(w);
    if (!hasContent) {
        w.m_cssWidth.pending = false;
        w.m_cssHeight.pending = false;
        return;
    }
    const bool fitWidth = w.m_cssWidth.unit == HtmlLength::FitContent && stale(w.m_cssWidth);
    const bool fitHeight = w.m_cssHeight.unit == HtmlLength::FitContent && stale(w.m_cssHeight);
    if ((fitWidth || fitHeight) && !isFlexContainer(w.m_display)) {
        int measuredWidth = 0;
        int measuredHeight = 0;
        measureContent(w, measuredWidth, measuredHeight, -1);
        if (w.isDestroyed())
            return;
    }
    if (isFlexContainer(w.m_display)) {
        w.layoutFlex();
    } else if (htmlflow::isTableFamily(w.m_display)) {
        // A row, group or cell lays out its whole table, both passes: the column pass decides the
        // cells' widths, and the grid pass alone would give them others, which would ask for the
        // table once more, for ever.
        const UIWidgetPtr table = w.m_display == UIWidget::DisplayTable ? self : nearestTable(w);
        if (table) {
            layoutTable(*table, false);
            if (!table->isDestroyed())
                htmltable::computeAndApplyTableColumns(*table);
        }
    } else if (hasText(w)) {
        w.updateText();
    }
}

int HtmlLayout::measureContent(UIWidget& w, int& outWidth, int& outHeight, int availableWidth)
{
    const DepthGuard depth;
    if (!depth.ok() || w.isDestroyed())
        return w.getHeight();
    const UIWidgetPtr self = w.static_self_cast();

    const bool flex = isFlexContainer(w.m_display);
    const bool column = flex && isColumnFlex(w);
    const int gap = !flex ? 0 : std::max(column ? w.m_rowGap : w.m_columnGap, 0);
    if (availableWidth == -1)
        availableWidth = w.m_cssWidth.unit == HtmlLength::FitContent ? 0 : contentWidth(w);
    const bool fitContent = w.m_cssWidth.unit == HtmlLength::FitContent;

    int widest = 0;
    int linesHeight = 0;
    int lineWidth = 0;
    int lineHeight = 0;
    bool lineOpen = false;
    const auto closeLine = [&] {
        if (!lineOpen)
            return;
        widest = std::max(widest, lineWidth);
        linesHeight += lineHeight;
        lineWidth = 0;
        lineHeight = 0;
        lineOpen = false;
    };
    int placed = 0;

    // Copied: a child's measuring may run Lua that changes this widget's children.
    const UIWidgetList children = w.m_children;
    for (const UIWidgetPtr& child : children) {
        if (child->isDestroyed() || child->m_float != 0 || child->m_positionType == UIWidget::PositionAbsolute
            || child->m_display == UIWidget::DisplayNone)
            continue;
        UIWidget& x = *child;
        int width = -1;
        int height = -1;
        if (isTextBox(x)) {
            if (fitContent && x.m_htmlTextSize.width() > 0) {
                width = x.m_htmlTextSize.width();
                height = std::max(x.m_htmlTextSize.height(), x.getHeight());
            } else {
                x.layoutHtmlInline();
            }
        } else {
            const auto follows = [&](const HtmlLength& length) {
                return (length.unit == HtmlLength::FitContent || length.unit == HtmlLength::Percent) && stale(length);
            };
            const bool own = follows(x.m_cssWidth) || follows(x.m_cssHeight);
            if (own || x.getWidth() <= 0 || x.getHeight() <= 0) {
                if (!x.m_children.empty()) {
                    // Only the child's own content-sized sides take what it measures: a child
                    // given a length keeps it.
                    const int available = x.m_cssWidth.unit == HtmlLength::Auto && htmlflow::isBlockLevel(x.m_display)
                        ? contentWidth(x)
                        : -1;
                    int measuredWidth = 0;
                    int measuredHeight = 0;
                    measureContent(x, measuredWidth, measuredHeight, available);
                    if (isFlexContainer(x.m_display) && !x.m_flexLayoutRunning)
                        x.layoutFlex();
                    width = std::max(measuredWidth + horizontalPadding(x), x.getWidth());
                    height = std::max(measuredHeight + verticalPadding(x), x.getHeight());
                } else if (hasText(x)) {
                    width = x.m_htmlTextSize.width() + horizontalPadding(x);
                    height = x.m_htmlTextSize.height() + verticalPadding(x);
                } else {
                    width = 0;
                    height = 0;
                }
            }
        }
        if (w.isDestroyed())
            return 0;
        if (x.isDestroyed())
            continue;
        const int rectWidth = x.getWidth() > 0 ? x.getWidth() : std::max(x.m_cssWidth.resolved, 0);
        const int rectHeight = x.getHeight() > 0 ? x.getHeight() : std::max(x.m_cssHeight.resolved, 0);
        const int outerWidth = std::max(std::max(width, rectWidth) + x.m_marginLeft + x.m_marginRight, 0);
        const int outerHeight = std::max(std::max(height, rectHeight) + x.m_marginTop + x.m_marginBottom, 0);

        if (column) {
            widest = std::max(widest, outerWidth);
            linesHeight += outerHeight + (placed > 0 ? gap : 0);
        } else if (flex) {
            lineWidth += outerWidth + (placed > 0 ? gap : 0);
            lineHeight = std::max(lineHeight, outerHeight);
            lineOpen = true;
        } else if (htmlflow::isBlockLevel(x.m_display)) {
            closeLine();
            widest = std::max(widest, outerWidth);
            linesHeight += outerHeight;
        } else {
            if (lineOpen && availableWidth != 0 && lineWidth + outerWidth > availableWidth)
                closeLine();
            lineWidth += outerWidth;
            lineHeight = std::max(lineHeight, outerHeight);
            lineOpen = true;
        }
        ++placed;
    }
    closeLine();

    outWidth = std::max(outWidth, widest);
    outHeight += linesHeight;

    // The rows, row groups and captions of a table are sized by the table's layout and stretched
    // by their anchors; taking their content's size here as well would undo one with the other on
    // every pass, for ever.
    const bool sizedByTable
        = (w.m_display >= UIWidget::DisplayTableRowGroup && w.m_display <= UIWidget::DisplayTableRow)
        || w.m_display == UIWidget::DisplayTableCaption;
    if (w.m_cssWidth.unit == HtmlLength::FitContent && stale(w.m_cssWidth)) {
        if (sizedByTable)
            recordSize(w.m_cssWidth, w.getWidth());
        else
            applySize(w, true, widest > 0 ? widest + horizontalPadding(w) : w.getWidth());
    }
    if (!w.isDestroyed() && w.m_cssHeight.unit == HtmlLength::FitContent && stale(w.m_cssHeight)) {
        if (sizedByTable)
            recordSize(w.m_cssHeight, w.getHeight());
        else
            applySize(w, false, linesHeight > 0 ? linesHeight + verticalPadding(w) : w.getHeight());
    }
    return w.getHeight();
}

int HtmlLayout::measureWidth(UIWidget& w)
{
    int width = 0;
    int height = 0;
    measureContent(w, width, height, -1);
    return std::max(width, 0);
}

int HtmlLayout::measureHeight(UIWidget& w)
{
    int width = 0;
    int height = 0;
    measureContent(w, width, height, -1);
    return std::max(height, 0);
}

void HtmlLayout::resolvePercentSizes(UIWidget& w, const int availableWidth, const int availableHeight)
{
    const DepthGuard depth;
    if (!depth.ok() || w.isDestroyed())
        return;
    const UIWidgetPtr self = w.static_self_cast();
    const bool stretch
        = !w.m_parent || !isFlexContainer(w.m_parent->m_display) || w.m_positionType == UIWidget::PositionAbsolute;
    bool resolved = false;
    if (availableWidth >= 0) {
        if (w.m_cssWidth.unit == HtmlLength::Percent && stale(w.m_cssWidth)) {
            applySize(w, true, roundedPercent(w.m_cssWidth.value, availableWidth));
            resolved = true;
        } else if (w.m_cssWidth.unit == HtmlLength::Auto && stretch && takesAvailableWidth(w.m_display)) {
            applySize(w, true, availableWidth);
            resolved = true;
        }
    }
    if (!w.isDestroyed() && w.m_cssHeight.unit == HtmlLength::Percent && stale(w.m_cssHeight) && availableHeight >= 0) {
        applySize(w, false, roundedPercent(w.m_cssHeight.value, availableHeight));
        resolved = true;
    }
    if (!resolved || isFlexContainer(w.m_display) || w.isDestroyed())
        return;
    const int width = contentWidth(w);
    const int height = contentHeight(w);
    const UIWidgetList children = w.m_children;
    for (const UIWidgetPtr& child : children) {
        if (w.isDestroyed())
            return;
        if (child->isDestroyed())
            continue;
        if (child->m_cssWidth.unit == HtmlLength::Auto || child->m_cssWidth.unit == HtmlLength::Percent
            || child->m_cssHeight.unit == HtmlLength::Percent)
            resolvePercentSizes(*child, width, height);
    }
}
