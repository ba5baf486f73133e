// The box update of HTML widgets: a widget's width and height from its CSS records, its content and
// its containing block, percent sizes against the space they are given, the offsets of absolute
// boxes, and the flex, table or text layout that follows. Sizes are applied through setRect, which
// keeps the top-left corner; the anchors of the parent's layout place the widget. The records'
// generation keeps a box from being resolved twice in one pass. Logic thread.
#include <algorithm>
#include <cmath>

#include <framework/core/logger.h>

#include "uihtmlflow.h"
#include "uihtmlhooks.h"
#include "uihtmlpadding.h"
#include "uihtmltable.h"
#include "uiwidget.h"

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
    return record.generation == UIWidget::getHtmlLayoutGeneration();
}

bool stale(const HtmlLength& record)
{
    return record.pending && !upToDate(record);
}

void recordSize(HtmlLength& record, const int size)
{
    record.resolved = size;
    record.generation = UIWidget::getHtmlLayoutGeneration();
    record.pending = false;
}

// Sets one side of the rect keeping its top-left corner, and records what the rect took.
void applySize(UIWidget& widget, const bool horizontal, const int size)
{
    Rect rect = widget.getRect();
    if (horizontal)
        rect.setWidth(std::max(size, 0));
    else
        rect.setHeight(std::max(size, 0));
    widget.setRect(rect);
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
    if (std::abs(size - current) >= 2) {
        Rect rect = widget.getRect();
        if (horizontal)
            rect.setWidth(std::max(size, 0));
        else
            rect.setHeight(std::max(size, 0));
        widget.setRect(rect);
    }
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
    record.generation = UIWidget::getHtmlLayoutGeneration();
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

bool UIWidget::isHtmlTextBox() const
{
    if (isHtmlTextNode())
        return true;
    return isOnHtml() && s_htmlHooks && s_htmlHooks->htmlStyle(m_htmlNode, "inherit-text") == "true";
}

void UIWidget::layoutHtmlInline()
{
    if (!m_inFlow || isDestroyed())
        return;
    const DepthGuard depth;
    if (!depth.ok())
        return;
    // Held to the end: the text and flex layouts may run Lua that lets go of this widget.
    const UIWidgetPtr self = static_self_cast();
    const UIWidgetPtr parent = m_parent;

    if (isHtmlTextBox()) {
        setProp(PropTextVerticalAutoResize, true);
        if (parent) {
            const bool parentFits = parent->m_cssWidth.unit == HtmlLength::FitContent;
            const bool inlineSibling = hasInlineSibling();
            int target;
            if (parentFits) {
                setProp(PropTextHorizontalAutoResize, true);
                target = m_htmlTextSize.width();
                const int cell = contentWidth(*parent);
                if (parent->m_display == DisplayTableCell && cell > 0 && cell < target) {
                    setProp(PropTextHorizontalAutoResize, false);
                    target = cell;
                }
            } else {
                setProp(PropTextHorizontalAutoResize, false);
                target = parent->getWidth();
                if (m_htmlTextSize.width() > 0 && inlineSibling)
                    target = std::min(target, m_htmlTextSize.width());
            }
            if (target != getWidth()) {
                Rect rect = m_rect;
                rect.setWidth(std::max(target, 0));
                setRect(rect);
                if (inlineSibling) {
                    for (const UIWidgetPtr& sibling : parent->m_children)
                        sibling->scheduleHtmlUpdate(PropHtmlAlignmentScheduled);
                    if (!parentFits)
                        refreshInlineParents(*this);
                }
            }
        }
        if (!isDestroyed())
            updateText();
        return;
    }

    const bool absolute = m_positionType == PositionAbsolute;
    const bool inRunningFlex = parent && !absolute && isFlexContainer(parent->m_display) && parent->m_flexLayoutRunning;
    const bool columnFlexParent = inRunningFlex && isColumnFlex(*parent);
    const auto unknown
        = [](const HtmlLength& record, const int size) { return record.pending || record.resolved < 0 || size <= 0; };
    const bool flexWidth = inRunningFlex && isContentSized(m_cssWidth) && unknown(m_cssWidth, getWidth());
    const bool needWidth = flexWidth
        || (stale(m_cssWidth) && (m_cssWidth.unit == HtmlLength::Auto || m_cssWidth.unit == HtmlLength::Percent));
    const bool flexHeight = columnFlexParent && isContentSized(m_cssHeight) && unknown(m_cssHeight, getHeight());
    const bool needHeight = flexHeight || (m_cssHeight.unit == HtmlLength::Percent && stale(m_cssHeight)) || needWidth;

    const UIWidgetPtr block = absolute ? getPositionedParent() : parent;

    int availableWidth = -1;
    if (flexWidth && block && isFlexContainer(block->m_display)) {
        const HtmlLength::Unit unit = markFitContent(m_cssWidth);
        int measuredWidth = 0;
        int measuredHeight = 0;
        measureHtmlContent(measuredWidth, measuredHeight, -1);
        if (isDestroyed())
            return;
        int width = horizontalPadding(*this) + measuredWidth;
        if (width < 1 && hasText(*this))
            width = m_htmlTextSize.width() > 0 ? m_htmlTextSize.width() + horizontalPadding(*this) : 0;
        applyDamped(*this, true, width, unit);
    } else if (block) {
        availableWidth = block->getWidth() - (absolute ? 0 : horizontalPadding(*block));
    }

    int availableHeight = -1;
    if (block) {
        const bool lengthHeight = m_cssHeight.unit == HtmlLength::Px || m_cssHeight.unit == HtmlLength::Em
            || m_cssHeight.unit == HtmlLength::Percent;
        if (!isColumnFlex(*block) || lengthHeight) {
            availableHeight = block->getHeight() - (absolute ? 0 : verticalPadding(*block));
        } else if (needHeight && !absolute) {
            const HtmlLength::Unit unit = markFitContent(m_cssHeight);
            int height;
            if (isFlexContainer(m_display) && !isColumnFlex(*this) && m_flexWrap != 0 && getWidth() > 0) {
                layoutFlex();
                if (isDestroyed())
                    return;
                height = laidOutFlexHeight(*this);
            } else if (isFlexContainer(m_display)) {
                height = flexContentHeight(*this);
            } else {
                int measuredWidth = 0;
                int measuredHeight = 0;
                measureHtmlContent(measuredWidth, measuredHeight, -1);
                if (isDestroyed())
                    return;
                height = measuredHeight + verticalPadding(*this);
            }
            applyDamped(*this, false, height, unit);
        }
    }

    if (availableWidth >= 0 || availableHeight >= 0)
        resolvePercentSizes(availableWidth, availableHeight);
    if (isDestroyed())
        return;

    if (absolute && block) {
        if (!block->m_flexLayoutRunning && block->m_inFlow)
            block->layoutHtmlInline();
        if (isDestroyed())
            return;
        const bool leftSet = isCssOffsetSet(SideLeft);
        const bool rightSet = isCssOffsetSet(SideRight);
        const bool topSet = isCssOffsetSet(SideTop);
        const bool bottomSet = isCssOffsetSet(SideBottom);
        const int blockWidth = block->getWidth() + (!leftSet && !rightSet ? horizontalPadding(*block) : 0);
        const int blockHeight = block->getHeight() + (!topSet && !bottomSet ? verticalPadding(*block) : 0);
        const auto side = [&](const Side s, const bool set, const int size, const int padding) {
            return set ? offsetPixels(m_cssOffsets[s], size) : padding;
        };
        const int left = side(SideLeft, leftSet, blockWidth, block->getPaddingLeft());
        const int right = side(SideRight, rightSet, blockWidth, block->getPaddingRight());
        const int top = side(SideTop, topSet, blockHeight, block->getPaddingTop());
        const int bottom = side(SideBottom, bottomSet, blockHeight, block->getPaddingBottom());

        // A content-sized axis spans between two set offsets, or takes its content's size.
        const auto resolveAxis = [&](const bool horizontal) {
            const HtmlLength& record = horizontal ? m_cssWidth : m_cssHeight;
            if (!isContentSized(record))
                return;
            int size;
            if (horizontal && leftSet && rightSet)
                size = std::max(blockWidth - m_marginLeft - m_marginRight - left - right, 0);
            else if (!horizontal && topSet && bottomSet)
                size = std::max(blockHeight - m_marginTop - m_marginBottom - top - bottom, 0);
            else if (horizontal)
                size = measureHtmlWidth() + horizontalPadding(*this);
            else
                size = measureHtmlHeight() + verticalPadding(*this);
            if (isDestroyed())
                return;
            size = horizontal ? clampToLimits(size, m_minSize.width(), m_maxSize.width())
                              : clampToLimits(size, m_minSize.height(), m_maxSize.height());
            applySize(*this, horizontal, size);
        };
        resolveAxis(true);
        if (isDestroyed())
            return;
        resolveAxis(false);
        if (isDestroyed())
            return;
        // The anchor pass adds the left and top offsets, and a right or bottom one that stands
        // alone; with both sides of an axis set, the far one acts through the margin. Writing
        // every offset into the margins as well would move the box twice as far.
        if (leftSet && rightSet && m_marginRight != std::max(right, 0))
            setMarginRight(std::max(right, 0));
        if (topSet && bottomSet && m_marginBottom != std::max(bottom, 0))
            setMarginBottom(std::max(bottom, 0));
        // A percent offset is kept resolved for the anchor pass.
        const std::pair<Side, int> offsets[]
            = { { SideLeft, left }, { SideRight, right }, { SideTop, top }, { SideBottom, bottom } };
        for (const auto& [s, value] : offsets) {
            HtmlLength& record = m_cssOffsets[s];
            if (record.unit != HtmlLength::Auto)
                recordSize(record, value);
        }
    }

    const bool hasContent = !m_children.empty() || hasText(*this);
    if (!hasContent) {
        m_cssWidth.pending = false;
        m_cssHeight.pending = false;
        return;
    }
    const bool fitWidth = m_cssWidth.unit == HtmlLength::FitContent && stale(m_cssWidth);
    const bool fitHeight = m_cssHeight.unit == HtmlLength::FitContent && stale(m_cssHeight);
    if ((fitWidth || fitHeight) && !isFlexContainer(m_display)) {
        int measuredWidth = 0;
        int measuredHeight = 0;
        measureHtmlContent(measuredWidth, measuredHeight, -1);
        if (isDestroyed())
            return;
    }
    if (isFlexContainer(m_display)) {
        layoutFlex();
    } else if (htmlflow::isTableFamily(m_display)) {
        // A row, group or cell lays out its whole table, both passes: the column pass decides the
        // cells' widths, and the grid pass alone would give them others, which would ask for the
        // table once more, for ever.
        const UIWidgetPtr table = m_display == DisplayTable ? self : nearestTable(*this);
        if (table) {
            table->layoutHtmlTable(false);
            if (!table->isDestroyed())
                htmltable::computeAndApplyTableColumns(*table);
        }
    } else if (hasText(*this)) {
        updateText();
    }
}

int UIWidget::measureHtmlContent(int& outWidth, int& outHeight, int availableWidth)
{
    const DepthGuard depth;
    if (!depth.ok() || isDestroyed())
        return getHeight();
    const UIWidgetPtr self = static_self_cast();

    const bool flex = isFlexContainer(m_display);
    const bool column = flex && isColumnFlex(*this);
    const int gap = !flex ? 0 : std::max(column ? m_rowGap : m_columnGap, 0);
    if (availableWidth == -1)
        availableWidth = m_cssWidth.unit == HtmlLength::FitContent ? 0 : contentWidth(*this);
    const bool fitContent = m_cssWidth.unit == HtmlLength::FitContent;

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
    const UIWidgetList children = m_children;
    for (const UIWidgetPtr& child : children) {
        if (child->isDestroyed() || child->m_float != 0 || child->m_positionType == PositionAbsolute
            || child->m_display == DisplayNone)
            continue;
        UIWidget& x = *child;
        int width = -1;
        int height = -1;
        if (x.isHtmlTextBox()) {
            if (fitContent && x.m_htmlTextSize.width() > 0) {
                width = x.m_htmlTextSize.width();
                height = std::max(x.m_htmlTextSize.height(), x.getHeight());
            } else {
                x.layoutHtmlInline();
            }
        } else {
            const bool own = (x.m_cssWidth.unit == HtmlLength::FitContent || x.m_cssWidth.unit == HtmlLength::Percent)
                    && stale(x.m_cssWidth)
                || ((x.m_cssHeight.unit == HtmlLength::FitContent || x.m_cssHeight.unit == HtmlLength::Percent)
                    && stale(x.m_cssHeight));
            if (own || x.getWidth() <= 0 || x.getHeight() <= 0) {
                if (!x.m_children.empty()) {
                    // Only the child's own content-sized sides take what it measures: a child
                    // given a length keeps it.
                    const int available = x.m_cssWidth.unit == HtmlLength::Auto && htmlflow::isBlockLevel(x.m_display)
                        ? contentWidth(x)
                        : -1;
                    int measuredWidth = 0;
                    int measuredHeight = 0;
                    x.measureHtmlContent(measuredWidth, measuredHeight, available);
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
        if (isDestroyed())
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
        = (m_display >= DisplayTableRowGroup && m_display <= DisplayTableRow) || m_display == DisplayTableCaption;
    if (m_cssWidth.unit == HtmlLength::FitContent && stale(m_cssWidth)) {
        if (sizedByTable)
            recordSize(m_cssWidth, getWidth());
        else
            applySize(*this, true, widest > 0 ? widest + horizontalPadding(*this) : getWidth());
    }
    if (!isDestroyed() && m_cssHeight.unit == HtmlLength::FitContent && stale(m_cssHeight)) {
        if (sizedByTable)
            recordSize(m_cssHeight, getHeight());
        else
            applySize(*this, false, linesHeight > 0 ? linesHeight + verticalPadding(*this) : getHeight());
    }
    return getHeight();
}

int UIWidget::measureHtmlWidth()
{
    int width = 0;
    int height = 0;
    measureHtmlContent(width, height, -1);
    return std::max(width, 0);
}

int UIWidget::measureHtmlHeight()
{
    int width = 0;
    int height = 0;
    measureHtmlContent(width, height, -1);
    return std::max(height, 0);
}

void UIWidget::resolvePercentSizes(const int availableWidth, const int availableHeight)
{
    const DepthGuard depth;
    if (!depth.ok() || isDestroyed())
        return;
    const UIWidgetPtr self = static_self_cast();
    const bool stretch = !m_parent || !isFlexContainer(m_parent->m_display) || m_positionType == PositionAbsolute;
    bool resolved = false;
    if (availableWidth >= 0) {
        if (m_cssWidth.unit == HtmlLength::Percent && stale(m_cssWidth)) {
            applySize(*this, true, roundedPercent(m_cssWidth.value, availableWidth));
            resolved = true;
        } else if (m_cssWidth.unit == HtmlLength::Auto && stretch && takesAvailableWidth(m_display)) {
            applySize(*this, true, availableWidth);
            resolved = true;
        }
    }
    if (!isDestroyed() && m_cssHeight.unit == HtmlLength::Percent && stale(m_cssHeight) && availableHeight >= 0) {
        applySize(*this, false, roundedPercent(m_cssHeight.value, availableHeight));
        resolved = true;
    }
    if (!resolved || isFlexContainer(m_display) || isDestroyed())
        return;
    const int width = contentWidth(*this);
    const int height = contentHeight(*this);
    const UIWidgetList children = m_children;
    for (const UIWidgetPtr& child : children) {
        if (isDestroyed())
            return;
        if (child->isDestroyed())
            continue;
        if (child->m_cssWidth.unit == HtmlLength::Auto || child->m_cssWidth.unit == HtmlLength::Percent
            || child->m_cssHeight.unit == HtmlLength::Percent)
            child->resolvePercentSizes(width, height);
    }
}
