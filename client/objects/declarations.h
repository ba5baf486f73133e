// Forward declarations and shared-pointer aliases of the game objects.
#pragma once

#include <memory>

class AttachableObject;
class AttachedEffect;
class AttachedEffectManager;
class Creature;
class Item;
class LocalPlayer;
class Thing;
class WalkingTile;

using AttachableObjectPtr = std::shared_ptr<AttachableObject>;
using AttachedEffectPtr = std::shared_ptr<AttachedEffect>;
using CreaturePtr = std::shared_ptr<Creature>;
using ItemPtr = std::shared_ptr<Item>;
using LocalPlayerPtr = std::shared_ptr<LocalPlayer>;
using ThingPtr = std::shared_ptr<Thing>;
using WalkingTilePtr = std::shared_ptr<WalkingTile>;
