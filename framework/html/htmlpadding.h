// The padding and content box of a widget as the HTML layout passes measure them. Logic thread.
#pragma once

#include <algorithm>

#include <framework/ui/uiwidget.h>

namespace htmlbox {

inline int horizontalPadding(const UIWidget& widget)
{
    return widget.getPaddingLeft() + widget.getPaddingRight();
}

inline int verticalPadding(const UIWidget& widget)
{
    return widget.getPaddingTop() + widget.getPaddingBottom();
}

inline int contentWidth(const UIWidget& widget)
{
    return std::max(widget.getWidth() - horizontalPadding(widget), 0);
}

inline int contentHeight(const UIWidget& widget)
{
    return std::max(widget.getHeight() - verticalPadding(widget), 0);
}

} // namespace htmlbox
