#include "thing.h"

#include <client/things/thingtype.h>

bool Thing::isCommon() const
{
    if (isCreature())
        return false;
    if (!m_thingType)
        return true;
    return !m_thingType->isGround() && !m_thingType->isGroundBorder() && !m_thingType->isOnTop()
        && !m_thingType->isOnBottom();
}
