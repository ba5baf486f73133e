// The base of every game object shown on the map or held in a container: its thing type's id, its
// position and place in a tile's stack, mark and highlight colours, a scale animation, a shader,
// and the getters of its type's attributes, each of which answers for a thing without a type. Made
// and destroyed on the logic thread; every construction and destruction is counted in the
// statistics.
#pragma once

#include <cstdint>
#include <vector>

#include <framework/core/timer.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/size.h>

#include <client/core/position.h>
#include <client/things/declarations.h>
#include <client/things/thingtype.h>

#include "attachableobject.h"
#include "declarations.h"

class Thing : public AttachableObject
{
public:
    Thing();
    ~Thing() override;
    Thing(const Thing&) = delete;
    Thing& operator=(const Thing&) = delete;

    bool isThing() const override { return true; }

    // Draws the thing with the tile it stands on at dest (its bottom-right tile) into the calling
    // thread's draw pool; drawThings false adds only its light to the light view. The kinds of
    // things draw themselves; a plain thing draws nothing.
    virtual void draw(const Point& /*dest*/, bool /*drawThings*/ = true, LightSink* /*lightView*/ = nullptr) { }
    // The thing's light alone, for the light pass.
    virtual void drawLight(const Point& /*dest*/, LightSink* /*lightView*/) { }

    // Subclasses store the id (an item its client id, a creature its creature id).
    virtual void setId(uint32_t) { }
    virtual uint32_t getId() const { return m_id; }
    // The second argument is the stack position some callers pass along; it is not used.
    virtual void setPosition(const Position& position, uint8_t stackPos = 0);
    virtual Position getPosition() const { return m_position; }
    // Where the map holds the thing, whatever getPosition answers: the local player answers where it
    // walked ahead of the server.
    const Position& getMapPosition() const { return m_position; }

    virtual bool isItem() const { return false; }
    virtual bool isEffect() const { return false; }
    virtual bool isMissile() const { return false; }
    virtual bool isCreature() const { return false; }
    virtual bool isNpc() const { return false; }
    virtual bool isMonster() const { return false; }
    virtual bool isPlayer() const { return false; }
    virtual bool isLocalPlayer() const { return false; }

    // The type of the thing's id in its category; null or the null type when it has none.
    virtual const ThingTypePtr& getThingType() const = 0;

    // The larger side of a frame's trimmed drawing area; 0 while the type has no texture for it.
    virtual int getExactSize(
        int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int animationPhase = 0);

    virtual Light getLight() const;
    virtual bool hasLight() const { return flag(&ThingType::hasLight); }
    virtual bool isContainer() const { return flag(&ThingType::isContainer); }

    // The map places the thing on a tile and takes it off again.
    virtual void onAppear() { }
    virtual void onDisappear() { }

    // The index in the tile's stack; for an item in a container or an inventory slot the slot.
    int getStackPos() const;
    // For an item in a container window (x 65535, bit 0x40 of y set) the game's open container of
    // the id in the rest of y; null otherwise.
    ContainerPtr getParentContainer() const;
    void setStackPos(const int8_t stackPos) { m_stackPos = stackPos; }
    // Lower first: ground 0, border 1, on bottom 2, on top 3, creature 4, any other thing 5; old
    // clients keep splashes with the grounds.
    int getStackPriority() const;
    // Common things are stacked between the bottom things and the creatures of a tile: neither
    // ground, ground border, on-top, on-bottom nor a creature.
    bool isCommon() const;

    void setMarked(const Color& color);
    bool isMarked() const { return m_markedColor != Color::white; }
    // The stored colour with an alpha that pulses between 0.1 and 0.6 once a second.
    Color getMarkedColor() const;
    void setHighlight(const Color& color);
    bool isHighlighted() const { return m_highlightColor != Color::white; }
    Color getHighlightColor() const;

    // The thing grows linearly from nothing to scale over duration milliseconds.
    void setScaleFactor(float scale, uint16_t duration);
    float getScaleFactor() const;

    void setAnimate(const bool animate) { m_canAnimate = animate; }
    bool canAnimate() const { return m_canAnimate; }
    void setDrawable(const bool drawable) { m_drawable = drawable; }
    bool isDrawable() const { return m_drawable; }

