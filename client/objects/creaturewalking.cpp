// The step machinery of Creature: the direction and time of a step, the walk updates that slide the
// creature from one square to the next, its walking frames, the tile it is drawn on meanwhile,
// static walking and jumps. Logic thread only; every deferred update holds the creature.
#include <algorithm>
#include <cmath>

#include <framework/events/eventdispatcher.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <client/things/thingtypemanager.h>

#include "creature.h"
#include "creaturemap.h"

namespace {

CreatureMap* g_creatureMap = nullptr;

// Ground that has no tile or no speed of its own walks like plain grass.
constexpr uint16_t DefaultGroundSpeed = 150;
// Step times are held in 16 bits: a very slow creature takes the longest time there is rather
// than a wrapped, short one.
constexpr uint32_t LongestStep = 65535;
// Old clients round no step to the beat and walk diagonals at twice the time.
constexpr uint16_t FirstBeatVersion = 860;
constexpr uint16_t FirstDiagonalFactorVersion = 811;
constexpr uint16_t LongestUpdateInterval = 16;

bool isDiagonal(const Qrv::Direction direction)
{
    return (direction & 0xFC) == 4;
}

uint16_t saturated(const uint64_t value)
{
    return static_cast<uint16_t>(std::min<uint64_t>(value, LongestStep));
}

// A sprite size of 0 from a broken configuration would divide by zero.
int spriteSize()
{
    return std::max<int>(g_gameConfig.getSpriteSize(), 1);
}

} // namespace

Qrv::Direction Creature::drawnDirection(const Qrv::Direction direction)
{
    switch (direction) {
        case Qrv::NorthEast:
        case Qrv::SouthEast:
            return Qrv::East;
        case Qrv::NorthWest:
        case Qrv::SouthWest:
            return Qrv::West;
        default:
            return direction;
    }
}

void CreatureMap::set(CreatureMap* const map)
{
    g_creatureMap = map;
}

CreatureMap* CreatureMap::get()
{
    return g_creatureMap;
}

void Creature::walk(const Position& oldPos, const Position& newPos)
{
    if (oldPos == newPos)
        return;

    // A step that only changes the floor has no angle; it counts as East.
    const Qrv::Direction direction = getDirectionFromPos(oldPos, newPos);
    m_lastStepFromPosition = oldPos;
    m_lastStepToPosition = newPos;
    m_lastStepDirection = direction;
    if (direction != Qrv::InvalidDirection) {
        const Qrv::Direction drawn = drawnDirection(direction);
        m_direction = direction;
        m_patternX = drawn;
        setAttachedEffectDirection(drawn);
        setPaperdollsDirection(drawn);
    }

    m_walking = true;
    m_stepGroundSpeed = 0;
    m_walkTimer.restart();
    m_walkedPixels = 0;
    m_walkTurnDirection = Qrv::InvalidDirection;
    if (const EventPtr event = m_walkFinishEvent.lock())
        event->cancel();
    m_walkFinishEvent.reset();
    nextWalkUpdate();
}

void Creature::stopWalk()
{
    if (m_walking)
        terminateWalk();
}

void Creature::cancelWalkUpdate()
{
    if (const EventPtr event = m_walkUpdateEvent.lock())
        event->cancel();
    m_walkUpdateEvent.reset();
}

void Creature::terminateWalk()
{
    cancelWalkUpdate();
    if (m_walkTurnDirection != Qrv::InvalidDirection) {
        setDirection(m_walkTurnDirection);
        m_walkTurnDirection = Qrv::InvalidDirection;
    }
    if (m_walkingTile) {
        m_walkingTile->removeWalkingCreature(self());
        m_walkingTile = nullptr;
    }
    m_walkedPixels = 0;
    m_walkOffset = {};
    m_walking = false;

    // The stride stays for one beat, so a creature that walks on at once never stands in between.
    if (const EventPtr event = m_walkFinishEvent.lock())
        event->cancel();
    m_walkFinishEvent = g_dispatcher.scheduleEvent(
        [creature = self()] {
            creature->m_walkAnimationPhase = 0;
            creature->m_walkFinishEvent.reset();
        },
        g_gameFeatures.getServerBeat());
}

