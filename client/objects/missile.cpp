/*
 * Turns a shot between two squares into a timed slide of one sprite. setPath fixes the sprite
 * pattern, the whole pixel delta and the duration once and restarts the timer; nothing is updated
 * per frame after that. Each draw derives the current offset from the timer and adds it to the
 * point it is given.
 */
#include "missile.h"

#include <cmath>

#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>

#include <client/core/gameconfig.h>
#include <client/things/thingtypemanager.h>

#include "thingworld.h"

namespace {

// The sprite pattern (x, y) of each flight direction, in the order of Qrv::Direction; the last row
// serves InvalidDirection and anything above it.
constexpr uint8_t DirectionPatterns[9][2] = {
    { 1, 0 }, // North
    { 2, 1 }, // East
    { 1, 2 }, // South
    { 0, 1 }, // West
    { 2, 0 }, // NorthEast
    { 2, 2 }, // SouthEast
    { 0, 2 }, // SouthWest
    { 0, 0 }, // NorthWest
    { 1, 1 }, // InvalidDirection
};

} // namespace

bool Missile::isValidId(const uint32_t id)
{
    return id > 0 && id < g_things.getThingTypes(ThingCategoryMissile).size();
}

void Missile::setId(const uint32_t id)
{
    // The check comes before the narrowing to 16 bits; the other way round, 65537 would pass as 1.
    m_id = isValidId(id) ? static_cast<uint16_t>(id) : 0;
}

const ThingTypePtr& Missile::getThingType() const
{
    return g_things.getThingType(m_id, ThingCategoryMissile);
}

void Missile::setDirection(const Qrv::Direction direction)
{
    m_direction = direction;
    // The row is capped because a larger value would index past the table; m_direction still keeps
    // the value as given.
    const size_t row = direction > Qrv::InvalidDirection ? Qrv::InvalidDirection : direction;
    m_patternX = DirectionPatterns[row][0];
    m_patternY = DirectionPatterns[row][1];
}

void Missile::setPath(const Position& from, const Position& to)
{
    setPosition(from);
    m_source = from;
    m_destination = to;
    const auto self = std::static_pointer_cast<Missile>(shared_from_this());
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    // Floors are not compared, so positions that differ only in z count as the same square.
    if (dx == 0 && dy == 0) {
        g_dispatcher.addEvent([self] { ThingWorld::removeThing(self); });
        return;
    }

    setDirection(getDirectionFromPos(from, to));
    const float length = std::sqrt(static_cast<float>(dx) * dx + static_cast<float>(dy) * dy);
    // Four times the distance takes twice the time: 3 by 4 squares give length 5 and about 4.47
    // times the ticks per frame.
    m_duration = std::sqrt(length) * 2.0f * g_gameConfig.getMissileTicksPerFrame();
    const float spriteSize = g_gameConfig.getSpriteSize();
    m_delta = Point(static_cast<int>(spriteSize * dx), static_cast<int>(spriteSize * dy));
    m_timer.restart();
    m_distance = static_cast<uint8_t>(static_cast<int>(length));
    g_dispatcher.scheduleEvent([self] { ThingWorld::removeThing(self); }, static_cast<int>(m_duration));
}

Point Missile::getDrawOffset(const float scale) const
{
    // Without a duration the missile counts as arrived, which also avoids dividing by zero.
    const float fraction = m_duration > 0.0f ? static_cast<float>(m_timer.ticksElapsed()) / m_duration : 1.0f;
    const auto along = [&](const int delta) {
        // Cut to whole unscaled pixels first, then scaled: a delta of 96 at fraction 0.34 gives
        // 32, and 16 at scale 0.5.
        return static_cast<int>(static_cast<float>(static_cast<int>(delta * fraction)) * scale);
    };
    return { along(m_delta.x), along(m_delta.y) };
}

void Missile::draw(const Point& dest, const bool drawThings, LightSink* lightView)
{
    if (!canDraw(Color::white) || isOwnerHidden())
        return;
    const ThingTypePtr& type = getThingType();
    if (!type || type->isNull() || type->getAnimationPhases() == 0)
        return;

    const bool onMap = g_drawPool.getCurrentType() == MAP;
    float scale = 1.0f;
    if (onMap) {
        g_drawPool.setDrawOrder(3);
        const float alpha = m_kind == 0 ? ThingWorld::getMissileAlpha() : ThingWorld::getEffectAlpha(m_kind);
        if (drawThings && alpha < 1.0f)
            g_drawPool.setOpacity(alpha, true);
    }
    if (const DrawPool* pool = g_drawPool.getCurrentPool())
        scale = pool->getScaleFactor();
    if (drawThings && m_shaderId != 0) {
        if (const PainterShaderProgramPtr shader = getShader())
            g_drawPool.setShaderProgram(shader, true);
    }
    type->draw(dest + getDrawOffset(scale), 0, m_patternX, m_patternY, 0, 0, Color::white, drawThings, lightView);
    if (onMap)
        g_drawPool.setDrawOrder(0);
}