    // An unknown name leaves the thing without a shader.
    void setShader(const std::string& name);
    PainterShaderProgramPtr getShader() const;
    uint8_t getShaderId() const { return m_shaderId; }

    // Whether drawing in this colour shows anything.
    bool canDraw(const Color& color) const;

    // The sprite pattern the kind of thing chose (items by count, fluid or position).
    uint8_t getPatternX() const { return m_patternX; }
    uint8_t getPatternY() const { return m_patternY; }
    uint8_t getPatternZ() const { return m_patternZ; }

    bool isGround() const { return !isCreature() && flag(&ThingType::isGround); }
    bool isGroundBorder() const { return !isCreature() && flag(&ThingType::isGroundBorder); }
    bool isOnBottom() const { return !isCreature() && flag(&ThingType::isOnBottom); }
    bool isOnTop() const { return !isCreature() && flag(&ThingType::isOnTop); }
    bool isStackable() const { return flag(&ThingType::isStackable); }
    bool isForceUse() const { return flag(&ThingType::isForceUse); }
    bool isMultiUse() const { return flag(&ThingType::isMultiUse); }
    bool isWritable() const { return flag(&ThingType::isWritable); }
    bool isChargeable() const { return flag(&ThingType::isChargeable); }
    bool isWritableOnce() const { return flag(&ThingType::isWritableOnce); }
    bool isFluidContainer() const { return flag(&ThingType::isFluidContainer); }
    bool isSplash() const { return flag(&ThingType::isSplash); }
    bool isNotWalkable() const { return flag(&ThingType::isNotWalkable); }
    bool isNotMoveable() const { return flag(&ThingType::isNotMoveable); }
    bool isMoveable() const { return hasType() && !getThingType()->isNotMoveable(); }
    bool blockProjectile() const { return flag(&ThingType::blockProjectile); }
    bool isNotPathable() const { return flag(&ThingType::isNotPathable); }
    bool isPickupable() const { return flag(&ThingType::isPickupable); }
    bool isHangable() const { return flag(&ThingType::isHangable); }
    bool isHookSouth() const { return flag(&ThingType::isHookSouth); }
    bool isHookEast() const { return flag(&ThingType::isHookEast); }
    bool isRotateable() const { return flag(&ThingType::isRotateable); }
    bool isDontHide() const { return flag(&ThingType::isDontHide); }
    bool isTranslucent() const { return flag(&ThingType::isTranslucent); }
    bool hasDisplacement() const { return flag(&ThingType::hasDisplacement); }
    bool hasElevation() const { return flag(&ThingType::hasElevation); }
    bool isLyingCorpse() const { return flag(&ThingType::isLyingCorpse); }
    bool isAnimateAlways() const { return flag(&ThingType::isAnimateAlways); }
    bool hasMiniMapColor() const { return flag(&ThingType::hasMiniMapColor); }
    bool hasLensHelp() const { return flag(&ThingType::hasLensHelp); }
    bool isFullGround() const { return flag(&ThingType::isFullGround); }
    bool isIgnoreLook() const { return flag(&ThingType::isIgnoreLook); }
    bool isCloth() const { return flag(&ThingType::isCloth); }
    bool isMarketable() const { return flag(&ThingType::isMarketable); }
    bool isUsable() const { return flag(&ThingType::isUsable); }
    bool isWrapable() const { return flag(&ThingType::isWrapable); }
    bool isUnwrapable() const { return flag(&ThingType::isUnwrapable); }
    bool hasWearOut() const { return flag(&ThingType::hasWearOut); }
    bool hasClockExpire() const { return flag(&ThingType::hasClockExpire); }
    bool hasExpire() const { return flag(&ThingType::hasExpire); }
    bool hasExpireStop() const { return flag(&ThingType::hasExpireStop); }
    bool isPodium() const { return flag(&ThingType::isPodium); }
    bool isTopEffect() const { return flag(&ThingType::isTopEffect); }
    bool isAmmo() const { return flag(&ThingType::isAmmo); }
    bool isDualWield() const { return flag(&ThingType::isDualWield); }
    bool hasFloorChange() const { return flag(&ThingType::hasFloorChange); }
    bool hasExtraItemField() const { return flag(&ThingType::hasExtraItemField); }
    bool isOpaque() const { return hasType() && getThingType()->getOpaqueState() == 1; }
    bool hasAnimationPhases() const;

