/*
 * Works out which animation phase an effect shows, counts its loops and draws it with its nested
 * effects. Drawing filters by layer, gets the phase, asks whether a cycle is left, and then sets
 * pool state, draws a thing or a texture and puts the state back. One timer serves both the slide
 * across tiles and the animation, while bounce, pulse and fade have their own. Drawing therefore
 * changes the effect: it can move the loop count on and restart the timer.
 */
#include "attachedeffect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/graphics/animatedtexture.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/paintershaderprogram.h>
#include <framework/graphics/shadermanager.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>

#include <client/core/gameconfig.h>
#include <client/things/animator.h>
#include <client/things/thingtypemanager.h>

namespace {

bool isValidThing(const uint16_t thingId, const ThingCategory category)
{
    // The category is tested first because it selects the table whose size is read next. Id 0
    // stands for no thing, so a table of 100 entries allows 1 to 99.
    return category < ThingLastCategory && thingId != 0 && thingId < g_things.getThingTypes(category).size();
}

} // namespace

// A triangle wave between minimum and minimum + height, both scaled. With minimum 10, height 20,
// speed 100 and scale 1 it gives 10 at 0 ms, 30 at 20 ms, 20 at 30 ms and 10 again at 40 ms.
float AttachedEffect::Wave::value(const float scale) const
{
    const float h = height * scale;
    // Also keeps the division below away from zero.
    if (speed == 0)
        return minimum * scale;
    // A higher speed value means a slower wave: 200 divides the elapsed time by 2.
    const auto t = static_cast<int64_t>(timer.ticksElapsed() / (speed / 100.0));
    // At small view scales 2h truncates to 0: a period of at least one tick keeps the modulo
    // defined, and the wave then stays at its minimum.
    const int64_t period = std::max<int64_t>(1, static_cast<int64_t>(2 * h));
    return h - std::abs(h - static_cast<float>(t % period)) + minimum * scale;
}

AttachedEffect::AttachedEffect()
{
    // The owner's outfit is saved here only while a transform effect is attached.
    m_savedOutfit.setCategory(ThingInvalidCategory);
}

AttachedEffectPtr AttachedEffect::create(const uint16_t thingId, const ThingCategory category)
{
    // Callers get null for a bad id or category and must check for it.
    if (!isValidThing(thingId, category)) {
        g_logger.error("AttachedEffectManager::getInstance({}, {}): invalid thing with id or category.", thingId,
            static_cast<int>(category));
        return nullptr;
    }
    auto effect = std::make_shared<AttachedEffect>();
    effect->m_thingId = thingId;
    effect->m_category = category;
    return effect;
}

AttachedEffectPtr AttachedEffect::clone() const
{
    // Fields are copied by hand, so a new field that is not added here has its default value in
    // clones.
    auto copy = std::make_shared<AttachedEffect>();
    copy->m_loop = m_loop;
    copy->m_speed = m_speed;
    copy->m_opacity = m_opacity;
    copy->m_lastPhase = m_lastPhase;
    copy->m_drawOrder = m_drawOrder;
    copy->m_id = m_id;
    copy->m_duration = m_duration;
    copy->m_hideOwner = m_hideOwner;
    copy->m_transform = m_transform;
    copy->m_canDrawOnUI = m_canDrawOnUI;
    copy->m_disableWalkAnimation = m_disableWalkAnimation;
    copy->m_permanent = m_permanent;
    copy->m_smooth = m_smooth;
    copy->m_followOwner = m_followOwner;
    copy->m_savedOutfit = m_savedOutfit;
    copy->m_light = m_light;
    copy->m_thingId = m_thingId;
    copy->m_category = m_category;
    copy->m_size = m_size;
    copy->m_direction = m_direction;
    copy->m_directions = m_directions;
    copy->m_texturePath = m_texturePath;
    copy->m_bounce = m_bounce;
    copy->m_pulse = m_pulse;
    copy->m_fade = m_fade;
    copy->m_shader = m_shader;
    copy->m_name = m_name;
    // Copies the list but not the effects in it: nested effects are shared with the original,
    // along with their timers and loop counts.
    copy->m_effects = m_effects;
    copy->m_moveOffset = m_moveOffset;
    // A fresh copy starts its own animation.
    copy->m_frameIndex = 0;
    copy->m_animationTimer.restart();
    // The waves were copied whole, with the original's running timers; without the restarts the
    // copy would begin in mid-wave.
    copy->m_bounce.timer.restart();
    copy->m_pulse.timer.restart();
    copy->m_fade.timer.restart();
    if (!m_texturePath.empty())
        copy->m_texture = g_textures.getTexture(m_texturePath, m_smooth);
    return copy;
}

