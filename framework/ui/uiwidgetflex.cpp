// Flex container and item settings, and the flex layout that places a container's visible children
// along a main axis (direction, wrap, grow, shrink, basis, gaps, justification and alignment, as
// web pages lay out flex boxes). Logic thread.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "uiwidget.h"

namespace {

constexpr float FlexEpsilon = 1e-6f;

bool differs(const float a, const float b)
{
    // Used by the float setters to skip a layout pass when a value has not really changed.
    return std::fabs(a - b) >= FlexEpsilon;
}

// Grow and shrink factors: negative, not-a-number and endless factors are none.
float nonNegative(const float value)
{
    return !std::isfinite(value) || value < 0 ? 0.0f : value;
}

// Sizes a pass computes in floats end as pixels: a basis such as 1e30 or a share that overflowed
// stays within what a rect can hold.
int toPixels(const float size)
{
    // The clamp comes before the cast because converting a float outside the range of int is
    // undefined. Infinities and not-a-number are caught first and become 0.
    constexpr float Limit = 1e7f;
    if (!std::isfinite(size))
        return 0;
    return static_cast<int>(std::round(std::clamp(size, -Limit, Limit)));
}

// One item of a flex pass, in main and cross terms.
struct FlexItem
{
    // Owning the widget keeps it alive while the placement of an earlier item runs other code.
    UIWidgetPtr widget;
    // The base is the size before flexing, wanted is the unclamped result of a round, and target
    // is that result within the limits.
    float base { 0 };
    float target { 0 };
    float wanted { 0 };
    float minMain { 0 };
    // A negative maximum means no limit.
    float maxMain { -1 };
    int marginMainStart { 0 };
    int marginMainEnd { 0 };
    int marginCrossStart { 0 };
    int marginCrossEnd { 0 };
    bool autoMainStart { false };
    bool autoMainEnd { false };
    int cross { 0 };
    float grow { 0 };
    float shrink { 1 };
    uint8_t align { 0 };
    bool frozen { false };
    int mainPos { 0 };
    int crossPos { 0 };

    float outerTarget() const { return target + marginMainStart + marginMainEnd; }
    float clamped(const float size) const
    {
        // The minimum wins over a smaller maximum: with minimum 50 and maximum 30, a size of 40
        // becomes 50.
        float value = std::max(size, minMain);
        if (maxMain >= 0)
            value = std::min(value, std::max(maxMain, minMain));
        return value;
    }
};

struct FlexLine
{
    // A line is a run of neighbours in the sorted item list, from first up to but not including
    // first + count, so the list must not be reordered once lines exist.
    size_t first { 0 };
    size_t count { 0 };
    int cross { 0 };
    int crossPos { 0 };
};

// Grows or shrinks the items of one line until their outer sizes fill the room, freezing the items
// that hit a limit and sharing what they could not take among the others.
void resolveFlexibleLengths(std::vector<FlexItem>& items, const FlexLine& line, const float available, const int gap)
{
    const auto begin = items.begin() + static_cast<std::ptrdiff_t>(line.first);
    const auto end = begin + static_cast<std::ptrdiff_t>(line.count);
    const float gaps = static_cast<float>(gap) * static_cast<float>(line.count > 0 ? line.count - 1 : 0);
    float used = gaps;
    for (auto it = begin; it != end; ++it)
        used += it->base + it->marginMainStart + it->marginMainEnd;
    // The direction is chosen once from the unclamped bases and holds for all rounds, even if
    // later freezing changes the sign of the free room.
    const bool growing = used < available;
    for (auto it = begin; it != end; ++it) {
        it->target = it->clamped(it->base);
        // An item with a zero factor for this direction never flexes and keeps its clamped base.
        it->frozen = (growing ? it->grow : it->shrink) <= 0;
    }
    // A round that goes on freezes at least one item, so count + 1 rounds are enough to settle the
    // line.
    for (size_t round = 0; round <= line.count; ++round) {
        float free = available - gaps;
        float weights = 0;
        for (auto it = begin; it != end; ++it) {
            // Frozen items take their final size out of the room; the others are put back to their
            // base, so each round shares from scratch.
            free -= it->frozen ? it->outerTarget() : it->base + it->marginMainStart + it->marginMainEnd;
            // Shrinking is weighted by base size, so large items give up more. Bases 200 and 100
            // in a room of 200 with shrink 1 lose about 67 and 33.
            if (!it->frozen)
                weights += growing ? it->grow : it->shrink * it->base;
        }
        // This covers a line with every item frozen and one whose shrinking items have base 0, and
        // it keeps the divisions below away from zero.
        if (weights <= 0)
            break;
        float violation = 0;
        for (auto it = begin; it != end; ++it) {
            if (it->frozen)
                continue;
            const float share = growing ? it->grow / weights : it->shrink * it->base / weights;
            it->wanted = it->base + free * share;
            it->target = it->clamped(it->wanted);
            // Positive when minimums added size, negative when maximums took it away. Three items
            // of base 50 and grow 1 in a room of 300 each want 100; if the first has maximum 60,
            // the violation is -40.
            violation += it->target - it->wanted;
        }
        // Without a limit hit the sizes stand; otherwise the items on the side of the total
        // violation keep their limit and the others share the room again.
        if (std::fabs(violation) < FlexEpsilon)
            break;
        for (auto it = begin; it != end; ++it) {
            if (it->frozen)
                continue;
            // In that example only the first item is frozen, at 60. The next round has 300 - 60 -
            // 100 = 140 free, and the other two end at 120 each, filling the room.
            const float diff = it->target - it->wanted;
            if ((violation > 0 && diff > 0) || (violation < 0 && diff < 0))
                it->frozen = true;
        }
    }
}

} // namespace