uint16_t Creature::getStepDuration(const bool ignoreDiagonal, const Qrv::Direction dir)
{
    if (m_speed == 0)
        return 0;

    Position position = dir == Qrv::InvalidDirection ? m_lastStepToPosition : m_position.translatedToDirection(dir);
    if (!position.isValid())
        position = m_position;

    // The square of the step in progress is measured once per step, as the server timed the step
    // when it began; the walk updates ask for it every few milliseconds.
    const bool ownStep = dir == Qrv::InvalidDirection && m_walking && position == m_lastStepToPosition;
    uint16_t groundSpeed = ownStep ? m_stepGroundSpeed : 0;
    if (groundSpeed == 0) {
        if (CreatureMap* const map = CreatureMap::get())
            groundSpeed = map->getGroundSpeed(position);
        if (groundSpeed == 0)
            groundSpeed = DefaultGroundSpeed;
        if (ownStep)
            m_stepGroundSpeed = groundSpeed;
    }

    if (groundSpeed != m_stepCache.groundSpeed || m_speed != m_stepCache.speed) {
        const auto& [a, b, c] = g_gameFeatures.getSpeedFormula();
        const bool formula = g_gameFeatures.getFeature(Qrv::GameNewSpeedLaw) && a != 0 && b != 0 && c != 0;
        // A formula speed not worked out yet (the feature came after the speed) falls back to the speed.
        const uint32_t speed = formula && m_formulaSpeed != 0 ? m_formulaSpeed : m_speed;
        const uint16_t version = g_gameFeatures.getClientVersion();
        const bool forced = g_gameConfig.isForcingNewWalkingFormula();

        uint32_t duration = groundSpeed * 1000u / speed;
        const uint32_t beat = g_gameFeatures.getServerBeat();
        if ((version >= FirstBeatVersion || forced) && beat != 0)
            duration = (duration + beat - 1) - (duration + beat - 1) % beat;

        double factor
            = isPlayer() ? g_gameConfig.getPlayerDiagonalWalkSpeed() : g_gameConfig.getCreatureDiagonalWalkSpeed();
        if (version < FirstDiagonalFactorVersion && !forced)
            factor = 2.0;

        m_stepCache.speed = m_speed;
        m_stepCache.groundSpeed = groundSpeed;
        m_stepCache.duration = saturated(duration);
        m_stepCache.walkUpdateInterval
            = static_cast<uint16_t>(std::min<uint32_t>(duration / spriteSize(), LongestUpdateInterval));
        const double diagonal = factor * duration;
        m_stepCache.diagonalDuration = diagonal > 0 ? saturated(static_cast<uint64_t>(std::min(diagonal, 1e9))) : 0;
    }

    uint32_t result
        = !ignoreDiagonal && isDiagonal(m_lastStepDirection) ? m_stepCache.diagonalDuration : m_stepCache.duration;
    if (m_cameraFollowing && isLocalPlayer())
        result += 10 * std::max<size_t>(1, getUnconfirmedSteps());
    return saturated(result);
}

void Creature::nextWalkUpdate()
{
    scheduleWalkUpdate(nullptr);
}

void Creature::scheduleWalkUpdate(CreaturePtr holder)
{
    cancelWalkUpdate();
    updateWalk();
    onWalking();
    if (!m_walking)
        return;

    // The running update hands its reference on to the next one.
    auto update = [creature = holder ? std::move(holder) : self()]() mutable {
        creature->m_walkUpdateEvent.reset();
        Creature& walker = *creature;
        walker.scheduleWalkUpdate(std::move(creature));
    };
    // The creature the camera follows moves every pass, so the whole view slides smoothly.
    if (m_cameraFollowing)
        m_walkUpdateEvent = g_dispatcher.addEvent(std::move(update));
    else
        m_walkUpdateEvent = g_dispatcher.scheduleEvent(std::move(update), m_stepCache.walkUpdateInterval);
}

void Creature::updateWalk()
{
    const int size = spriteSize();
    const uint16_t step = getStepDuration(true);
    int pixels = 0;
    if (step != 0) {
        const float perPixel = static_cast<float>(step) / static_cast<float>(size);
        const float walked = static_cast<float>(m_walkTimer.ticksElapsed()) / perPixel;
        pixels = walked >= static_cast<float>(size) ? size : std::max(0, static_cast<int>(walked));
    }
    // A speed that rises mid-step shortens the step but never moves the creature back.
    m_walkedPixels = static_cast<uint8_t>(std::max<int>(m_walkedPixels, pixels));

    const Point oldOffset = m_walkOffset;
    updateWalkAnimation();
    updateWalkOffset(m_walkedPixels);
    updateWalkingTile();

    if (m_cameraFollowing && m_walkOffset != oldOffset) {
        if (CreatureMap* const map = CreatureMap::get())
            map->notifyCameraMove(m_walkOffset);
    }
    if (m_walkedPixels >= size)
        terminateWalk();
}

