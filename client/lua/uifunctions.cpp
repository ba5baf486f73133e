// Lua registration of the widget classes of the game's panels: the graph widget of the statistics
// panels, which the framework makes, and the minimap widget with its layout.
#include <memory>

#include <framework/luaengine/luainterface.h>
#include <framework/ui/uigraph.h>

#include <client/core/luavaluecasts.h>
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
