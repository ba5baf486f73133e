/*
 * Draws a creature sprite over or under an outfit, tinted by four palette colours and shifted by a
 * record chosen from mounted state and direction. The setters only fill these records and
 * settings; draw reads them, rejects the pass that is not the record's own, and hands the adjusted
 * point and frame to drawLayers. A caller therefore draws once with onTop false and once with
 * onTop true, and one of the two does nothing. Light can be drawn apart from the sprite through
 * drawLight, which takes the same path.
 */
#include "paperdoll.h"

#include <algorithm>

#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/shadermanager.h>
#include <framework/luaengine/luainterface.h>

#include <client/things/outfit.h>
#include <client/things/thingtype.h>

namespace {

// The colour masks of a creature type's texture layers: layer n + 1 is where mask n takes its colour
// (red body, green legs, blue feet, yellow head).
constexpr int HeadLayer = 4;
constexpr int BodyLayer = 1;
constexpr int LegsLayer = 2;
constexpr int FeetLayer = 3;

} // namespace

PaperdollPtr Paperdoll::clone() const
{
    // Members are copied one by one, so a new member has to be added here or clones start with its
    // default. The timers come along too, which keeps a clone's animation in step with its source.
    auto copy = std::make_shared<Paperdoll>();
    copy->m_priority = m_priority;
    copy->m_head = m_head;
    copy->m_body = m_body;
    copy->m_legs = m_legs;
    copy->m_feet = m_feet;
    copy->m_speed = m_speed;
    copy->m_opacity = m_opacity;
    copy->m_id = m_id;
    copy->m_thingId = m_thingId;
    copy->m_addons = m_addons;
    copy->m_secondTimer = m_secondTimer;
    copy->m_onlyAddon = m_onlyAddon;
    copy->m_canDrawOnUI = m_canDrawOnUI;
    copy->m_useMountPattern = m_useMountPattern;
    copy->m_showOnMount = m_showOnMount;
    copy->m_thingType = m_thingType;
    copy->m_sizeFactor = m_sizeFactor;
    copy->m_animationTimer = m_animationTimer;
    copy->m_direction = m_direction;
    copy->m_placements = m_placements;
    copy->m_shader = m_shader;

    // What a script stored on the template (handlers such as onAttach included) comes along. Only
    // text keys are fields of an object; converting a number key in place would break the walk.
    if (const int ref = getFieldsTableRef(); ref >= 0) {
        g_lua.getRef(ref);
        g_lua.pushNil();
        // Each round starts with the key at -2 and the value at -1. Both branches must take off
        // just the value, as next needs the key to go on. A table value ends up shared by both
        // objects, not duplicated.
        while (g_lua.next(-2)) {
            if (g_lua.isString(-2) && !g_lua.isNumber(-2))
                copy->luaSetField(g_lua.toString(-2));
            else
                g_lua.pop();
        }
        g_lua.pop();
    }
    return copy;
}

void Paperdoll::setColor(const uint8_t color)
{
    m_head = m_body = m_legs = m_feet = color;
}

void Paperdoll::setColorByOutfit(const Outfit& outfit)
{
    m_head = outfit.getHead();
    m_body = outfit.getBody();
    m_legs = outfit.getLegs();
    m_feet = outfit.getFeet();
}

void Paperdoll::setOnTop(const bool onTop)
{
    for (auto& records : m_placements)
        for (Placement& placement : records)
            placement.onTop = onTop;
}

void Paperdoll::setOnTopByDir(const uint8_t direction, const bool onTop)
{
    m_placements[0][clampDirection(direction)].onTop = onTop;
}

void Paperdoll::setMountOnTopByDir(const uint8_t direction, const bool onTop)
{
    m_placements[1][clampDirection(direction)].onTop = onTop;
}

void Paperdoll::setOffset(const int16_t x, const int16_t y)
{
    // Only the offset changes here; the onTop flag of each direction stays, unlike in
    // setDirOffset, which replaces the whole record.
    for (Placement& placement : m_placements[0])
        placement.offset = { x, y };
}

void Paperdoll::setMountOffset(const int16_t x, const int16_t y)
{
    for (Placement& placement : m_placements[1])
        placement.offset = { x, y };
}

void Paperdoll::setDirOffset(const uint8_t direction, const int8_t x, const int8_t y, const bool onTop)
{
    m_placements[0][clampDirection(direction)] = { onTop, { x, y } };
}

void Paperdoll::setMountDirOffset(const uint8_t direction, const int8_t x, const int8_t y, const bool onTop)
{
    m_placements[1][clampDirection(direction)] = { onTop, { x, y } };
}

