// Forward declarations of the bottom of the game layer: the game configuration, the game features
// and versions, and positions, which the game data, objects, map and session all read.
#pragma once

class GameConfig;
class GameFeatures;
class GameFontSource;
class Position;
