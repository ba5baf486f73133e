// Forward declarations and shared-pointer aliases of the game objects.
#pragma once

#include <memory>

class Creature;
class Thing;

using CreaturePtr = std::shared_ptr<Creature>;
using ThingPtr = std::shared_ptr<Thing>;
