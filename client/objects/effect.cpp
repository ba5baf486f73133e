/*
 * Times a magic effect from its appearance to its removal and draws it in between. The id has to
 * be set first, because the position patterns and the duration are both read from its type.
 * onAppear then starts the timer that the frames and the delay from waitFor are measured on, and
 * schedules the removal. Drawing derives the frame from the time elapsed, so nothing advances the
 * animation between draws. GameEnhancedAnimations decides whether duration and frames come from
 * the type's animator or from a fixed time per frame.
 */
#include "effect.h"

#include <algorithm>

#include <framework/core/logger.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <client/things/animator.h>
#include <client/things/thingtypemanager.h>

#include "thingworld.h"

namespace {

// A remainder in 0..n-1 whatever the sign of the value; a count below 1 counts as 1.
int wrap(const int value, const int count)
{
    const int n = std::max(count, 1);
    // The remainder takes the sign of the value: -1 % 4 is -1, which the next line lifts to 3.
    const int r = value % n;
    return r < 0 ? r + n : r;
}

} // namespace

bool Effect::isValidId(const uint32_t id)
{
    return id > 0 && id < g_things.getThingTypes(ThingCategoryEffect).size();
}

void Effect::setId(const uint32_t id)
{
    // Tested at full width before the cast: cut to 16 bits first, 65537 would pass as id 1.
    if (isValidId(id))
        m_id = static_cast<uint16_t>(id);
}

const ThingTypePtr& Effect::getThingType() const
{
    return g_things.getThingType(m_id, ThingCategoryEffect);
}

void Effect::setPosition(const Position& position, const uint8_t stackPos)
{
    Thing::setPosition(position, stackPos);
    if (m_id == 0)
        return;
    const int patternsX = getNumPatternX();
    const int patternsY = getNumPatternY();
    if (patternsX == 0 || patternsY == 0) {
        g_logger.warning("Failed to send magic effect {}. No sprites declared.", m_id);
        return;
    }
    m_patternX = static_cast<uint8_t>(wrap(position.x, patternsX));
    m_patternY = static_cast<uint8_t>(wrap(position.y, patternsY));
}

uint16_t Effect::ticksPerFrame() const
{
    const uint16_t ticks = g_gameConfig.getEffectTicksPerFrame();
    return m_id == SlowEffectId ? static_cast<uint16_t>(ticks * 4) : ticks;
}

void Effect::onAppear()
{
    if (!g_gameFeatures.getFeature(Qrv::GameEnhancedAnimations)) {
        m_duration = static_cast<uint16_t>(ticksPerFrame() * std::max(getAnimationPhases(), 0));
    } else {
        const AnimatorPtr animator = getIdleAnimator();
        if (!animator)
            return;
        m_duration = static_cast<uint16_t>(animator->getTotalDuration());
        if (animator->getLoopCount() == 0 || animator->getLoopCount() == -1)
            m_permanent = true;
    }
    m_animationTimer.restart();
    // A permanent effect gets no removal event, so setPermanent has to come before this call to
    // prevent one.
    if (m_permanent)
        return;
    // The captured pointer keeps the effect alive until the event runs, even if its tile has
    // dropped it by then.
    const auto self = std::static_pointer_cast<Effect>(shared_from_this());
    g_dispatcher.scheduleEvent([self] { ThingWorld::removeThing(self); }, m_duration);
}

