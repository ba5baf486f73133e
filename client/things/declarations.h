// Forward declarations and shared types of the game data classes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <framework/core/declarations.h>
#include <framework/util/point.h>

class Animator;
class SpriteAppearances;
class SpriteManager;
class SpriteSheet;
class ThingType;
class ThingTypeManager;

using AnimatorPtr = std::shared_ptr<Animator>;
using ThingTypePtr = std::shared_ptr<ThingType>;
using ThingTypeList = std::vector<ThingTypePtr>;

enum ThingCategory : uint8_t
{
    ThingCategoryItem = 0,
    ThingCategoryCreature = 1,
    ThingCategoryEffect = 2,
    ThingCategoryMissile = 3,
    ThingInvalidCategory = 4,
    ThingLastCategory = ThingInvalidCategory,
};

// Attribute codes as the thing-type file names them once remapped by client version; each selects
// one bit of ThingType's flag set (see thingtype.cpp for the table).
enum ThingAttr : uint8_t
{
    ThingAttrGround = 0,
    ThingAttrGroundBorder = 1,
    ThingAttrOnBottom = 2,
    ThingAttrOnTop = 3,
    ThingAttrContainer = 4,
    ThingAttrStackable = 5,
    ThingAttrForceUse = 6,
    ThingAttrMultiUse = 7,
    ThingAttrWritable = 8,
    ThingAttrWritableOnce = 9,
    ThingAttrFluidContainer = 10,
    ThingAttrSplash = 11,
    ThingAttrNotWalkable = 12,
    ThingAttrNotMoveable = 13,
    ThingAttrBlockProjectile = 14,
    ThingAttrNotPathable = 15,
    ThingAttrPickupable = 16,
    ThingAttrHangable = 17,
    ThingAttrHookSouth = 18,
    ThingAttrHookEast = 19,
    ThingAttrRotateable = 20,
    ThingAttrLight = 21,
    ThingAttrDontHide = 22,
    ThingAttrTranslucent = 23,
    ThingAttrDisplacement = 24,
    ThingAttrElevation = 25,
    ThingAttrLyingCorpse = 26,
    ThingAttrAnimateAlways = 27,
    ThingAttrMinimapColor = 28,
    ThingAttrLensHelp = 29,
    ThingAttrFullGround = 30,
    ThingAttrLook = 31,
    ThingAttrCloth = 32,
    ThingAttrMarket = 33,
    ThingAttrUsable = 34,
    ThingAttrWrapable = 35,
    ThingAttrUnwrapable = 36,
    ThingAttrTopEffect = 37,
    ThingAttrUnused38 = 38,
    ThingAttrWearOut = 39,
    ThingAttrClockExpire = 40,
    ThingAttrExpire = 41,
    ThingAttrExpireStop = 42,
    ThingAttrPodium = 43,
    ThingAttrDecoKit = 44,
    ThingAttrDefaultAction = 251,
    ThingAttrFloorChange = 252,
    ThingAttrNoMoveAnimation = 253,
    ThingAttrChargeable = 254,
    ThingLastAttr = 255,
};

// A light of a thing or a tile: intensity and an index into the light colour palette.
struct Light
{
    uint8_t intensity { 0 };
    uint8_t color { 215 };
};

// Where drawn things leave their light: the map view's light layer takes the sources of a frame
// through this, so that the game data below the map can add to it. Filled by the thread that builds
// the light pool.
class LightSink
{
public:
    virtual ~LightSink() = default;
    virtual void addLightSource(const Point& center, const Light& light, float brightness) = 0;
};
