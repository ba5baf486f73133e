// The game layer's Lua API: its services, game-object classes and game widgets, bound in one fixed
// order after the framework's API and before any game service starts. Main thread, during
// start-up. It reads no file and touches no game state; the singletons are bound by address.
#include <client/game/client.h>

#include "luaregistration.h"

void Client::registerLuaFunctions()
{
    // The order is what scripts may rely on: a later binding of a name replaces an earlier one,
    // and a class needs its base registered first. Steps whose services are still to come keep
    // their place here.
    clientlua::registerThingTypeManager();
    clientlua::registerSpriteStores();
    clientlua::registerViewportEdgeFunctions();
    clientlua::registerMap();
    clientlua::registerMinimap();
    clientlua::registerSatelliteMap();
    clientlua::registerGameSession();
    clientlua::registerGameConfig();
    clientlua::registerDisplaySettings();
    clientlua::registerClient();
    clientlua::registerAttachedEffectManager();
    clientlua::registerPaperdollManager();
    clientlua::registerObjectFunctions();
    clientlua::registerProtocolGame();
    clientlua::registerContainer();
    clientlua::registerAttachableObject();
    clientlua::registerThing();
    clientlua::registerThingTile();
    clientlua::registerCreature();
    clientlua::registerCreatureTile();
    clientlua::registerThingType();
    clientlua::registerItem();
    clientlua::registerEffect();
    clientlua::registerMissile();
    clientlua::registerAttachedEffect();
    clientlua::registerPaperdoll();
    clientlua::registerTexts();
    clientlua::registerPlayerClasses();
    clientlua::registerTile();
    clientlua::registerItemWidget();
    clientlua::registerEffectWidget();
    clientlua::registerMissileWidget();
    clientlua::registerSpriteWidget();
    clientlua::registerCreatureWidget();
    clientlua::registerMapWidget();
    clientlua::registerSoundDebugSnapshot();
    clientlua::registerMinimapWidget();
    clientlua::registerProgressRectWidget();
    clientlua::registerGraphWidget();
    clientlua::registerMapAnchorLayout();
}