void Creature::updateWalkOffset(const uint8_t walkedPixels)
{
    const int size = spriteSize();
    const int back = size - walkedPixels;
    m_walkOffset = {};
    switch (m_direction) {
        case Qrv::North:
            m_walkOffset.y = back;
            break;
        case Qrv::South:
            m_walkOffset.y = -back;
            break;
        case Qrv::East:
            m_walkOffset.x = -back;
            break;
        case Qrv::West:
            m_walkOffset.x = back;
            break;
        case Qrv::NorthEast:
            m_walkOffset = { -back, back };
            break;
        case Qrv::SouthEast:
            m_walkOffset = { -back, -back };
            break;
        case Qrv::SouthWest:
            m_walkOffset = { back, -back };
            break;
        case Qrv::NorthWest:
            m_walkOffset = { back, back };
            break;
        default:
            break;
    }
}

void Creature::updateWalkAnimation()
{
    if (m_outfit.getCategory() != ThingCategoryCreature)
        return;

    const ThingTypePtr& own = getThingType();
    int phases = own && !own->isNull() ? own->getAnimationPhases() : 0;
    if (m_outfit.hasMount()) {
        const ThingTypeList& mounts = g_things.getThingTypes(ThingCategoryCreature);
        if (m_outfit.getMount() < mounts.size() && mounts[m_outfit.getMount()]
            && !mounts[m_outfit.getMount()]->isNull())
            phases = mounts[m_outfit.getMount()]->getAnimationPhases();
    }
    const bool enhanced = g_gameFeatures.getFeature(Qrv::GameEnhancedAnimations);
    // Without enhanced animations the first of three or more phases is the standing frame.
    const int footPhases = phases >= 3 && !enhanced ? phases - 1 : phases;
    if (footPhases <= 0)
        return;

    const int size = spriteSize();
    // The step time is asked only at the end of a step, the one update that needs it.
    if (m_walkedPixels >= size && m_walkTimer.ticksElapsed() < getStepDuration(false)) {
        m_walkAnimationPhase = 0;
        return;
    }

    const int maxFrameTime = footPhases >= 3 ? 80 : 205;
    int divisor = footPhases;
    int minFrameTime = 20;
    if (footPhases >= 3 && enhanced) {
        divisor = static_cast<int>(footPhases / 1.5);
        minFrameTime = 30;
    }
    int duration = m_staticWalkDuration;
    if (duration == 0)
        duration = isDiagonal(m_lastStepDirection) ? m_stepCache.diagonalDuration : m_stepCache.duration;
    const int frameTime = std::max(std::min(duration / divisor, maxFrameTime), minFrameTime);

    if (m_walkAnimationTimer.ticksElapsed() >= frameTime) {
        m_walkAnimationPhase = m_walkAnimationPhase == footPhases ? 1 : m_walkAnimationPhase + 1;
        m_walkAnimationTimer.restart();
    }
}

void Creature::updateWalkingTile()
{
    CreatureMap* const map = CreatureMap::get();
    if (!map)
        return;

    const int size = spriteSize();
    const Point displacement = g_gameFeatures.getFeature(Qrv::GameNegativeOffset) ? Point() : getDrawnDisplacement();
    const Point reference(
        m_walkOffset.x + 2 * size - 1 - displacement.x, m_walkOffset.y + 2 * size - 1 - displacement.y);

    // The square of the 3 x 3 block around the creature's own that the reference point falls in.
    const auto cellOf = [size](const int coordinate) {
        return coordinate >= 0 && coordinate < 3 * size ? coordinate / size - 1 : -2;
    };
    const int i = cellOf(reference.x);
    const int j = cellOf(reference.y);
    const bool inBlock = i != -2 && j != -2;

    // In the first half of a step to the south-east or north-west the creature still overlaps the
    // square it comes from more than the cell test says, so it is drawn with that one.
    enum class Choice
    {
        Cell,
        ExistingNorthWest,
        Current,
        Own,
        None
    };
    Choice choice = inBlock ? Choice::Cell : Choice::None;
    if (m_walkedPixels < size / 2) {
        if (m_direction == Qrv::SouthEast)
            choice = Choice::ExistingNorthWest;
        else if (m_direction == Qrv::NorthWest)
            choice = m_walkingTile ? Choice::Current : Choice::Own;
    }
    if (choice == Choice::Current)
        return;

    Position wanted = m_position;
    if (choice == Choice::Cell)
        wanted = Position(m_position.x + i, m_position.y + j, m_position.z);
    else if (choice == Choice::ExistingNorthWest)
        wanted = Position(m_position.x - 1, m_position.y - 1, m_position.z);
    // Most updates stay on the same square: the map is asked only when the square changes.
    if (choice != Choice::None && m_walkingTile && m_walkingTile->getPosition() == wanted)
        return;

    WalkingTilePtr tile;
    if (choice == Choice::Cell)
        tile = map->getOrCreateTile(wanted);
    else if (choice != Choice::None)
        tile = map->getTile(wanted);
    if (tile == m_walkingTile)
        return;
    const CreaturePtr creature = self();
    if (m_walkingTile)
        m_walkingTile->removeWalkingCreature(creature);
    if (tile) {
        tile->addWalkingCreature(creature);
        if (m_cameraFollowing)
            map->notifyWalkingTileUpdate(tile->getPosition(), creature);
    }
    m_walkingTile = std::move(tile);
}

