/*
 * Holds the state common to all things and answers questions about them from their thing type.
 * Subclasses supply the type through getThingType, and the getters here check hasType before using
 * it, falling back to a neutral value. Position changes go through setPosition, which tells the
 * subclass by onPositionChange. Marks, highlights and scaling are worked out from the clock at
 * each call, so nothing has to update them between frames.
 */
#include "thing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/core/stats.h>
#include <framework/graphics/paintershaderprogram.h>
#include <framework/graphics/shadermanager.h>

#include <client/core/gamefeatures.h>
#include <client/things/animator.h>

#include "thingworld.h"

namespace {

// The getters that return references need an object that outlives the call when a thing has no
// type; these serve all such things.
const MarketData NoMarketData;
const std::vector<NPCData> NoNpcSaleData;

// The alpha of marks and highlights pulses between 0.1 and 0.6 once a second.
Color pulsing(Color color)
{
    // A triangle wave: 0 ms gives 0.6, 250 gives 0.35, 500 gives 0.1, then it climbs back. The
    // colour's own alpha is ignored.
    const int64_t ms = g_clock.millis() % 1000;
    const float alpha = static_cast<float>(std::abs(ms - 500)) / 1000.0f + 0.1f;
    return Color(color.r(), color.g(), color.b(), alpha);
}

} // namespace

Thing::Thing()
{
    g_stats.addThing();
}

Thing::~Thing()
{
    g_stats.removeThing();
}

// Assigns the fields directly, so onPositionChange is not called for the new position. A field
// added to Thing needs a line both here and in resetThingFields, or copied and reset things keep a
// stale value.
void Thing::copyThingFields(const Thing& other)
{
    m_markedColor = other.m_markedColor;
    m_highlightColor = other.m_highlightColor;
    m_scaleTimer = other.m_scaleTimer;
    m_scaleDuration = other.m_scaleDuration;
    m_scalePercent = other.m_scalePercent;
    m_position = other.m_position;
    m_id = other.m_id;
    m_stackPos = other.m_stackPos;
    m_patternX = other.m_patternX;
    m_patternY = other.m_patternY;
    m_patternZ = other.m_patternZ;
    m_shaderId = other.m_shaderId;
    m_drawable = other.m_drawable;
    m_canAnimate = other.m_canAnimate;
}

void Thing::resetThingFields()
{
    // The initial values of the fields' declarations.
    m_markedColor = Color::white;
    m_highlightColor = Color::white;
    m_scaleTimer = Timer();
    m_scaleDuration = 0;
    m_scalePercent = 100;
    m_position = Position();
    m_id = 0;
    m_stackPos = -1;
    m_patternX = 0;
    m_patternY = 0;
    m_patternZ = 0;
    m_shaderId = 0;
    m_drawable = true;
    m_canAnimate = true;
}

void Thing::setPosition(const Position& position, uint8_t /*stackPos*/)
{
    if (m_position == position)
        return;
    // Saved before the assignment, because the hook runs when m_position is already the new one
    // and still needs to know where the thing was.
    const Position oldPosition = m_position;
    m_position = position;
    onPositionChange(position, oldPosition);
}

int Thing::getStackPos() const
{
    // Items in containers and inventory slots keep their slot in z.
    if (m_position.x == 65535 && isItem())
        return m_position.z;
    if (m_stackPos >= 0)
        return m_stackPos;
    g_logger.traceError("got a thing with invalid stackpos");
    return -1;
}

ContainerPtr Thing::getParentContainer() const
{
    if (m_position.x != 65535 || (m_position.y & 0x40) == 0)
        return nullptr;
    // Clearing the marker bit leaves the container id: y 0x43 asks for container 3.
    return ThingWorld::getOpenContainer(m_position.y & ~0x40);
}

int Thing::getStackPriority() const
{
    if (g_gameFeatures.getClientVersion() <= 800 && isSplash())
        return 0;
    // The checks run from lowest priority up, so a type with several of these flags gets the first
    // that matches. Creatures skip them and get 4 whatever their type says.
    if (hasType() && !isCreature()) {
        const ThingType& type = *getThingType();
        if (type.isGround())
            return 0;
        if (type.isGroundBorder())
            return 1;
        if (type.isOnBottom())
            return 2;
        if (type.isOnTop())
            return 3;
    }
    return isCreature() ? 4 : 5;
}

bool Thing::isCommon() const
{
    return !isCreature() && !isGround() && !isGroundBorder() && !isOnTop() && !isOnBottom();
}

