// Base of every game object on the map or in a container: it points to its thing type. The kinds
// of things override the virtual operations. Logic thread only.
#pragma once

#include <cstdint>

#include <client/things/declarations.h>

#include "declarations.h"

class Thing
{
public:
    virtual ~Thing() = default;

    virtual void setId(uint32_t) {}
    virtual bool isCreature() const { return false; }

    // Common things are stacked between the bottom things and the creatures of a tile: neither
    // ground, ground border, on-top, on-bottom nor a creature.
    bool isCommon() const;

    const ThingTypePtr& getThingType() const { return m_thingType; }
    void setThingType(ThingTypePtr type) { m_thingType = std::move(type); }

private:
    ThingTypePtr m_thingType;
};
