// Lua registration of the minimap (g_minimap).
#include <client/core/luavaluecasts.h>
#include <client/map/minimap.h>

#include <framework/luaengine/luainterface.h>

#include "luaregistration.h"

namespace clientlua {

void registerMinimap()
{
    g_lua.registerSingletonTable("g_minimap");
    g_lua.bindSingletonMethod("g_minimap", "clean", &Minimap::clean, &g_minimap);
    g_lua.bindSingletonMethod("g_minimap", "loadImage", &Minimap::loadImage, &g_minimap);
    g_lua.bindSingletonMethod("g_minimap", "saveImage", &Minimap::saveImage, &g_minimap);
    g_lua.bindSingletonMethod("g_minimap", "loadQvmm", &Minimap::loadQvmm, &g_minimap);
    g_lua.bindSingletonMethod("g_minimap", "saveQvmm", &Minimap::saveQvmm, &g_minimap);
}

} // namespace clientlua