// The fixed margin is zeroed so that it takes no room of its own; the parent's flex pass then
// gives the side a share of what is left on the line.
void UIWidget::setMarginAuto(const Side side)
{
    switch (side) {
        case SideTop:
            m_marginTop = 0;
            break;
        case SideRight:
            m_marginRight = 0;
            break;
        case SideBottom:
            m_marginBottom = 0;
            break;
        case SideLeft:
            m_marginLeft = 0;
            break;
    }
    m_marginAuto[side] = true;
    updateParentLayout();
}

void UIWidget::setFlexDirection(const uint8_t direction)
{
    if (direction == m_flexDirection)
        return;
    m_flexDirection = direction;
    updateLayout();
}

void UIWidget::setFlexWrap(const uint8_t wrap)
{
    if (wrap == m_flexWrap)
        return;
    m_flexWrap = wrap;
    updateLayout();
}

void UIWidget::setJustifyContent(const uint8_t justify)
{
    if (justify == m_justifyContent)
        return;
    m_justifyContent = justify;
    updateLayout();
}

void UIWidget::setAlignItems(const uint8_t align)
{
    if (align == m_alignItems)
        return;
    m_alignItems = align;
    updateLayout();
}

void UIWidget::setAlignContent(const uint8_t align)
{
    // The value matters only when the container wraps; without wrapping the pass leaves lines at
    // the start of the cross axis.
    if (align == m_alignContent)
        return;
    m_alignContent = align;
    updateLayout();
}

void UIWidget::setRowGap(const int gap)
{
    // Both single-gap setters go through setGap, which holds the clamping and the test for a
    // change.
    setGap(gap, m_columnGap);
}

void UIWidget::setColumnGap(const int gap)
{
    setGap(m_rowGap, gap);
}

void UIWidget::setGap(const int rowGap, const int columnGap)
{
    // Negative gaps count as none.
    const int row = rowGap < 1 ? 0 : rowGap;
    const int column = columnGap < 1 ? 0 : columnGap;
    if (row == m_rowGap && column == m_columnGap)
        return;
    m_rowGap = row;
    m_columnGap = column;
    updateLayout();
}

// Item settings are read by the container, so the parent is laid out again and not this widget.
void UIWidget::updateFlexItemLayout()
{
    if (!isDestroyed())
        updateParentLayout();
}

void UIWidget::setOrder(const int order)
{
    if (order == m_order)
        return;
    m_order = order;
    updateFlexItemLayout();
}

void UIWidget::setFlexGrow(const float grow)
{
    // The factor is cleaned before the comparison, so setting -1 on an item that already has 0
    // asks for no layout.
    const float value = nonNegative(grow);
    if (!differs(value, m_flexGrow))
        return;
    m_flexGrow = value;
    updateFlexItemLayout();
}

void UIWidget::setFlexShrink(const float shrink)
{
    const float value = nonNegative(shrink);
    if (!differs(value, m_flexShrink))
        return;
    m_flexShrink = value;
    updateFlexItemLayout();
}

void UIWidget::setFlexBasis(const FlexBasis basis)
{
    // Values are compared only within the same unit: 50 pixels and 50 percent are different
    // settings.
    if (basis.unit == m_flexBasis.unit && !differs(basis.value, m_flexBasis.value))
        return;
    m_flexBasis = basis;
    updateFlexItemLayout();
}

