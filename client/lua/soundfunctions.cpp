// Lua registration of the game layer's addition to the framework's g_sounds table.
#include <framework/luaengine/luabinder.h>
#include <framework/sound/soundmanager.h>

#include "luaregistration.h"
#include "soundluavaluecasts.h"

namespace clientlua {

void registerSoundDebugSnapshot()
{
    // The table is the framework's; its functions stay.
    g_lua.bindSingletonMethod("g_sounds", "getDebugSnapshot", &SoundManager::getDebugSnapshot, &g_sounds);
}

} // namespace clientlua
