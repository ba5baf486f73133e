// What a view of the map hears from it: the requests a tile change, a camera move, a new world
// light or a new centre leave for the view's next frame. The map widgets' views register through
// Map::addMapView; the map calls them on the logic thread and never draws itself.
#pragma once

#include <string>

#include <client/core/position.h>

class MapListener
{
public:
    virtual ~MapListener() = default;
    // The tile at the position was cleaned or lost a walking creature: a highlight on it is dropped
    // and the visible tiles are collected again.
    virtual void onTileClean(const Position& position) = 0;
    // A fully opaque thing left a tile, so cached cover answers may be wrong.
    virtual void requestResetCoveredCache() = 0;
    virtual void requestUpdateVisibleTiles() = 0;
    virtual void onCameraMove() = 0;
    virtual void onLightChange() = 0;
    // The map's creatures are gone: a view that follows one follows none any more.
    virtual void stopFollowing() { }
    // The server's shader for the whole map, faded in and out over the given milliseconds.
    virtual void setShader(const std::string& /*name*/, float /*fadeIn*/, float /*fadeOut*/) { }
};
