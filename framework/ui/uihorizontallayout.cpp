/*
 * Runs the shared box placement across instead of down; align-right picks the end it starts from,
 * and changing it calls update() to place the children again.
 */
#include "uihorizontallayout.h"

#include <framework/qvml/qvmlnode.h>

void UIHorizontalLayout::applyStyle(const QVMLNodePtr& styleNode)
{
    UIBoxLayout::applyStyle(styleNode);
    for (const QVMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "align-right")
            setAlignRight(node->value<bool>());
    }
}

void UIHorizontalLayout::setAlignRight(const bool alignRight)
{
    m_alignRight = alignRight;
    update();
}

bool UIHorizontalLayout::internalUpdate()
{
    return placeChildren(false, m_alignRight);
}
