// The game layer's side of the game's positional sounds: the game's positions handed to the sound
// manager, and the local player's position it places them against. Logic thread only.
#pragma once

#include <cstdint>

#include <client/core/position.h>

namespace gamesounds {

// Lets the sound manager read the local player's position; until uninstall.
void install();
void uninstall();
// The sound effects of the magic-effect message: the main one and the secondary one.
void playEffectSound(uint8_t source, uint16_t effectId, const Position& position);
void playSecondaryEffectSound(uint8_t source, uint16_t effectId, const Position& position);

} // namespace gamesounds
