// A living game object: the player, other players, monsters and NPCs. Logic thread only; counted in
// the statistics apart from the other things.
#pragma once

#include "thing.h"

class Creature : public Thing
{
public:
    Creature();
    ~Creature() override;

    bool isCreature() const override { return true; }
    // Creatures take their type from the outfit they wear, which they do not carry yet.
    const ThingTypePtr& getThingType() const override;
};
