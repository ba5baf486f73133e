// The widget that shows the game world through the map view it owns: the zoom becomes the view's
// visible dimension, the map is fitted into the padding rect, the mouse is forwarded to the view,
// and the world is drawn into the map, light and foreground-map pools while the widget's own frame
// in the foreground-UI pool keeps a hole for it. Lua setters and the mouse run on the logic thread;
// the light and text passes run on the pool threads that build those pools, reading only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <framework/ui/uiwidget.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include <client/core/position.h>
#include <client/game/gamemapwidget.h>
#include <client/map/mapview.h>

class UIMap : public UIWidget, public GameMapWidget
{
public:
    static constexpr uint16_t DefaultMaxZoomIn = 3;
    static constexpr uint16_t DefaultMaxZoomOut = 513;
    // The map's background on the sea floor: the sea shows where no tile is drawn.
    static constexpr Color SeaFloorBackground = Color::from8bit(39, 76, 165, 255);

    UIMap();
    ~UIMap() override;

    void drawSelf(DrawPoolType drawPane) override;

    // GameMapWidget.
    void updateMapRect() override;
    void draw(DrawPoolType type) override;
    MapViewPtr getMapView() const override { return m_mapView; }
    bool isDrawingLights() const override { return m_mapView->isDrawingLights(); }
    bool isDrawingViewportEdge() const override { return m_mapView->isDrawingViewportEdge(); }
    void setDrawViewportEdge(bool draw) override;
    bool isMapWidgetDestroyed() const override { return isDestroyed(); }

    void movePixels(int x, int y) { m_mapView->move(x, y); }
    // Clamped to the limits; answers false whatever happens, and fires nothing.
    bool setZoom(int zoom);
    bool zoomIn();
    bool zoomOut();
    void followCreature(const CreaturePtr& creature) { m_mapView->followCreature(creature); }
    void setCameraPosition(const Position& position) { m_mapView->setCameraPosition(position); }
    void setMaxZoomIn(const uint16_t maxZoomIn) { m_maxZoomIn = maxZoomIn; }
    void setMaxZoomOut(const uint16_t maxZoomOut) { m_maxZoomOut = maxZoomOut; }
    void lockVisibleFloor(const int floor) { m_mapView->lockFirstVisibleFloor(floor); }
    void unlockVisibleFloor() { m_mapView->unlockFirstVisibleFloor(); }
    void setVisibleDimension(const Size& dimension);
    void setFloorViewMode(const Qrv::FloorViewMode mode) { m_mapView->setFloorViewMode(mode); }
    void setDrawNames(const bool enable) { m_mapView->setDrawNames(enable); }
    void setDrawHealthBars(const bool enable) { m_mapView->setDrawHealthBars(enable); }
    void setDrawLights(const bool enable) { m_mapView->setDrawLights(enable); }
    void setLimitVisibleDimension(bool limit);
    void setDrawManaBar(const bool enable) { m_mapView->setDrawManaBar(enable); }
    void setDrawHarmony(const bool enable) { m_mapView->setDrawHarmony(enable); }
    void setKeepAspectRatio(bool enable);
    // The map's shader; UIWidget's own setShader takes only a name.
    using UIWidget::setShader;
    void setShader(const std::string& name, float fadeIn, float fadeOut)
    {
        m_mapView->setShader(name, fadeIn, fadeOut);
    }
    PainterShaderProgramPtr getShader() const { return m_mapView->getShader(); }
    PainterShaderProgramPtr getNextShader() const { return m_mapView->getNextShader(); }
    bool isSwitchingShader() const { return m_mapView->isSwitchingShader(); }
    void setMinimumAmbientLight(const float intensity) { m_mapView->setMinimumAmbientLight(intensity); }
    void setShadowFloorIntensity(const float intensity) { m_mapView->setShadowFloorIntensity(intensity); }
    void setLimitVisibleRange(bool limit);

    bool isDrawingNames() const { return m_mapView->isDrawingNames(); }
    bool isDrawingHealthBars() const { return m_mapView->isDrawingHealthBars(); }
    bool isLimitedVisibleDimension() const { return m_mapView->isLimitedVisibleDimension(); }
    bool isDrawingManaBar() const { return m_mapView->isDrawingManaBar(); }
    bool isLimitVisibleRangeEnabled() const { return m_limitVisibleRange; }
    bool isKeepAspectRatioEnabled() const { return m_keepAspectRatio; }
    bool isInRange(const Position& position) const;

