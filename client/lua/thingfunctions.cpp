// Lua registration of the thing-type manager, g_things: what of it is bound so far.
#include <client/things/thingluavaluecasts.h>
#include <client/things/thingtypemanager.h>

#include <framework/luaengine/luainterface.h>

#include "luaregistration.h"

namespace clientlua {

void registerThingTypeManager()
{
    g_lua.registerSingletonTable("g_things");
    g_lua.bindSingletonMethod("g_things", "getRaceData", &ThingTypeManager::getRaceData, &g_things);
    g_lua.bindSingletonMethod("g_things", "getRacesByName", &ThingTypeManager::getRacesByName, &g_things);
}

} // namespace clientlua