void Creature::turn(const Qrv::Direction direction)
{
    if (m_walking)
        m_walkTurnDirection = direction;
    else if (direction != Qrv::InvalidDirection)
        setDirection(direction);
}

void Creature::setStaticWalking(const uint16_t duration)
{
    if (!canDraw(Color::white))
        return;
    cancelWalkUpdate();
    m_staticWalkDuration = duration;
    if (duration == 0) {
        m_walkAnimationPhase = 0;
        return;
    }
    const int interval = std::min(duration / spriteSize(), static_cast<int>(LongestUpdateInterval));
    m_walkUpdateEvent = g_dispatcher.cycleEvent(
        [creature = self()] {
            creature->updateWalkAnimation();
            // Nothing but this cycle holds the creature any more: end it, and with it the creature.
            if (creature.use_count() == 1)
                creature->cancelWalkUpdate();
        },
        interval);
}

float Creature::getStepProgress() const
{
    return static_cast<float>(m_walkTimer.ticksElapsed()) / static_cast<float>(m_stepCache.duration);
}

float Creature::getStepTicksLeft() const
{
    const uint16_t step = isDiagonal(m_lastStepDirection) ? m_stepCache.diagonalDuration : m_stepCache.duration;
    return static_cast<float>(step) - static_cast<float>(m_walkTimer.ticksElapsed());
}

void Creature::jump(const int height, const int duration)
{
    // No lift or no time is no jump: the parabola would divide by zero.
    if (height <= 0 || duration <= 0)
        return;
    if (m_jumpOffset.x != 0 || m_jumpOffset.y != 0)
        return;
    m_jumpTimer.restart();
    m_jumpHeight = static_cast<float>(height);
    m_jumpDuration = static_cast<float>(duration);
    updateJump();
}

void Creature::updateJump()
{
    const int64_t elapsed = m_jumpTimer.ticksElapsed();
    const auto t = static_cast<double>(elapsed);
    if (m_jumpDuration <= t) {
        m_jumpOffset = {};
        return;
    }

    const float a = -4 * m_jumpHeight / (m_jumpDuration * m_jumpDuration);
    const float b = 4 * m_jumpHeight / m_jumpDuration;
    const double h = b * t + a * t * t;
    m_jumpOffset = PointF(static_cast<float>(h), static_cast<float>(h));
    const double rounded = std::round(h);

    if (m_cameraFollowing) {
        if (CreatureMap* const map = CreatureMap::get())
            map->notifyCameraMove(m_walkOffset);
    }

    // The next event comes when the rounded lift changes: solve the parabola for one pixel more on
    // the way up, one less on the way down.
    const int half = static_cast<int>(m_jumpDuration * 0.5);
    const auto sideOf = [half](const int64_t time, const int equal) {
        return time < half ? 1 : time > half ? -1 : equal;
    };
    const auto timeAt = [a, b](const int k, const double lift) {
        const double root = std::sqrt(std::max(0.0, double(b) * b + 4.0 * a * lift));
        return static_cast<int64_t>(std::round((k * root - b) / (2.0 * a)));
    };
    const int k = sideOf(elapsed, 0);
    int64_t next = timeAt(k, rounded + k);
    if (next == elapsed) {
        const int side = sideOf(next, k);
        next = timeAt(side, rounded + 2 * side);
    }
    const int64_t delay
        = std::clamp<int64_t>(next - m_jumpTimer.ticksElapsed(), 0, static_cast<int64_t>(m_jumpDuration));
    g_dispatcher.scheduleEvent([creature = self()] { creature->updateJump(); }, static_cast<int>(delay));
}
