/*
 * Turns a frame group's phase durations into the phase to draw at a given time. Reading ends in
 * validate, which places the animation on its start phase; from then on getPhase moves the stored
 * state forward by the time since its last call. Per-thing animations step on that state alone,
 * while synchronous ones that fall behind are placed anew by calculateSynchronous from the clock.
 * getPhaseAt changes no state and works from the caller's elapsed time.
 */
#include "animator.h"

#include <algorithm>

#include <framework/core/clock.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/random.h>

#include "appearances.pb.h"

namespace {

int randomRange(const int min, const int max)
{
    return stdext::random_range(min, max);
}

} // namespace

Animator::ticks_t Animator::now()
{
    return g_clock.millis();
}

void Animator::unserializeAppearance(const quarvel::protobuf::appearances::SpriteAnimation& animation)
{
    const int phaseCount = animation.sprite_phase_size();
    m_async = !animation.synchronized();
    // Only the low byte is kept and read as signed, so a count of -1 stays -1 and selects the
    // ping-pong branch of getPhase.
    m_loopCount = static_cast<int8_t>(animation.loop_count() & 0xFF);
    m_loopType = animation.has_loop_type() ? animation.loop_type() : 0;
    m_startPhase = static_cast<int8_t>(animation.default_start_phase());

    // Durations are milliseconds of 16 bits here; longer ones are held at the longest.
    const auto clamp16
        = [](const uint32_t value) { return static_cast<uint16_t>(std::min<uint32_t>(value, UINT16_MAX)); };
    m_phaseDurations.clear();
    m_phaseDurations.reserve(phaseCount);
    for (const auto& phase : animation.sprite_phase())
        m_phaseDurations.emplace_back(clamp16(phase.duration_min()), clamp16(phase.duration_max()));

    const Duration empty { 0, 0 };
    const auto timed = std::find_if(
        m_phaseDurations.begin(), m_phaseDurations.end(), [&](const Duration& duration) { return duration != empty; });
    // With durations 0/0, 100/200 and 0/0 every phase ends up as 100/200. The 1/1 fallback keeps
    // validate from rejecting a wholly untimed animation.
    const Duration fill = timed != m_phaseDurations.end() ? *timed : Duration { 1, 1 };
    m_minDuration = 0;
    for (Duration& duration : m_phaseDurations) {
        if (duration == empty)
            duration = fill;
        if (duration.first != 0 && (m_minDuration == 0 || duration.first < m_minDuration))
            m_minDuration = duration.first;
    }
    validate(phaseCount);
}

void Animator::validate(const int phaseCount)
{
    if (phaseCount < 1 || phaseCount > UINT16_MAX)
        throw stdext::exception("an animation has {} phases", phaseCount);

    // A synchronous animation places itself by the clock modulo its total length, and a counted or
    // endless one would spin through zero-length phases: an animation without any length is corrupt.
    int64_t total = 0;
    for (const auto& [minimum, maximum] : m_phaseDurations)
        total += std::max(minimum, maximum);
    if (total == 0)
        throw stdext::exception("an animation of {} phases has no duration", phaseCount);

    // Stored before the start phase is picked, because randomPhase draws from this count and
    // returns 0 while it is 0.
    m_animationPhases = static_cast<uint16_t>(phaseCount);
    // A start past the last phase would name a phase the type has no sprites for.
    if (m_startPhase >= phaseCount)
        m_startPhase = static_cast<int8_t>(phaseCount - 1);
    m_phase = static_cast<uint8_t>(getStartPhase());
    m_currentDuration = static_cast<uint16_t>(getPhaseDuration(m_phase));
    m_isComplete = false;
    m_currentLoop = 0;
    m_backward = false;
}

int Animator::randomPhase() const
{
    return m_animationPhases > 0 ? randomRange(0, m_animationPhases - 1) : 0;
}

int Animator::getStartPhase() const
{
    if (m_startPhase > -1)
        return m_startPhase;
    return randomPhase();
}

// A phase whose minimum and maximum differ is drawn afresh on each call, so getPhase counts down
// one stored draw in m_currentDuration.
int Animator::getPhaseDuration(const int phase) const
{
    if (phase < 0 || static_cast<size_t>(phase) >= m_phaseDurations.size())
        return 0;
    const auto [minimum, maximum] = m_phaseDurations[phase];
    if (minimum == maximum)
        return minimum;
    return randomRange(minimum, maximum);
}

void Animator::setPhase(const int phase, const ticks_t now)
{
    if (phase == m_phase)
        return;

    if (!m_async) {
        calculateSynchronous(now);
        return;
    }

    int newPhase;
    // These two values are tested before the range, so they keep their meaning however many phases
    // there are. Anything out of range, such as the -1 of resetAnimation, gives the start phase.
    if (phase == 255)
        newPhase = 0;
    else if (phase == 254)
        newPhase = randomPhase();
    else if (phase >= 0 && phase < m_animationPhases)
        newPhase = phase;
    else
        newPhase = getStartPhase();

    m_phase = static_cast<uint8_t>(newPhase);
    m_isComplete = false;
    m_lastPhaseTicks = now;
    m_currentDuration = static_cast<uint16_t>(getPhaseDuration(newPhase));
    m_currentLoop = 0;
}

