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

// Sets one side of the widget's rect, never below 0, keeping its top-left corner.
inline void setSide(UIWidget& widget, const bool horizontal, const int size)
{
    Rect rect = widget.getRect();
    if (horizontal)
        rect.setWidth(std::max(size, 0));
    else
        rect.setHeight(std::max(size, 0));
    widget.setRect(rect);
}

} // namespace htmlbox
