// The walking of the player's own character: steps shown ahead of the server's confirmation (the
// pre-walk queue and its timeout), the walk lock, the server's refusals, and the auto-walk to a
// destination with its path search, retries and portions. Logic thread only; deferred jobs watch the
// player and do nothing once it is gone.
#include <algorithm>

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/events/eventdispatcher.h>

#include "creaturemap.h"
#include "localplayer.h"

namespace {

WalkingSession* g_walkingSession = nullptr;

// A refused step or a new auto-walk holds the next step back this long.
constexpr uint16_t CancelWalkLock = 250;
// The server gets at most this long (plus the margin) to confirm a step walked ahead of it.
constexpr int64_t LongestConfirmWait = 900;
constexpr int64_t ConfirmMargin = 100;
// A refused auto-walk step is tried again after this long, at most this many times in a row.
constexpr int AutoWalkRetryDelay = 200;
constexpr uint8_t MaxAutoWalkRetries = 3;
constexpr int FailedSearchRetryStep = 100;
constexpr uint8_t LastStepDirection = Qrv::NorthWest;

} // namespace

void WalkingSession::set(WalkingSession* const session)
{
    g_walkingSession = session;
}

WalkingSession* WalkingSession::get()
{
    return g_walkingSession;
}

LocalPlayer::~LocalPlayer()
{
    if (m_adjustEvent)
        m_adjustEvent->cancel();
    cancelAutoWalkEvent();
}

std::weak_ptr<LocalPlayer> LocalPlayer::weakSelf()
{
    return std::static_pointer_cast<LocalPlayer>(shared_from_this());
}

void LocalPlayer::lockWalk(const uint16_t millis)
{
    m_walkLockExpiration = std::max(m_walkLockExpiration, g_clock.millis() + millis);
}

bool LocalPlayer::isWalkLocked() const
{
    return m_walkLockExpiration != 0 && g_clock.millis() < m_walkLockExpiration;
}

Position LocalPlayer::getPosition() const
{
    return m_preWalks.empty() ? m_position : m_preWalks.back();
}

bool LocalPlayer::canWalk(const bool ignoreLock)
{
    if (isDead())
        return false;
    if (!ignoreLock && isWalkLocked())
        return false;

    const WalkingSession* const session = WalkingSession::get();
    const size_t maxSteps = session ? session->getWalkMaxSteps() : 1;
    if (maxSteps > 0 ? m_preWalks.size() > maxSteps : getPosition() != m_position)
        return false;

    if (isWalking()) {
        if (isAutoWalking())
            return true;
        if (!m_preWalks.empty())
            return false;
    }
    return getWalkTicksElapsed() >= getStepDuration(false, Qrv::InvalidDirection);
}

void LocalPlayer::preWalk(const Qrv::Direction direction)
{
    if (direction > LastStepDirection) {
        g_logger.error("LocalPlayer::preWalk: invalid direction {}", static_cast<int>(direction));
        return;
    }
    const Position from = getPosition();
    const Position to = from.translatedToDirection(direction);
    if (!to.isValid()) {
        g_logger.error("LocalPlayer::preWalk: no position beyond {},{},{}", from.x, from.y, from.z);
        return;
    }
    m_preWalks.push_back(to);
    Creature::walk(from, to);
    // A creature standing there cancels the step at its first update.
    if (m_preWalks.empty())
        return;
    // The creature's own handling: the player's override ignores moves while steps are queued.
    Creature::onPositionChange(to, from);
    registerAdjustInvalidPosEvent();
}

void LocalPlayer::registerAdjustInvalidPosEvent()
{
    if (m_adjustEvent)
        m_adjustEvent->cancel();
    const WalkingSession* const session = WalkingSession::get();
    const int64_t ping = session ? session->getPing() : 0;
    const int64_t step = getStepDuration(false, Qrv::InvalidDirection);
    const int64_t wait = std::min(std::max(step, ping), LongestConfirmWait) + ConfirmMargin;
    m_adjustEvent = g_dispatcher.scheduleEvent(
        [weak = weakSelf()] {
            if (const auto player = weak.lock())
                player->adjustInvalidPos();
        },
        static_cast<int>(wait));
}

void LocalPlayer::onSpeedChanged()
{
    // The wait for a step's confirmation follows the step's duration at the new speed.
    registerAdjustInvalidPosEvent();
}

void LocalPlayer::dropPreWalks()
{
    m_preWalks.clear();
}

void LocalPlayer::adjustInvalidPos()
{
    m_preWalks.clear();
    m_adjustEvent = nullptr;
}

void LocalPlayer::walk(const Position& oldPos, const Position& newPos)
{
    m_autoWalkRetries = 0;
    // The server confirms the oldest step walked ahead of it: it is shown already.
    if (!m_preWalks.empty() && m_preWalks.front() == newPos) {
        m_preWalks.pop_front();
        return;
    }
    if (m_adjustEvent) {
        m_adjustEvent->cancel();
        m_adjustEvent = nullptr;
    }
    m_preWalks.clear();
    m_serverWalking = true;
    Creature::walk(oldPos, newPos);
}

