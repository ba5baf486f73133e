// Forward declarations and shared-pointer aliases of the game objects.
#pragma once

#include <memory>

class Thing;

using ThingPtr = std::shared_ptr<Thing>;