uint8_t AttachedEffect::toPercent(const float value)
{
    // Percent in 8 bits, as scripts have always stored them; negative or NaN values give 0.
    const float percent = value * 100.0f;
    // Written as a negated comparison because any comparison with NaN is false; a plain "percent
    // <= 0" would let NaN through to the cast.
    if (!(percent > 0.0f))
        return 0;
    // The narrowing keeps the low 8 bits: 0.5 is stored as 50, but 3.0 becomes 300 and is stored
    // as 44.
    return static_cast<uint8_t>(static_cast<uint32_t>(std::min(percent, 4294967295.0f)));
}

void AttachedEffect::setOnTop(const bool onTop)
{
    for (auto& entry : m_directions)
        entry.onTop = onTop;
}

void AttachedEffect::setOffset(const int16_t x, const int16_t y)
{
    for (auto& entry : m_directions)
        entry.offset = { x, y };
}

// Offsets per direction are 8 bits wide, -128 to 127, while setOffset takes 16 bits for all
// directions at once.
void AttachedEffect::setDirOffset(const uint8_t direction, const int8_t x, const int8_t y, const bool onTop)
{
    auto& entry = m_directions[clampDirection(direction)];
    entry.offset = { x, y };
    entry.onTop = onTop;
}

void AttachedEffect::setOnTopByDir(const uint8_t direction, const bool onTop)
{
    m_directions[clampDirection(direction)].onTop = onTop;
}

void AttachedEffect::setWave(Wave& wave, const uint8_t minimum, const uint8_t height, const uint16_t speed)
{
    wave.minimum = minimum;
    wave.height = height;
    wave.speed = speed;
    // Elapsed time 0 is the bottom of the wave, so a newly set wave starts from its minimum.
    wave.timer.restart();
}

void AttachedEffect::setShader(const std::string& name)
{
    m_shader = g_shaders.getShader(name);
}

void AttachedEffect::attachEffect(const AttachedEffectPtr& effect)
{
    // An effect nested in itself would make draw recurse without end.
    if (effect && effect.get() != this)
        m_effects.push_back(effect);
}

void AttachedEffect::move(const Position& from, const Position& to)
{
    const int spriteSize = g_gameConfig.getSpriteSize();
    // The distance in pixels: with a sprite size of 32, going from x = 100 to x = 103 gives 96.
    m_moveOffset = { (to.x - from.x) * spriteSize, (to.y - from.y) * spriteSize };
    // The slide is measured on the animation timer, so a move also starts the animation over.
    m_animationTimer.restart();
}

Point AttachedEffect::getMoveProgress(const float scale) const
{
    if (m_moveOffset.isNull())
        return {};
    // Without a duration the slide is over at once.
    const float progress
        = m_duration == 0 ? 1.0f : std::min(1.0f, static_cast<float>(m_animationTimer.ticksElapsed()) / m_duration);
    // With a duration of 500, 250 elapsed and an offset of 96, the slide stands at 48 at scale 1.
    // Progress stops at 1, so the effect then rests at its target.
    return { static_cast<int>(scale * progress * m_moveOffset.x), static_cast<int>(scale * progress * m_moveOffset.y) };
}

const ThingTypePtr& AttachedEffect::getThingType() const
{
    // The method returns a reference, so the null result has to be an object that outlives the
    // call.
    static const ThingTypePtr none;
    if (m_thingId == 0 || !isValidThing(m_thingId, m_category))
        return none;
    return g_things.getThingTypes(m_category)[m_thingId];
}