bool Effect::waitFor(const EffectPtr& other)
{
    if (!other)
        return false;
    const int64_t elapsed = other->m_animationTimer.ticksElapsed();
    const AnimatorPtr animator = getIdleAnimator();
    const int ticks = animator ? animator->getMinDuration() : g_gameConfig.getEffectTicksPerFrame();
    // Whole thirds only: 8 phases of 100 ms give 2 * 100 = 200 ms, and fewer than three phases
    // give 0.
    const int threshold = static_cast<uint8_t>(getAnimationPhases() / 3) * ticks;
    if (!(threshold < elapsed))
        return false;

    const ThingWorld::FrameLoad load = ThingWorld::getFrameLoad();
    const bool optimized = load.forcedEffectOptimization || ThingWorld::isUnderLoad();
    const double factor = optimized ? 1.5 : 3.0;
    // With a duration of 800 ms and 250 ms elapsed, the wait is 266 - 250 = 16 ms, or 533 - 250 =
    // 283 ms when optimized. A share already passed comes out negative and is clamped to 0, so
    // drawing starts at once.
    const int64_t start = static_cast<int64_t>(other->m_duration / factor) - elapsed;
    m_timeToStartDrawing = static_cast<uint16_t>(std::clamp<int64_t>(start, 0, UINT16_MAX));
    return true;
}

int Effect::currentFrame()
{
    if (!canAnimate())
        return 0;
    if (!g_gameFeatures.getFeature(Qrv::GameEnhancedAnimations)) {
        const int ticks = std::max<int>(ticksPerFrame(), 1);
        const int64_t frame = m_animationTimer.ticksElapsed() / ticks;
        // The last frame is held if a draw comes after the duration but before the removal: 4
        // phases of 100 ms at 450 ms give 4, capped to 3.
        return static_cast<int>(std::min<int64_t>(frame, std::max(getAnimationPhases() - 1, 0)));
    }
    const AnimatorPtr animator = getIdleAnimator();
    return animator ? animator->getPhaseAt(m_animationTimer, 1.0f) : -1;
}

void Effect::draw(const Point& dest, const bool drawThings, LightSink* lightView)
{
    if (!canDraw(Color::white) || isOwnerHidden())
        return;
    // The wait runs on the same timer as the frames, so drawing begins with the frame due by then,
    // not with the first.
    if (m_animationTimer.ticksElapsed() < m_timeToStartDrawing)
        return;
    // The type and its pattern counts are tested before any remainder is taken by them.
    const ThingTypePtr& type = getThingType();
    if (!type || type->isNull() || type->getAnimationPhases() == 0)
        return;
    const int frame = currentFrame();
    if (frame < 0)
        return;

    const int patternsX = std::max(type->getNumPatternX(), 1);
    const int patternsY = std::max(type->getNumPatternY(), 1);
    const Position& centre = ThingWorld::getCentralPosition();
    const int dx = m_position.x - centre.x;
    const int dy = m_position.y - centre.y;
    int patternX = 0;
    int patternY = 0;
    if (!g_gameFeatures.getFeature(Qrv::GameSignedEffectPattern)) {
        // The unsigned form wraps like the server's sprites expect; the result is brought into
        // range for types of three or more x patterns, where it could fall below 0.
        const auto ux = static_cast<uint32_t>(patternsX);
        // The x pattern runs against the distance: with 4 patterns, dx of 0, 1 and 2 ends as 1, 0
        // and 3.
        patternX = 1 - static_cast<int>(ux + static_cast<uint32_t>(dx) % ux);
        if (patternX < 0)
            patternX += patternsX;
        patternX = wrap(patternX, patternsX);
        patternY = static_cast<int>(static_cast<uint32_t>(dy) % static_cast<uint32_t>(patternsY));
    } else {
        // The two forms differ below 0 when the count is no power of two: for -1 and 3 patterns
        // the unsigned remainder is 0, this one 2.
        patternX = wrap(dx, patternsX);
        patternY = wrap(dy, patternsY);
    }

    if (drawThings && g_drawPool.getCurrentType() == MAP && m_kind < ThingWorld::EffectKinds) {
        const float alpha = ThingWorld::getEffectAlpha(m_kind);
        if (alpha < 1.0f)
            g_drawPool.setOpacity(alpha, true);
    }
    if (drawThings && m_shaderId != 0) {
        if (const PainterShaderProgramPtr shader = getShader())
            g_drawPool.setShaderProgram(shader, true);
    }
    type->draw(dest, 0, patternX, patternY, 0, frame, Color::white, drawThings, lightView);
}
