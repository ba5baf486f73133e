/*
 * Ties widgets to map positions on a minimap. A position anchor hooks onto the parent widget, asks
 * it for the tile's rect and answers one edge or centre of it, so the coordinate follows the
 * minimap whenever the anchor is evaluated. The layout's helpers build such anchors in sets.
 */
#include "uimapanchorlayout.h"

#include "uiminimap.h"

UIWidgetPtr UIPositionAnchor::getHookedWidget(const UIWidgetPtr&, const UIWidgetPtr& parentWidget) const
{
    return parentWidget;
}

// Answers 0 if the parent is not a UIMinimap or has no valid rect for the position, which cannot
// be told from a real coordinate of 0.
int UIPositionAnchor::getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr&) const
{
    const auto minimap = std::dynamic_pointer_cast<UIMinimap>(hookedWidget);
    if (!minimap)
        return 0;
    const Rect rect = minimap->getTileRect(m_hookedPosition);
    if (!rect.isValid())
        return 0;
    switch (getHookedEdge()) {
        case Fw::AnchorTop:
            return rect.top();
        case Fw::AnchorBottom:
            return rect.bottom();
        case Fw::AnchorLeft:
            return rect.left();
        case Fw::AnchorRight:
            return rect.right();
        case Fw::AnchorVerticalCenter:
            // Half the span is added to the near edge: 10 and 21 give 10 + 5 = 15.
            return rect.top() + (rect.bottom() - rect.top()) / 2;
        case Fw::AnchorHorizontalCenter:
            return rect.left() + (rect.right() - rect.left()) / 2;
        default:
            return 0;
    }
}

void UIMapAnchorLayout::addPositionAnchor(const UIWidgetPtr& anchoredWidget, const Fw::AnchorEdge anchoredEdge,
    const Position& hookedPosition, const Fw::AnchorEdge hookedEdge)
{
    if (!anchoredWidget)
        return;
    addAnchor(anchoredWidget, std::make_shared<UIPositionAnchor>(anchoredEdge, hookedPosition, hookedEdge));
}

// Anchoring four edges stretches the widget over the tile's rect.
void UIMapAnchorLayout::fillPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition)
{
    addPositionAnchor(anchoredWidget, Fw::AnchorLeft, hookedPosition, Fw::AnchorLeft);
    addPositionAnchor(anchoredWidget, Fw::AnchorRight, hookedPosition, Fw::AnchorRight);
    addPositionAnchor(anchoredWidget, Fw::AnchorTop, hookedPosition, Fw::AnchorTop);
    addPositionAnchor(anchoredWidget, Fw::AnchorBottom, hookedPosition, Fw::AnchorBottom);
}

// Two centre anchors place the widget without tying its size to the tile.
void UIMapAnchorLayout::centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition)
{
    addPositionAnchor(anchoredWidget, Fw::AnchorHorizontalCenter, hookedPosition, Fw::AnchorHorizontalCenter);
    addPositionAnchor(anchoredWidget, Fw::AnchorVerticalCenter, hookedPosition, Fw::AnchorVerticalCenter);
}
