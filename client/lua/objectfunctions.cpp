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

#include <framework/luaengine/luainterface.h>
#include <framework/ui/uiwidget.h>

#include "luaregistration.h"

namespace clientlua {

void registerObjectFunctions()
{
    g_lua.bindGlobalFunction("getOutfitColor", &getOutfitColor);
    g_lua.bindGlobalFunction("getAngleFromPos", &getAngleFromPos);
    g_lua.bindGlobalFunction("getDirectionFromPos", &getDirectionFromPos);
}

void registerAttachedEffectManager()
{
    g_lua.registerSingletonTable("g_attachedEffects");
    g_lua.bindSingletonMethod("g_attachedEffects", "getById", &AttachedEffectManager::getById, &g_attachedEffects);
    g_lua.bindSingletonMethod(
        "g_attachedEffects", "registerByThing", &AttachedEffectManager::registerByThing, &g_attachedEffects);
    g_lua.bindSingletonMethod(
        "g_attachedEffects", "registerByImage", &AttachedEffectManager::registerByImage, &g_attachedEffects);
    g_lua.bindSingletonMethod("g_attachedEffects", "remove", &AttachedEffectManager::remove, &g_attachedEffects);
    g_lua.bindSingletonMethod("g_attachedEffects", "clear", &AttachedEffectManager::clear, &g_attachedEffects);
}

void registerContainer()
{
    g_lua.registerClass<Container>();
    g_lua.bindClassMethod<Container>("getItem", &Container::getItem);
    g_lua.bindClassMethod<Container>("getItems", &Container::getItems);
    g_lua.bindClassMethod<Container>("getItemsCount", &Container::getItemsCount);
    g_lua.bindClassMethod<Container>("getSlotPosition", &Container::getSlotPosition);
    g_lua.bindClassMethod<Container>("getName", &Container::getName);
    g_lua.bindClassMethod<Container>("getId", &Container::getId);
    g_lua.bindClassMethod<Container>("getCapacity", &Container::getCapacity);
    g_lua.bindClassMethod<Container>("getContainerItem", &Container::getContainerItem);
    g_lua.bindClassMethod<Container>("hasParent", &Container::hasParent);
    g_lua.bindClassMethod<Container>("isClosed", &Container::isClosed);
    g_lua.bindClassMethod<Container>("isUnlocked", &Container::isUnlocked);
    g_lua.bindClassMethod<Container>("hasPages", &Container::hasPages);
    g_lua.bindClassMethod<Container>("getSize", &Container::getSize);
    g_lua.bindClassMethod<Container>("getFirstIndex", &Container::getFirstIndex);
}

void registerAttachableObject()
{
    g_lua.registerClass<AttachableObject>();
    g_lua.bindClassMethod<AttachableObject>("getAttachedEffects", &AttachableObject::getAttachedEffects);
    g_lua.bindClassMethod<AttachableObject>("attachEffect", &AttachableObject::attachEffect);
    g_lua.bindClassMethod<AttachableObject>("detachEffect", &AttachableObject::detachEffect);
    g_lua.bindClassMethod<AttachableObject>("detachEffectById", &AttachableObject::detachEffectById);
    g_lua.bindClassMethod<AttachableObject>("getAttachedEffectById", &AttachableObject::getAttachedEffectById);
    g_lua.bindClassMethod<AttachableObject>("clearAttachedEffects", &AttachableObject::clearAttachedEffects);
    g_lua.bindClassMethod<AttachableObject>("attachParticleEffect", &AttachableObject::attachParticleEffect);
    g_lua.bindClassMethod<AttachableObject>(
        "detachParticleEffectByName", &AttachableObject::detachParticleEffectByName);
    g_lua.bindClassMethod<AttachableObject>(
        "clearAttachedParticlesEffect", &AttachableObject::clearAttachedParticlesEffect);
    g_lua.bindClassMethod<AttachableObject>("getAttachedWidgets", &AttachableObject::getAttachedWidgets);
    g_lua.bindClassMethod<AttachableObject>("attachWidget", &AttachableObject::attachWidget);
    g_lua.bindClassMethod<AttachableObject>("detachWidget", &AttachableObject::detachWidget);
    g_lua.bindClassMethod<AttachableObject>("detachWidgetById", &AttachableObject::detachWidgetById);
    g_lua.bindClassMethod<AttachableObject>("getAttachedWidgetById", &AttachableObject::getAttachedWidgetById);
}

void registerThing()
{
    g_lua.registerClass<Thing, AttachableObject>();
    g_lua.bindClassMethod<Thing>("setId", &Thing::setId);
    g_lua.bindClassMethod<Thing>("setShader", &Thing::setShader);
    g_lua.bindClassMethod<Thing>("setPosition", &Thing::setPosition);
    g_lua.bindClassMethod<Thing>("setMarked", &Thing::setMarked);
    g_lua.bindClassMethod<Thing>("setAnimate", &Thing::setAnimate);
    g_lua.bindClassMethod<Thing>("isMarked", &Thing::isMarked);
    g_lua.bindClassMethod<Thing>("getId", &Thing::getId);
    g_lua.bindClassMethod<Thing>("getPosition", &Thing::getPosition);
    g_lua.bindClassMethod<Thing>("getStackPos", &Thing::getStackPos);
    g_lua.bindClassMethod<Thing>("getMarketData", &Thing::getMarketData);
    g_lua.bindClassMethod<Thing>("getNpcSaleData", &Thing::getNpcSaleData);
    g_lua.bindClassMethod<Thing>("getMeanPrice", &Thing::getMeanPrice);
    g_lua.bindClassMethod<Thing>("getStackPriority", &Thing::getStackPriority);
    g_lua.bindClassMethod<Thing>("getParentContainer", &Thing::getParentContainer);
    g_lua.bindClassMethod<Thing>("isItem", &Thing::isItem);
    g_lua.bindClassMethod<Thing>("isMonster", &Thing::isMonster);
    g_lua.bindClassMethod<Thing>("isNpc", &Thing::isNpc);
    g_lua.bindClassMethod<Thing>("isCreature", &Thing::isCreature);
    g_lua.bindClassMethod<Thing>("isEffect", &Thing::isEffect);
    g_lua.bindClassMethod<Thing>("isMissile", &Thing::isMissile);
    g_lua.bindClassMethod<Thing>("isPlayer", &Thing::isPlayer);
    g_lua.bindClassMethod<Thing>("isLocalPlayer", &Thing::isLocalPlayer);
    g_lua.bindClassMethod<Thing>("isGround", &Thing::isGround);
    g_lua.bindClassMethod<Thing>("isGroundBorder", &Thing::isGroundBorder);
    g_lua.bindClassMethod<Thing>("isOnBottom", &Thing::isOnBottom);
    g_lua.bindClassMethod<Thing>("isOnTop", &Thing::isOnTop);
    g_lua.bindClassMethod<Thing>("isContainer", &Thing::isContainer);
    g_lua.bindClassMethod<Thing>("isForceUse", &Thing::isForceUse);
    g_lua.bindClassMethod<Thing>("isMultiUse", &Thing::isMultiUse);
    g_lua.bindClassMethod<Thing>("isRotateable", &Thing::isRotateable);
    g_lua.bindClassMethod<Thing>("isNotMoveable", &Thing::isNotMoveable);
    g_lua.bindClassMethod<Thing>("isPickupable", &Thing::isPickupable);
    g_lua.bindClassMethod<Thing>("isIgnoreLook", &Thing::isIgnoreLook);
    g_lua.bindClassMethod<Thing>("isStackable", &Thing::isStackable);
    g_lua.bindClassMethod<Thing>("isHookSouth", &Thing::isHookSouth);
    g_lua.bindClassMethod<Thing>("isTranslucent", &Thing::isTranslucent);
    g_lua.bindClassMethod<Thing>("isFullGround", &Thing::isFullGround);
    g_lua.bindClassMethod<Thing>("isMarketable", &Thing::isMarketable);
    g_lua.bindClassMethod<Thing>("isUsable", &Thing::isUsable);
    g_lua.bindClassMethod<Thing>("isWrapable", &Thing::isWrapable);
    g_lua.bindClassMethod<Thing>("isUnwrapable", &Thing::isUnwrapable);
    g_lua.bindClassMethod<Thing>("isTopEffect", &Thing::isTopEffect);
    g_lua.bindClassMethod<Thing>("isLyingCorpse", &Thing::isLyingCorpse);
    g_lua.bindClassMethod<Thing>("getDefaultAction", &Thing::getDefaultAction);
    g_lua.bindClassMethod<Thing>("getClassification", &Thing::getClassification);
    g_lua.bindClassMethod<Thing>("getCyclopediaType", &Thing::getCyclopediaType);
    g_lua.bindClassMethod<Thing>("getProficiencyId", &Thing::getProficiencyId);
    g_lua.bindClassMethod<Thing>("setHighlight", &Thing::setHighlight);
    g_lua.bindClassMethod<Thing>("isHighlighted", &Thing::isHighlighted);
    g_lua.bindClassMethod<Thing>("getExactSize", &Thing::getExactSize);
    g_lua.bindClassMethod<Thing>("getScaleFactor", &Thing::getScaleFactor);
    g_lua.bindClassMethod<Thing>("setScaleFactor", &Thing::setScaleFactor);
    g_lua.bindClassMethod<Thing>("canAnimate", &Thing::canAnimate);
    g_lua.bindClassMethod<Thing>("isAmmo", &Thing::isAmmo);
    g_lua.bindClassMethod<Thing>("hasExpireStop", &Thing::hasExpireStop);
    // Scripts have always spelt this one with a small o; Item keeps the capital.
    g_lua.bindClassMethod<Thing>("hasWearout", &Thing::hasWearOut);
}

void registerPaperdollManager()
{
    g_lua.registerSingletonTable("g_paperdolls");
    g_lua.bindSingletonMethod("g_paperdolls", "getById", &PaperdollManager::getById, &g_paperdolls);
    g_lua.bindSingletonMethod("g_paperdolls", "register", &PaperdollManager::registerPaperdoll, &g_paperdolls);
    g_lua.bindSingletonMethod("g_paperdolls", "remove", &PaperdollManager::remove, &g_paperdolls);
    g_lua.bindSingletonMethod("g_paperdolls", "clear", &PaperdollManager::clear, &g_paperdolls);
}

void registerCreature()
{
    using C = Creature;
    g_lua.registerClass<C, Thing>();
    g_lua.bindClassStaticFunction<C>("create", [] { return std::make_shared<Creature>(); });
    g_lua.bindClassMethod<C>("getId", &C::getId);
    g_lua.bindClassMethod<C>("getMasterId", &C::getMasterId);
    g_lua.bindClassMethod<C>("getName", &C::getName);
    g_lua.bindClassMethod<C>("getHealthPercent", &C::getHealthPercent);
    g_lua.bindClassMethod<C>("getManaPercent", &C::getManaPercent);
    g_lua.bindClassMethod<C>("getSpeed", &C::getSpeed);
    g_lua.bindClassMethod<C>("getBaseSpeed", &C::getBaseSpeed);
    g_lua.bindClassMethod<C>("getSkull", &C::getSkull);
    g_lua.bindClassMethod<C>("getShield", &C::getShield);
    g_lua.bindClassMethod<C>("getEmblem", &C::getEmblem);
    g_lua.bindClassMethod<C>("getType", &C::getType);
    g_lua.bindClassMethod<C>("getIcon", &C::getIcon);
    g_lua.bindClassMethod<C>("getIcons", &C::getIcons);
    g_lua.bindClassMethod<C>("setOutfit", &C::setOutfit);
    g_lua.bindClassMethod<C>("getOutfit", &C::getOutfit);
    g_lua.bindClassMethod<C>("getDirection", &C::getDirection);
    g_lua.bindClassMethod<C>("getStepDuration", &C::getStepDuration);
    g_lua.bindClassMethod<C>("getStepProgress", &C::getStepProgress);
    g_lua.bindClassMethod<C>("getWalkTicksElapsed", &C::getWalkTicksElapsed);
    g_lua.bindClassMethod<C>("getStepTicksLeft", &C::getStepTicksLeft);
    g_lua.bindClassMethod<C>("setDirection", &C::setDirection);
    g_lua.bindClassMethod<C>("setSkullTexture", &C::setSkullTexture);
    g_lua.bindClassMethod<C>("setShieldTexture", &C::setShieldTexture);
    g_lua.bindClassMethod<C>("setEmblemTexture", &C::setEmblemTexture);
    g_lua.bindClassMethod<C>("setTypeTexture", &C::setTypeTexture);
    g_lua.bindClassMethod<C>("setIconTexture", &C::setIconTexture);
    g_lua.bindClassMethod<C>("setIconsTexture", &C::setIconsTexture);
    g_lua.bindClassMethod<C>("setStaticWalking", &C::setStaticWalking);
    g_lua.bindClassMethod<C>("setManaPercent", &C::setManaPercent);
    g_lua.bindClassMethod<C>("showStaticSquare", &C::showStaticSquare);
    g_lua.bindClassMethod<C>("hideStaticSquare", &C::hideStaticSquare);
    g_lua.bindClassMethod<C>("isWalking", &C::isWalking);
    g_lua.bindClassMethod<C>("isInvisible", &C::isInvisible);
    g_lua.bindClassMethod<C>("isDead", &C::isDead);
    g_lua.bindClassMethod<C>("isRemoved", &C::isRemoved);
    g_lua.bindClassMethod<C>("canBeSeen", &C::canBeSeen);
    g_lua.bindClassMethod<C>("jump", &C::jump);
    g_lua.bindClassMethod<C>("setMountShader", &C::setMountShader);
    // Called with the colon syntax like the methods, and like them a nil creature skips the call
    // with the binder's warning.
    g_lua.bindClassStaticFunction<C>("setNameShader", [](const CreaturePtr& creature, const std::string& name) {
        if (!creature) {
            luabinder::warnNilObject();
            return;
        }
        creature->setNameShader(name);
    });
    g_lua.bindClassStaticFunction<C>("getNameShader", [](const CreaturePtr& creature) {
        if (!creature) {
            luabinder::warnNilObject();
            return std::string();
        }
        return creature->getNameShader();
    });
    g_lua.bindClassMethod<C>("setDrawOutfitColor", &C::setDrawOutfitColor);
    g_lua.bindClassMethod<C>("setDisableWalkAnimation", &C::setDisableWalkAnimation);
    g_lua.bindClassMethod<C>("isDisabledWalkAnimation", &C::isDisabledWalkAnimation);
    g_lua.bindClassMethod<C>("isTimedSquareVisible", &C::isTimedSquareVisible);
    g_lua.bindClassMethod<C>("getTimedSquareColor", &C::getTimedSquareColor);
    g_lua.bindClassMethod<C>("isStaticSquareVisible", &C::isStaticSquareVisible);
    g_lua.bindClassMethod<C>("getStaticSquareColor", &C::getStaticSquareColor);
    g_lua.bindClassMethod<C>("setBounce", &C::setBounce);
    g_lua.bindClassMethod<C>("setTyping", &C::setTyping);
    g_lua.bindClassMethod<C>("getTyping", &C::getTyping);
    g_lua.bindClassMethod<C>("sendTyping", &C::sendTyping);
    g_lua.bindClassMethod<C>("setTypingIconTexture", &C::setTypingIconTexture);
    g_lua.bindClassMethod<C>("getWidgetInformation", &C::getWidgetInformation);
    g_lua.bindClassMethod<C>("setWidgetInformation", &C::setWidgetInformation);
    g_lua.bindClassMethod<C>("isFullHealth", &C::isFullHealth);
    g_lua.bindClassMethod<C>("isCovered", &C::isCovered);
    g_lua.bindClassMethod<C>("getPaperdolls", &C::getPaperdolls);
    g_lua.bindClassMethod<C>("attachPaperdoll", &C::attachPaperdoll);
    g_lua.bindClassMethod<C>("detachPaperdollById", &C::detachPaperdollById);
    g_lua.bindClassMethod<C>("getPaperdollById", &C::getPaperdollById);
    g_lua.bindClassMethod<C>("clearPaperdolls", &C::clearPaperdolls);
    g_lua.bindClassMethod<C>("setText", &C::setText);
    g_lua.bindClassMethod<C>("getText", &C::getText);
    g_lua.bindClassMethod<C>("clearText", &C::clearText);
    g_lua.bindClassMethod<C>("setVocation", &C::setVocation);
    g_lua.bindClassMethod<C>("getVocation", &C::getVocation);
}

void registerPlayerClasses()
{
    g_lua.registerClass<Player, Creature>();
    g_lua.registerClass<Npc, Creature>();
    g_lua.registerClass<Monster, Creature>();
    registerLocalPlayer();
}

void registerLocalPlayer()
{
    using L = LocalPlayer;
    g_lua.registerClass<L, Player>();
    g_lua.bindClassMethod<L>("unlockWalk", &L::unlockWalk);
    g_lua.bindClassMethod<L>("lockWalk", &L::lockWalk);
    g_lua.bindClassMethod<L>("isWalkLocked", &L::isWalkLocked);
    g_lua.bindClassMethod<L>("canWalk", &L::canWalk);
    g_lua.bindClassMethod<L>("setStates", &L::setStates);
    g_lua.bindClassMethod<L>("setSkill", &L::setSkill);
    g_lua.bindClassMethod<L>("setHealth", &L::setHealth);
    g_lua.bindClassMethod<L>("setTotalCapacity", &L::setTotalCapacity);
    g_lua.bindClassMethod<L>("setFreeCapacity", &L::setFreeCapacity);
    g_lua.bindClassMethod<L>("setExperience", &L::setExperience);
    g_lua.bindClassMethod<L>("setLevel", &L::setLevel);
    g_lua.bindClassMethod<L>("setMana", &L::setMana);
    g_lua.bindClassMethod<L>("setManaShield", &L::setManaShield);
    g_lua.bindClassMethod<L>("setMagicLevel", &L::setMagicLevel);
    g_lua.bindClassMethod<L>("setSoul", &L::setSoul);
    g_lua.bindClassMethod<L>("setStamina", &L::setStamina);
    g_lua.bindClassMethod<L>("setKnown", &L::setKnown);
    g_lua.bindClassMethod<L>("setInventoryItem", &L::setInventoryItem);
    g_lua.bindClassMethod<L>("getStates", &L::getStates);
    g_lua.bindClassMethod<L>("getSkillLevel", &L::getSkillLevel);
    g_lua.bindClassMethod<L>("getSkillBaseLevel", &L::getSkillBaseLevel);
    g_lua.bindClassMethod<L>("getSkillLevelPercent", &L::getSkillLevelPercent);
    g_lua.bindClassMethod<L>("getHealth", &L::getHealth);
    g_lua.bindClassMethod<L>("getMaxHealth", &L::getMaxHealth);
    g_lua.bindClassMethod<L>("getFreeCapacity", &L::getFreeCapacity);
    g_lua.bindClassMethod<L>("getExperience", &L::getExperience);
    g_lua.bindClassMethod<L>("getLevel", &L::getLevel);
    g_lua.bindClassMethod<L>("getLevelPercent", &L::getLevelPercent);
    g_lua.bindClassMethod<L>("getMana", &L::getMana);
    g_lua.bindClassMethod<L>("getMaxMana", &L::getMaxMana);
    g_lua.bindClassMethod<L>("getManaShield", &L::getManaShield);
    g_lua.bindClassMethod<L>("getMaxManaShield", &L::getMaxManaShield);
    g_lua.bindClassMethod<L>("getMagicLevel", &L::getMagicLevel);
    g_lua.bindClassMethod<L>("getMagicLevelPercent", &L::getMagicLevelPercent);
    g_lua.bindClassMethod<L>("getSoul", &L::getSoul);
    g_lua.bindClassMethod<L>("getStamina", &L::getStamina);
    g_lua.bindClassMethod<L>("getOfflineTrainingTime", &L::getOfflineTrainingTime);
    g_lua.bindClassMethod<L>("getStoreExpBoostTime", &L::getStoreExpBoostTime);
    g_lua.bindClassMethod<L>("getRegenerationTime", &L::getRegenerationTime);
    g_lua.bindClassMethod<L>("getBaseMagicLevel", &L::getBaseMagicLevel);
    g_lua.bindClassMethod<L>("getTotalCapacity", &L::getTotalCapacity);
    g_lua.bindClassMethod<L>("getBaseCapacity", &L::getBaseCapacity);
    g_lua.bindClassMethod<L>("getInventoryItem", &L::getInventoryItem);
    g_lua.bindClassMethod<L>("hasEquippedItemId", &L::hasEquippedItemId);
    g_lua.bindClassMethod<L>("getInventoryCount", &L::getInventoryCount);
    // The player's own vocation; other creatures answer the creature's through the base chain.
    g_lua.bindClassMethod<L>("getVocation", &L::getVocation);
    g_lua.bindClassMethod<L>("getBlessings", &L::getBlessings);
    g_lua.bindClassMethod<L>("isPremium", &L::isPremium);
    g_lua.bindClassMethod<L>("isKnown", &L::isKnown);
    g_lua.bindClassMethod<L>("preWalk", &L::preWalk);
    g_lua.bindClassMethod<L>("hasSight", &L::hasSight);
    g_lua.bindClassMethod<L>("isAutoWalking", &L::isAutoWalking);
    g_lua.bindClassMethod<L>("stopAutoWalk", &L::stopAutoWalk);
    g_lua.bindClassMethod<L>("isServerWalking", &L::isServerWalking);
    g_lua.bindClassMethod<L>("isPreWalking", &L::isPreWalking);
    g_lua.bindClassMethod<L>("isSupplyStashAvailable", &L::isSupplyStashAvailable);
    g_lua.bindClassMethod<L>("autoWalk", &L::autoWalk);
    g_lua.bindClassMethod<L>("getResourceBalance", &L::getResourceBalance);
    g_lua.bindClassMethod<L>("setResourceBalance", &L::setResourceBalance);
    g_lua.bindClassMethod<L>("getTotalMoney", &L::getTotalMoney);
    g_lua.bindClassMethod<L>("getHarmony", &L::getHarmony);
    g_lua.bindClassMethod<L>("isSerene", &L::isSerene);
}

void registerItem()
{
    g_lua.registerClass<Item, Thing>();
    g_lua.bindClassStaticFunction<Item>("create", &Item::create);
    g_lua.bindClassMethod<Item>("clone", &Item::clone);
    g_lua.bindClassMethod<Item>("setCount", &Item::setCount);
    g_lua.bindClassMethod<Item>("setTooltip", &Item::setTooltip);
    g_lua.bindClassMethod<Item>("setTier", &Item::setTier);
    g_lua.bindClassMethod<Item>("getCount", &Item::getCount);
    g_lua.bindClassMethod<Item>("getSubType", &Item::getSubType);
    g_lua.bindClassMethod<Item>("getCountOrSubType", &Item::getCountOrSubType);
    g_lua.bindClassMethod<Item>("getId", &Thing::getId);
    g_lua.bindClassMethod<Item>("getTooltip", &Item::getTooltip);
    g_lua.bindClassMethod<Item>("getDurationTime", &Item::getDurationTime);
    g_lua.bindClassMethod<Item>("getTier", &Item::getTier);
    g_lua.bindClassMethod<Item>("getCharges", &Item::getCharges);
    g_lua.bindClassMethod<Item>("isStackable", &Thing::isStackable);
    g_lua.bindClassMethod<Item>("isMarketable", &Thing::isMarketable);
    g_lua.bindClassMethod<Item>("isFluidContainer", &Thing::isFluidContainer);
    g_lua.bindClassMethod<Item>("getMarketData", &Thing::getMarketData);
    g_lua.bindClassMethod<Item>("getNpcSaleData", &Thing::getNpcSaleData);
    g_lua.bindClassMethod<Item>("getMeanPrice", &Thing::getMeanPrice);
    g_lua.bindClassMethod<Item>("getClothSlot", &Item::getClothSlot);
    g_lua.bindClassMethod<Item>("hasWearOut", &Item::hasWearOut);
    g_lua.bindClassMethod<Item>("hasClockExpire", &Item::hasClockExpire);
    g_lua.bindClassMethod<Item>("hasExpire", &Item::hasExpire);
    g_lua.bindClassMethod<Item>("hasExpireStop", &Item::hasExpireStop);
    g_lua.bindClassMethod<Item>("getCyclopediaType", &Item::getCyclopediaType);
    g_lua.bindClassMethod<Item>("getProficiencyId", &Item::getProficiencyId);
    g_lua.bindClassMethod<Item>("getWeaponType", &Item::getWeaponType);
    g_lua.bindClassMethod<Item>("getMinimumLevel", &Item::getMinimumLevel);
    g_lua.bindClassMethod<Item>("getImbueSlots", &Item::getImbueSlots);
    g_lua.bindClassMethod<Item>("getRestrictVocation", &Item::getRestrictVocation);
    g_lua.bindClassMethod<Item>("isDualWield", &Thing::isDualWield);
}

void registerEffect()
{
    g_lua.registerClass<Effect, Thing>();
    g_lua.bindClassStaticFunction<Effect>("create", [] { return std::make_shared<Effect>(); });
    g_lua.bindClassMethod<Effect>("setId", &Effect::setId);
    g_lua.bindClassMethod<Effect>("setPermanent", &Effect::setPermanent);
    g_lua.bindClassMethod<Effect>("isPermanent", &Effect::isPermanent);
}

void registerMissile()
{
    g_lua.registerClass<Missile, Thing>();
    g_lua.bindClassStaticFunction<Missile>("create", [] { return std::make_shared<Missile>(); });
    g_lua.bindClassMethod<Missile>("setId", &Missile::setId);
    g_lua.bindClassMethod<Missile>("setPath", &Missile::setPath);
}

void registerTexts()
{
    g_lua.registerClass<StaticText>();
    g_lua.bindClassStaticFunction<StaticText>("create", [] { return std::make_shared<StaticText>(); });
    g_lua.bindClassMethod<StaticText>("addMessage", &StaticText::addMessage);
    g_lua.bindClassMethod<StaticText>("setText", &StaticText::setText);
    g_lua.bindClassMethod<StaticText>("setFont", &StaticText::setFont);
    g_lua.bindClassMethod<StaticText>("setColor", &StaticText::setColor);
    g_lua.bindClassMethod<StaticText>("getColor", &StaticText::getColor);

    g_lua.registerClass<AnimatedText>();
    g_lua.bindClassMethod<AnimatedText>("getText", &AnimatedText::getText);
    g_lua.bindClassMethod<AnimatedText>("getOffset", &AnimatedText::getOffset);
    g_lua.bindClassMethod<AnimatedText>("getColor", &AnimatedText::getColor);
}

void registerAttachedEffect()
{
    g_lua.registerClass<AttachedEffect>();
    g_lua.bindClassStaticFunction<AttachedEffect>("create", &AttachedEffect::create);
    g_lua.bindClassMethod<AttachedEffect>("clone", &AttachedEffect::clone);
    g_lua.bindClassMethod<AttachedEffect>("getId", &AttachedEffect::getId);
    g_lua.bindClassMethod<AttachedEffect>("getThingId", &AttachedEffect::getThingId);
    g_lua.bindClassMethod<AttachedEffect>("getSpeed", &AttachedEffect::getSpeed);
    g_lua.bindClassMethod<AttachedEffect>("setOnTop", &AttachedEffect::setOnTop);
    g_lua.bindClassMethod<AttachedEffect>("setSpeed", &AttachedEffect::setSpeed);
    g_lua.bindClassMethod<AttachedEffect>("setDisableWalkAnimation", &AttachedEffect::setDisableWalkAnimation);
    g_lua.bindClassMethod<AttachedEffect>("setOpacity", &AttachedEffect::setOpacity);
    g_lua.bindClassMethod<AttachedEffect>("setDuration", &AttachedEffect::setDuration);
    g_lua.bindClassMethod<AttachedEffect>("getDuration", &AttachedEffect::getDuration);
    g_lua.bindClassMethod<AttachedEffect>("setHideOwner", &AttachedEffect::setHideOwner);
    g_lua.bindClassMethod<AttachedEffect>("setLoop", &AttachedEffect::setLoop);
    g_lua.bindClassMethod<AttachedEffect>("setPermanent", &AttachedEffect::setPermanent);
    g_lua.bindClassMethod<AttachedEffect>("isPermanent", &AttachedEffect::isPermanent);
    g_lua.bindClassMethod<AttachedEffect>("setTransform", &AttachedEffect::setTransform);
    g_lua.bindClassMethod<AttachedEffect>("setOffset", &AttachedEffect::setOffset);
    g_lua.bindClassMethod<AttachedEffect>("setDirOffset", &AttachedEffect::setDirOffset);
    g_lua.bindClassMethod<AttachedEffect>("setOnTopByDir", &AttachedEffect::setOnTopByDir);
    g_lua.bindClassMethod<AttachedEffect>("setShader", &AttachedEffect::setShader);
    g_lua.bindClassMethod<AttachedEffect>("setSize", &AttachedEffect::setSize);
    g_lua.bindClassMethod<AttachedEffect>("canDrawOnUI", &AttachedEffect::canDrawOnUI);
    g_lua.bindClassMethod<AttachedEffect>("setCanDrawOnUI", &AttachedEffect::setCanDrawOnUI);
    g_lua.bindClassMethod<AttachedEffect>("attachEffect", &AttachedEffect::attachEffect);
    g_lua.bindClassMethod<AttachedEffect>("setDrawOrder", &AttachedEffect::setDrawOrder);
    g_lua.bindClassMethod<AttachedEffect>("setLight", &AttachedEffect::setLight);
    g_lua.bindClassMethod<AttachedEffect>("setBounce", &AttachedEffect::setBounce);
    g_lua.bindClassMethod<AttachedEffect>("setPulse", &AttachedEffect::setPulse);
    g_lua.bindClassMethod<AttachedEffect>("setFade", &AttachedEffect::setFade);
    g_lua.bindClassMethod<AttachedEffect>("setFollowOwner", &AttachedEffect::setFollowOwner);
    g_lua.bindClassMethod<AttachedEffect>("isFollowingOwner", &AttachedEffect::isFollowingOwner);
    g_lua.bindClassMethod<AttachedEffect>("setDirection", &AttachedEffect::setDirection);
    g_lua.bindClassMethod<AttachedEffect>("getDirection", &AttachedEffect::getDirection);
    g_lua.bindClassMethod<AttachedEffect>("move", &AttachedEffect::move);
}

void registerPaperdoll()
{
    using P = Paperdoll;
    g_lua.registerClass<P>();
    g_lua.bindClassMethod<P>("clone", &P::clone);
    g_lua.bindClassMethod<P>("getId", &P::getId);
    g_lua.bindClassMethod<P>("getSpeed", &P::getSpeed);
    g_lua.bindClassMethod<P>("setOnTop", &P::setOnTop);
    g_lua.bindClassMethod<P>("setSpeed", &P::setSpeed);
    g_lua.bindClassMethod<P>("setOpacity", &P::setOpacity);
    g_lua.bindClassMethod<P>("setOffset", &P::setOffset);
    g_lua.bindClassMethod<P>("setDirOffset", &P::setDirOffset);
    g_lua.bindClassMethod<P>("setOnTopByDir", &P::setOnTopByDir);
    g_lua.bindClassMethod<P>("setShader", &P::setShader);
    g_lua.bindClassMethod<P>("setSizeFactor", &P::setSizeFactor);
    g_lua.bindClassMethod<P>("setPriority", &P::setPriority);
    g_lua.bindClassMethod<P>("canDrawOnUI", &P::canDrawOnUI);
    g_lua.bindClassMethod<P>("setCanDrawOnUI", &P::setCanDrawOnUI);
    g_lua.bindClassMethod<P>("setOnlyAddon", &P::setOnlyAddon);
    g_lua.bindClassMethod<P>("setAddons", &P::setAddons);
    // A number, as scripts have always had it: 0 is true in a Lua condition.
    g_lua.bindClassStaticFunction<P>("hasAddon", [](const PaperdollPtr& paperdoll, const uint32_t mask) {
        return paperdoll && paperdoll->hasAddon(mask) ? 1 : 0;
    });
    g_lua.bindClassMethod<P>("setAddon", &P::setAddon);
    g_lua.bindClassMethod<P>("removeAddon", &P::removeAddon);
    g_lua.bindClassMethod<P>("reset", &P::reset);
    g_lua.bindClassMethod<P>("setColor", &P::setColor);
    g_lua.bindClassMethod<P>("setHeadColor", &P::setHeadColor);
    g_lua.bindClassMethod<P>("setBodyColor", &P::setBodyColor);
    g_lua.bindClassMethod<P>("setLegsColor", &P::setLegsColor);
    g_lua.bindClassMethod<P>("setFeetColor", &P::setFeetColor);
    g_lua.bindClassMethod<P>("getHeadColor", &P::getHeadColor);
    g_lua.bindClassMethod<P>("getBodyColor", &P::getBodyColor);
    g_lua.bindClassMethod<P>("getLegsColor", &P::getLegsColor);
    g_lua.bindClassMethod<P>("getFeetColor", &P::getFeetColor);
    g_lua.bindClassMethod<P>("setColorByOutfit", &P::setColorByOutfit);
    g_lua.bindClassMethod<P>("setMountOffset", &P::setMountOffset);
    g_lua.bindClassMethod<P>("setMountOnTopByDir", &P::setMountOnTopByDir);
    g_lua.bindClassMethod<P>("setMountDirOffset", &P::setMountDirOffset);
    g_lua.bindClassMethod<P>("setUseMountPattern", &P::setUseMountPattern);
    g_lua.bindClassMethod<P>("setShowOnMount", &P::setShowOnMount);
}

} // namespace clientlua
