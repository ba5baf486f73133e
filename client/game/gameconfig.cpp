/*
 * Defines the one GameConfig object that the header declares extern.
 */
#include "gameconfig.h"

GameConfig g_gameConfig;
