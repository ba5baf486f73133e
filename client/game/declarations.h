// Forward declarations of the game session's classes.
#pragma once

class Game;
class GameConfig;
