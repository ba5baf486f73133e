// What the client layer asks of the game's map widget: the widget class lives in the game widgets'
// folder above the session, so the client knows it only by this interface. The client finds the
// widget by its id and calls these from the frame loop: updateMapRect and draw(MAP) on the logic
// thread, draw(LIGHT) and draw(FOREGROUND_MAP) on pool threads of the same pass.
#pragma once

#include <framework/graphics/declarations.h>

#include <client/map/declarations.h>

class GameMapWidget
{
public:
    virtual ~GameMapWidget() = default;

    // The map rect goes to the view, and the cursor follows the mouse over the map.
    virtual void updateMapRect() = 0;
    // Queues the frames of the draw pools that this pool type stands for.
    virtual void draw(DrawPoolType type) = 0;
    virtual MapViewPtr getMapView() const = 0;
    virtual bool isDrawingLights() const = 0;
    virtual bool isDrawingViewportEdge() const = 0;
    virtual void setDrawViewportEdge(bool draw) = 0;
    // A widget destroyed from the interface is let go of by the client.
    virtual bool isMapWidgetDestroyed() const = 0;
};
