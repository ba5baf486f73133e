#include "uiminimap.h"

#include <algorithm>
#include <cmath>

#include <framework/graphics/drawpoolmanager.h>
#include <framework/qvml/qvmlnode.h>

#include <client/core/luavaluecasts.h>
#include <client/map/minimap.h>
#include <client/map/satellitemap.h>

#include "uimapanchorlayout.h"

float UIMinimap::scaleOf(const int8_t zoom)
{
    return std::ldexp(1.0f, zoom);
}

void UIMinimap::drawSelf(const DrawPoolType drawPane)
{
    UIWidget::drawSelf(drawPane);
    if (drawPane != FOREGROUND)
        return;
    if (!getLayout())
        adoptLayout(std::make_shared<UIMapAnchorLayout>(static_self_cast()));

    const Rect rect = getPaddingRect();
    if (m_satelliteMode && g_satelliteMap.hasChunksForView(m_cameraPosition.z))
        g_satelliteMap.draw(rect, m_cameraPosition, m_scale, getColor(), m_floorSeparatorOpacity);
    else if (m_useStaticMinimap && g_satelliteMap.hasMinimapChunksForFloor(m_cameraPosition.z))
        g_satelliteMap.drawMinimapChunks(rect, m_cameraPosition, m_scale, getColor());
    else
        g_minimap.draw(rect, m_cameraPosition, m_scale, getColor());
}

bool UIMinimap::zoomIn()
{
    // A step past the int8 range would wrap round to the other end.
    return m_zoom < INT8_MAX && setZoom(static_cast<int8_t>(m_zoom + 1));
}

bool UIMinimap::zoomOut()
{
    return m_zoom > INT8_MIN && setZoom(static_cast<int8_t>(m_zoom - 1));
}

bool UIMinimap::setZoom(const int8_t zoom)
{
    if (zoom == m_zoom)
        return true;
    if (zoom < m_minZoom || zoom > m_maxZoom)
        return false;
    const int8_t oldZoom = m_zoom;
    m_zoom = zoom;
    m_scale = scaleOf(zoom);
    updateOwnLayout();
    onZoomChange(zoom, oldZoom);
    return true;
}

void UIMinimap::setCameraPosition(const Position& position)
{
    if (position == m_cameraPosition)
        return;
    moveCamera(position);
}

bool UIMinimap::floorUp()
{
    Position position = m_cameraPosition;
    if (!position.up())
        return false;
    if (position != m_cameraPosition)
        moveCamera(position);
    return true;
}

bool UIMinimap::floorDown()
{
    Position position = m_cameraPosition;
    if (!position.down())
        return false;
    if (position != m_cameraPosition)
        moveCamera(position);
    return true;
}

void UIMinimap::moveCamera(const Position& position)
{
    const Position oldPosition = m_cameraPosition;
    m_cameraPosition = position;
    updateOwnLayout();
    onCameraPositionChange(position, oldPosition);
}

void UIMinimap::updateOwnLayout()
{
    if (const UILayoutPtr layout = getLayout())
        layout->update();
}

Point UIMinimap::getTilePoint(const Position& position) const
{
    return g_minimap.getTilePoint(position, getPaddingRect(), m_cameraPosition, m_scale);
}

Position UIMinimap::getTilePosition(const Point& point) const
{
    return g_minimap.getTilePosition(point, getPaddingRect(), m_cameraPosition, m_scale);
}

Rect UIMinimap::getTileRect(const Position& position) const
{
    return g_minimap.getTileRect(position, getPaddingRect(), m_cameraPosition, m_scale);
}

void UIMinimap::anchorPosition(const UIWidgetPtr& anchoredWidget, const Fw::AnchorEdge anchoredEdge,
    const Position& hookedPosition, const Fw::AnchorEdge hookedEdge)
{
    if (const auto layout = std::dynamic_pointer_cast<UIMapAnchorLayout>(getLayout()))
        layout->addPositionAnchor(anchoredWidget, anchoredEdge, hookedPosition, hookedEdge);
}

void UIMinimap::fillPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition)
{
    if (const auto layout = std::dynamic_pointer_cast<UIMapAnchorLayout>(getLayout()))
        layout->fillPosition(anchoredWidget, hookedPosition);
}

void UIMinimap::centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition)
{
    if (const auto layout = std::dynamic_pointer_cast<UIMapAnchorLayout>(getLayout()))
        layout->centerInPosition(anchoredWidget, hookedPosition);
}

void UIMinimap::setSatelliteMode(const bool enable)
{
    if (enable == m_satelliteMode)
        return;
    m_satelliteMode = enable;
    repaint();
}

void UIMinimap::setUseStaticMinimap(const bool enable)
{
    if (enable == m_useStaticMinimap)
        return;
    m_useStaticMinimap = enable;
    repaint();
}

void UIMinimap::setFloorSeparatorOpacity(const float opacity)
{
    // NaN passes the clamp unchanged and is stored like any other change.
    const float clamped = std::isnan(opacity) ? opacity : std::clamp(opacity, 0.0f, 1.0f);
    if (clamped == m_floorSeparatorOpacity)
        return;
    m_floorSeparatorOpacity = clamped;
    repaint();
}

void UIMinimap::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    // In the style's order: "zoom" is held against the limits in force when it is read.
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "zoom")
            setZoom(static_cast<int8_t>(node->value<int>()));
        else if (tag == "max-zoom")
            setMaxZoom(static_cast<int8_t>(node->value<int>()));
        else if (tag == "min-zoom")
            setMixZoom(static_cast<int8_t>(node->value<int>()));
    }
}

void UIMinimap::onZoomChange(const int zoom, const int oldZoom)
{
    callLuaField("onZoomChange", zoom, oldZoom);
}

void UIMinimap::onCameraPositionChange(const Position& position, const Position& oldPosition)
{
    callLuaField("onCameraPositionChange", position, oldPosition);
}
