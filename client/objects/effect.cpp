#include "effect.h"

#include <client/things/thingtypemanager.h>

bool Effect::isValidId(const uint32_t id)
{
    return id > 0 && id < g_things.getThingTypes(ThingCategoryEffect).size();
}

void Effect::setId(const uint32_t id)
{
    m_id = isValidId(id) ? static_cast<uint16_t>(id) : 0;
}

const ThingTypePtr& Effect::getThingType() const
{
    const ThingTypeList& types = g_things.getThingTypes(ThingCategoryEffect);
    return m_id < types.size() ? types[m_id] : g_things.getNullThingType();
}
