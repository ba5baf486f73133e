// Lua registration of the widget classes of the game's panels: the graph widget of the statistics
// panels, which the framework makes, the map widget, and the minimap widget with its layout.
#include <memory>

#include <framework/graphics/paintershaderprogram.h>
#include <framework/luaengine/luainterface.h>
#include <framework/ui/uigraph.h>

#include <client/core/luavaluecasts.h>
#include <client/map/tile.h>
#include <client/objects/creature.h>
#include <client/ui/uimap.h>
#include <client/ui/uimapanchorlayout.h>
#include <client/ui/uiminimap.h>

#include "luaregistration.h"

namespace clientlua {

void registerGraphWidget()
{
    using G = UIGraph;
    g_lua.registerClass<G, UIWidget>();
    g_lua.bindClassStaticFunction<G>("create", [] { return std::make_shared<UIGraph>(); });
    g_lua.bindClassMemberFunction<G>("clear", &G::clear);
    g_lua.bindClassMemberFunction<G>("createGraph", &G::createGraph);
    g_lua.bindClassMemberFunction<G>("getGraphsCount", &G::getGraphsCount);
    g_lua.bindClassMemberFunction<G>("addValue", &G::addValue);
    g_lua.bindClassMemberFunction<G>("setCapacity", &G::setCapacity);
    g_lua.bindClassMemberFunction<G>("setTitle", &G::setTitle);
    g_lua.bindClassMemberFunction<G>("setShowLabels", &G::setShowLabels);
    g_lua.bindClassMemberFunction<G>("setShowInfo", &G::setShowInfo);
    g_lua.bindClassMemberFunction<G>("setLineWidth", &G::setLineWidth);
    g_lua.bindClassMemberFunction<G>("setLineColor", &G::setLineColor);
    g_lua.bindClassMemberFunction<G>("setInfoText", &G::setInfoText);
    g_lua.bindClassMemberFunction<G>("setInfoLineColor", &G::setInfoLineColor);
    g_lua.bindClassMemberFunction<G>("setTextBackground", &G::setTextBackground);
    g_lua.bindClassMemberFunction<G>("setGraphVisible", &G::setGraphVisible);
}

void registerMapWidget()
{
    using M = UIMap;
    g_lua.registerClass<M, UIWidget>();
    g_lua.bindClassStaticFunction<M>("create", [] { return std::make_shared<UIMap>(); });
    // Virtual: a call runs the map widget's own drawing.
    g_lua.bindClassMemberFunction<M>("drawSelf", &M::drawSelf);
    g_lua.bindClassMemberFunction<M>("movePixels", &M::movePixels);
    g_lua.bindClassMemberFunction<M>("setZoom", &M::setZoom);
    g_lua.bindClassMemberFunction<M>("zoomIn", &M::zoomIn);
    g_lua.bindClassMemberFunction<M>("zoomOut", &M::zoomOut);
    g_lua.bindClassMemberFunction<M>("followCreature", &M::followCreature);
    g_lua.bindClassMemberFunction<M>("setCameraPosition", &M::setCameraPosition);
    g_lua.bindClassMemberFunction<M>("setMaxZoomIn", &M::setMaxZoomIn);
    g_lua.bindClassMemberFunction<M>("setMaxZoomOut", &M::setMaxZoomOut);
    g_lua.bindClassMemberFunction<M>("lockVisibleFloor", &M::lockVisibleFloor);
    g_lua.bindClassMemberFunction<M>("unlockVisibleFloor", &M::unlockVisibleFloor);
    g_lua.bindClassMemberFunction<M>("setVisibleDimension", &M::setVisibleDimension);
    g_lua.bindClassMemberFunction<M>("setFloorViewMode", &M::setFloorViewMode);
    g_lua.bindClassMemberFunction<M>("setDrawNames", &M::setDrawNames);
    g_lua.bindClassMemberFunction<M>("setDrawHealthBars", &M::setDrawHealthBars);
    g_lua.bindClassMemberFunction<M>("setDrawLights", &M::setDrawLights);
    g_lua.bindClassMemberFunction<M>("setLimitVisibleDimension", &M::setLimitVisibleDimension);
    g_lua.bindClassMemberFunction<M>("setDrawManaBar", &M::setDrawManaBar);
    g_lua.bindClassMemberFunction<M>("setKeepAspectRatio", &M::setKeepAspectRatio);
    // The map's shader with its fades, found before UIWidget.setShader on a map widget.
    g_lua.bindClassMemberFunction<M>(
        "setShader", static_cast<void (M::*)(const std::string&, float, float)>(&M::setShader));
    g_lua.bindClassMemberFunction<M>("getShader", &M::getShader);
    g_lua.bindClassMemberFunction<M>("getNextShader", &M::getNextShader);
    g_lua.bindClassMemberFunction<M>("isSwitchingShader", &M::isSwitchingShader);
    g_lua.bindClassMemberFunction<M>("setMinimumAmbientLight", &M::setMinimumAmbientLight);
    g_lua.bindClassMemberFunction<M>("setShadowFloorIntensity", &M::setShadowFloorIntensity);
    g_lua.bindClassMemberFunction<M>("setLimitVisibleRange", &M::setLimitVisibleRange);
    g_lua.bindClassMemberFunction<M>("setDrawViewportEdge", &M::setDrawViewportEdge);
    g_lua.bindClassMemberFunction<M>("isDrawingNames", &M::isDrawingNames);
    g_lua.bindClassMemberFunction<M>("isDrawingHealthBars", &M::isDrawingHealthBars);
    g_lua.bindClassMemberFunction<M>("isDrawingLights", &M::isDrawingLights);
    g_lua.bindClassMemberFunction<M>("isLimitedVisibleDimension", &M::isLimitedVisibleDimension);
    g_lua.bindClassMemberFunction<M>("isDrawingManaBar", &M::isDrawingManaBar);
    g_lua.bindClassMemberFunction<M>("isLimitVisibleRangeEnabled", &M::isLimitVisibleRangeEnabled);
    g_lua.bindClassMemberFunction<M>("isKeepAspectRatioEnabled", &M::isKeepAspectRatioEnabled);
    g_lua.bindClassMemberFunction<M>("isInRange", &M::isInRange);
    g_lua.bindClassMemberFunction<M>("getVisibleDimension", &M::getVisibleDimension);
    g_lua.bindClassMemberFunction<M>("getFloorViewMode", &M::getFloorViewMode);
    g_lua.bindClassMemberFunction<M>("getFollowingCreature", &M::getFollowingCreature);
    g_lua.bindClassMemberFunction<M>("getCameraPosition", &M::getCameraPosition);
    g_lua.bindClassMemberFunction<M>("getTilePoint", &M::getTilePoint);
    g_lua.bindClassMemberFunction<M>("getTileRect", &M::getTileRect);
    // A widget point to a map position, found before UIWidget.getPosition on a map widget.
    g_lua.bindClassMemberFunction<M>("getPosition", static_cast<Position (M::*)(const Point&) const>(&M::getPosition));
    g_lua.bindClassMemberFunction<M>("getTile", &M::getTile);
    g_lua.bindClassMemberFunction<M>("getMaxZoomIn", &M::getMaxZoomIn);
    g_lua.bindClassMemberFunction<M>("getMaxZoomOut", &M::getMaxZoomOut);
    g_lua.bindClassMemberFunction<M>("getZoom", &M::getZoom);
    g_lua.bindClassMemberFunction<M>("getMinimumAmbientLight", &M::getMinimumAmbientLight);
    g_lua.bindClassMemberFunction<M>("getSpectators", &M::getSpectators);
    g_lua.bindClassMemberFunction<M>("getSightSpectators", &M::getSightSpectators);
    g_lua.bindClassMemberFunction<M>("setCrosshairTexture", &M::setCrosshairTexture);
    g_lua.bindClassMemberFunction<M>("setDrawHighlightTarget", &M::setDrawHighlightTarget);
    g_lua.bindClassMemberFunction<M>("setCursorAnimations", &M::setCursorAnimations);
    g_lua.bindClassMemberFunction<M>("setAntiAliasingMode", &M::setAntiAliasingMode);
    g_lua.bindClassMemberFunction<M>("setFloorFading", &M::setFloorFading);
    g_lua.bindClassMemberFunction<M>("clearTiles", &M::clearTiles);
    g_lua.bindClassMemberFunction<M>("setDrawHarmony", &M::setDrawHarmony);
}

void registerMinimapWidget()
{
    using M = UIMinimap;
    g_lua.registerClass<M, UIWidget>();
    g_lua.bindClassStaticFunction<M>("create", [] { return std::make_shared<UIMinimap>(); });
    g_lua.bindClassMemberFunction<M>("zoomIn", &M::zoomIn);
    g_lua.bindClassMemberFunction<M>("zoomOut", &M::zoomOut);
    g_lua.bindClassMemberFunction<M>("setZoom", &M::setZoom);
    g_lua.bindClassMemberFunction<M>("setMixZoom", &M::setMixZoom);
    g_lua.bindClassMemberFunction<M>("setMaxZoom", &M::setMaxZoom);
    g_lua.bindClassMemberFunction<M>("setCameraPosition", &M::setCameraPosition);
    g_lua.bindClassMemberFunction<M>("floorUp", &M::floorUp);
    g_lua.bindClassMemberFunction<M>("floorDown", &M::floorDown);
    g_lua.bindClassMemberFunction<M>("getTilePoint", &M::getTilePoint);
    g_lua.bindClassMemberFunction<M>("getTilePosition", &M::getTilePosition);
    g_lua.bindClassMemberFunction<M>("getTileRect", &M::getTileRect);
    g_lua.bindClassMemberFunction<M>("getCameraPosition", &M::getCameraPosition);
    g_lua.bindClassMemberFunction<M>("getMinZoom", &M::getMinZoom);
    g_lua.bindClassMemberFunction<M>("getMaxZoom", &M::getMaxZoom);
    g_lua.bindClassMemberFunction<M>("getZoom", &M::getZoom);
    g_lua.bindClassMemberFunction<M>("getScale", &M::getScale);
    g_lua.bindClassMemberFunction<M>("anchorPosition", &M::anchorPosition);
    g_lua.bindClassMemberFunction<M>("fillPosition", &M::fillPosition);
    g_lua.bindClassMemberFunction<M>("centerInPosition", &M::centerInPosition);
    g_lua.bindClassMemberFunction<M>("setSatelliteMode", &M::setSatelliteMode);
    g_lua.bindClassMemberFunction<M>("setUseStaticMinimap", &M::setUseStaticMinimap);
    g_lua.bindClassMemberFunction<M>("isUseStaticMinimap", &M::isUseStaticMinimap);
    g_lua.bindClassMemberFunction<M>("isSatelliteMode", &M::isSatelliteMode);
    g_lua.bindClassMemberFunction<M>("setFloorSeparatorOpacity", &M::setFloorSeparatorOpacity);
    g_lua.bindClassMemberFunction<M>("getFloorSeparatorOpacity", &M::getFloorSeparatorOpacity);
}

void registerMapAnchorLayout()
{
    g_lua.registerClass<UIMapAnchorLayout, UIAnchorLayout>();
}

} // namespace clientlua
