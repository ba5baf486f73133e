// An extra creature sprite drawn with a creature's outfit, such as a piece of equipment that shows
// on the character: templates live in g_paperdolls, creatures carry clones ordered by priority and
// draw each one below or above their outfit. Logic thread, and the threads that build draw pools.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <framework/core/timer.h>
#include <framework/graphics/declarations.h>
#include <framework/luaengine/luaobject.h>
#include <framework/util/color.h>
#include <framework/util/point.h>

#include <client/things/declarations.h>

#include "attachedeffect.h"
#include "declarations.h"

class Outfit;

class Paperdoll : public LuaObject
{
public:
    // Where the paperdoll draws for one direction: above or below the outfit, and its pixel offset.
    struct Placement
    {
        bool onTop { true };
        Point offset;

        bool operator==(const Placement&) const = default;
    };

    // A copy with every setting, colour and the shader, and the script fields of this object.
    PaperdollPtr clone() const;

    uint16_t getId() const { return m_id; }
    uint16_t getThingId() const { return m_thingId; }
    // The creature type drawn; null until the manager resolved it or when the id has none.
    const ThingTypePtr& getThingType() const { return m_thingType; }

    void setPriority(const uint8_t priority) { m_priority = priority; }
    uint8_t getPriority() const { return m_priority; }

    void setColor(uint8_t color);
    void setHeadColor(const uint8_t color) { m_head = color; }
    void setBodyColor(const uint8_t color) { m_body = color; }
    void setLegsColor(const uint8_t color) { m_legs = color; }
    void setFeetColor(const uint8_t color) { m_feet = color; }
    uint8_t getHeadColor() const { return m_head; }
    uint8_t getBodyColor() const { return m_body; }
    uint8_t getLegsColor() const { return m_legs; }
    uint8_t getFeetColor() const { return m_feet; }
    void setColorByOutfit(const Outfit& outfit);

    // Percent in 8 bits, as scripts have always stored them.
    void setSpeed(const float speed) { m_speed = AttachedEffect::toPercent(speed); }
    float getSpeed() const { return m_speed / 100.0f; }
    void setOpacity(const float opacity) { m_opacity = AttachedEffect::toPercent(opacity); }
    float getOpacity() const { return m_opacity / 100.0f; }
    void setSizeFactor(const float factor) { m_sizeFactor = factor; }
    float getSizeFactor() const { return m_sizeFactor; }

    // Addon pattern y i draws when bit i - 1 is set.
    void setAddons(const uint32_t addons) { m_addons = addons; }
    uint32_t getAddons() const { return m_addons; }
    bool hasAddon(const uint32_t mask) const { return (m_addons & mask) == mask; }
    void setAddon(const uint32_t mask) { m_addons |= mask; }
    void removeAddon(const uint32_t mask) { m_addons &= ~mask; }

    void setOnlyAddon(const bool only) { m_onlyAddon = only; }
    bool isOnlyAddon() const { return m_onlyAddon; }
    void setCanDrawOnUI(const bool can) { m_canDrawOnUI = can; }
    bool canDrawOnUI() const { return m_canDrawOnUI; }
    void setUseMountPattern(const bool use) { m_useMountPattern = use; }
    bool isUsingMountPattern() const { return m_useMountPattern; }
    void setShowOnMount(const bool show) { m_showOnMount = show; }
    bool isShowingOnMount() const { return m_showOnMount; }

    // The four unmounted records, then the four mounted ones; directions past West count as West.
    void setOnTop(bool onTop);
    void setOnTopByDir(uint8_t direction, bool onTop);
    void setMountOnTopByDir(uint8_t direction, bool onTop);
    void setOffset(int16_t x, int16_t y);
    void setMountOffset(int16_t x, int16_t y);
    void setDirOffset(uint8_t direction, int8_t x, int8_t y, bool onTop);
    void setMountDirOffset(uint8_t direction, int8_t x, int8_t y, bool onTop);
    const Placement& getPlacement(const bool mounted, const uint8_t direction) const
    {
        return m_placements[mounted ? 1 : 0][clampDirection(direction)];
    }
    // Only addon, UI drawing, addons, size factor and all eight records back to their defaults.
    void reset();

    // The drawn direction, 0 to 3 (North, East, South, West), kept equal to the creature's.
    void setDirection(const uint8_t direction) { m_direction = clampDirection(direction); }
    uint8_t getDirection() const { return m_direction; }

    // An unknown name leaves the paperdoll without a shader.
    void setShader(const std::string& name);
    const PainterShaderProgramPtr& getShader() const { return m_shader; }

    // Draws into the current draw pool when the record of (mounted, direction) is in the onTop
    // layer; drawThings false adds only the light. A phase of 0 takes the paperdoll's own animation.
    void draw(const Point& dest, int phase, bool mounted, bool onTop, bool drawThings, const Color& color,
        LightSink* lightView);
    void drawLight(const Point& dest, bool mounted, LightSink* lightView);
    // The frame drawn now for phase 0.
    int getCurrentAnimationPhase();

private:
    friend class PaperdollManager;

    static uint8_t clampDirection(const uint8_t direction) { return direction > 3 ? 3 : direction; }
    void drawLayers(
        const Point& dest, int phase, int zPattern, bool drawThings, const Color& color, LightSink* lightView);

    uint8_t m_priority { 1 };
    uint8_t m_head { 0 };
    uint8_t m_body { 0 };
    uint8_t m_legs { 0 };
    uint8_t m_feet { 0 };
    uint8_t m_speed { 100 };
    uint8_t m_opacity { 100 };
    uint16_t m_id { 0 };
    uint16_t m_thingId { 0 };
    uint32_t m_addons { 0 };
    Timer m_secondTimer;
    bool m_onlyAddon { false };
    bool m_canDrawOnUI { true };
    bool m_useMountPattern { false };
    bool m_showOnMount { true };
    ThingTypePtr m_thingType;
    float m_sizeFactor { 1.0f };
    Timer m_animationTimer;
    uint8_t m_direction { 0 };
    std::array<std::array<Placement, 4>, 2> m_placements {};
    PainterShaderProgramPtr m_shader;
};
