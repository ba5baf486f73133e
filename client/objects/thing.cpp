#include "thing.h"

#include <framework/core/stats.h>

Thing::Thing() { g_stats.addThing(); }

Thing::Thing(const Thing&) { g_stats.addThing(); }

Thing::~Thing() { g_stats.removeThing(); }