// Sources are tried in order: the texture's own frames, the phase carried by the type, then plain
// frame counting for effect things. Whatever is left stands still at phase 0.
int AttachedEffect::getCurrentAnimationPhase()
{
    if (m_texture) {
        if (!m_texture->isAnimatedTexture())
            return 0;
        // The returned frame is not needed here; the call is made for the index in m_frameIndex,
        // read on the next line.
        static_cast<AnimatedTexture&>(*m_texture).get(m_frameIndex, m_animationTimer);
        return static_cast<int>(m_frameIndex);
    }

    const ThingTypePtr& type = getThingType();
    // A speed of 0 holds the animation where it starts.
    if (!type || m_speed == 0)
        return 0;
    const float speed = m_speed / 100.0f;
    const int carried = carriedAnimationPhase(
        *type, m_animationTimer, speed, m_category == ThingCategoryCreature && type->isAnimateAlways());
    // A negative result means that the type has no animation of this kind, and the frame counting
    // below decides.
    if (carried >= 0)
        return carried;

    const int phases = type->getAnimationPhases();
    if (phases < 1)
        return 0;
    if (m_category == ThingCategoryEffect) {
        // A configured 100 ticks per frame at speed 2 gives 50 per phase, so 120 ms is phase 2. At
        // least one tick avoids a division by zero at high speeds.
        const auto ticks = std::max<int64_t>(1, static_cast<int64_t>(g_gameConfig.getEffectTicksPerFrame() / speed));
        const auto phase = static_cast<int>(std::min<int64_t>(m_animationTimer.ticksElapsed() / ticks, phases - 1));
        // Reaching the last phase restarts the timer, so the count begins again from 0;
        // advanceLoop takes that return to 0 as the end of a cycle.
        if (phase >= phases - 1)
            m_animationTimer.restart();
        return phase;
    }
    return 0;
}

// An idle animator comes first, then the general animator of a type that always animates, then the
// clock for creatures if asked for; -1 when none applies. speed must not be 0, as the clock branch
// divides by it.
int AttachedEffect::carriedAnimationPhase(
    const ThingType& type, Timer& timer, const float speed, const bool creatureByClock)
{
    if (const AnimatorPtr& idle = type.getIdleAnimator())
        return idle->getPhaseAt(timer, speed);
    if (type.isAnimateAlways())
        if (const AnimatorPtr& animator = type.getAnimator())
            return animator->getPhaseAt(timer, speed);
    const int phases = type.getAnimationPhases();
    if (!creatureByClock || type.getCategory() != ThingCategoryCreature || phases < 1)
        return -1;
    // One full cycle takes a second at speed 1: 4 phases last 250 ms each, and a clock of 2600
    // gives 600 / 250 = phase 2. The global clock keeps creatures with equal phases and speed in
    // step, whatever their timers say.
    const int64_t ticks = std::max<int64_t>(1, std::lround(1000.0 / phases / speed));
    return static_cast<int>((g_clock.millis() % (phases * ticks)) / ticks);
}

bool AttachedEffect::advanceLoop(const int phase)
{
    if (m_loop < 0)
        return true;
    // The last cycle is over; the owner lets go of the effect at its next poll, and the count
    // must not run on into -1, which would mean forever.
    if (m_loop == 0)
        return false;
    // Several draws within one phase count once, so the loop count does not depend on the frame
    // rate.
    if (phase == m_lastPhase)
        return true;
    m_lastPhase = static_cast<uint8_t>(phase);
    if (phase != 0)
        return true;
    // A change to phase 0 ends a cycle. With 2 loops the first return to 0 leaves 1 and drawing
    // goes on; the second leaves 0 and gives false, so a third cycle is not drawn.
    return --m_loop != 0;
}

