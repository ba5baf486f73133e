// The invariants of a widget tree that the interface fuzz targets hold every tree they build to: each
// child's index is its place, its parent is the widget that holds it, and none is destroyed.
#pragma once

#include <framework/ui/uiwidget.h>

#include <fuzz/fuzzsupport.h>

namespace fuzz {

inline void checkTree(const UIWidgetPtr& widget, const int depth = 0)
{
    check(depth < 10000);
    int index = 0;
    for (const UIWidgetPtr& child : widget->getChildren()) {
        check(child->getParent() == widget);
        check(child->getChildIndex() == ++index);
        check(!child->isDestroyed());
        checkTree(child, depth + 1);
    }
}

} // namespace fuzz
