// A magic effect shown on a tile for a while: a thing of the effect category, made by the protocol's
// effect messages (or a script) and kept in the tile's effect list. It plays its animation once and
// removes itself from the map through a dispatcher event that holds it. Logic thread only.
#pragma once

#include <cstdint>

#include <framework/core/timer.h>

#include "thing.h"

class Effect : public Thing
{
public:
    // Ids outside the loaded effect types, and 0, leave the id as it was.
    void setId(uint32_t id) override;
    // Also picks the sprite patterns by position.
    void setPosition(const Position& position, uint8_t stackPos = 0) override;
    bool isEffect() const override { return true; }
    const ThingTypePtr& getThingType() const override;

    // Starts the animation and the removal after its duration.
    void onAppear() override;
    // Called by a tile for a new effect where the older one plays: whether the older one has run
    // past a third of its phases, in which case this one starts drawing only when the older has
    // played a share of its duration.
    bool waitFor(const EffectPtr& other);
    void draw(const Point& dest, bool drawThings = true, LightSink* lightView = nullptr) override;

    // The source of the effect (0 to 4), which picks its opacity.
    void setKind(const uint8_t kind) { m_kind = kind; }
    uint8_t getKind() const { return m_kind; }
    void setPermanent(const bool permanent) { m_permanent = permanent; }
    bool isPermanent() const { return m_permanent; }
    uint16_t getDuration() const { return m_duration; }
    uint16_t getTimeToStartDrawing() const { return m_timeToStartDrawing; }
    int64_t getElapsed() const { return m_animationTimer.ticksElapsed(); }

    // Whether the loaded effect types hold the id (never 0).
    static bool isValidId(uint32_t id);
    // The effect whose frames run four times slower without enhanced animations.
    static constexpr uint16_t SlowEffectId = 33;

private:
    uint16_t ticksPerFrame() const;
    // The frame for the time played, or -1 for none to draw.
    int currentFrame();

    Timer m_animationTimer;
    uint16_t m_duration { 0 };
    uint16_t m_timeToStartDrawing { 0 };
    uint8_t m_kind { 0 };
    bool m_permanent { false };
};
