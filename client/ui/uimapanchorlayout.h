// The minimap's layout: an anchor layout whose anchors may hook a child's edge to the screen
// coordinate of a map tile inside the minimap, so that markers follow the map when it moves.
#pragma once

#include <memory>

#include <framework/ui/uianchorlayout.h>

#include <client/core/position.h>

// An anchor on a tile of the minimap that holds the layout; its hooked widget is always that
// minimap, whatever id it would name.
class UIPositionAnchor : public UIAnchor
{
public:
    UIPositionAnchor(const Fw::AnchorEdge anchoredEdge, const Position& hookedPosition, const Fw::AnchorEdge hookedEdge)
        : UIAnchor(anchoredEdge, {}, hookedEdge)
        , m_hookedPosition(hookedPosition)
    { }
    ~UIPositionAnchor() override = default;

    UIWidgetPtr getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget) const override;
    // The edge of the tile's rect on the screen; 0 when the tile shows no rect (another floor, an
    // empty minimap) or the edge is none.
    int getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget) const override;

    const Position& getHookedPosition() const { return m_hookedPosition; }

private:
    Position m_hookedPosition;
};

class UIMapAnchorLayout : public UIAnchorLayout
{
public:
    using UIAnchorLayout::UIAnchorLayout;
    ~UIMapAnchorLayout() override = default;

    // Nothing for a null widget.
    void addPositionAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
        const Position& hookedPosition, Fw::AnchorEdge hookedEdge);
    // The widget covers the tile's rect.
    void fillPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition);
    void centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition);
};

using UIMapAnchorLayoutPtr = std::shared_ptr<UIMapAnchorLayout>;
