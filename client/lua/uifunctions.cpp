// Lua registration of the widget classes of the game's panels: the graph widget of the statistics
// panels, which the framework makes, the map widget, and the minimap widget with its layout.
#include <memory>

#include <framework/graphics/paintershaderprogram.h>
#include <framework/luaengine/luabinder.h>
#include <framework/ui/uigraph.h>

#include <client/core/luavaluecasts.h>
#include <client/map/tile.h>
#include <client/objects/creature.h>
#include <client/ui/uimap.h>
#include <client/ui/uimapanchorlayout.h>
#include <client/ui/uiminimap.h>

#include "luaregistration.h"

namespace clientlua {

// Makes four UI classes callable from Lua by filling the shared g_lua registry. Each function
// registers one class with its base and, except for the anchor layout, then binds a static create
// and the members that scripts may call. The functions take and return nothing and don't call one
// another, so g_lua is the only state they share. A name exists for scripts only once its function
// has run, so that has to happen before a script uses it.
void registerGraphWidget()
{
    using G = UIGraph;
    // The second type argument makes UIWidget the base, so a graph also answers to the UIWidget
    // names and only the additions need listing here. Registration comes first because the binds
    // below attach their names to this class.
    g_lua.registerClass<G, UIWidget>();
    // Called on the class itself, without an instance or arguments. Each call makes a new graph
    // held by a shared pointer. The lambda gives it no parent, so placing it among other widgets
    // is a separate step.
    g_lua.bindClassStaticFunction<G>("create", [] { return std::make_shared<UIGraph>(); });
    // The text is the name scripts use, and the member pointer is what runs. The compiler checks
    // only the pointer: a renamed C++ member stops the build here, while a changed text still
    // compiles and fails only when a script calls the old name.
    g_lua.bindClassMemberFunction<G, &G::clear>("clear");
    g_lua.bindClassMemberFunction<G, &G::createGraph>("createGraph");
    // The one get name bound for graphs. Titles, colours, line widths and visibility go in through
    // the set names below and have no reader among these binds.
    g_lua.bindClassMemberFunction<G, &G::getGraphsCount>("getGraphsCount");
    g_lua.bindClassMemberFunction<G, &G::addValue>("addValue");
    g_lua.bindClassMemberFunction<G, &G::setCapacity>("setCapacity");
    g_lua.bindClassMemberFunction<G, &G::setTitle>("setTitle");
    g_lua.bindClassMemberFunction<G, &G::setShowLabels>("setShowLabels");
    g_lua.bindClassMemberFunction<G, &G::setShowInfo>("setShowInfo");
    g_lua.bindClassMemberFunction<G, &G::setLineWidth>("setLineWidth");
    g_lua.bindClassMemberFunction<G, &G::setLineColor>("setLineColor");
    g_lua.bindClassMemberFunction<G, &G::setInfoText>("setInfoText");
    g_lua.bindClassMemberFunction<G, &G::setInfoLineColor>("setInfoLineColor");
    g_lua.bindClassMemberFunction<G, &G::setTextBackground>("setTextBackground");
    g_lua.bindClassMemberFunction<G, &G::setGraphVisible>("setGraphVisible");
}

// Shares eight Lua names with the minimap, zoomIn and getTileRect among them, yet the two are
// separate classes that both have UIWidget as base. A name bound here is therefore not available
// on a minimap unless it is bound there too.
void registerMapWidget()
{
    using M = UIMap;
    // M is local to the function: UIMap here, UIMinimap in the next one. A bind line copied
    // between the two still compiles when both classes have such a member, but it then binds the
    // other class's function.
    g_lua.registerClass<M, UIWidget>();
    g_lua.bindClassStaticFunction<M>("create", [] { return std::make_shared<UIMap>(); });
    // Virtual: a call runs the map widget's own drawing.
    g_lua.bindClassMemberFunction<M, &M::drawSelf>("drawSelf");
    g_lua.bindClassMemberFunction<M, &M::movePixels>("movePixels");
    g_lua.bindClassMemberFunction<M, &M::setZoom>("setZoom");
    g_lua.bindClassMemberFunction<M, &M::zoomIn>("zoomIn");
    g_lua.bindClassMemberFunction<M, &M::zoomOut>("zoomOut");
    g_lua.bindClassMemberFunction<M, &M::followCreature>("followCreature");
    g_lua.bindClassMemberFunction<M, &M::setCameraPosition>("setCameraPosition");
    g_lua.bindClassMemberFunction<M, &M::setMaxZoomIn>("setMaxZoomIn");
    g_lua.bindClassMemberFunction<M, &M::setMaxZoomOut>("setMaxZoomOut");
    g_lua.bindClassMemberFunction<M, &M::lockVisibleFloor>("lockVisibleFloor");
    g_lua.bindClassMemberFunction<M, &M::unlockVisibleFloor>("unlockVisibleFloor");
    g_lua.bindClassMemberFunction<M, &M::setVisibleDimension>("setVisibleDimension");
    g_lua.bindClassMemberFunction<M, &M::setFloorViewMode>("setFloorViewMode");
    g_lua.bindClassMemberFunction<M, &M::setDrawNames>("setDrawNames");
    g_lua.bindClassMemberFunction<M, &M::setDrawHealthBars>("setDrawHealthBars");
    g_lua.bindClassMemberFunction<M, &M::setDrawLights>("setDrawLights");
    g_lua.bindClassMemberFunction<M, &M::setLimitVisibleDimension>("setLimitVisibleDimension");
    g_lua.bindClassMemberFunction<M, &M::setDrawManaBar>("setDrawManaBar");
    g_lua.bindClassMemberFunction<M, &M::setKeepAspectRatio>("setKeepAspectRatio");
    // The map's shader with its fades, found before UIWidget.setShader on a map widget.
    g_lua.bindClassMemberFunction<M>(
        "setShader", static_cast<void (M::*)(const std::string&, float, float)>(&M::setShader));
    // The short form works because this name stands for a single function. With setShader the cast
    // picks the overload that takes a string and two floats. If a member bound the short way gains
    // an overload, its line needs the same cast form.
    g_lua.bindClassMemberFunction<M, &M::getShader>("getShader");
    g_lua.bindClassMemberFunction<M, &M::getNextShader>("getNextShader");
    g_lua.bindClassMemberFunction<M, &M::isSwitchingShader>("isSwitchingShader");
    g_lua.bindClassMemberFunction<M, &M::setMinimumAmbientLight>("setMinimumAmbientLight");
    g_lua.bindClassMemberFunction<M, &M::setShadowFloorIntensity>("setShadowFloorIntensity");
    g_lua.bindClassMemberFunction<M, &M::setLimitVisibleRange>("setLimitVisibleRange");
    g_lua.bindClassMemberFunction<M, &M::setDrawViewportEdge>("setDrawViewportEdge");
    // The readers don't follow one naming pattern, so take each name from this list. For example,
    // setDrawNames goes with isDrawingNames, setLimitVisibleDimension with
    // isLimitedVisibleDimension, and setLimitVisibleRange with isLimitVisibleRangeEnabled.
    g_lua.bindClassMemberFunction<M, &M::isDrawingNames>("isDrawingNames");
    g_lua.bindClassMemberFunction<M, &M::isDrawingHealthBars>("isDrawingHealthBars");
    g_lua.bindClassMemberFunction<M, &M::isDrawingLights>("isDrawingLights");
    g_lua.bindClassMemberFunction<M, &M::isLimitedVisibleDimension>("isLimitedVisibleDimension");
    g_lua.bindClassMemberFunction<M, &M::isDrawingManaBar>("isDrawingManaBar");
    g_lua.bindClassMemberFunction<M, &M::isLimitVisibleRangeEnabled>("isLimitVisibleRangeEnabled");
    g_lua.bindClassMemberFunction<M, &M::isKeepAspectRatioEnabled>("isKeepAspectRatioEnabled");
    g_lua.bindClassMemberFunction<M, &M::isInRange>("isInRange");
    g_lua.bindClassMemberFunction<M, &M::getVisibleDimension>("getVisibleDimension");
    g_lua.bindClassMemberFunction<M, &M::getFloorViewMode>("getFloorViewMode");
    g_lua.bindClassMemberFunction<M, &M::getFollowingCreature>("getFollowingCreature");
    g_lua.bindClassMemberFunction<M, &M::getCameraPosition>("getCameraPosition");
    g_lua.bindClassMemberFunction<M, &M::getTilePoint>("getTilePoint");
    g_lua.bindClassMemberFunction<M, &M::getTileRect>("getTileRect");
    // A widget point to a map position, found before UIWidget.getPosition on a map widget.
    g_lua.bindClassMemberFunction<M>("getPosition", static_cast<Position (M::*)(const Point&) const>(&M::getPosition));
    g_lua.bindClassMemberFunction<M, &M::getTile>("getTile");
    g_lua.bindClassMemberFunction<M, &M::getMaxZoomIn>("getMaxZoomIn");
    g_lua.bindClassMemberFunction<M, &M::getMaxZoomOut>("getMaxZoomOut");
    g_lua.bindClassMemberFunction<M, &M::getZoom>("getZoom");
    g_lua.bindClassMemberFunction<M, &M::getMinimumAmbientLight>("getMinimumAmbientLight");
    g_lua.bindClassMemberFunction<M, &M::getSpectators>("getSpectators");
    g_lua.bindClassMemberFunction<M, &M::getSightSpectators>("getSightSpectators");
    // The five set names from here to setFloorFading, and setDrawHarmony at the end, have no
    // reader bound here. A script that wants to restore such a setting has to remember the value
    // it passed.
    g_lua.bindClassMemberFunction<M, &M::setCrosshairTexture>("setCrosshairTexture");
    g_lua.bindClassMemberFunction<M, &M::setDrawHighlightTarget>("setDrawHighlightTarget");
    g_lua.bindClassMemberFunction<M, &M::setCursorAnimations>("setCursorAnimations");
    g_lua.bindClassMemberFunction<M, &M::setAntiAliasingMode>("setAntiAliasingMode");
    g_lua.bindClassMemberFunction<M, &M::setFloorFading>("setFloorFading");
    g_lua.bindClassMemberFunction<M, &M::clearTiles>("clearTiles");
    g_lua.bindClassMemberFunction<M, &M::setDrawHarmony>("setDrawHarmony");
}

// Registers the minimap directly under UIWidget, not under UIMap, so the map widget's drawing
// switches, such as setDrawNames, don't come with it.
void registerMinimapWidget()
{
    using M = UIMinimap;
    g_lua.registerClass<M, UIWidget>();
    g_lua.bindClassStaticFunction<M>("create", [] { return std::make_shared<UIMinimap>(); });
    g_lua.bindClassMemberFunction<M, &M::zoomIn>("zoomIn");
    g_lua.bindClassMemberFunction<M, &M::zoomOut>("zoomOut");
    g_lua.bindClassMemberFunction<M, &M::setZoom>("setZoom");
    g_lua.bindClassMemberFunction<M, &M::setMixZoom>("setMixZoom");
    g_lua.bindClassMemberFunction<M, &M::setMaxZoom>("setMaxZoom");
    g_lua.bindClassMemberFunction<M, &M::setCameraPosition>("setCameraPosition");
    g_lua.bindClassMemberFunction<M, &M::floorUp>("floorUp");
    g_lua.bindClassMemberFunction<M, &M::floorDown>("floorDown");
    g_lua.bindClassMemberFunction<M, &M::getTilePoint>("getTilePoint");
    // UIMinimap binds no getPosition of its own, so on a minimap that name still reaches
    // UIWidget.getPosition. A script written for the map widget's getPosition with a point gets a
    // different function here.
    g_lua.bindClassMemberFunction<M, &M::getTilePosition>("getTilePosition");
    g_lua.bindClassMemberFunction<M, &M::getTileRect>("getTileRect");
    g_lua.bindClassMemberFunction<M, &M::getCameraPosition>("getCameraPosition");
    // The limits are named differently from those of the map widget, which has getMaxZoomIn and
    // getMaxZoomOut. Code that handles both widgets can share getZoom and setZoom but not the
    // calls for the limits.
    g_lua.bindClassMemberFunction<M, &M::getMinZoom>("getMinZoom");
    g_lua.bindClassMemberFunction<M, &M::getMaxZoom>("getMaxZoom");
    g_lua.bindClassMemberFunction<M, &M::getZoom>("getZoom");
    g_lua.bindClassMemberFunction<M, &M::getScale>("getScale");
    g_lua.bindClassMemberFunction<M, &M::anchorPosition>("anchorPosition");
    g_lua.bindClassMemberFunction<M, &M::fillPosition>("fillPosition");
    g_lua.bindClassMemberFunction<M, &M::centerInPosition>("centerInPosition");
    g_lua.bindClassMemberFunction<M, &M::setSatelliteMode>("setSatelliteMode");
    g_lua.bindClassMemberFunction<M, &M::setUseStaticMinimap>("setUseStaticMinimap");
    g_lua.bindClassMemberFunction<M, &M::isUseStaticMinimap>("isUseStaticMinimap");
    g_lua.bindClassMemberFunction<M, &M::isSatelliteMode>("isSatelliteMode");
    g_lua.bindClassMemberFunction<M, &M::setFloorSeparatorOpacity>("setFloorSeparatorOpacity");
    g_lua.bindClassMemberFunction<M, &M::getFloorSeparatorOpacity>("getFloorSeparatorOpacity");
}

void registerMapAnchorLayout()
{
    // Without a create or any members of its own, this class gives scripts no way to construct the
    // layout through it. A layout made in C++ still has its own class in Lua and answers to the
    // names of UIAnchorLayout.
    g_lua.registerClass<UIMapAnchorLayout, UIAnchorLayout>();
}

} // namespace clientlua
