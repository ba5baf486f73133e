// Lua registration of the thing types and their stores: g_things, g_sprites, g_spriteAppearances
// and the ThingType class.
#include <client/things/spriteappearances.h>
#include <client/things/spritemanager.h>
#include <client/things/thingluavaluecasts.h>
#include <client/things/thingtype.h>
#include <client/things/thingtypemanager.h>

#include <framework/luaengine/luainterface.h>

#include "luaregistration.h"

namespace clientlua {

void registerThingTypeManager()
{
    g_lua.registerSingletonTable("g_things");
    g_lua.bindSingletonMethod("g_things", "loadAppearances", &ThingTypeManager::loadAppearances, &g_things);
    g_lua.bindSingletonMethod("g_things", "loadStaticData", &ThingTypeManager::loadStaticData, &g_things);
    g_lua.bindSingletonMethod(
        "g_things", "resolveProficienciesFile", &ThingTypeManager::resolveProficienciesFile, &g_things);
    g_lua.bindSingletonMethod("g_things", "loadDat",
        static_cast<bool (ThingTypeManager::*)(const std::string&)>(&ThingTypeManager::loadDat), &g_things);
    g_lua.bindSingletonMethod("g_things", "loadQvml", &ThingTypeManager::loadQvml, &g_things);
    g_lua.bindSingletonMethod("g_things", "isDatLoaded", &ThingTypeManager::isDatLoaded, &g_things);
    g_lua.bindSingletonMethod("g_things", "getDatSignature", &ThingTypeManager::getDatSignature, &g_things);
    g_lua.bindSingletonMethod("g_things", "getContentRevision", &ThingTypeManager::getContentRevision, &g_things);
    g_lua.bindSingletonMethod("g_things", "getThingType", &ThingTypeManager::getThingType, &g_things);
    g_lua.bindSingletonMethod("g_things", "getThingTypes", &ThingTypeManager::getThingTypes, &g_things);
    g_lua.bindSingletonMethod("g_things", "findThingTypeByAttr", &ThingTypeManager::findThingTypeByAttr, &g_things);
    g_lua.bindSingletonMethod("g_things", "getProficiencyThings", &ThingTypeManager::getProficiencyThings, &g_things);
    g_lua.bindSingletonMethod(
        "g_things", "getCyclopediaItemName", &ThingTypeManager::getCyclopediaItemName, &g_things);
    g_lua.bindSingletonMethod("g_things", "getRaceData", &ThingTypeManager::getRaceData, &g_things);
    g_lua.bindSingletonMethod("g_things", "getRacesByName", &ThingTypeManager::getRacesByName, &g_things);
    g_lua.bindSingletonMethod("g_things", "getProficienciesFile", &ThingTypeManager::getProficienciesFile, &g_things);
}

void registerSpriteStores()
{
    g_lua.registerSingletonTable("g_sprites");
    g_lua.bindSingletonMethod("g_sprites", "loadSpr", &SpriteManager::loadSpr, &g_sprites);
    g_lua.bindSingletonMethod("g_sprites", "unload", &SpriteManager::unload, &g_sprites);
    g_lua.bindSingletonMethod("g_sprites", "isLoaded", &SpriteManager::isLoaded, &g_sprites);
    g_lua.bindSingletonMethod("g_sprites", "getSprSignature", &SpriteManager::getSprSignature, &g_sprites);
    g_lua.bindSingletonMethod("g_sprites", "getSpritesCount", &SpriteManager::getSpritesCount, &g_sprites);

    g_lua.registerSingletonTable("g_spriteAppearances");
    g_lua.bindSingletonMethod(
        "g_spriteAppearances", "saveSpriteToFile", &SpriteAppearances::saveSpriteToFile, &g_spriteAppearances);
    g_lua.bindSingletonMethod("g_spriteAppearances", "saveSheetToFileBySprite",
        &SpriteAppearances::saveSheetToFileBySprite, &g_spriteAppearances);
}

void registerThingType()
{
    using T = ThingType;
    g_lua.registerClass<T>();
    g_lua.bindClassStaticFunction<T>("create", [] { return std::make_shared<ThingType>(); });
    g_lua.bindClassMethod<T>("getId", &T::getId);
    g_lua.bindClassMethod<T>("getClothSlot", &T::getClothSlot);
    g_lua.bindClassMethod<T>("getCategory", &T::getCategory);
    g_lua.bindClassMethod<T>("getSize", &T::getSize);
    g_lua.bindClassMethod<T>("getWidth", &T::getWidth);
    g_lua.bindClassMethod<T>("getHeight", &T::getHeight);
    g_lua.bindClassMethod<T>("getDisplacement", &T::getDisplacement);
    g_lua.bindClassMethod<T>("getDisplacementX", &T::getDisplacementX);
    g_lua.bindClassMethod<T>("getDisplacementY", &T::getDisplacementY);
    g_lua.bindClassMethod<T>("getRealSize", &T::getRealSize);
    g_lua.bindClassMethod<T>("getLayers", &T::getLayers);
    g_lua.bindClassMethod<T>("getNumPatternX", &T::getNumPatternX);
    g_lua.bindClassMethod<T>("getNumPatternY", &T::getNumPatternY);
    g_lua.bindClassMethod<T>("getNumPatternZ", &T::getNumPatternZ);
    g_lua.bindClassMethod<T>("getAnimationPhases", &T::getAnimationPhases);
    g_lua.bindClassMethod<T>("getGroundSpeed", &T::getGroundSpeed);
    g_lua.bindClassMethod<T>("getMaxTextLength", &T::getMaxTextLength);
    g_lua.bindClassMethod<T>("getLight", &T::getLight);
    g_lua.bindClassMethod<T>("getMinimapColor", &T::getMinimapColor);
    g_lua.bindClassMethod<T>("getLensHelp", &T::getLensHelp);
    g_lua.bindClassMethod<T>("getElevation", &T::getElevation);
    g_lua.bindClassMethod<T>("isGround", &T::isGround);
    g_lua.bindClassMethod<T>("isGroundBorder", &T::isGroundBorder);
    g_lua.bindClassMethod<T>("isOnBottom", &T::isOnBottom);
    g_lua.bindClassMethod<T>("isOnTop", &T::isOnTop);
    g_lua.bindClassMethod<T>("isContainer", &T::isContainer);
    g_lua.bindClassMethod<T>("isStackable", &T::isStackable);
    g_lua.bindClassMethod<T>("isForceUse", &T::isForceUse);
    g_lua.bindClassMethod<T>("isMultiUse", &T::isMultiUse);
    g_lua.bindClassMethod<T>("isWritable", &T::isWritable);
    g_lua.bindClassMethod<T>("isChargeable", &T::isChargeable);
    g_lua.bindClassMethod<T>("isWritableOnce", &T::isWritableOnce);
    g_lua.bindClassMethod<T>("isFluidContainer", &T::isFluidContainer);
    g_lua.bindClassMethod<T>("isSplash", &T::isSplash);
    g_lua.bindClassMethod<T>("isNotWalkable", &T::isNotWalkable);
    g_lua.bindClassMethod<T>("isNotMoveable", &T::isNotMoveable);
    g_lua.bindClassMethod<T>("blockProjectile", &T::blockProjectile);
    g_lua.bindClassMethod<T>("isNotPathable", &T::isNotPathable);
    g_lua.bindClassMethod<T>("setPathable", &T::setPathable);
    g_lua.bindClassMethod<T>("isPickupable", &T::isPickupable);
    g_lua.bindClassMethod<T>("isHangable", &T::isHangable);
    g_lua.bindClassMethod<T>("isHookSouth", &T::isHookSouth);
    g_lua.bindClassMethod<T>("isHookEast", &T::isHookEast);
    g_lua.bindClassMethod<T>("isRotateable", &T::isRotateable);
    g_lua.bindClassMethod<T>("hasLight", &T::hasLight);
    g_lua.bindClassMethod<T>("isDontHide", &T::isDontHide);
    g_lua.bindClassMethod<T>("isTranslucent", &T::isTranslucent);
    g_lua.bindClassMethod<T>("hasDisplacement", &T::hasDisplacement);
    g_lua.bindClassMethod<T>("hasElevation", &T::hasElevation);
    g_lua.bindClassMethod<T>("hasFloorChange", &T::hasFloorChange);
    g_lua.bindClassMethod<T>("isLyingCorpse", &T::isLyingCorpse);
    g_lua.bindClassMethod<T>("isAnimateAlways", &T::isAnimateAlways);
    g_lua.bindClassMethod<T>("hasMiniMapColor", &T::hasMiniMapColor);
    g_lua.bindClassMethod<T>("hasLensHelp", &T::hasLensHelp);
    g_lua.bindClassMethod<T>("isFullGround", &T::isFullGround);
    g_lua.bindClassMethod<T>("isIgnoreLook", &T::isIgnoreLook);
    g_lua.bindClassMethod<T>("isCloth", &T::isCloth);
    g_lua.bindClassMethod<T>("isMarketable", &T::isMarketable);
    g_lua.bindClassMethod<T>("getMarketData", &T::getMarketData);
    g_lua.bindClassMethod<T>("getNpcSaleData", &T::getNpcSaleData);
    g_lua.bindClassMethod<T>("getMeanPrice", &T::getMeanPrice);
    g_lua.bindClassMethod<T>("isUsable", &T::isUsable);
    g_lua.bindClassMethod<T>("isWrapable", &T::isWrapable);
    g_lua.bindClassMethod<T>("isUnwrapable", &T::isUnwrapable);
    g_lua.bindClassMethod<T>("isTopEffect", &T::isTopEffect);
    g_lua.bindClassMethod<T>("getSprites", &T::getSprites);
    g_lua.bindClassMethod<T>("hasAttribute", &T::hasAttribute);
    g_lua.bindClassMethod<T>("getClassification", &T::getClassification);
    g_lua.bindClassMethod<T>("hasWearOut", &T::hasWearOut);
    g_lua.bindClassMethod<T>("hasClockExpire", &T::hasClockExpire);
    g_lua.bindClassMethod<T>("hasExpire", &T::hasExpire);
    g_lua.bindClassMethod<T>("hasExpireStop", &T::hasExpireStop);
    g_lua.bindClassMethod<T>("isPodium", &T::isPodium);
    g_lua.bindClassMethod<T>("getDefaultAction", &T::getDefaultAction);
    g_lua.bindClassMethod<T>("getName", &T::getName);
    g_lua.bindClassMethod<T>("getDescription", &T::getDescription);
    g_lua.bindClassMethod<T>("isAmmo", &T::isAmmo);
    g_lua.bindClassMethod<T>("isDualWield", &T::isDualWield);
    g_lua.bindClassMethod<T>("hasSkillWheelGem", &T::hasSkillWheelGem);
    g_lua.bindClassMethod<T>("getSkillWheelGemQualityId", &T::getSkillWheelGemQualityId);
    g_lua.bindClassMethod<T>("getSkillWheelGemVocationId", &T::getSkillWheelGemVocationId);
    g_lua.bindClassMethod<T>("getCyclopediaType", &T::getCyclopediaType);
    g_lua.bindClassMethod<T>("getProficiencyId", &T::getProficiencyId);
    g_lua.bindClassMethod<T>("getWeaponType", &T::getWeaponType);
    g_lua.bindClassMethod<T>("getMinimumLevel", &T::getMinimumLevel);
    g_lua.bindClassMethod<T>("getImbueSlots", &T::getImbueSlots);
    g_lua.bindClassMethod<T>("getRestrictVocation", &T::getRestrictVocation);
}

} // namespace clientlua
