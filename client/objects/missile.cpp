#include "missile.h"

#include <client/things/thingtypemanager.h>

bool Missile::isValidId(const uint32_t id)
{
    return id > 0 && id < g_things.getThingTypes(ThingCategoryMissile).size();
}

void Missile::setId(const uint32_t id)
{
    m_id = isValidId(id) ? static_cast<uint16_t>(id) : 0;
}

const ThingTypePtr& Missile::getThingType() const
{
    const ThingTypeList& types = g_things.getThingTypes(ThingCategoryMissile);
    return m_id < types.size() ? types[m_id] : g_things.getNullThingType();
}

void Missile::setPath(const Position& from, const Position& to)
{
    m_source = from;
    m_destination = to;
}
