// One decoration carried by a map object: a thing type's animation or an image, drawn with its
// owner at offsets by direction, with loops, a lifetime, bounce, pulse and fade waves, a slide,
// a light, a shader and nested effects. Templates live in g_attachedEffects; owners carry clones.
// Logic thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <framework/core/timer.h>
#include <framework/graphics/declarations.h>
#include <framework/luaengine/luaobject.h>
#include <framework/util/point.h>
#include <framework/util/size.h>

#include <client/core/position.h>
#include <client/things/declarations.h>
#include <client/things/outfit.h>
#include <client/things/thingtype.h>

#include "declarations.h"

class AttachedEffect : public LuaObject
{
public:
    // A triangle wave between minimum and minimum + height (both scaled), one period lasting
    // 2 × height ticks of its timer at speed percent.
    struct Wave
    {
        uint8_t minimum { 0 };
        uint8_t height { 0 };
        uint16_t speed { 0 };
        Timer timer;

        bool isActive() const { return height != 0 && speed != 0; }
        float value(float scale) const;
    };

    // Per direction: drawn above or below the owner, and its pixel offset.
    struct DirectionEntry
    {
        bool onTop { false };
        Point offset;
    };

    AttachedEffect();

    // A script's float factor as the 8-bit percent these objects keep; negative or NaN gives 0.
    static uint8_t toPercent(float value);
    // The phase of a type's own animation at speed (above 0) for what carries it: its idle animator,
    // else for an animate-always type its animator, at the timer; else for a creature type the clock's
    // phase of its phases, one second a cycle. -1 when none of those applies.
    static int carriedAnimationPhase(const ThingType& type, Timer& timer, float speed, bool creatureByClock);

    // Null, with the error logged, unless the category has a type of that id.
    static AttachedEffectPtr create(uint16_t thingId, ThingCategory category);
    // A copy with every field, its animation and waves started again and its image loaded.
    AttachedEffectPtr clone() const;

    uint16_t getId() const { return m_id; }
    uint16_t getThingId() const { return m_thingId; }
    ThingCategory getCategory() const { return m_category; }
    const std::string& getName() const { return m_name; }
    const std::string& getTexturePath() const { return m_texturePath; }

    void setSpeed(const float speed) { m_speed = toPercent(speed); }
    float getSpeed() const { return m_speed / 100.0f; }
    void setOpacity(const float opacity) { m_opacity = toPercent(opacity); }
    float getOpacity() const { return m_opacity / 100.0f; }
    void setLoop(const int8_t loop) { m_loop = loop; }
    int8_t getLoop() const { return m_loop; }
    void setDuration(const uint16_t duration) { m_duration = duration; }
    uint16_t getDuration() const { return m_duration; }
    void setDrawOrder(const uint8_t order) { m_drawOrder = order; }
    uint8_t getDrawOrder() const { return m_drawOrder; }

    void setHideOwner(const bool hide) { m_hideOwner = hide; }
    bool isHidingOwner() const { return m_hideOwner; }
    void setTransform(const bool transform) { m_transform = transform; }
    bool isTransform() const { return m_transform; }
    void setCanDrawOnUI(const bool can) { m_canDrawOnUI = can; }
    bool canDrawOnUI() const { return m_canDrawOnUI; }
    void setDisableWalkAnimation(const bool disable) { m_disableWalkAnimation = disable; }
    bool isDisabledWalkAnimation() const { return m_disableWalkAnimation; }
    void setPermanent(const bool permanent) { m_permanent = permanent; }
    bool isPermanent() const { return m_permanent; }
    void setFollowOwner(const bool follow) { m_followOwner = follow; }
    bool isFollowingOwner() const { return m_followOwner; }

    void setLight(const Light& light) { m_light = light; }
    const Light& getLight() const { return m_light; }
    void setSize(const Size& size) { m_size = size; }
    const Size& getSize() const { return m_size; }

