// The player's own character, one per session: the game session makes it at login and holds it until
// the session ends, and the game protocol keeps its own reference for the parsers. For now it carries
// what every creature carries; its own state and walking come with the player's own messages. Logic
// thread only.
#pragma once

#include "creature.h"

class LocalPlayer : public Player
{
public:
    bool isLocalPlayer() const override { return true; }
};