void UIWidget::setAlignSelf(const uint8_t align)
{
    if (align == m_alignSelf)
        return;
    m_alignSelf = align;
    updateFlexItemLayout();
}

// Returns copies, so later changes to the widget do not reach a snapshot already taken. The flex
// pass reads its items through it.
FlexLayoutSnapshot UIWidget::getFlexLayoutSnapshot() const
{
    FlexLayoutSnapshot snapshot;
    snapshot.display = m_display;
    snapshot.position = m_positionType;
    snapshot.direction = m_flexDirection;
    snapshot.wrap = m_flexWrap;
    snapshot.justifyContent = m_justifyContent;
    snapshot.alignItems = m_alignItems;
    snapshot.alignContent = m_alignContent;
    snapshot.rowGap = m_rowGap;
    snapshot.columnGap = m_columnGap;
    snapshot.order = m_order;
    snapshot.grow = m_flexGrow;
    snapshot.shrink = m_flexShrink;
    snapshot.basis = m_flexBasis;
    snapshot.alignSelf = m_alignSelf;
    snapshot.minSize = m_minSize;
    snapshot.maxSize = m_maxSize;
    snapshot.marginAuto = m_marginAuto;
    return snapshot;
}

void UIWidget::layoutFlex()
{
    // Setting rects at the end may lead back here for the same container; the flag turns such a
    // nested call into nothing.
    if (isDestroyed() || m_flexLayoutRunning)
        return;
    // Held to the end: a placement may run Lua that lets go of this widget.
    const UIWidgetPtr self = static_self_cast();
    // Clears the flag on every way out, including the early return below. It is declared after
    // self and so destroyed before it, which means the flag it refers to still exists.
    struct RunningMark
    {
        bool& running;
        explicit RunningMark(bool& flag)
            : running(flag)
        {
            running = true;
        }
        ~RunningMark() { running = false; }
    } mark(m_flexLayoutRunning);

    // Directions 0 and 1 run along the width, 2 and 3 along the height; the odd ones are reversed.
    // Everything below is computed in main and cross terms and turned back into x and y only when
    // the rects are set.
    const bool row = m_flexDirection < 2;
    const bool mainReverse = m_flexDirection == 1 || m_flexDirection == 3;
    // Any wrap value but 0 allows several lines; 2 also stacks them from the far side of the cross
    // axis.
    const bool wraps = m_flexWrap != 0;
    const bool crossReverse = m_flexWrap == 2;
    const Rect area = getPaddingRect();
    const int mainSize = row ? area.width() : area.height();
    const int crossSize = row ? area.height() : area.width();
    // The gap between neighbours on a line is the column gap in a row and the row gap in a column;
    // the other one separates lines.
    const int mainGap = row ? m_columnGap : m_rowGap;
    const int crossGap = row ? m_rowGap : m_columnGap;

    // HTML items size themselves first: a content-sized item measures its content while it knows
    // its container's flex layout is running.
    if (isOnHtml()) {
        // The loop runs over a copy, since laying out a child may change the child list.
        const UIWidgetList children = m_children;
        for (const UIWidgetPtr& child : children) {
            if (child->isOnHtml() && !child->isDestroyed() && !child->isHidden())
                child->layoutHtmlInline();
        }
        // That layout may also have destroyed this container.
        if (isDestroyed())
            return;
    }

    // Items in order of their "order", children order among equals; absolutely positioned and
    // hidden children take no part.
    std::vector<FlexItem> items;
    for (const UIWidgetPtr& child : m_children) {
        if (child->isHidden() || child->m_positionType == PositionAbsolute)
            continue;
        FlexItem item;
        item.widget = child;
        const FlexLayoutSnapshot s = child->getFlexLayoutSnapshot();
        const int currentMain = row ? child->getWidth() : child->getHeight();
        switch (s.basis.unit) {
            case FlexBasis::Pixels:
                item.base = s.basis.value;
                break;
            case FlexBasis::Percent:
                // A percentage is taken of the padding box: 25 in a container of 400 gives 100.
                item.base = s.basis.value * static_cast<float>(mainSize) / 100.0f;
                break;
            default:
                // Without a basis the item starts from the size it has now.
                item.base = static_cast<float>(std::max(currentMain, 0));
                break;
        }
        const int minMain = row ? s.minSize.width() : s.minSize.height();
        const int maxMain = row ? s.maxSize.width() : s.maxSize.height();
        item.minMain = static_cast<float>(std::max(minMain, 0));
        item.maxMain = static_cast<float>(maxMain);
        item.marginMainStart = row ? child->m_marginLeft : child->m_marginTop;
        item.marginMainEnd = row ? child->m_marginRight : child->m_marginBottom;
        item.marginCrossStart = row ? child->m_marginTop : child->m_marginLeft;
        item.marginCrossEnd = row ? child->m_marginBottom : child->m_marginRight;
        item.autoMainStart = s.marginAuto[row ? SideLeft : SideTop];
        item.autoMainEnd = s.marginAuto[row ? SideRight : SideBottom];
        // The pass works from the start of each axis and mirrors at the end: on a reversed axis the
        // margin on the far side is the one the item starts with.
        if (mainReverse) {
            std::swap(item.marginMainStart, item.marginMainEnd);
            std::swap(item.autoMainStart, item.autoMainEnd);
        }
        if (crossReverse)
            std::swap(item.marginCrossStart, item.marginCrossEnd);
        // The present cross size, which stands unless the item is stretched further down.
        item.cross = std::max(row ? child->getHeight() : child->getWidth(), 0);
        item.grow = s.grow;
        item.shrink = s.shrink;
        // align-self 0 (auto) takes the container's align-items; the item words sit one above it.
        item.align = s.alignSelf == 0 ? m_alignItems : static_cast<uint8_t>(s.alignSelf - 1);
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(),
        [](const FlexItem& a, const FlexItem& b) { return a.widget->m_order < b.widget->m_order; });

    // Lines: one without wrapping, else as many items as fit the main size.
    std::vector<FlexLine> lines;
    FlexLine line;
    float lineUsed = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        // Lines are broken by the clamped base size, before any growing or shrinking.
        const float outer = items[i].clamped(items[i].base) + items[i].marginMainStart + items[i].marginMainEnd;
        const float withGap = line.count == 0 ? outer : lineUsed + mainGap + outer;
        // In a room of 300 with gap 10, items of 140 add up to 140, 290 and 440, so the third
        // starts a new line. The count test keeps an item wider than the container from leaving an
        // empty line before it.
        if (wraps && line.count > 0 && withGap > static_cast<float>(mainSize)) {
            lines.push_back(line);
            line = FlexLine { i, 0, 0, 0 };
            lineUsed = outer;
        } else {
            lineUsed = withGap;
        }
        ++line.count;
    }
    // The loop pushes a line only when the next one starts, so the last is added here; a container
    // without items gets none.
    if (line.count > 0)
        lines.push_back(line);

    for (FlexLine& current : lines) {
        resolveFlexibleLengths(items, current, static_cast<float>(mainSize), mainGap);
        // A line is as tall as its largest item with cross margins.
        for (size_t i = current.first; i < current.first + current.count; ++i)
            current.cross
                = std::max(current.cross, items[i].cross + items[i].marginCrossStart + items[i].marginCrossEnd);
    }
    // A single line without wrapping spans the whole cross size.
    if (!wraps && lines.size() == 1)
        lines[0].cross = crossSize;

    // Lines along the cross axis.
    int crossFree = crossSize - crossGap * static_cast<int>(lines.empty() ? 0 : lines.size() - 1);
    for (const FlexLine& current : lines)
        crossFree -= current.cross;
    const int lineCount = static_cast<int>(lines.size());
    int crossCursor = 0;
    int crossSpacing = crossGap;
    if (wraps && lineCount > 0) {
        switch (m_alignContent) {
            case 0: // stretch
                if (crossFree > 0) {
                    // The rest of the division goes to the first lines one pixel each: 11 pixels
                    // over 3 lines add 4, 4 and 3.
                    for (int i = 0; i < lineCount; ++i)
                        lines[i].cross += crossFree / lineCount + (i < crossFree % lineCount ? 1 : 0);
                }
                break;
            case 2:
                // The free room may be negative here and in the centring below, and then the lines
                // begin before the start edge.
                crossCursor = crossFree;
                break;
            case 3:
                crossCursor = crossFree / 2;
                break;
            case 4:
                if (lineCount > 1 && crossFree > 0)
                    crossSpacing += crossFree / (lineCount - 1);
                break;
            case 5:
                if (crossFree > 0) {
                    // Half a share before the first line and a whole one between lines: 60 free
                    // over 3 lines gives 10 and 20.
                    crossCursor = crossFree / (2 * lineCount);
                    crossSpacing += crossFree / lineCount;
                }
                break;
            case 6:
                if (crossFree > 0) {
                    // Equal shares everywhere: the same 60 over 3 lines gives 15 before, between
                    // and after.
                    crossCursor = crossFree / (lineCount + 1);
                    crossSpacing += crossFree / (lineCount + 1);
                }
                break;
            default:
                break;
        }
    }
    for (FlexLine& current : lines) {
        current.crossPos = crossCursor;
        crossCursor += current.cross + crossSpacing;
    }

    for (const FlexLine& current : lines) {
        const size_t first = current.first;
        const size_t last = current.first + current.count;
        int used = mainGap * static_cast<int>(current.count > 0 ? current.count - 1 : 0);
        int autoMargins = 0;
        for (size_t i = first; i < last; ++i) {
            // Sizes are rounded before the free room is measured, so positions and final rects
            // work from the same whole pixels.
            items[i].target = static_cast<float>(toPixels(items[i].target));
            used += toPixels(items[i].outerTarget());
            autoMargins += (items[i].autoMainStart ? 1 : 0) + (items[i].autoMainEnd ? 1 : 0);
        }
        const int free = mainSize - used;
        const int count = static_cast<int>(current.count);
        int cursor = 0;
        int spacing = mainGap;
        int autoShare = 0;
        if (autoMargins > 0) {
            // Auto margins take all the free room and leave nothing to justify. With 90 free, one
            // item with both sides auto gets 45 on each and sits in the middle. An overflowing
            // line gives them 0.
            autoShare = std::max(free, 0) / autoMargins;
        } else if (free > 0) {
            switch (m_justifyContent) {
                case 1:
                    cursor = free;
                    break;
                case 2:
                    cursor = free / 2;
                    break;
                case 3:
                    // A single item has no neighbour to be spaced from and stays at the start; the
                    // test also avoids a division by zero.
                    if (count > 1)
                        spacing += free / (count - 1);
                    break;
                case 4:
                    // With 120 free and 3 items this starts at 20 and adds 40 between them; the
                    // next mode starts at 30 and adds 30.
                    cursor = free / (2 * count);
                    spacing += free / count;
                    break;
                case 5:
                    cursor = free / (count + 1);
                    spacing += free / (count + 1);
                    break;
                default:
                    break;
            }
        } else if (m_justifyContent == 1) {
            // Free room is zero or negative here, so an overflowing line sticks out at its start
            // and its end stays aligned.
            cursor = free;
        } else if (m_justifyContent == 2 || m_justifyContent == 4 || m_justifyContent == 5) {
            // Items that overflow are centred by the centring and the spreading modes alike.
            cursor = free / 2;
        }
        for (size_t i = first; i < last; ++i) {
            FlexItem& item = items[i];
            // The cursor walks the line from its start edge: leading margin, item, trailing
            // margin, then spacing.
            cursor += item.marginMainStart + (item.autoMainStart ? autoShare : 0);
            item.mainPos = cursor;
            cursor += static_cast<int>(item.target) + item.marginMainEnd + (item.autoMainEnd ? autoShare : 0) + spacing;

            // Negative when the margins alone are larger than the line, which is why stretching
            // stops at 0.
            const int room = current.cross - item.marginCrossStart - item.marginCrossEnd;
            switch (item.align) {
                case 0: // stretch, unless the item keeps its size
                    if (!item.widget->isFixedSize())
                        item.cross = std::max(room, 0);
                    item.crossPos = item.marginCrossStart;
                    break;
                case 2:
                    item.crossPos = item.marginCrossStart + room - item.cross;
                    break;
                case 3:
                    item.crossPos = item.marginCrossStart + (room - item.cross) / 2;
                    break;
                default: // start and baseline
                    item.crossPos = item.marginCrossStart;
                    break;
            }
            // Up to here the position was within the line; this makes it relative to the
            // container.
            item.crossPos += current.crossPos;
        }
    }

    // Rects are set only after every position is known. The loop uses the items' own pointers and
    // not m_children, so a child list changed by a placement does not disturb it.
    for (const FlexItem& item : items) {
        const int main = static_cast<int>(item.target);
        // Reversed axes are mirrored as a whole: in a main size of 300, an item of 50 placed at 10
        // moves to 240.
        const int mainStart = mainReverse ? mainSize - item.mainPos - main : item.mainPos;
        const int crossStart = crossReverse ? crossSize - item.crossPos - item.cross : item.crossPos;
        // The virtual offset is subtracted from every item alike, so it shifts the content without
        // changing its layout.
        const int x = area.left() + (row ? mainStart : crossStart) - m_virtualOffset.x;
        const int y = area.top() + (row ? crossStart : mainStart) - m_virtualOffset.y;
        const int width = row ? main : item.cross;
        const int height = row ? item.cross : main;
        item.widget->setRect(Rect(x, y, width, height));
    }
}