void AttachedEffect::draw(const Point& dest, const bool onTop, LightSink* lightView, const bool drawThings)
{
    // A transform effect draws nothing at all, and its nested effects are skipped with it.
    if (m_transform)
        return;
    const ThingTypePtr& type = m_thingId != 0 ? getThingType() : nullptr;
    if (type || m_texture) {
        // The returns in this block also skip the nested effects: they appear only in the pass for
        // their parent's layer, and there their own layer is tested too. An effect with neither
        // type nor texture goes straight to them.
        if (getDirectionEntry().onTop != onTop)
            return;
        if (!m_canDrawOnUI && g_drawPool.getCurrentType() == FOREGROUND)
            return;
        const int phase = getCurrentAnimationPhase();
        if (!advanceLoop(phase))
            return;
        if (type && (type->isNull() || type->getAnimationPhases() == 0))
            return;
        drawSelf(dest, phase, lightView, drawThings);
    }
    if (drawThings) {
        for (const AttachedEffectPtr& effect : m_effects)
            effect->draw(dest, onTop, lightView, true);
    }
}

void AttachedEffect::drawSelf(const Point& dest, const int phase, LightSink* lightView, const bool drawThings)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    // The factor before any pulse. Offset, slide and bounce below use it, and it is what the pool
    // gets back at the end.
    const float scale = pool ? pool->getScaleFactor() : 1.0f;
    if (drawThings) {
        if (m_shader)
            g_drawPool.setShaderProgram(m_shader, true);
        if (m_opacity < 100)
            g_drawPool.setOpacity(getOpacity(), true);
        // A pulse value of 30 at scale 1 raises the factor to 1.3 while the effect is drawn.
        if (m_pulse.isActive() && pool)
            pool->setScaleFactor(scale + m_pulse.value(scale) / 100.0f);
        if (m_fade.isActive())
            g_drawPool.setOpacity(std::clamp(m_fade.value(scale) / 100.0f, 0.0f, 1.0f));
    }

    const Point& offset = getDirectionEntry().offset;
    // The offset is subtracted, so positive values shift the effect left and up.
    Point point = dest - Point(static_cast<int>(scale * offset.x), static_cast<int>(scale * offset.y));
    point += getMoveProgress(scale);
    if (m_bounce.isActive()) {
        const int lift = static_cast<int>(m_bounce.value(scale));
        point -= Point(lift, lift);
    }

    // The light is placed at dest, not at the shifted point, so it does not follow offset, slide
    // or bounce. It is added in light-only passes too.
    if (lightView && m_light.intensity > 0)
        lightView->addLightSource(dest, m_light, 1.0f);

    const bool onMap = pool && g_drawPool.getCurrentType() == MAP;
    // Saved so that the effect's order does not carry over to whatever the map pool draws next.
    const uint8_t order = pool ? pool->getDrawOrder() : 0;
    if (onMap)
        pool->setDrawOrder(m_drawOrder);
    // A valid thing takes precedence; the texture is drawn only when there is none.
    if (const ThingTypePtr& type = getThingType(); type && m_thingId != 0) {
        type->draw(point, 0, m_direction, 0, 0, phase, Color::white, drawThings, lightView);
    } else if (m_texture && drawThings) {
        TexturePtr texture = m_texture;
        if (m_texture->isAnimatedTexture())
            texture = static_cast<AnimatedTexture&>(*m_texture).get(m_frameIndex, m_animationTimer);
        if (texture) {
            const Size textureSize = texture->getSize();
            // A set size counts only if both sides are positive, otherwise the texture's own size
            // is used. At scale 0.5 a size of 64 by 64 is drawn as 32 by 32.
            const Size size = m_size.width() > 0 && m_size.height() > 0 ? m_size : textureSize;
            const Rect rect(point,
                Size(static_cast<int>(scale * static_cast<float>(size.width())),
                    static_cast<int>(scale * static_cast<float>(size.height()))));
            g_drawPool.addTexturedRect(rect, texture, Rect(Point(), textureSize), Color::white);
        } else if (pool) {
            // No rect is added in this case, so the state set for a single draw above is dropped
            // here instead of reaching the next one.
            pool->resetOnlyOnce();
        }
    }
    if (onMap)
        pool->setDrawOrder(order);

    // Undoes the pulse and fade set at the top under the same conditions; both blocks must change
    // together, or the state leaks into later draws.
    if (drawThings) {
        if (m_pulse.isActive() && pool)
            pool->setScaleFactor(scale);
        if (m_fade.isActive())
            g_drawPool.resetOpacity();
    }
}