    const Size& getVisibleDimension() const { return m_mapView->getVisibleDimension(); }
    Qrv::FloorViewMode getFloorViewMode() const { return m_mapView->getFloorViewMode(); }
    CreaturePtr getFollowingCreature() const { return m_mapView->getFollowingCreature(); }
    Position getCameraPosition() const { return m_mapView->getCameraPosition(); }
    // The widget point of a position on the camera floor in view; (0, 0) for any other.
    Point getTilePoint(const Position& position) const;
    Rect getTileRect(const Position& position) const;
    // The map position under a widget point; UIWidget's own getPosition gives the widget's point.
    using UIWidget::getPosition;
    Position getPosition(const Point& point) const { return m_mapView->getPosition(point); }
    TilePtr getTile(const Point& point) const;
    uint16_t getMaxZoomIn() const { return m_maxZoomIn; }
    uint16_t getMaxZoomOut() const { return m_maxZoomOut; }
    uint16_t getZoom() const { return m_zoom; }
    float getMinimumAmbientLight() const { return m_mapView->getMinimumAmbientLight(); }
    std::vector<CreaturePtr> getSpectators(bool multiFloor) const;
    std::vector<CreaturePtr> getSightSpectators(bool multiFloor) const;

    void setCrosshairTexture(const std::string& path) { m_mapView->setCrosshairTexture(path); }
    void setDrawHighlightTarget(const bool enable) { m_mapView->setDrawHighlightTarget(enable); }
    void setCursorAnimations(const bool enable) { m_mapView->setCursorAnimations(enable); }
    void setAntiAliasingMode(const Qrv::AntialiasingMode mode) { m_mapView->setAntiAliasingMode(mode); }
    void setFloorFading(const uint16_t milliseconds) { m_mapView->setFloorFading(milliseconds); }
    void clearTiles() { m_mapView->clearForegroundTiles(); }

    const Rect& getMapRect() const { return m_mapRect; }
    const Rect& getScaledMapRect() const { return m_scaledMapRect; }
    float getAspectRatio() const { return m_aspectRatio; }

    // The map pass into the calling thread's pool: floors from the highest collected one down,
    // each tile after the tiles a walking creature north-east of it would overlap, then the
    // floor's missiles, the shadow over the floor below the camera and the crosshair.
    void drawMap();

protected:
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onHoverChange(bool hovered) override;
    bool onMouseMove(const Point& mousePos, const Point& mouseMoved) override;

private:
    // The width over height that turns a zoom into a visible dimension.
    float visibleRatio() const;
    // The view's visible dimension for the current zoom, and the map rect fitted to it.
    void applyZoom();
    void fitMapRect();
    void onZoomChange(int zoom, int oldZoom);
    // The standard cursor over no map position, unless something holds its own cursor.
    void restoreCursor() const;
    // One tile of the map pass at its frame-buffer point.
    void drawTile(const TilePtr& tile, uint32_t drawFlags, bool seeThrough) const;
    void updateHighlight(bool& mayDrawCrosshair);

    MapViewPtr m_mapView;
    Rect m_mapRect;
    Rect m_scaledMapRect;
    float m_aspectRatio { 1.0f };
    bool m_keepAspectRatio { true };
    bool m_limitVisibleRange { false };
    // The map pass highlighted a tile last frame.
    bool m_wasHighlighting { false };
    uint16_t m_maxZoomIn { DefaultMaxZoomIn };
    uint16_t m_maxZoomOut { DefaultMaxZoomOut };
    uint16_t m_zoom { 0 };
    // The map pass's tiles held back while a walking creature north-east of them is still to be
    // drawn, with their flags; drawn last pushed first once a tile without one comes. Kept between
    // frames so that a frame allocates nothing for it.
    std::vector<std::pair<TilePtr, uint32_t>> m_pendingTiles;
};

using UIMapPtr = std::shared_ptr<UIMap>;
