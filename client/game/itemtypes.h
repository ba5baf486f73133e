// Item types by client id as the protocol's readers and builders ask for them: the type, or null for an
// id past the loaded types (without the lookup's error), and whether the type has tiers. Logic thread.
#pragma once

#include <cstdint>

#include <client/things/thingtype.h>
#include <client/things/thingtypemanager.h>

namespace itemtypes {

inline const ThingType* find(const uint16_t itemId)
{
    const ThingTypeList& items = g_things.getThingTypes(ThingCategoryItem);
    return itemId < items.size() ? items[itemId].get() : nullptr;
}

// An item type with an upgrade classification carries a tier after its id.
inline bool isClassified(const uint16_t itemId)
{
    const ThingType* type = find(itemId);
    return type && type->getClassification() != 0;
}

} // namespace itemtypes
