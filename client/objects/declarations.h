// Forward declarations and shared-pointer aliases of the game objects.
#pragma once

#include <memory>

// Lets a header name these classes in pointers, references and signatures without including their
// definitions, so headers that refer to each other need not include each other in a circle. Code
// that calls members or converts between aliases, such as EffectPtr to ThingPtr, still needs the
// full classes.
class AnimatedText;
class AttachableObject;
class AttachedEffect;
class AttachedEffectManager;
class Container;
class Creature;
class Effect;
class Item;
class LocalPlayer;
class Missile;
class Paperdoll;
class PaperdollManager;
class StaticText;
class Thing;
class WalkingTile;

using AnimatedTextPtr = std::shared_ptr<AnimatedText>;
using AttachableObjectPtr = std::shared_ptr<AttachableObject>;
using AttachedEffectPtr = std::shared_ptr<AttachedEffect>;
using ContainerPtr = std::shared_ptr<Container>;
using CreaturePtr = std::shared_ptr<Creature>;
using EffectPtr = std::shared_ptr<Effect>;
using ItemPtr = std::shared_ptr<Item>;
using LocalPlayerPtr = std::shared_ptr<LocalPlayer>;
using MissilePtr = std::shared_ptr<Missile>;
using PaperdollPtr = std::shared_ptr<Paperdoll>;
using StaticTextPtr = std::shared_ptr<StaticText>;
using ThingPtr = std::shared_ptr<Thing>;
using WalkingTilePtr = std::shared_ptr<WalkingTile>;
