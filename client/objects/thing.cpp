#include "thing.h"

#include <framework/core/stats.h>

#include <client/things/thingtype.h>

Thing::Thing()
{
    g_stats.addThing();
}

Thing::Thing(const Thing& other)
    : m_thingType(other.m_thingType)
{
    g_stats.addThing();
}

Thing::~Thing()
{
    g_stats.removeThing();
}

bool Thing::isCommon() const
{
    if (isCreature())
        return false;
    if (!m_thingType)
        return true;
    return !m_thingType->isGround() && !m_thingType->isGroundBorder() && !m_thingType->isOnTop()
        && !m_thingType->isOnBottom();
}