int Animator::getPhase(const ticks_t now)
{
    const ticks_t elapsed = now - m_lastPhaseTicks;
    // A clock read before the last update (a copy made later, a reset clock) waits like no time passed.
    if (elapsed <= 0 || m_isComplete || m_animationPhases == 0)
        return m_phase;

    // m_currentDuration is what is left of the phase as of m_lastPhaseTicks, so both move
    // together: with 100 ms left and 30 elapsed, 70 remain.
    if (elapsed < m_currentDuration) {
        m_currentDuration -= static_cast<uint16_t>(elapsed);
        m_lastPhaseTicks = now;
        return m_phase;
    }

    int nextPhase;
    if (m_loopCount < 0) {
        nextPhase = getPingPongPhase();
    } else {
        nextPhase = m_phase + 1;
        if (nextPhase >= m_animationPhases) {
            if (m_loopCount > 0) {
                // A count of 3 wraps at m_currentLoop 0 and 1 and stops at 2, holding the last
                // phase.
                if (m_currentLoop >= m_loopCount - 1) {
                    m_isComplete = true;
                    m_lastPhaseTicks = now;
                    return m_phase;
                }
                ++m_currentLoop;
            }
            // Running past the end from phase 0 means there is just one phase, so nothing is left
            // to animate.
            if (m_phase == 0) {
                m_isComplete = true;
                m_lastPhaseTicks = now;
                return m_phase;
            }
            nextPhase = 0;
        }
    }

    // Signed before the clamp: a synchronous animation that fell behind must see that it did.
    const int64_t remaining = static_cast<int64_t>(m_currentDuration) - elapsed + getPhaseDuration(nextPhase);
    // With 30 ms left, 50 elapsed and a next phase of 100, 80 remain. With 500 elapsed the result
    // is -370: a per-thing animation still moves a single phase and has 0 left, while a
    // synchronous one is placed by the clock.
    if (remaining >= 0 || m_async) {
        m_phase = static_cast<uint8_t>(nextPhase);
        m_currentDuration = static_cast<uint16_t>(std::clamp<int64_t>(remaining, 0, UINT16_MAX));
    } else {
        calculateSynchronous(now);
    }

    m_lastPhaseTicks = now;
    return m_phase;
}

void Animator::calculateSynchronous(const ticks_t now)
{
    int64_t total = 0;
    for (int i = 0; i < m_animationPhases; ++i)
        total += getPhaseDuration(i);

    m_lastPhaseTicks = now;
    if (total <= 0) {
        // No length to divide the clock by (only reachable through random draws of 0): hold phase 0.
        m_phase = 0;
        m_currentDuration = 0;
        return;
    }

    // The second modulo keeps a negative clock value in range. For three phases of 100 ms, a clock
    // of 1150 gives position 250, which is phase 2 with 50 ms left.
    const int64_t position = ((now % total) + total) % total;
    int64_t start = 0;
    for (int i = 0; i < m_animationPhases; ++i) {
        const int duration = getPhaseDuration(i);
        if (position >= start && position < start + duration) {
            m_phase = static_cast<uint8_t>(i);
            m_currentDuration = static_cast<uint16_t>(start + duration - position);
            return;
        }
        start += duration;
    }
    // Fresh random durations may add up to less than the total drawn above.
    m_phase = static_cast<uint8_t>(m_animationPhases - 1);
    m_currentDuration = 0;
}

void Animator::resetAnimation(const ticks_t now)
{
    m_isComplete = false;
    m_backward = false;
    m_currentLoop = 0;
    // -1 never equals the unsigned m_phase, so setPhase does not return early and the restart
    // takes effect even on the start phase.
    setPhase(-1, now);
}

int Animator::getPingPongPhase()
{
    if (m_animationPhases <= 1)
        return 0;
    const int step = m_backward ? -1 : 1;
    int next = m_phase + step;
    // At either end the direction flips and the end phase is not repeated: three phases run 0, 1,
    // 2, 1, 0.
    if (next < 0 || next >= m_animationPhases) {
        m_backward = !m_backward;
        next = m_phase - step;
    }
    return next;
}

int Animator::getLoopPhase()
{
    const int next = m_phase + 1;
    if (next < m_animationPhases)
        return next;
    if (m_loopCount == 0)
        return 0;
    if (m_loopCount > 0) {
        if (m_currentLoop >= m_loopCount - 1)
            return m_phase;
        ++m_currentLoop;
    }
    return 0;
}

int Animator::getPhaseAt(const ticks_t elapsed, const float speed) const
{
    // A speed of zero or below (or not a number) would make every phase endless.
    if (!(speed > 0.0f) || m_animationPhases == 0)
        return 0;
    int64_t total = 0;
    for (int i = 0; i < m_animationPhases; ++i) {
        // The maximum is used, so no random draw is involved. Two phases of 100 ms at speed 2 end
        // at 50 and 100: 60 elapsed gives phase 1, and 100 gives -1. The cap covers tiny speeds,
        // whose sums could exceed int64_t.
        const double sum = static_cast<double>(total) + m_phaseDurations[i].second / static_cast<double>(speed);
        total = sum >= static_cast<double>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(sum);
        if (total > elapsed)
            return i;
    }
    return -1;
}

int Animator::getTotalDuration() const
{
    uint16_t total = 0;
    for (const auto& duration : m_phaseDurations)
        total = static_cast<uint16_t>(total + duration.second);
    // Counts below 2, endless and ping-pong included, yield one pass; phases of 100 and 200 with a
    // count of 3 yield 900.
    return m_loopCount >= 2 ? total * m_loopCount : total;
}