    // Directions past the last (north-west) count as the last.
    void setDirection(uint8_t direction) { m_direction = clampDirection(direction); }
    uint8_t getDirection() const { return m_direction; }
    const DirectionEntry& getDirectionEntry() const { return m_directions[m_direction]; }
    const DirectionEntry& getDirectionEntry(uint8_t direction) const { return m_directions[clampDirection(direction)]; }
    void setOnTop(bool onTop);
    void setOffset(int16_t x, int16_t y);
    void setDirOffset(uint8_t direction, int8_t x, int8_t y, bool onTop = false);
    void setOnTopByDir(uint8_t direction, bool onTop);

    // Each restarts its wave.
    void setBounce(uint8_t minimum, uint8_t height, uint16_t speed) { setWave(m_bounce, minimum, height, speed); }
    void setPulse(uint8_t minimum, uint8_t height, uint16_t speed) { setWave(m_pulse, minimum, height, speed); }
    void setFade(uint8_t minimum, uint8_t height, uint16_t speed) { setWave(m_fade, minimum, height, speed); }
    const Wave& getBounce() const { return m_bounce; }
    const Wave& getPulse() const { return m_pulse; }
    const Wave& getFade() const { return m_fade; }

    // An unknown name leaves the effect without a shader.
    void setShader(const std::string& name);
    const PainterShaderProgramPtr& getShader() const { return m_shader; }

    // Nested effects are drawn after this one at the same point.
    void attachEffect(const AttachedEffectPtr& effect);
    const std::vector<AttachedEffectPtr>& getEffects() const { return m_effects; }

    // Draws the effect at dest when its direction's on-top flag is onTop, then its nested effects;
    // drawThings false adds only its light. Uses up loops as its phases come round.
    void draw(const Point& dest, bool onTop, LightSink* lightView, bool drawThings);

    // Slides the effect by the distance between two tiles over its duration.
    void move(const Position& from, const Position& to);
    const Point& getMoveOffset() const { return m_moveOffset; }
    // How far along the slide is, scaled: the move offset times the part of the duration passed.
    Point getMoveProgress(float scale) const;

    // The thing type shown; null for an image effect or an id its category does not have.
    const ThingTypePtr& getThingType() const;
    // The animation phase to show now: the image's frame, the type's animators, or the phase of an
    // outfit or magic effect by the clock at the effect's speed.
    int getCurrentAnimationPhase();
    // Draw side of the loop count: a new phase 0 uses up one cycle. False once the last cycle has
    // been shown, so the effect is not drawn any more and its owner lets it go.
    bool advanceLoop(int phase);
    uint8_t getLastPhase() const { return m_lastPhase; }

    const Outfit& getSavedOutfit() const { return m_savedOutfit; }
    void setSavedOutfit(const Outfit& outfit) { m_savedOutfit = outfit; }

private:
    friend class AttachedEffectManager;

    void drawSelf(const Point& dest, int phase, LightSink* lightView, bool drawThings);
    static uint8_t clampDirection(const uint8_t direction) { return direction > 7 ? 7 : direction; }
    static void setWave(Wave& wave, uint8_t minimum, uint8_t height, uint16_t speed);

    int8_t m_loop { -1 };
    uint8_t m_speed { 100 };
    uint8_t m_opacity { 100 };
    uint8_t m_lastPhase { 0 };
    uint8_t m_drawOrder { 2 };
    uint16_t m_id { 0 };
    uint16_t m_duration { 0 };
    uint32_t m_frameIndex { 0 };
    bool m_hideOwner { false };
    bool m_transform { false };
    bool m_canDrawOnUI { true };
    bool m_disableWalkAnimation { false };
    bool m_permanent { false };
    bool m_smooth { true };
    bool m_followOwner { false };
    Outfit m_savedOutfit;
    Light m_light;
    uint16_t m_thingId { 0 };
    ThingCategory m_category { ThingInvalidCategory };
    Size m_size { -1, -1 };
    Timer m_animationTimer;
    uint8_t m_direction { 0 };
    std::array<DirectionEntry, 8> m_directions {};
    std::string m_texturePath;
    Wave m_bounce;
    Wave m_pulse;
    Wave m_fade;
    PainterShaderProgramPtr m_shader;
    TexturePtr m_texture;
    std::string m_name;
    std::vector<AttachedEffectPtr> m_effects;
    Point m_moveOffset;
};
