#include "creature.h"

#include <framework/core/stats.h>

Creature::Creature()
{
    g_stats.addCreature();
}

Creature::~Creature()
{
    g_stats.removeCreature();
}

const ThingTypePtr& Creature::getThingType() const
{
    static const ThingTypePtr none;
    return none;
}
