// Lua registration of the thing types and their stores: g_things, g_sprites, g_spriteAppearances
// and the ThingType class.
#include <client/things/spriteappearances.h>
#include <client/things/spritemanager.h>
#include <client/things/thingluavaluecasts.h>
#include <client/things/thingtype.h>
#include <client/things/thingtypemanager.h>

#include <framework/luaengine/luabinder.h>

#include "luaregistration.h"

namespace clientlua {

// Fills g_things with functions that all run on the one global manager. The Lua name and the C++
// method are given separately in each binding, so renaming the method in C++ leaves scripts
// working as long as the string stays the same. A misspelt string still compiles and only shows
// when a script calls the expected name and finds nil.
void registerThingTypeManager()
{
    // The table comes first because the bindings below look it up by this name. The string has to
    // match the first argument of each of them.
    g_lua.registerSingletonTable("g_things");
    // The last argument is the object the call runs on. It is passed by address, so g_things must
    // stay alive for as long as scripts can call these functions.
    g_lua.bindSingletonMethod("g_things", "loadAppearances", &ThingTypeManager::loadAppearances, &g_things);
    g_lua.bindSingletonMethod("g_things", "loadStaticData", &ThingTypeManager::loadStaticData, &g_things);
    g_lua.bindSingletonMethod(
        "g_things", "resolveProficienciesFile", &ThingTypeManager::resolveProficienciesFile, &g_things);
    // The cast names one exact signature, a const std::string& in and a bool out. A bare
    // &ThingTypeManager::loadDat can't be deduced by a template when the name has several
    // overloads. If that signature changes, the cast stops compiling instead of silently binding
    // another overload.
    g_lua.bindSingletonMethod("g_things", "loadDat",
        static_cast<bool (ThingTypeManager::*)(const std::string&)>(&ThingTypeManager::loadDat), &g_things);
    g_lua.bindSingletonMethod("g_things", "loadQvml", &ThingTypeManager::loadQvml, &g_things);
    g_lua.bindSingletonMethod("g_things", "isDatLoaded", &ThingTypeManager::isDatLoaded, &g_things);
    g_lua.bindSingletonMethod("g_things", "getDatSignature", &ThingTypeManager::getDatSignature, &g_things);
    g_lua.bindSingletonMethod("g_things", "getContentRevision", &ThingTypeManager::getContentRevision, &g_things);
    // This name and the next differ by one letter and both exist in Lua, so mixing them up raises
    // no nil call error; it shows only in the arguments or the result.
    g_lua.bindSingletonMethod("g_things", "getThingType", &ThingTypeManager::getThingType, &g_things);
    g_lua.bindSingletonMethod("g_things", "getThingTypes", &ThingTypeManager::getThingTypes, &g_things);
    g_lua.bindSingletonMethod("g_things", "findThingTypeByAttr", &ThingTypeManager::findThingTypeByAttr, &g_things);
    g_lua.bindSingletonMethod("g_things", "getProficiencyThings", &ThingTypeManager::getProficiencyThings, &g_things);
    g_lua.bindSingletonMethod("g_things", "getCyclopediaItemName", &ThingTypeManager::getCyclopediaItemName, &g_things);
    g_lua.bindSingletonMethod("g_things", "getRaceData", &ThingTypeManager::getRaceData, &g_things);
    g_lua.bindSingletonMethod("g_things", "getRacesByName", &ThingTypeManager::getRacesByName, &g_things);
    g_lua.bindSingletonMethod("g_things", "getProficienciesFile", &ThingTypeManager::getProficienciesFile, &g_things);
}

// Sets up two separate tables, each bound to its own global object. A function belongs to the
// table named in its first argument, and the class of the method pointer must fit the object
// passed last.
void registerSpriteStores()
{
    g_lua.registerSingletonTable("g_sprites");
    g_lua.bindSingletonMethod("g_sprites", "loadSpr", &SpriteManager::loadSpr, &g_sprites);
    g_lua.bindSingletonMethod("g_sprites", "unload", &SpriteManager::unload, &g_sprites);
    g_lua.bindSingletonMethod("g_sprites", "isLoaded", &SpriteManager::isLoaded, &g_sprites);
    g_lua.bindSingletonMethod("g_sprites", "getSprSignature", &SpriteManager::getSprSignature, &g_sprites);
    g_lua.bindSingletonMethod("g_sprites", "getSpritesCount", &SpriteManager::getSpritesCount, &g_sprites);

    // From here on the table name, the class and the object all change together. A binding copied
    // from the group above needs all three replaced; the compiler can catch a wrong class or
    // object, but not a wrong table name, which is only a string.
    g_lua.registerSingletonTable("g_spriteAppearances");
    g_lua.bindSingletonMethod(
        "g_spriteAppearances", "saveSpriteToFile", &SpriteAppearances::saveSpriteToFile, &g_spriteAppearances);
    g_lua.bindSingletonMethod("g_spriteAppearances", "saveSheetToFileBySprite",
        &SpriteAppearances::saveSheetToFileBySprite, &g_spriteAppearances);
}

// Exposes ThingType as a Lua class. Unlike the singleton bindings, these take no object: the
// instance comes from the script with each call, as in thingType:getId(). The method pointer is a
// template argument, so it is fixed at compile time, and a method that gains an overload needs a
// cast here to say which one is meant.
void registerThingType()
{
    using T = ThingType;
    // Registers the class before anything is bound to it, as the bindings below add their
    // functions to the class registered here.
    g_lua.registerClass<T>();
    // A static function, called without an instance. Each call makes a new default-constructed
    // ThingType, held by a shared_ptr so that Lua and C++ can share its ownership. The lambda
    // neither loads data into it nor adds it to g_things; types held by the manager are reached
    // through g_things.getThingType.
    g_lua.bindClassStaticFunction<T>("create", [] { return std::make_shared<ThingType>(); });
    g_lua.bindClassMethod<T, &T::getId>("getId");
    g_lua.bindClassMethod<T, &T::getClothSlot>("getClothSlot");
    g_lua.bindClassMethod<T, &T::getCategory>("getCategory");
    g_lua.bindClassMethod<T, &T::getSize>("getSize");
    g_lua.bindClassMethod<T, &T::getWidth>("getWidth");
    g_lua.bindClassMethod<T, &T::getHeight>("getHeight");
    // The displacement is offered whole and, in the next two bindings, as separate X and Y values,
    // so a script that needs one axis can ask for just that number.
    g_lua.bindClassMethod<T, &T::getDisplacement>("getDisplacement");
    g_lua.bindClassMethod<T, &T::getDisplacementX>("getDisplacementX");
    g_lua.bindClassMethod<T, &T::getDisplacementY>("getDisplacementY");
    g_lua.bindClassMethod<T, &T::getRealSize>("getRealSize");
    g_lua.bindClassMethod<T, &T::getLayers>("getLayers");
    g_lua.bindClassMethod<T, &T::getNumPatternX>("getNumPatternX");
    g_lua.bindClassMethod<T, &T::getNumPatternY>("getNumPatternY");
    g_lua.bindClassMethod<T, &T::getNumPatternZ>("getNumPatternZ");
    g_lua.bindClassMethod<T, &T::getAnimationPhases>("getAnimationPhases");
    g_lua.bindClassMethod<T, &T::getGroundSpeed>("getGroundSpeed");
    g_lua.bindClassMethod<T, &T::getMaxTextLength>("getMaxTextLength");
    // Some properties come as a pair: a getter for the value and a has function that tells whether
    // it applies, here hasLight further down. Minimap colour, lens help, elevation and
    // displacement are bound the same way. Scripts use both names, so keep the two halves together
    // when changing one.
    g_lua.bindClassMethod<T, &T::getLight>("getLight");
    g_lua.bindClassMethod<T, &T::getMinimapColor>("getMinimapColor");
    g_lua.bindClassMethod<T, &T::getLensHelp>("getLensHelp");
    g_lua.bindClassMethod<T, &T::getElevation>("getElevation");
    g_lua.bindClassMethod<T, &T::isGround>("isGround");
    g_lua.bindClassMethod<T, &T::isGroundBorder>("isGroundBorder");
    g_lua.bindClassMethod<T, &T::isOnBottom>("isOnBottom");
    g_lua.bindClassMethod<T, &T::isOnTop>("isOnTop");
    g_lua.bindClassMethod<T, &T::isContainer>("isContainer");
    g_lua.bindClassMethod<T, &T::isStackable>("isStackable");
    g_lua.bindClassMethod<T, &T::isForceUse>("isForceUse");
    g_lua.bindClassMethod<T, &T::isMultiUse>("isMultiUse");
    g_lua.bindClassMethod<T, &T::isWritable>("isWritable");
    g_lua.bindClassMethod<T, &T::isChargeable>("isChargeable");
    g_lua.bindClassMethod<T, &T::isWritableOnce>("isWritableOnce");
    g_lua.bindClassMethod<T, &T::isFluidContainer>("isFluidContainer");
    g_lua.bindClassMethod<T, &T::isSplash>("isSplash");
    g_lua.bindClassMethod<T, &T::isNotWalkable>("isNotWalkable");
    g_lua.bindClassMethod<T, &T::isNotMoveable>("isNotMoveable");
    g_lua.bindClassMethod<T, &T::blockProjectile>("blockProjectile");
    g_lua.bindClassMethod<T, &T::isNotPathable>("isNotPathable");
    // The only setter bound for this class; the other methods are named as queries. Its effect
    // falls on the ThingType object itself, so whatever else holds the same shared object sees the
    // change too.
    g_lua.bindClassMethod<T, &T::setPathable>("setPathable");
    g_lua.bindClassMethod<T, &T::isPickupable>("isPickupable");
    g_lua.bindClassMethod<T, &T::isHangable>("isHangable");
    g_lua.bindClassMethod<T, &T::isHookSouth>("isHookSouth");
    g_lua.bindClassMethod<T, &T::isHookEast>("isHookEast");
    g_lua.bindClassMethod<T, &T::isRotateable>("isRotateable");
    g_lua.bindClassMethod<T, &T::hasLight>("hasLight");
    g_lua.bindClassMethod<T, &T::isDontHide>("isDontHide");
    g_lua.bindClassMethod<T, &T::isTranslucent>("isTranslucent");
    g_lua.bindClassMethod<T, &T::hasDisplacement>("hasDisplacement");
    g_lua.bindClassMethod<T, &T::hasElevation>("hasElevation");
    g_lua.bindClassMethod<T, &T::hasFloorChange>("hasFloorChange");
    g_lua.bindClassMethod<T, &T::isLyingCorpse>("isLyingCorpse");
    g_lua.bindClassMethod<T, &T::isAnimateAlways>("isAnimateAlways");
    // The capital M in MiniMap differs from getMinimapColor above. Lua names are case sensitive,
    // so hasMinimapColor would be nil; scripts must use each spelling exactly as bound.
    g_lua.bindClassMethod<T, &T::hasMiniMapColor>("hasMiniMapColor");
    g_lua.bindClassMethod<T, &T::hasLensHelp>("hasLensHelp");
    g_lua.bindClassMethod<T, &T::isFullGround>("isFullGround");
    g_lua.bindClassMethod<T, &T::isIgnoreLook>("isIgnoreLook");
    g_lua.bindClassMethod<T, &T::isCloth>("isCloth");
    g_lua.bindClassMethod<T, &T::isMarketable>("isMarketable");
    g_lua.bindClassMethod<T, &T::getMarketData>("getMarketData");
    g_lua.bindClassMethod<T, &T::getNpcSaleData>("getNpcSaleData");
    g_lua.bindClassMethod<T, &T::getMeanPrice>("getMeanPrice");
    g_lua.bindClassMethod<T, &T::isUsable>("isUsable");
    g_lua.bindClassMethod<T, &T::isWrapable>("isWrapable");
    g_lua.bindClassMethod<T, &T::isUnwrapable>("isUnwrapable");
    g_lua.bindClassMethod<T, &T::isTopEffect>("isTopEffect");
    g_lua.bindClassMethod<T, &T::getSprites>("getSprites");
    g_lua.bindClassMethod<T, &T::hasAttribute>("hasAttribute");
    g_lua.bindClassMethod<T, &T::getClassification>("getClassification");
    g_lua.bindClassMethod<T, &T::hasWearOut>("hasWearOut");
    g_lua.bindClassMethod<T, &T::hasClockExpire>("hasClockExpire");
    g_lua.bindClassMethod<T, &T::hasExpire>("hasExpire");
    g_lua.bindClassMethod<T, &T::hasExpireStop>("hasExpireStop");
    g_lua.bindClassMethod<T, &T::isPodium>("isPodium");
    g_lua.bindClassMethod<T, &T::getDefaultAction>("getDefaultAction");
    g_lua.bindClassMethod<T, &T::getName>("getName");
    g_lua.bindClassMethod<T, &T::getDescription>("getDescription");
    g_lua.bindClassMethod<T, &T::isAmmo>("isAmmo");
    g_lua.bindClassMethod<T, &T::isDualWield>("isDualWield");
    g_lua.bindClassMethod<T, &T::hasSkillWheelGem>("hasSkillWheelGem");
    g_lua.bindClassMethod<T, &T::getSkillWheelGemQualityId>("getSkillWheelGemQualityId");
    g_lua.bindClassMethod<T, &T::getSkillWheelGemVocationId>("getSkillWheelGemVocationId");
    g_lua.bindClassMethod<T, &T::getCyclopediaType>("getCyclopediaType");
    g_lua.bindClassMethod<T, &T::getProficiencyId>("getProficiencyId");
    g_lua.bindClassMethod<T, &T::getWeaponType>("getWeaponType");
    g_lua.bindClassMethod<T, &T::getMinimumLevel>("getMinimumLevel");
    g_lua.bindClassMethod<T, &T::getImbueSlots>("getImbueSlots");
    g_lua.bindClassMethod<T, &T::getRestrictVocation>("getRestrictVocation");
}

} // namespace clientlua
