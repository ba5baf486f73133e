// The base of every game object shown on the map or held in a container: it points to its thing
// type, and the kinds of things override the virtual operations. Made and destroyed on the logic
// thread; every construction and destruction is counted in the statistics.
#pragma once

#include <cstdint>

#include <client/things/declarations.h>

#include "declarations.h"

class Thing
{
public:
    Thing();
    Thing(const Thing& other);
    Thing& operator=(const Thing&) = default;
    virtual ~Thing();

    virtual void setId(uint32_t) { }
    virtual bool isCreature() const { return false; }

    // Common things are stacked between the bottom things and the creatures of a tile: neither
    // ground, ground border, on-top, on-bottom nor a creature.
    bool isCommon() const;

    const ThingTypePtr& getThingType() const { return m_thingType; }
    void setThingType(ThingTypePtr type) { m_thingType = std::move(type); }

private:
    ThingTypePtr m_thingType;
};
