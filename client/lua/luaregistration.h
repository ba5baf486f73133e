// The steps of the game layer's Lua registration, one per subsystem file, in the order that
// Client::registerLuaFunctions runs them. Main thread, during start-up, before any script runs.
#pragma once

namespace clientlua {

// g_map, with the tile and position functions built so far.
void registerMap();
// g_minimap.
void registerMinimap();
// g_satelliteMap.
void registerSatelliteMap();
// g_things.
void registerThingTypeManager();
// g_sprites and g_spriteAppearances.
void registerSpriteStores();
// The thing type class.
void registerThingType();

// g_game and g_gameConfig.
void registerGameSession();
void registerGameConfig();
// g_app's display settings of the game view, over the game's own record of them.
void registerDisplaySettings();
// g_client's effect and missile opacities.
void registerClient();
// setDrawViewportEdge and isDrawingViewportEdge, over the client's game map widget.
void registerViewportEdgeFunctions();
// The game protocol's class.
void registerProtocolGame();
// The global functions of the game objects.
void registerObjectFunctions();
// g_attachedEffects.
void registerAttachedEffectManager();
// g_paperdolls.
void registerPaperdollManager();
// The classes of the game objects, each after its base.
void registerContainer();
void registerAttachableObject();
void registerThing();
void registerCreature();
void registerItem();
void registerEffect();
void registerMissile();
void registerAttachedEffect();
void registerPaperdoll();
// StaticText and AnimatedText, which are no things.
void registerTexts();
// Player, Npc and Monster, which add nothing of their own, and LocalPlayer.
void registerPlayerClasses();
// Thing's way to its tile, which lives with the map above the things.
void registerThingTile();
void registerTile();
// Creature.canShoot, answered by the creature's tile.
void registerCreatureTile();
// The widgets that show one item, effect, missile, sprite or creature (uiwidgetfunctions.cpp).
void registerItemWidget();
void registerEffectWidget();
void registerMissileWidget();
void registerSpriteWidget();
void registerCreatureWidget();
// The timed progress rectangle (uiwidgetfunctions.cpp).
void registerProgressRectWidget();
// The graph widget.
void registerGraphWidget();
// The map widget.
void registerMapWidget();
// The minimap widget and its layout, which scripts get from the widget.
void registerMinimapWidget();
void registerMapAnchorLayout();
void registerLocalPlayer();
// g_sounds.getDebugSnapshot, added to the framework's table.
void registerSoundDebugSnapshot();

} // namespace clientlua