void Paperdoll::reset()
{
    m_onlyAddon = false;
    m_canDrawOnUI = true;
    m_addons = 0;
    m_sizeFactor = 1.0f;
    // Fresh records have onTop true and a zero offset, so every direction goes back above the
    // outfit.
    m_placements = {};
}

void Paperdoll::setShader(const std::string& name)
{
    m_shader = g_shaders.getShader(name);
}

int Paperdoll::getCurrentAnimationPhase()
{
    // A speed of 0 holds the animation where it starts.
    if (!m_thingType || m_speed == 0)
        return 0;
    // The speed is stored in percent, so 50 is passed as 0.5; a negative phase is raised to 0.
    return std::max(0, AttachedEffect::carriedAnimationPhase(*m_thingType, m_animationTimer, m_speed / 100.0f, true));
}

void Paperdoll::draw(const Point& dest, const int phase, const bool mounted, const bool onTop, const bool drawThings,
    const Color& color, LightSink* lightView)
{
    if (!m_thingType || (mounted && !m_showOnMount))
        return;
    const Placement& placement = getPlacement(mounted, m_direction);
    // The record belongs to one layer only; without this test the paperdoll would appear both
    // below and above the outfit.
    if (placement.onTop != onTop)
        return;
    if (!m_canDrawOnUI && g_drawPool.getCurrentType() == FOREGROUND)
        return;

    const int zPattern = mounted && m_useMountPattern ? 1 : 0;
    DrawPool* pool = g_drawPool.getCurrentPool();
    const float scale = pool ? pool->getScaleFactor() : 1.0f;
    if (drawThings) {
        if (m_shader)
            g_drawPool.setShaderProgram(m_shader, true);
        if (m_opacity < 100)
            g_drawPool.setOpacity(getOpacity(), true);
    }
    // The offset is subtracted, so positive values move the sprite left and up. It follows the
    // pool's scale, not the size factor: 8 at scale 0.5 moves it 4 pixels.
    const Point point = dest
        - Point(static_cast<int>(static_cast<float>(placement.offset.x) * scale),
            static_cast<int>(static_cast<float>(placement.offset.y) * scale));
    const int frame = phase != 0 ? phase : getCurrentAnimationPhase();

    // The size factor replaces the pool's scale for these layers only. The old scale is put back
    // afterwards, or whatever is drawn next in this pool would take the paperdoll's size.
    if (pool)
        pool->setScaleFactor(m_sizeFactor);
    drawLayers(point, frame, zPattern, drawThings, color, lightView);
    if (pool)
        pool->setScaleFactor(scale);
}

void Paperdoll::drawLayers(const Point& dest, const int phase, const int zPattern, const bool drawThings,
    const Color& color, LightSink* lightView)
{
    ThingType& type = *m_thingType;
    if (!drawThings) {
        type.draw(dest, 0, m_direction, 0, 0, phase, color, false, lightView);
        return;
    }
    if (!m_onlyAddon)
        type.draw(dest, 0, m_direction, 0, 0, phase, color, true, lightView);

    // The colour masks take the outfit palette's colours, as an outfit's own masks do.
    const std::pair<int, uint8_t> masks[]
        = { { HeadLayer, m_head }, { BodyLayer, m_body }, { LegsLayer, m_legs }, { FeetLayer, m_feet } };
    for (int y = 0; y < type.getNumPatternY(); ++y) {
        // Pattern 0 is the body and is skipped for addon-only paperdolls. The others each need
        // their bit: with m_addons 2, pattern 1 tests bit 0 and is skipped, while pattern 2 tests
        // bit 1 and draws.
        if (y == 0 ? m_onlyAddon : (m_addons & (1u << (y - 1))) == 0)
            continue;
        if (m_shader)
            g_drawPool.setShaderProgram(m_shader, true);
        type.draw(dest, 0, m_direction, y, zPattern, phase, color, true, nullptr);
        // A type with a single layer has no colour masks, so its pattern is finished here.
        if (type.getLayers() <= 1)
            continue;
        // Multiplying tints the pattern just drawn instead of covering it. The mode is reset after
        // the masks, as the next addon pattern has to be drawn normally first.
        g_drawPool.setCompositionMode(Painter::CompositionModeMultiply);
        for (const auto& [layer, index] : masks)
            type.draw(dest, layer, m_direction, y, zPattern, phase, getOutfitColor(index), true, nullptr);
        g_drawPool.resetCompositionMode();
    }
}

void Paperdoll::drawLight(const Point& dest, const bool mounted, LightSink* lightView)
{
    if (!lightView)
        return;
    // Passing the record's own onTop value means the layer test in draw cannot reject the call, so
    // one call is enough for the light.
    draw(dest, 0, mounted, getPlacement(mounted, m_direction).onTop, false, Color::white, lightView);
}