void Thing::setMarked(const Color& color)
{
    if (m_markedColor.rgba() != color.rgba())
        m_markedColor = color;
}

Color Thing::getMarkedColor() const
{
    // White stands for no mark, so setMarked(Color::white) is how a mark is taken off.
    return isMarked() ? pulsing(m_markedColor) : Color::white;
}

void Thing::setHighlight(const Color& color)
{
    if (m_highlightColor.rgba() != color.rgba())
        m_highlightColor = color;
}

Color Thing::getHighlightColor() const
{
    return isHighlighted() ? pulsing(m_highlightColor) : Color::white;
}

void Thing::setScaleFactor(const float scale, const uint16_t duration)
{
    m_scalePercent = static_cast<uint16_t>(static_cast<int>(scale * 100));
    m_scaleDuration = duration;
    m_scaleTimer.restart();
}

float Thing::getScaleFactor() const
{
    if (m_scalePercent == 100)
        return 1.0f;
    if (m_scaleDuration == 0)
        return m_scalePercent / 100.0f;
    // With scale 2 over 1000 ms, 250 ms give 0.25 * 200 = 50, a factor of 0.5. The minimum holds
    // it at 2 once the time is up.
    const float grown = static_cast<float>(m_scaleTimer.ticksElapsed()) / m_scaleDuration * m_scalePercent;
    return std::min<float>(m_scalePercent, grown) / 100.0f;
}

void Thing::setShader(const std::string& name)
{
    // Reset first, so an empty or unknown name also drops the previous shader. Only the id is
    // kept, and getShader looks the program up at each call.
    m_shaderId = 0;
    if (name.empty())
        return;
    if (const PainterShaderProgramPtr shader = g_shaders.getShader(name))
        m_shaderId = shader->getId();
}

PainterShaderProgramPtr Thing::getShader() const
{
    return m_shaderId > 0 ? g_shaders.getShaderById(m_shaderId) : nullptr;
}

// The 0.003 limit lies just under 1/255 (about 0.0039), so the faintest non-zero 8-bit alpha still
// counts as visible.
bool Thing::canDraw(const Color& color) const
{
    // The type's id, not getId: a creature made only to be shown in a widget has no creature id.
    return hasType() && m_drawable && m_id != 0 && color.a() > 0.003f && getThingType()->getOpacity() > 0.003f;
}

int Thing::getExactSize(const int layer, const int xPattern, const int yPattern, const int zPattern, const int phase)
{
    if (!hasType() || phase < 0)
        return 0;
    const ThingType& type = *getThingType();
    const PhaseTexturePtr record = type.getPhaseTexture(phase);
    if (!record || !record->texture || record->frames.empty())
        return 0;
    const auto& frames = record->frames;
    // Frames lie with x running fastest, then y, z and layer. With 4 x, 3 y and 2 z patterns,
    // layer 1, x 2, y 1, z 0 is ((1 * 2 + 0) * 3 + 1) * 4 + 2 = 30.
    const int64_t index
        = ((static_cast<int64_t>(layer) * type.getNumPatternZ() + zPattern) * type.getNumPatternY() + yPattern)
            * type.getNumPatternX()
        + xPattern;
    // A pattern past the end falls back to the last frame. The clamp needs at least one frame,
    // which the check for an empty list above ensures.
    const FrameRect& frame = frames[std::clamp<int64_t>(index, 0, static_cast<int64_t>(frames.size()) - 1)];
    return std::max(frame.rect.width() - frame.offset.x, frame.rect.height() - frame.offset.y);
}

Light Thing::getLight() const
{
    return hasType() ? getThingType()->getLight() : Light {};
}

bool Thing::hasAnimationPhases() const
{
    if (!hasType())
        return false;
    // An animator's own phase count takes precedence over the type's.
    if (const AnimatorPtr& animator = getThingType()->getAnimator())
        return animator->getAnimationPhases() > 1;
    return getThingType()->getAnimationPhases() > 1;
}

std::vector<int32_t> Thing::getRestrictVocation() const
{
    return hasType() ? getThingType()->getRestrictVocation() : std::vector<int32_t> {};
}

const MarketData& Thing::getMarketData() const
{
    return hasType() ? getThingType()->getMarketData() : NoMarketData;
}

const std::vector<NPCData>& Thing::getNpcSaleData() const
{
    return hasType() ? getThingType()->getNpcSaleData() : NoNpcSaleData;
}
