#include "creature.h"

#include <framework/core/stats.h>

Creature::Creature() { g_stats.addCreature(); }

Creature::Creature(const Creature& other) : Thing(other) { g_stats.addCreature(); }

Creature::~Creature() { g_stats.removeCreature(); }
