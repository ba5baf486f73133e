// The minimap of the world around a camera position at a power-of-two scale chosen by an integer
// zoom. It draws nothing of its own: the satellite map's chunks when asked and present, else the
// static minimap chunks, else g_minimap. Children can be anchored to map positions through its
// layout, which it makes on its first draw when it has none. Logic thread.
#pragma once

#include <cstdint>
#include <memory>

#include <framework/ui/uiwidget.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>

#include <client/core/position.h>

class UIMinimap : public UIWidget
{
public:
    static constexpr int8_t DefaultMinZoom = -5;
    static constexpr int8_t DefaultMaxZoom = 5;

    // 2^zoom.
    static float scaleOf(int8_t zoom);

    void drawSelf(DrawPoolType drawPane) override;

    bool zoomIn();
    bool zoomOut();
    // True for the current zoom (nothing fires) and for a new one within the limits; false outside.
    bool setZoom(int8_t zoom);
    void setMixZoom(const int8_t minZoom) { m_minZoom = minZoom; }
    void setMaxZoom(const int8_t maxZoom) { m_maxZoom = maxZoom; }
    void setCameraPosition(const Position& position);
    // False when the floor would leave the map's floors.
    bool floorUp();
    bool floorDown();

    Point getTilePoint(const Position& position) const;
    Position getTilePosition(const Point& point) const;
    Rect getTileRect(const Position& position) const;

    // Through the layout; nothing before the widget has one.
    void anchorPosition(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const Position& hookedPosition,
        Fw::AnchorEdge hookedEdge);
    void fillPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition);
    void centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition);

    void setSatelliteMode(bool enable);
    void setUseStaticMinimap(bool enable);
    // Kept within [0, 1].
    void setFloorSeparatorOpacity(float opacity);

    const Position& getCameraPosition() const { return m_cameraPosition; }
    int8_t getMinZoom() const { return m_minZoom; }
    int8_t getMaxZoom() const { return m_maxZoom; }
    int8_t getZoom() const { return m_zoom; }
    float getScale() const { return m_scale; }
    bool isSatelliteMode() const { return m_satelliteMode; }
    bool isUseStaticMinimap() const { return m_useStaticMinimap; }
    float getFloorSeparatorOpacity() const { return m_floorSeparatorOpacity; }

protected:
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;
    virtual void onZoomChange(int zoom, int oldZoom);
    virtual void onCameraPositionChange(const Position& position, const Position& oldPosition);

private:
    void moveCamera(const Position& position);
    void updateOwnLayout();

    Position m_cameraPosition { 65535, 65535, 255 };
    float m_scale { 1.0f };
    int8_t m_zoom { 0 };
    int8_t m_minZoom { DefaultMinZoom };
    int8_t m_maxZoom { DefaultMaxZoom };
    bool m_satelliteMode { false };
    bool m_useStaticMinimap { false };
    float m_floorSeparatorOpacity { 1.0f };
};

using UIMinimapPtr = std::shared_ptr<UIMinimap>;