    Size getSize() const { return hasType() ? getThingType()->getSize() : Size(-1, -1); }
    int getWidth() const { return value(&ThingType::getWidth); }
    int getHeight() const { return value(&ThingType::getHeight); }
    virtual Point getDisplacement() const { return hasType() ? getThingType()->getDisplacement() : Point(); }
    virtual int getDisplacementX() const { return value(&ThingType::getDisplacementX); }
    virtual int getDisplacementY() const { return value(&ThingType::getDisplacementY); }
    int getRealSize() const { return value(&ThingType::getRealSize); }
    int getLayers() const { return value(&ThingType::getLayers); }
    int getNumPatternX() const { return value(&ThingType::getNumPatternX); }
    int getNumPatternY() const { return value(&ThingType::getNumPatternY); }
    int getNumPatternZ() const { return value(&ThingType::getNumPatternZ); }
    int getAnimationPhases() const { return value(&ThingType::getAnimationPhases); }
    AnimatorPtr getAnimator() const { return hasType() ? getThingType()->getAnimator() : nullptr; }
    AnimatorPtr getIdleAnimator() const { return hasType() ? getThingType()->getIdleAnimator() : nullptr; }
    int getGroundSpeed() const { return value(&ThingType::getGroundSpeed); }
    int getMaxTextLength() const { return value(&ThingType::getMaxTextLength); }
    int getMinimapColor() const { return value(&ThingType::getMinimapColor); }
    int getLensHelp() const { return value(&ThingType::getLensHelp); }
    int getElevation() const { return value(&ThingType::getElevation); }
    virtual int getClothSlot() const { return value(&ThingType::getClothSlot); }
    int getDefaultAction() const { return value(&ThingType::getDefaultAction); }
    int getClassification() const { return value(&ThingType::getClassification); }
    int32_t getCyclopediaType() const { return value(&ThingType::getCyclopediaType); }
    uint32_t getProficiencyId() const { return value(&ThingType::getProficiencyId); }
    uint32_t getWeaponType() const { return value(&ThingType::getWeaponType); }
    uint32_t getMinimumLevel() const { return value(&ThingType::getMinimumLevel); }
    uint32_t getImbueSlots() const { return value(&ThingType::getImbueSlots); }
    std::vector<int32_t> getRestrictVocation() const;
    const MarketData& getMarketData() const;
    const std::vector<NPCData>& getNpcSaleData() const;
    int getMeanPrice() const { return value(&ThingType::getMeanPrice); }

protected:
    virtual void onPositionChange(const Position& /*newPos*/, const Position& /*oldPos*/) { }

    // A type that is there and is not the null type.
    bool hasType() const
    {
        const ThingTypePtr& type = getThingType();
        return type && !type->isNull();
    }
    bool flag(bool (ThingType::*getter)() const) const { return hasType() && (getThingType().get()->*getter)(); }
    template <typename R> R value(R (ThingType::*getter)() const) const
    {
        return hasType() ? (getThingType().get()->*getter)() : R {};
    }

    // Copies every field of Thing from another thing; the attachments are the caller's to copy.
    void copyThingFields(const Thing& other);
    // Every field of Thing as a new thing has it.
    void resetThingFields();

    Color m_markedColor { Color::white };
    Color m_highlightColor { Color::white };
    Timer m_scaleTimer;
    uint16_t m_scaleDuration { 0 };
    uint16_t m_scalePercent { 100 };
    Position m_position;
    uint16_t m_id { 0 };
    int8_t m_stackPos { -1 };
    uint8_t m_patternX { 0 };
    uint8_t m_patternY { 0 };
    uint8_t m_patternZ { 0 };
    uint8_t m_shaderId { 0 };
    bool m_drawable { true };
    bool m_canAnimate { true };
};
