// Lua registration of the game objects: their global functions, the attached-effect templates and
// the classes of containers, things, creatures, items and attached effects.
#include <client/core/luavaluecasts.h>
#include <client/core/position.h>
#include <client/objects/animatedtext.h>
#include <client/objects/attachedeffect.h>
#include <client/objects/attachedeffectmanager.h>
#include <client/objects/container.h>
#include <client/objects/creature.h>
#include <client/objects/effect.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <client/objects/missile.h>
#include <client/objects/objectluavaluecasts.h>
#include <client/objects/paperdoll.h>
#include <client/objects/paperdollmanager.h>
#include <client/objects/statictext.h>
#include <client/things/thingluavaluecasts.h>

#include <framework/luaengine/luabinder.h>
#include <framework/ui/uiwidget.h>

#include "luaregistration.h"

namespace clientlua {

// These are free functions placed among Lua's globals, so scripts call them without a table or an
// object in front. They depend on no registered class, which leaves this step free of the
// base-before-derived rule. Their names share one space with every other global, and a later
// global of the same name would replace them.
void registerObjectFunctions()
{
    g_lua.bindGlobalFunction("getOutfitColor", &getOutfitColor);
    g_lua.bindGlobalFunction("getAngleFromPos", &getAngleFromPos);
    g_lua.bindGlobalFunction("getDirectionFromPos", &getDirectionFromPos);
}

// Binds the manager alone; the AttachedEffect class follows later in registerAttachedEffect. That
// order works because no script runs until the whole start-up sequence is done, so the class is
// complete before a script can call a method on an effect.
void registerAttachedEffectManager()
{
    g_lua.registerSingletonTable("g_attachedEffects");
    g_lua.bindSingletonMethod("g_attachedEffects", "getById", &AttachedEffectManager::getById, &g_attachedEffects);
    // There is no plain register on this table: the script picks the source of the template by
    // name, registerByThing or registerByImage.
    g_lua.bindSingletonMethod(
        "g_attachedEffects", "registerByThing", &AttachedEffectManager::registerByThing, &g_attachedEffects);
    g_lua.bindSingletonMethod(
        "g_attachedEffects", "registerByImage", &AttachedEffectManager::registerByImage, &g_attachedEffects);
    g_lua.bindSingletonMethod("g_attachedEffects", "remove", &AttachedEffectManager::remove, &g_attachedEffects);
    g_lua.bindSingletonMethod("g_attachedEffects", "clear", &AttachedEffectManager::clear, &g_attachedEffects);
}

// Registered without a game base class, so a container does not have Thing's methods. The item
// that stands for the container is a separate object, reached with getContainerItem, and questions
// such as isPickupable go to that item. The bindings are queries: neither a create nor a setter is
// offered here.
void registerContainer()
{
    g_lua.registerClass<Container>();
    g_lua.bindClassMethod<Container, &Container::getItem>("getItem");
    g_lua.bindClassMethod<Container, &Container::getItems>("getItems");
    g_lua.bindClassMethod<Container, &Container::getItemsCount>("getItemsCount");
    g_lua.bindClassMethod<Container, &Container::getSlotPosition>("getSlotPosition");
    g_lua.bindClassMethod<Container, &Container::getName>("getName");
    g_lua.bindClassMethod<Container, &Container::getId>("getId");
    g_lua.bindClassMethod<Container, &Container::getCapacity>("getCapacity");
    g_lua.bindClassMethod<Container, &Container::getContainerItem>("getContainerItem");
    g_lua.bindClassMethod<Container, &Container::hasParent>("hasParent");
    g_lua.bindClassMethod<Container, &Container::isClosed>("isClosed");
    g_lua.bindClassMethod<Container, &Container::isUnlocked>("isUnlocked");
    g_lua.bindClassMethod<Container, &Container::hasPages>("hasPages");
    g_lua.bindClassMethod<Container, &Container::getSize>("getSize");
    g_lua.bindClassMethod<Container, &Container::getFirstIndex>("getFirstIndex");
}

// The shared base of Thing and Tile, so it has to be registered before both. Whatever is bound
// here becomes callable on tiles, items, creatures, effects and missiles at once, and a name added
// here is hidden wherever a derived class binds the same one.
void registerAttachableObject()
{
    g_lua.registerClass<AttachableObject>();
    g_lua.bindClassMethod<AttachableObject, &AttachableObject::getAttachedEffects>("getAttachedEffects");
    g_lua.bindClassMethod<AttachableObject, &AttachableObject::attachEffect>("attachEffect");
    // An effect can be taken off by object or, with the next binding, by id. Particle effects
    // below are addressed by name instead, and widgets again by object or id.
    g_lua.bindClassMethod<AttachableObject, &AttachableObject::detachEffect>("detachEffect");
    g_lua.bindClassMethod<AttachableObject, &AttachableObject::detachEffectById>("detachEffectById");
    g_lua.bindClassMethod<AttachableObject, &AttachableObject::getAttachedEffectById>("getAttachedEffectById");
    g_lua.bindClassMethod<AttachableObject, &AttachableObject::clearAttachedEffects>("clearAttachedEffects");
    g_lua.bindClassMethod<AttachableObject, &AttachableObject::attachParticleEffect>("attachParticleEffect");
    // The method pointer is handed over as an ordinary argument here and in the next binding,
    // where the neighbours give it as a template argument. The Lua side looks the same either way.
    g_lua.bindClassMethod<AttachableObject>(
        "detachParticleEffectByName", &AttachableObject::detachParticleEffectByName);
    g_lua.bindClassMethod<AttachableObject>(
        "clearAttachedParticlesEffect", &AttachableObject::clearAttachedParticlesEffect);
    g_lua.bindClassMethod<AttachableObject, &AttachableObject::getAttachedWidgets>("getAttachedWidgets");
    g_lua.bindClassMethod<AttachableObject, &AttachableObject::attachWidget>("attachWidget");
    g_lua.bindClassMethod<AttachableObject, &AttachableObject::detachWidget>("detachWidget");
    g_lua.bindClassMethod<AttachableObject, &AttachableObject::detachWidgetById>("detachWidgetById");
    g_lua.bindClassMethod<AttachableObject, &AttachableObject::getAttachedWidgetById>("getAttachedWidgetById");
}

// The base of Creature, Item, Effect and Missile, which are registered after it. The methods bound
// here are found on those objects through the base chain unless the derived class binds the same
// name, in which case the derived entry wins. The class gets its getTile later, from
// registerThingTile. No create is bound: scripts make things through the derived classes.
void registerThing()
{
    g_lua.registerClass<Thing, AttachableObject>();
    // Effect and Missile bind a setId of their own that hides this one. Item and Creature bind
    // none, so item:setId() and creature:setId() arrive here.
    g_lua.bindClassMethod<Thing, &Thing::setId>("setId");
    g_lua.bindClassMethod<Thing, &Thing::setShader>("setShader");
    g_lua.bindClassMethod<Thing, &Thing::setPosition>("setPosition");
    g_lua.bindClassMethod<Thing, &Thing::setMarked>("setMarked");
    g_lua.bindClassMethod<Thing, &Thing::setAnimate>("setAnimate");
    g_lua.bindClassMethod<Thing, &Thing::isMarked>("isMarked");
    // Creature hides this with its own getId, so the same call on a mixed list of things can
    // return a creature's id for one entry and this id for the next. Scripts should ask isCreature
    // before they interpret the number.
    g_lua.bindClassMethod<Thing, &Thing::getId>("getId");
    g_lua.bindClassMethod<Thing, &Thing::getPosition>("getPosition");
    g_lua.bindClassMethod<Thing, &Thing::getStackPos>("getStackPos");
    g_lua.bindClassMethod<Thing, &Thing::getMarketData>("getMarketData");
    g_lua.bindClassMethod<Thing, &Thing::getNpcSaleData>("getNpcSaleData");
    g_lua.bindClassMethod<Thing, &Thing::getMeanPrice>("getMeanPrice");
    g_lua.bindClassMethod<Thing, &Thing::getStackPriority>("getStackPriority");
    g_lua.bindClassMethod<Thing, &Thing::getParentContainer>("getParentContainer");
    // The kind queries from here to isLocalPlayer sit on the base so that a script holding an
    // arbitrary thing can find out what it has before it calls a method of a derived class. For
    // instance, getCount is bound on Item alone, and calling it on an effect fails as a call to
    // nil.
    g_lua.bindClassMethod<Thing, &Thing::isItem>("isItem");
    g_lua.bindClassMethod<Thing, &Thing::isMonster>("isMonster");
    g_lua.bindClassMethod<Thing, &Thing::isNpc>("isNpc");
    g_lua.bindClassMethod<Thing, &Thing::isCreature>("isCreature");
    g_lua.bindClassMethod<Thing, &Thing::isEffect>("isEffect");
    g_lua.bindClassMethod<Thing, &Thing::isMissile>("isMissile");
    g_lua.bindClassMethod<Thing, &Thing::isPlayer>("isPlayer");
    g_lua.bindClassMethod<Thing, &Thing::isLocalPlayer>("isLocalPlayer");
    g_lua.bindClassMethod<Thing, &Thing::isGround>("isGround");
    g_lua.bindClassMethod<Thing, &Thing::isGroundBorder>("isGroundBorder");
    g_lua.bindClassMethod<Thing, &Thing::isOnBottom>("isOnBottom");
    g_lua.bindClassMethod<Thing, &Thing::isOnTop>("isOnTop");
    g_lua.bindClassMethod<Thing, &Thing::isContainer>("isContainer");
    g_lua.bindClassMethod<Thing, &Thing::isForceUse>("isForceUse");
    g_lua.bindClassMethod<Thing, &Thing::isMultiUse>("isMultiUse");
    g_lua.bindClassMethod<Thing, &Thing::isRotateable>("isRotateable");
    g_lua.bindClassMethod<Thing, &Thing::isNotMoveable>("isNotMoveable");
    g_lua.bindClassMethod<Thing, &Thing::isPickupable>("isPickupable");
    g_lua.bindClassMethod<Thing, &Thing::isIgnoreLook>("isIgnoreLook");
    g_lua.bindClassMethod<Thing, &Thing::isStackable>("isStackable");
    g_lua.bindClassMethod<Thing, &Thing::isHookSouth>("isHookSouth");
    g_lua.bindClassMethod<Thing, &Thing::isTranslucent>("isTranslucent");
    g_lua.bindClassMethod<Thing, &Thing::isFullGround>("isFullGround");
    g_lua.bindClassMethod<Thing, &Thing::isMarketable>("isMarketable");
    g_lua.bindClassMethod<Thing, &Thing::isUsable>("isUsable");
    g_lua.bindClassMethod<Thing, &Thing::isWrapable>("isWrapable");
    g_lua.bindClassMethod<Thing, &Thing::isUnwrapable>("isUnwrapable");
    g_lua.bindClassMethod<Thing, &Thing::isTopEffect>("isTopEffect");
    g_lua.bindClassMethod<Thing, &Thing::isLyingCorpse>("isLyingCorpse");
    g_lua.bindClassMethod<Thing, &Thing::getDefaultAction>("getDefaultAction");
    g_lua.bindClassMethod<Thing, &Thing::getClassification>("getClassification");
    // Item binds getCyclopediaType, getProficiencyId and hasExpireStop again from its own class.
    // Changing these entries therefore affects creatures, effects and missiles, but not what a
    // script gets from an item.
    g_lua.bindClassMethod<Thing, &Thing::getCyclopediaType>("getCyclopediaType");
    g_lua.bindClassMethod<Thing, &Thing::getProficiencyId>("getProficiencyId");
    g_lua.bindClassMethod<Thing, &Thing::setHighlight>("setHighlight");
    g_lua.bindClassMethod<Thing, &Thing::isHighlighted>("isHighlighted");
    g_lua.bindClassMethod<Thing, &Thing::getExactSize>("getExactSize");
    g_lua.bindClassMethod<Thing, &Thing::getScaleFactor>("getScaleFactor");
    g_lua.bindClassMethod<Thing, &Thing::setScaleFactor>("setScaleFactor");
    g_lua.bindClassMethod<Thing, &Thing::canAnimate>("canAnimate");
    g_lua.bindClassMethod<Thing, &Thing::isAmmo>("isAmmo");
    g_lua.bindClassMethod<Thing, &Thing::hasExpireStop>("hasExpireStop");
    // Scripts have always spelt this one with a small o; Item keeps the capital.
    g_lua.bindClassMethod<Thing, &Thing::hasWearOut>("hasWearout");
}

// Like the attached-effect manager, this binds the singleton alone and can run before
// registerPaperdoll, since scripts start after both.
void registerPaperdollManager()
{
    g_lua.registerSingletonTable("g_paperdolls");
    g_lua.bindSingletonMethod("g_paperdolls", "getById", &PaperdollManager::getById, &g_paperdolls);
    // The script name differs from the method's because register is a reserved word in C++. Lua
    // does not reserve it, so g_paperdolls.register(...) is a valid call.
    g_lua.bindSingletonMethod("g_paperdolls", "register", &PaperdollManager::registerPaperdoll, &g_paperdolls);
    g_lua.bindSingletonMethod("g_paperdolls", "remove", &PaperdollManager::remove, &g_paperdolls);
    g_lua.bindSingletonMethod("g_paperdolls", "clear", &PaperdollManager::clear, &g_paperdolls);
}

// Needs Thing registered first, and has to come before registerCreatureTile and
// registerPlayerClasses, which build on this class.
void registerCreature()
{
    using C = Creature;
    g_lua.registerClass<C, Thing>();
    // Takes no arguments and makes a new default Creature on each call. Nothing here puts it on
    // the map.
    g_lua.bindClassStaticFunction<C>("create", [] { return std::make_shared<Creature>(); });
    // Hides Thing's getId for creatures and the classes derived from them.
    g_lua.bindClassMethod<C, &C::getId>("getId");
    g_lua.bindClassMethod<C, &C::getMasterId>("getMasterId");
    g_lua.bindClassMethod<C, &C::getName>("getName");
    g_lua.bindClassMethod<C, &C::getHealthPercent>("getHealthPercent");
    // Mana has a setter further down, setManaPercent. Health is read-only on this class:
    // getHealthPercent and isFullHealth have no setter beside them.
    g_lua.bindClassMethod<C, &C::getManaPercent>("getManaPercent");
    g_lua.bindClassMethod<C, &C::getSpeed>("getSpeed");
    g_lua.bindClassMethod<C, &C::getBaseSpeed>("getBaseSpeed");
    // The values from getSkull to getIcons have no setters here. Scripts read the value and supply
    // the picture for it through the texture setters below, such as getSkull with setSkullTexture.
    g_lua.bindClassMethod<C, &C::getSkull>("getSkull");
    g_lua.bindClassMethod<C, &C::getShield>("getShield");
    g_lua.bindClassMethod<C, &C::getEmblem>("getEmblem");
    g_lua.bindClassMethod<C, &C::getType>("getType");
    g_lua.bindClassMethod<C, &C::getIcon>("getIcon");
    g_lua.bindClassMethod<C, &C::getIcons>("getIcons");
    g_lua.bindClassMethod<C, &C::setOutfit>("setOutfit");
    g_lua.bindClassMethod<C, &C::getOutfit>("getOutfit");
    g_lua.bindClassMethod<C, &C::getDirection>("getDirection");
    g_lua.bindClassMethod<C, &C::getStepDuration>("getStepDuration");
    g_lua.bindClassMethod<C, &C::getStepProgress>("getStepProgress");
    g_lua.bindClassMethod<C, &C::getWalkTicksElapsed>("getWalkTicksElapsed");
    g_lua.bindClassMethod<C, &C::getStepTicksLeft>("getStepTicksLeft");
    g_lua.bindClassMethod<C, &C::setDirection>("setDirection");
    g_lua.bindClassMethod<C, &C::setSkullTexture>("setSkullTexture");
    g_lua.bindClassMethod<C, &C::setShieldTexture>("setShieldTexture");
    g_lua.bindClassMethod<C, &C::setEmblemTexture>("setEmblemTexture");
    g_lua.bindClassMethod<C, &C::setTypeTexture>("setTypeTexture");
    // setIconTexture and setIconsTexture differ by one letter and are separate methods, paired
    // with getIcon and getIcons.
    g_lua.bindClassMethod<C, &C::setIconTexture>("setIconTexture");
    g_lua.bindClassMethod<C, &C::setIconsTexture>("setIconsTexture");
    g_lua.bindClassMethod<C, &C::setStaticWalking>("setStaticWalking");
    g_lua.bindClassMethod<C, &C::setManaPercent>("setManaPercent");
    // The static square can be shown, hidden and queried by scripts. For the timed square further
    // down only the visibility and the colour can be read.
    g_lua.bindClassMethod<C, &C::showStaticSquare>("showStaticSquare");
    g_lua.bindClassMethod<C, &C::hideStaticSquare>("hideStaticSquare");
    g_lua.bindClassMethod<C, &C::isWalking>("isWalking");
    g_lua.bindClassMethod<C, &C::isInvisible>("isInvisible");
    g_lua.bindClassMethod<C, &C::isDead>("isDead");
    g_lua.bindClassMethod<C, &C::isRemoved>("isRemoved");
    g_lua.bindClassMethod<C, &C::canBeSeen>("canBeSeen");
    g_lua.bindClassMethod<C, &C::jump>("jump");
    // A creature takes shaders through three names: this one for the mount, setNameShader below
    // for the name, and setShader, which it inherits from Thing.
    g_lua.bindClassMethod<C, &C::setMountShader>("setMountShader");
    // Called with the colon syntax like the methods, and like them a nil creature skips the call
    // with the binder's warning.
    g_lua.bindClassStaticFunction<C>("setNameShader", [](const CreaturePtr& creature, const std::string& name) {
        // The function is bound as a static one, so a nil creature arrives here as a null pointer.
        // The check has to stay ahead of the call below, which dereferences it.
        if (!creature) {
            luabinder::warnNilObject();
            return;
        }
        creature->setNameShader(name);
    });
    g_lua.bindClassStaticFunction<C>("getNameShader", [](const CreaturePtr& creature) {
        if (!creature) {
            luabinder::warnNilObject();
            // An empty string rather than nil, so a script can go on comparing or joining the
            // result. It is written as std::string because a lambda with a deduced return type
            // needs the same type from every return.
            return std::string();
        }
        return creature->getNameShader();
    });
    g_lua.bindClassMethod<C, &C::setDrawOutfitColor>("setDrawOutfitColor");
    g_lua.bindClassMethod<C, &C::setDisableWalkAnimation>("setDisableWalkAnimation");
    // The query does not follow the setter's wording: setDisableWalkAnimation(true) goes with
    // isDisabledWalkAnimation().
    g_lua.bindClassMethod<C, &C::isDisabledWalkAnimation>("isDisabledWalkAnimation");
    g_lua.bindClassMethod<C, &C::isTimedSquareVisible>("isTimedSquareVisible");
    g_lua.bindClassMethod<C, &C::getTimedSquareColor>("getTimedSquareColor");
    g_lua.bindClassMethod<C, &C::isStaticSquareVisible>("isStaticSquareVisible");
    g_lua.bindClassMethod<C, &C::getStaticSquareColor>("getStaticSquareColor");
    g_lua.bindClassMethod<C, &C::setBounce>("setBounce");
    g_lua.bindClassMethod<C, &C::setTyping>("setTyping");
    g_lua.bindClassMethod<C, &C::getTyping>("getTyping");
    g_lua.bindClassMethod<C, &C::sendTyping>("sendTyping");
    g_lua.bindClassMethod<C, &C::setTypingIconTexture>("setTypingIconTexture");
    g_lua.bindClassMethod<C, &C::getWidgetInformation>("getWidgetInformation");
    g_lua.bindClassMethod<C, &C::setWidgetInformation>("setWidgetInformation");
    g_lua.bindClassMethod<C, &C::isFullHealth>("isFullHealth");
    g_lua.bindClassMethod<C, &C::isCovered>("isCovered");
    // Paperdolls are attached as objects but detached by id. There is no call that detaches by
    // object, as detachEffect does for effects, so a script has to keep the id or read it with the
    // paperdoll's getId.
    g_lua.bindClassMethod<C, &C::getPaperdolls>("getPaperdolls");
    g_lua.bindClassMethod<C, &C::attachPaperdoll>("attachPaperdoll");
    g_lua.bindClassMethod<C, &C::detachPaperdollById>("detachPaperdollById");
    g_lua.bindClassMethod<C, &C::getPaperdollById>("getPaperdollById");
    g_lua.bindClassMethod<C, &C::clearPaperdolls>("clearPaperdolls");
    g_lua.bindClassMethod<C, &C::setText>("setText");
    g_lua.bindClassMethod<C, &C::getText>("getText");
    g_lua.bindClassMethod<C, &C::clearText>("clearText");
    // LocalPlayer binds its own getVocation over the getter below but no setter, so setVocation on
    // the local player is found here.
    g_lua.bindClassMethod<C, &C::setVocation>("setVocation");
    g_lua.bindClassMethod<C, &C::getVocation>("getVocation");
}

// Runs after registerCreature, the base of the three classes. Although they bind no methods,
// registering them gives each kind its own place in the chain: a local player's methods are looked
// up in LocalPlayer, Player, Creature, Thing and then AttachableObject.
void registerPlayerClasses()
{
    g_lua.registerClass<Player, Creature>();
    g_lua.registerClass<Npc, Creature>();
    g_lua.registerClass<Monster, Creature>();
    // The start-up list has no step of its own for the local player; it is registered from here.
    // It has to follow Player, its base, which is registered three lines up.
    registerLocalPlayer();
}

// Called from registerPlayerClasses once Player exists. The methods fall into walking, the
// character's values, the inventory and the balances. They are bound on the class, not on one
// player, so a script needs the player object to call them, and other players do not have them.
void registerLocalPlayer()
{
    using L = LocalPlayer;
    g_lua.registerClass<L, Player>();
    // The lock is handled by three names: lockWalk, unlockWalk and the query isWalkLocked. canWalk
    // is a separate question, so a script should not take one answer for the other.
    g_lua.bindClassMethod<L, &L::unlockWalk>("unlockWalk");
    g_lua.bindClassMethod<L, &L::lockWalk>("lockWalk");
    g_lua.bindClassMethod<L, &L::isWalkLocked>("isWalkLocked");
    g_lua.bindClassMethod<L, &L::canWalk>("canWalk");
    g_lua.bindClassMethod<L, &L::setStates>("setStates");
    // One setter faces three queries: getSkillLevel, getSkillBaseLevel and getSkillLevelPercent.
    g_lua.bindClassMethod<L, &L::setSkill>("setSkill");
    // Health, mana and the mana shield have one setter each, while the current value and the
    // maximum are read separately, as with getHealth and getMaxHealth. No setter is bound under a
    // name for the maximum.
    g_lua.bindClassMethod<L, &L::setHealth>("setHealth");
    g_lua.bindClassMethod<L, &L::setTotalCapacity>("setTotalCapacity");
    g_lua.bindClassMethod<L, &L::setFreeCapacity>("setFreeCapacity");
    g_lua.bindClassMethod<L, &L::setExperience>("setExperience");
    g_lua.bindClassMethod<L, &L::setLevel>("setLevel");
    g_lua.bindClassMethod<L, &L::setMana>("setMana");
    g_lua.bindClassMethod<L, &L::setManaShield>("setManaShield");
    g_lua.bindClassMethod<L, &L::setMagicLevel>("setMagicLevel");
    g_lua.bindClassMethod<L, &L::setSoul>("setSoul");
    g_lua.bindClassMethod<L, &L::setStamina>("setStamina");
    g_lua.bindClassMethod<L, &L::setKnown>("setKnown");
    // The counterpart of getInventoryItem below. hasEquippedItemId and getInventoryCount are
    // further queries without setters.
    g_lua.bindClassMethod<L, &L::setInventoryItem>("setInventoryItem");
    g_lua.bindClassMethod<L, &L::getStates>("getStates");
    g_lua.bindClassMethod<L, &L::getSkillLevel>("getSkillLevel");
    g_lua.bindClassMethod<L, &L::getSkillBaseLevel>("getSkillBaseLevel");
    g_lua.bindClassMethod<L, &L::getSkillLevelPercent>("getSkillLevelPercent");
    g_lua.bindClassMethod<L, &L::getHealth>("getHealth");
    g_lua.bindClassMethod<L, &L::getMaxHealth>("getMaxHealth");
    g_lua.bindClassMethod<L, &L::getFreeCapacity>("getFreeCapacity");
    g_lua.bindClassMethod<L, &L::getExperience>("getExperience");
    g_lua.bindClassMethod<L, &L::getLevel>("getLevel");
    g_lua.bindClassMethod<L, &L::getLevelPercent>("getLevelPercent");
    g_lua.bindClassMethod<L, &L::getMana>("getMana");
    g_lua.bindClassMethod<L, &L::getMaxMana>("getMaxMana");
    g_lua.bindClassMethod<L, &L::getManaShield>("getManaShield");
    g_lua.bindClassMethod<L, &L::getMaxManaShield>("getMaxManaShield");
    g_lua.bindClassMethod<L, &L::getMagicLevel>("getMagicLevel");
    g_lua.bindClassMethod<L, &L::getMagicLevelPercent>("getMagicLevelPercent");
    g_lua.bindClassMethod<L, &L::getSoul>("getSoul");
    g_lua.bindClassMethod<L, &L::getStamina>("getStamina");
    // The three times from here to getRegenerationTime, like the base magic level, the base
    // capacity and the blessings, can be read by scripts but have no setter in this class.
    g_lua.bindClassMethod<L, &L::getOfflineTrainingTime>("getOfflineTrainingTime");
    g_lua.bindClassMethod<L, &L::getStoreExpBoostTime>("getStoreExpBoostTime");
    g_lua.bindClassMethod<L, &L::getRegenerationTime>("getRegenerationTime");
    g_lua.bindClassMethod<L, &L::getBaseMagicLevel>("getBaseMagicLevel");
    g_lua.bindClassMethod<L, &L::getTotalCapacity>("getTotalCapacity");
    g_lua.bindClassMethod<L, &L::getBaseCapacity>("getBaseCapacity");
    g_lua.bindClassMethod<L, &L::getInventoryItem>("getInventoryItem");
    g_lua.bindClassMethod<L, &L::hasEquippedItemId>("hasEquippedItemId");
    g_lua.bindClassMethod<L, &L::getInventoryCount>("getInventoryCount");
    // The player's own vocation; other creatures answer the creature's through the base chain.
    g_lua.bindClassMethod<L, &L::getVocation>("getVocation");
    g_lua.bindClassMethod<L, &L::getBlessings>("getBlessings");
    g_lua.bindClassMethod<L, &L::isPremium>("isPremium");
    g_lua.bindClassMethod<L, &L::isKnown>("isKnown");
    g_lua.bindClassMethod<L, &L::preWalk>("preWalk");
    g_lua.bindClassMethod<L, &L::hasSight>("hasSight");
    // Auto walking, server walking and pre-walking are three separate queries, and isWalking from
    // Creature is a fourth. A script that wants to know whether the player is moving for a given
    // reason has to ask for that one.
    g_lua.bindClassMethod<L, &L::isAutoWalking>("isAutoWalking");
    g_lua.bindClassMethod<L, &L::stopAutoWalk>("stopAutoWalk");
    g_lua.bindClassMethod<L, &L::isServerWalking>("isServerWalking");
    g_lua.bindClassMethod<L, &L::isPreWalking>("isPreWalking");
    g_lua.bindClassMethod<L, &L::isSupplyStashAvailable>("isSupplyStashAvailable");
    g_lua.bindClassMethod<L, &L::autoWalk>("autoWalk");
    // Balances have a getter and a setter. getTotalMoney further down is a query alone, so a
    // script cannot set the total directly.
    g_lua.bindClassMethod<L, &L::getResourceBalance>("getResourceBalance");
    g_lua.bindClassMethod<L, &L::setResourceBalance>("setResourceBalance");
    g_lua.bindClassMethod<L, &L::getTotalMoney>("getTotalMoney");
    g_lua.bindClassMethod<L, &L::getHarmony>("getHarmony");
    g_lua.bindClassMethod<L, &L::isSerene>("isSerene");
}

// Needs Thing registered first. Part of the list binds Thing's methods a second time under Item:
// the entry then sits in the item's own class and is found without going up the chain. Where the
// same method is also bound on Thing, as with getId and isStackable, the result is the same.
void registerItem()
{
    g_lua.registerClass<Item, Thing>();
    // Item::create is bound as it stands, so the script's arguments are those of that function.
    // Creatures, effects and missiles differ: their create takes nothing.
    g_lua.bindClassStaticFunction<Item>("create", &Item::create);
    g_lua.bindClassMethod<Item, &Item::clone>("clone");
    // The count is settable, while getSubType and getCountOrSubType are queries without a setter
    // of their own.
    g_lua.bindClassMethod<Item, &Item::setCount>("setCount");
    g_lua.bindClassMethod<Item, &Item::setTooltip>("setTooltip");
    g_lua.bindClassMethod<Item, &Item::setTier>("setTier");
    g_lua.bindClassMethod<Item, &Item::getCount>("getCount");
    g_lua.bindClassMethod<Item, &Item::getSubType>("getSubType");
    g_lua.bindClassMethod<Item, &Item::getCountOrSubType>("getCountOrSubType");
    g_lua.bindClassMethod<Item, &Thing::getId>("getId");
    g_lua.bindClassMethod<Item, &Item::getTooltip>("getTooltip");
    g_lua.bindClassMethod<Item, &Item::getDurationTime>("getDurationTime");
    g_lua.bindClassMethod<Item, &Item::getTier>("getTier");
    g_lua.bindClassMethod<Item, &Item::getCharges>("getCharges");
    g_lua.bindClassMethod<Item, &Thing::isStackable>("isStackable");
    g_lua.bindClassMethod<Item, &Thing::isMarketable>("isMarketable");
    // A method of Thing that registerThing does not bind, as is isDualWield at the end of the
    // list. A script can call these two on items, but on another kind of thing the name is nil, so
    // it should check isItem first.
    g_lua.bindClassMethod<Item, &Thing::isFluidContainer>("isFluidContainer");
    g_lua.bindClassMethod<Item, &Thing::getMarketData>("getMarketData");
    g_lua.bindClassMethod<Item, &Thing::getNpcSaleData>("getNpcSaleData");
    g_lua.bindClassMethod<Item, &Thing::getMeanPrice>("getMeanPrice");
    g_lua.bindClassMethod<Item, &Item::getClothSlot>("getClothSlot");
    // An item answers to two spellings: hasWearOut calls Item's method, and hasWearout, inherited
    // from the Thing class, calls Thing's. Removing one of them breaks the scripts that use that
    // spelling.
    g_lua.bindClassMethod<Item, &Item::hasWearOut>("hasWearOut");
    g_lua.bindClassMethod<Item, &Item::hasClockExpire>("hasClockExpire");
    // hasClockExpire and hasExpire exist for items alone, while hasExpireStop is also bound on
    // Thing and can be asked of any thing.
    g_lua.bindClassMethod<Item, &Item::hasExpire>("hasExpire");
    g_lua.bindClassMethod<Item, &Item::hasExpireStop>("hasExpireStop");
    g_lua.bindClassMethod<Item, &Item::getCyclopediaType>("getCyclopediaType");
    g_lua.bindClassMethod<Item, &Item::getProficiencyId>("getProficiencyId");
    g_lua.bindClassMethod<Item, &Item::getWeaponType>("getWeaponType");
    g_lua.bindClassMethod<Item, &Item::getMinimumLevel>("getMinimumLevel");
    g_lua.bindClassMethod<Item, &Item::getImbueSlots>("getImbueSlots");
    g_lua.bindClassMethod<Item, &Item::getRestrictVocation>("getRestrictVocation");
    g_lua.bindClassMethod<Item, &Thing::isDualWield>("isDualWield");
}

// Needs Thing registered first. These are the effects that are things themselves; AttachedEffect,
// registered further down, is an unrelated class that happens to share names such as setPermanent.
void registerEffect()
{
    g_lua.registerClass<Effect, Thing>();
    // The new effect is default-constructed, so a script gives it its id afterwards: local effect
    // = Effect.create(), then effect:setId(id).
    g_lua.bindClassStaticFunction<Effect>("create", [] { return std::make_shared<Effect>(); });
    // Hides Thing's setId, so the call on an effect runs Effect's own version.
    g_lua.bindClassMethod<Effect, &Effect::setId>("setId");
    g_lua.bindClassMethod<Effect, &Effect::setPermanent>("setPermanent");
    g_lua.bindClassMethod<Effect, &Effect::isPermanent>("isPermanent");
}

// Needs Thing registered first. A script builds a missile in steps: create without arguments, then
// setId and setPath on the result.
void registerMissile()
{
    g_lua.registerClass<Missile, Thing>();
    g_lua.bindClassStaticFunction<Missile>("create", [] { return std::make_shared<Missile>(); });
    // As with effects, this entry takes the place of Thing's setId for missiles.
    g_lua.bindClassMethod<Missile, &Missile::setId>("setId");
    g_lua.bindClassMethod<Missile, &Missile::setPath>("setPath");
}

// Both classes are registered without Thing as a base, so getPosition, getTile and the kind
// queries do not exist on a text. This step therefore does not depend on registerThing and could
// stand anywhere in the class part of the order.
void registerTexts()
{
    g_lua.registerClass<StaticText>();
    // Makes an empty-handed StaticText: the message, font and colour are set by the calls that
    // follow. Adding it to the map is a separate call.
    g_lua.bindClassStaticFunction<StaticText>("create", [] { return std::make_shared<StaticText>(); });
    g_lua.bindClassMethod<StaticText, &StaticText::addMessage>("addMessage");
    g_lua.bindClassMethod<StaticText, &StaticText::setText>("setText");
    g_lua.bindClassMethod<StaticText, &StaticText::setFont>("setFont");
    g_lua.bindClassMethod<StaticText, &StaticText::setColor>("setColor");
    g_lua.bindClassMethod<StaticText, &StaticText::getColor>("getColor");

    // No create and no setters, in contrast to StaticText: through this class a script can read an
    // animated text's content, offset and colour but not change them.
    g_lua.registerClass<AnimatedText>();
    g_lua.bindClassMethod<AnimatedText, &AnimatedText::getText>("getText");
    g_lua.bindClassMethod<AnimatedText, &AnimatedText::getOffset>("getOffset");
    g_lua.bindClassMethod<AnimatedText, &AnimatedText::getColor>("getColor");
}

// Registered without a game base class: an attached effect is neither a thing nor an
// AttachableObject. Many settings are write-only for scripts, among them opacity, offset, size,
// light and loop, so a script that needs such a value later has to remember it.
void registerAttachedEffect()
{
    g_lua.registerClass<AttachedEffect>();
    g_lua.bindClassStaticFunction<AttachedEffect>("create", &AttachedEffect::create);
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::clone>("clone");
    // getId and getThingId are two different numbers, and the lookups by id on AttachableObject
    // and g_attachedEffects are separate calls from anything that takes a thing's id.
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::getId>("getId");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::getThingId>("getThingId");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::getSpeed>("getSpeed");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setOnTop>("setOnTop");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setSpeed>("setSpeed");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setDisableWalkAnimation>("setDisableWalkAnimation");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setOpacity>("setOpacity");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setDuration>("setDuration");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::getDuration>("getDuration");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setHideOwner>("setHideOwner");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setLoop>("setLoop");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setPermanent>("setPermanent");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::isPermanent>("isPermanent");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setTransform>("setTransform");
    // Offset and drawing on top each come in two forms, a general one and one by direction:
    // setOffset with setDirOffset, and setOnTop with setOnTopByDir.
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setOffset>("setOffset");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setDirOffset>("setDirOffset");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setOnTopByDir>("setOnTopByDir");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setShader>("setShader");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setSize>("setSize");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::canDrawOnUI>("canDrawOnUI");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setCanDrawOnUI>("setCanDrawOnUI");
    // AttachedEffect's own method, so one effect can carry another. The name matches the one on
    // AttachableObject, but the detach and lookup calls of that class are not available here.
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::attachEffect>("attachEffect");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setDrawOrder>("setDrawOrder");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setLight>("setLight");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setBounce>("setBounce");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setPulse>("setPulse");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setFade>("setFade");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setFollowOwner>("setFollowOwner");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::isFollowingOwner>("isFollowingOwner");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::setDirection>("setDirection");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::getDirection>("getDirection");
    g_lua.bindClassMethod<AttachedEffect, &AttachedEffect::move>("move");
}

// No create is bound, unlike for AttachedEffect, but clone is. Like attached effects, paperdolls
// have no game base class, so Thing's methods do not apply to them.
void registerPaperdoll()
{
    using P = Paperdoll;
    g_lua.registerClass<P>();
    g_lua.bindClassMethod<P, &P::clone>("clone");
    g_lua.bindClassMethod<P, &P::getId>("getId");
    g_lua.bindClassMethod<P, &P::getSpeed>("getSpeed");
    g_lua.bindClassMethod<P, &P::setOnTop>("setOnTop");
    g_lua.bindClassMethod<P, &P::setSpeed>("setSpeed");
    g_lua.bindClassMethod<P, &P::setOpacity>("setOpacity");
    g_lua.bindClassMethod<P, &P::setOffset>("setOffset");
    g_lua.bindClassMethod<P, &P::setDirOffset>("setDirOffset");
    g_lua.bindClassMethod<P, &P::setOnTopByDir>("setOnTopByDir");
    g_lua.bindClassMethod<P, &P::setShader>("setShader");
    g_lua.bindClassMethod<P, &P::setSizeFactor>("setSizeFactor");
    g_lua.bindClassMethod<P, &P::setPriority>("setPriority");
    g_lua.bindClassMethod<P, &P::canDrawOnUI>("canDrawOnUI");
    g_lua.bindClassMethod<P, &P::setCanDrawOnUI>("setCanDrawOnUI");
    g_lua.bindClassMethod<P, &P::setOnlyAddon>("setOnlyAddon");
    // setAddons and setAddon are two different methods one letter apart; removeAddon goes with the
    // singular one.
    g_lua.bindClassMethod<P, &P::setAddons>("setAddons");
    // A number, as scripts have always had it: 0 is true in a Lua condition.
    g_lua.bindClassStaticFunction<P>("hasAddon", [](const PaperdollPtr& paperdoll, const uint32_t mask) {
        // The && binds tighter than the ?:, so a nil paperdoll gives 0 without being dereferenced,
        // and without the warning that setNameShader raises. Scripts have to compare the result,
        // as in paperdoll:hasAddon(mask) == 1.
        return paperdoll && paperdoll->hasAddon(mask) ? 1 : 0;
    });
    g_lua.bindClassMethod<P, &P::setAddon>("setAddon");
    g_lua.bindClassMethod<P, &P::removeAddon>("removeAddon");
    g_lua.bindClassMethod<P, &P::reset>("reset");
    // Head, body, legs and feet each have a setter and a getter. setColor and setColorByOutfit
    // have no getter of their own, so a script reads colours back part by part.
    g_lua.bindClassMethod<P, &P::setColor>("setColor");
    g_lua.bindClassMethod<P, &P::setHeadColor>("setHeadColor");
    g_lua.bindClassMethod<P, &P::setBodyColor>("setBodyColor");
    g_lua.bindClassMethod<P, &P::setLegsColor>("setLegsColor");
    g_lua.bindClassMethod<P, &P::setFeetColor>("setFeetColor");
    g_lua.bindClassMethod<P, &P::getHeadColor>("getHeadColor");
    g_lua.bindClassMethod<P, &P::getBodyColor>("getBodyColor");
    g_lua.bindClassMethod<P, &P::getLegsColor>("getLegsColor");
    g_lua.bindClassMethod<P, &P::getFeetColor>("getFeetColor");
    g_lua.bindClassMethod<P, &P::setColorByOutfit>("setColorByOutfit");
    // The mount has its own versions of setOffset, setDirOffset and setOnTopByDir, under separate
    // names. There is none for the plain setOnTop.
    g_lua.bindClassMethod<P, &P::setMountOffset>("setMountOffset");
    g_lua.bindClassMethod<P, &P::setMountOnTopByDir>("setMountOnTopByDir");
    g_lua.bindClassMethod<P, &P::setMountDirOffset>("setMountDirOffset");
    g_lua.bindClassMethod<P, &P::setUseMountPattern>("setUseMountPattern");
    g_lua.bindClassMethod<P, &P::setShowOnMount>("setShowOnMount");
}

} // namespace clientlua
