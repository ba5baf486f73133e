/*
 * Passes the align-bottom flag, read after the box keys or set directly, to the shared box
 * placement; each set requests a layout update.
 */
#include "uiverticallayout.h"

#include <framework/qvml/qvmlnode.h>

void UIVerticalLayout::applyStyle(const QVMLNodePtr& styleNode)
{
    UIBoxLayout::applyStyle(styleNode);
    for (const QVMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "align-bottom")
            setAlignBottom(node->value<bool>());
    }
}

void UIVerticalLayout::setAlignBottom(const bool alignBottom)
{
    m_alignBottom = alignBottom;
    update();
}

bool UIVerticalLayout::internalUpdate()
{
    return placeChildren(true, m_alignBottom);
}
