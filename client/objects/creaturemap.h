// What walking creatures and the local player need of the map, seen from below it: the ground
// under a square, the tile a creature is drawn on between two squares, the camera and tile
// notifications, and the aware range. The map registers itself at start-up; without one every
// square counts as plain ground and has no tile. Logic thread only.
#pragma once

#include <cstdint>

#include <framework/util/point.h>

#include <client/core/position.h>

#include "declarations.h"

// A tile as a walking creature sees it: the list of creatures drawn on it while they walk.
class WalkingTile
{
public:
    virtual ~WalkingTile() = default;
    virtual void addWalkingCreature(const CreaturePtr& creature) = 0;
    virtual void removeWalkingCreature(const CreaturePtr& creature) = 0;
    virtual const Position& getPosition() const = 0;
    // Pixels the things on the tile raise what stands on it.
    virtual uint8_t getDrawElevation() const { return 0; }
};

class CreatureMap
{
public:
    virtual ~CreatureMap() = default;

    static void set(CreatureMap* map);
    // The registered map, or null.
    static CreatureMap* get();

    // The ground speed of the tile there; 0 without a tile or a ground.
    virtual uint16_t getGroundSpeed(const Position& position) = 0;
    // The tile there, or null; the creating form makes a missing one.
    virtual WalkingTilePtr getTile(const Position& position) = 0;
    virtual WalkingTilePtr getOrCreateTile(const Position& position) = 0;
    // The followed creature moved by a walk offset or a jump.
    virtual void notifyCameraMove(const Point& offset) = 0;
    // A creature the camera follows started to be drawn on the tile at that position.
    virtual void notifyWalkingTileUpdate(const Position& position, const CreaturePtr& creature) = 0;
    // How many squares west and north of the centre the map keeps.
    virtual uint8_t getAwareRangeLeft() const = 0;
    virtual uint8_t getAwareRangeTop() const = 0;
    // The intensity of the world light; full light without a map.
    virtual uint8_t getLightIntensity() const { return 255; }
};
