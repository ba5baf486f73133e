// Keeping a rectangle on screen: moves it, its size kept, so that it lies inside bounds. Past the
// right or bottom edge it moves back first, then past the left or top edge forward, so a rectangle
// larger than the bounds keeps its top-left corner on theirs.
#pragma once

#include "rect.h"

template <typename T> constexpr void pushInside(TRect<T>& rect, const TRect<T>& bounds)
{
    if (rect.right() > bounds.right())
        rect.translate(bounds.right() - rect.right(), 0);
    if (rect.bottom() > bounds.bottom())
        rect.translate(0, bounds.bottom() - rect.bottom());
    if (rect.left() < bounds.left())
        rect.translate(bounds.left() - rect.left(), 0);
    if (rect.top() < bounds.top())
        rect.translate(0, bounds.top() - rect.top());
}