void LocalPlayer::terminateWalk()
{
    Creature::terminateWalk();
    m_serverWalking = false;
    callLuaField("onWalkFinish");
}

void LocalPlayer::onPositionChange(const Position& newPos, const Position& oldPos)
{
    // A move the map makes while steps are walked ahead of the server is one of those steps.
    if (!m_preWalks.empty())
        return;
    Creature::onPositionChange(newPos, oldPos);
    if (newPos == m_autoWalkDestination)
        stopAutoWalk();
    else if (isAutoWalking() && newPos == m_lastAutoWalkPosition)
        autoWalk(m_autoWalkDestination, false);
    m_serverWalking = false;
}

void LocalPlayer::onWalking()
{
    const WalkingSession* const session = WalkingSession::get();
    if (m_preWalks.empty() || !session)
        return;
    const Position target = m_preWalks.back();
    if (!session->isStepBlocked(target, *this))
        return;
    cancelWalk(Qrv::InvalidDirection);
    if (CreatureMap* const map = CreatureMap::get())
        map->notifyWalkingTileUpdate(target, std::static_pointer_cast<Creature>(shared_from_this()));
}

void LocalPlayer::cancelWalk(const Qrv::Direction direction)
{
    if (isWalking() && !m_preWalks.empty())
        stopWalk();
    if (CreatureMap* const map = CreatureMap::get())
        map->notifyCameraMove(getWalkOffset());
    // The pending timeout runs now; a step refused before its timeout was set is dropped all the same.
    if (m_adjustEvent)
        m_adjustEvent->cancel();
    adjustInvalidPos();
    lockWalk(CancelWalkLock);
    if (retryAutoWalk())
        return;
    // The server's byte may be anything; only a real direction turns the player.
    if (direction <= LastStepDirection)
        turn(direction);
    callLuaField("onCancelWalk", direction);
}

bool LocalPlayer::autoWalk(const Position& target, const bool retry)
{
    // A copy: the continuation passes the destination member, which the stop below clears.
    const Position destination = target;
    stopAutoWalk();
    if (!retry)
        m_autoWalkRetries = 0;
    if (m_position == destination)
        return true;
    WalkingSession* const session = WalkingSession::get();
    if (!session)
        return false;

    m_autoWalkDestination = destination;
    session->findPath(m_position, destination, [weak = weakSelf()](const WalkingSession::PathSearch& result) {
        if (const auto player = weak.lock())
            player->onPathSearched(result);
    });
    if (!retry)
        lockWalk(CancelWalkLock);
    return true;
}

void LocalPlayer::onPathSearched(const WalkingSession::PathSearch& result)
{
    // An answer for a walk given up or replaced since.
    if (result.destination != m_autoWalkDestination)
        return;
    WalkingSession* const session = WalkingSession::get();
    constexpr uint8_t Found = 0;
    if (result.status == Found && !result.path.empty() && session) {
        if (result.path.size() <= MaxAutoWalkSteps) {
            session->sendAutoWalk(result.path, result.start);
        } else {
            const std::vector<Qrv::Direction> portion(
                result.path.begin(), result.path.begin() + static_cast<std::ptrdiff_t>(MaxAutoWalkSteps));
            session->sendAutoWalk(portion, result.start);
        }
        return;
    }
    // A failed search after a refused step is retried a few times; each retry counts, so a goal that
    // stays out of reach ends the walk instead of being searched for ever.
    if (result.status != Found && m_autoWalkRetries >= 1 && m_autoWalkRetries <= MaxAutoWalkRetries) {
        const int delay = m_autoWalkRetries * FailedSearchRetryStep + AutoWalkRetryDelay;
        ++m_autoWalkRetries;
        scheduleAutoWalkRetry(delay, m_autoWalkDestination);
        return;
    }
    m_autoWalkDestination = Position();
    callLuaField("onAutoWalkFail", result.status);
}

bool LocalPlayer::retryAutoWalk()
{
    if (!isAutoWalking())
        return false;
    // Kept: the stop may end a follow, and a new target ends the auto-walk.
    const Position destination = m_autoWalkDestination;
    if (WalkingSession* const session = WalkingSession::get())
        session->stopWalking();
    if (m_autoWalkRetries > MaxAutoWalkRetries) {
        m_autoWalkDestination = Position();
        return false;
    }
    scheduleAutoWalkRetry(AutoWalkRetryDelay, destination);
    ++m_autoWalkRetries;
    return true;
}

void LocalPlayer::scheduleAutoWalkRetry(const int delay, const Position& destination)
{
    cancelAutoWalkEvent();
    m_autoWalkEvent = g_dispatcher.scheduleEvent(
        [weak = weakSelf(), destination] {
            if (const auto player = weak.lock())
                player->autoWalk(destination, true);
        },
        delay);
}

void LocalPlayer::cancelAutoWalkEvent()
{
    if (m_autoWalkEvent) {
        m_autoWalkEvent->cancel();
        m_autoWalkEvent = nullptr;
    }
}

void LocalPlayer::stopAutoWalk()
{
    m_autoWalkDestination = Position();
    m_lastAutoWalkPosition = Position();
    cancelAutoWalkEvent();
}
