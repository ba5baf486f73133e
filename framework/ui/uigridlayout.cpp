/*
 * Computes a cell for each visible child from its running number, using one step per direction
 * made of cell size plus spacing. The setters, which applyStyle also goes through, store a value
 * and call update(); internalUpdate reads them together, settles the column count, sets the child
 * rects and, if asked, requests a parent height that fits the lines.
 */
#include "uigridlayout.h"

#include <algorithm>

#include <framework/qvml/qvmlnode.h>

#include "uiwidget.h"

void UIGridLayout::applyStyle(const QVMLNodePtr& styleNode)
{
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "cell-size")
            setCellSize(node->value<Size>());
        else if (tag == "cell-width")
            setCellWidth(node->value<int>());
        else if (tag == "cell-height")
            setCellHeight(node->value<int>());
        else if (tag == "cell-spacing")
            setCellSpacing(node->value<int>());
        else if (tag == "num-columns")
            setNumColumns(node->value<int>());
        else if (tag == "num-lines")
            setNumLines(node->value<int>());
        else if (tag == "flow")
            setFlow(node->value<bool>());
        else if (tag == "fit-children")
            setFitChildren(node->value<bool>());
    }
}

void UIGridLayout::setCellSize(const Size& size)
{
    m_cellSize = size;
    update();
}

void UIGridLayout::setCellWidth(const int width)
{
    m_cellSize.setWidth(width);
    update();
}

void UIGridLayout::setCellHeight(const int height)
{
    m_cellSize.setHeight(height);
    update();
}

void UIGridLayout::setCellSpacing(const int spacing)
{
    // Only the low eight bits are kept: 260 becomes 4.
    m_cellSpacing = static_cast<uint8_t>(spacing);
    update();
}

void UIGridLayout::setNumColumns(const int columns)
{
    m_numColumns = static_cast<uint8_t>(columns);
    update();
}

void UIGridLayout::setNumLines(const int lines)
{
    m_numLines = static_cast<uint16_t>(lines);
    update();
}

// While the grid flows, the set column count is used only if the horizontal step is 0.
void UIGridLayout::setFlow(const bool flow)
{
    m_flow = flow;
    update();
}

void UIGridLayout::setFitChildren(const bool fitChildren)
{
    m_fitChildren = fitChildren;
    update();
}

bool UIGridLayout::internalUpdate()
{
    const UIWidgetPtr widget = getParentWidget();
    if (!widget)
        return false;
    const Rect area = widget->getPaddingRect();
    const Point offset = widget->getVirtualOffset();
    // A negative cell size counts as 0 here, so the steps never run backwards.
    const int stepX = std::max(m_cellSize.width(), 0) + m_cellSpacing;
    const int stepY = std::max(m_cellSize.height(), 0) + m_cellSpacing;
    // A flowing grid fits as many columns as the width takes; at least one, and no column count of 0
    // reaches the division below.
    int columns = std::max<int>(m_numColumns, 1);
    // The last column needs no spacing after it, so one spacing is added to the width. With width
    // 96, cells of 16 and spacing 4, 100 / 20 gives 5 columns; 96 / 20 would give only 4.
    if (m_flow && stepX > 0)
        columns = std::max(1, (area.width() + m_cellSpacing) / stepX);
    // -1 stands for no limit.
    const int capacity = m_numLines > 0 ? columns * m_numLines : -1;

    bool changed = false;
    int index = 0;
    for (const UIWidgetPtr& child : widget->getChildrenVector()) {
        // Skipped before the index grows, so a hidden child leaves no gap.
        if (!child->isExplicitlyVisible())
            continue;
        if (capacity >= 0 && index >= capacity)
            break;
        const int x = area.left() + (index % columns) * stepX - offset.x;
        const int y = area.top() + (index / columns) * stepY - offset.y;
        if (child->setRect(Rect(x, y, m_cellSize.width(), m_cellSize.height())))
            changed = true;
        ++index;
    }

    if (m_fitChildren) {
        // Rounds up over the children placed: 7 in 3 columns make 3 lines. With a vertical step of
        // 20 and spacing 4, the content is 3 * 20 - 4 = 56; with no children only the padding
        // remains.
        const int lines = (index + columns - 1) / columns;
        const int content = lines > 0 ? lines * stepY - m_cellSpacing : 0;
        fitParentLater(true, content + widget->getPaddingTop() + widget->getPaddingBottom());
    }
    return changed;
}
