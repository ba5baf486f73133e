#include "uiboxlayout.h"

#include <algorithm>
#include <cstdlib>

#include <framework/qvml/qvmlnode.h>

#include "uiwidget.h"

void UIBoxLayout::applyStyle(const QVMLNodePtr& styleNode)
{
    for (const QVMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "spacing")
            setSpacing(node->value<int>());
        else if (node->tag() == "fit-children")
            setFitChildren(node->value<bool>());
    }
}

void UIBoxLayout::setSpacing(const int spacing)
{
    m_spacing = static_cast<int8_t>(spacing);
    update();
}

void UIBoxLayout::setFitChildren(const bool fitChildren)
{
    m_fitChildren = fitChildren;
    update();
}

bool UIBoxLayout::placeChildren(const bool vertical, const bool fromEnd)
{
    const UIWidgetPtr widget = getParentWidget();
    if (!widget)
        return false;
    const Rect area = widget->getPaddingRect();
    const Point offset = widget->getVirtualOffset();
    const int crossStart = vertical ? area.left() : area.top();
    const int crossRoom = vertical ? area.width() : area.height();
    // From the end the cursor starts one past the last row or column, so that the last child's
    // far edge is the padding rect's own.
    int cursor = fromEnd ? (vertical ? area.bottom() : area.right()) + 1 : (vertical ? area.top() : area.left());
    int total = 0;
    bool changed = false;

    // A copy: a placement may run Lua that changes the children.
    UIWidgetVector children = widget->getChildrenVector();
    if (fromEnd)
        std::reverse(children.begin(), children.end());
    for (const UIWidgetPtr& child : children) {
        if (!child->isExplicitlyVisible())
            continue;
        const int size = vertical ? child->getHeight() : child->getWidth();
        const int marginBefore = vertical ? child->getMarginTop() : child->getMarginLeft();
        const int marginAfter = vertical ? child->getMarginBottom() : child->getMarginRight();
        const int crossBefore = vertical ? child->getMarginLeft() : child->getMarginTop();
        const int crossAfter = vertical ? child->getMarginRight() : child->getMarginBottom();
        if (fromEnd) {
            cursor -= marginAfter + size;
            total -= marginAfter + size;
        } else {
            cursor += marginBefore;
            total += marginBefore;
        }

        int cross = 0;
        int crossSize = 0;
        if (child->isFixedSize()) {
            crossSize = vertical ? child->getWidth() : child->getHeight();
            const Fw::AlignmentFlag startFlag = vertical ? Fw::AlignLeft : Fw::AlignTop;
            if (child->getTextAlign() & startFlag)
                cross = crossStart + crossBefore;
            else
                cross = std::max(crossStart, crossStart + (crossRoom - crossSize - crossBefore - crossAfter) / 2);
        } else {
            crossSize = crossRoom - crossBefore - crossAfter;
            cross = crossStart + (crossBefore + crossAfter) / 2;
        }
        const Rect rect = vertical ? Rect(Point(cross - offset.x, cursor - offset.y), Size(crossSize, size))
                                   : Rect(Point(cursor - offset.x, cross - offset.y), Size(size, crossSize));
        if (child->setRect(rect))
            changed = true;

        if (fromEnd) {
            cursor -= marginBefore + m_spacing;
            total -= marginBefore + m_spacing;
        } else {
            // The size after placement: limits of the child may have changed it.
            const int step = (vertical ? child->getHeight() : child->getWidth()) + marginAfter + m_spacing;
            cursor += step;
            total += step;
        }
    }

    const int paddings = vertical ? widget->getPaddingTop() + widget->getPaddingBottom()
                                  : widget->getPaddingLeft() + widget->getPaddingRight();
    if (m_fitChildren)
        fitParentLater(vertical, std::abs(total) + paddings - m_spacing);
    return changed;
}
