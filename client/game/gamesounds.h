// The game layer's side of the game's positional sounds and of the ambience: the game's positions
// handed to the sound manager, the local player it places them against and the map whose items it
// counts. Logic thread only.
#pragma once

#include <cstdint>

#include <client/core/position.h>

class AmbienceWorld;

namespace gamesounds {

// Lets the sound manager read the local player's position and the map's items, and hear of tile
// changes and of the player's moves; until uninstall.
void install();
void uninstall();
// The map and the local player as the ambience reads them.
const AmbienceWorld& ambienceWorld();
// The sound effects of the magic-effect message: the main one and the secondary one.
void playEffectSound(uint8_t source, uint16_t effectId, const Position& position);
void playSecondaryEffectSound(uint8_t source, uint16_t effectId, const Position& position);

} // namespace gamesounds
