// Lua registration of the minimap (g_minimap) and of the satellite map (g_satelliteMap).
#include <client/core/luavaluecasts.h>
#include <client/map/minimap.h>
#include <client/map/satellitemap.h>

#include <framework/luaengine/luabinder.h>

#include "luaregistration.h"

namespace clientlua {

// Each pair of load and save is bound under its own name, so the script chooses the format by the
// method it calls. The functions run on the one g_minimap object.
void registerMinimap()
{
    g_lua.registerSingletonTable("g_minimap");
    g_lua.bindSingletonMethod("g_minimap", "clean", &Minimap::clean, &g_minimap);
    g_lua.bindSingletonMethod("g_minimap", "loadImage", &Minimap::loadImage, &g_minimap);
    g_lua.bindSingletonMethod("g_minimap", "saveImage", &Minimap::saveImage, &g_minimap);
    g_lua.bindSingletonMethod("g_minimap", "loadQvmm", &Minimap::loadQvmm, &g_minimap);
    g_lua.bindSingletonMethod("g_minimap", "saveQvmm", &Minimap::saveQvmm, &g_minimap);
}

// Makes a table of its own, independent of g_minimap's, so the two steps do not rely on each
// other's order.
void registerSatelliteMap()
{
    g_lua.registerSingletonTable("g_satelliteMap");
    g_lua.bindSingletonMethod("g_satelliteMap", "loadDirectory", &SatelliteMap::loadDirectory, &g_satelliteMap);
    g_lua.bindSingletonMethod("g_satelliteMap", "loadFloors", &SatelliteMap::loadFloors, &g_satelliteMap);
    // Emptying is spelt clear on this table and clean on g_minimap; a script that mixes them up
    // calls a nil field.
    g_lua.bindSingletonMethod("g_satelliteMap", "clear", &SatelliteMap::clear, &g_satelliteMap);
    g_lua.bindSingletonMethod("g_satelliteMap", "hasChunksForFloor", &SatelliteMap::hasChunksForFloor, &g_satelliteMap);
    g_lua.bindSingletonMethod("g_satelliteMap", "hasChunksForView", &SatelliteMap::hasChunksForView, &g_satelliteMap);
    // Separate from hasChunksForFloor above: a script asks about minimap chunks and about the
    // other chunks of a floor with two different calls.
    g_lua.bindSingletonMethod(
        "g_satelliteMap", "hasMinimapChunksForFloor", &SatelliteMap::hasMinimapChunksForFloor, &g_satelliteMap);
}

} // namespace clientlua
