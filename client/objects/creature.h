// A living game object: the player, other players, monsters and NPCs. Logic thread only; counted in
// the statistics apart from the other things.
#pragma once

#include "thing.h"

class Creature : public Thing
{
public:
    Creature();
    Creature(const Creature& other);
    Creature& operator=(const Creature&) = default;
    ~Creature() override;

    bool isCreature() const override { return true; }
};
