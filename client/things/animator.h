// The sprite animation of one frame group: phase durations, loop mode (endless, counted or
// ping-pong) and synchronous or per-thing timing. Game objects keep their own copies; logic thread only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "declarations.h"

namespace quarvel::protobuf::appearances {
class SpriteAnimation;
}

class Animator
{
public:
    using ticks_t = int64_t;
    using Duration = std::pair<uint16_t, uint16_t>; // minimum and maximum milliseconds

    // Reads the thing-type file layout of an animator for a frame group of phaseCount phases.
    template <typename Stream> void unserialize(int phaseCount, Stream& in);
    // Reads a frame group's animation of the appearances catalogue; phases without any duration
    // take the first phase that has one, or 1 ms when none has.
    void unserializeAppearance(const quarvel::protobuf::appearances::SpriteAnimation& animation);
    // Writes the same layout back.
    template <typename Stream> void serialize(Stream& out) const;

    void setPhase(int phase) { setPhase(phase, now()); }
    void setPhase(int phase, ticks_t now);
    int getPhase() { return getPhase(now()); }
    int getPhase(ticks_t now);
    // The phase after elapsed milliseconds of a timer, each phase lasting its maximum divided by
    // speed; -1 once the elapsed time is past the last phase (the caller restarts its timer).
    int getPhaseAt(ticks_t elapsed, float speed) const;
    // The same over a timer of the frame clock: past the last phase the timer restarts and the
    // last phase is returned.
    template <typename Timer> int getPhaseAt(Timer& timer, float speed) const;

    int getStartPhase() const;
    void resetAnimation() { resetAnimation(now()); }
    void resetAnimation(ticks_t now);
    int getPingPongPhase();
    int getLoopPhase();
    int getTotalDuration() const;

    int getAnimationPhases() const { return m_animationPhases; }
    int getLoopCount() const { return m_loopCount; }
    int getLoopType() const { return m_loopType; }
    bool isAsync() const { return m_async; }
    bool isComplete() const { return m_isComplete; }
    uint16_t getMinDuration() const { return m_minDuration; }
    const std::vector<Duration>& getPhaseDurations() const { return m_phaseDurations; }

    // The frame clock's milliseconds, the time base of every animation.
    static ticks_t now();

private:
    // Checks what the readers filled and places the animation on its start phase.
    void validate(int phaseCount);
    int getPhaseDuration(int phase) const;
    void calculateSynchronous(ticks_t now);
    int randomPhase() const;

    int8_t m_startPhase { 0 };
    int8_t m_loopCount { 0 };
    int32_t m_loopType { 0 };
    uint8_t m_currentLoop { 0 };
    uint8_t m_phase { 0 };
    uint16_t m_minDuration { 0 };
    uint16_t m_currentDuration { 0 };
    uint16_t m_animationPhases { 0 };
    bool m_isComplete { false };
    bool m_async { false };
    std::vector<Duration> m_phaseDurations;
    bool m_backward { false };
    ticks_t m_lastPhaseTicks { 0 };
};

template <typename Stream> void Animator::unserialize(const int phaseCount, Stream& in)
{
    m_async = in.getU8() == 0;
    m_loopCount = static_cast<int8_t>(in.get32());
    m_startPhase = in.get8();

    m_phaseDurations.clear();
    m_phaseDurations.reserve(phaseCount > 0 ? phaseCount : 0);
    m_minDuration = 0;
    for (int i = 0; i < phaseCount; ++i) {
        const auto minimum = static_cast<uint16_t>(in.getU32());
        const auto maximum = static_cast<uint16_t>(in.getU32());
        m_phaseDurations.emplace_back(minimum, maximum);
        if (minimum != 0 && (m_minDuration == 0 || minimum < m_minDuration))
            m_minDuration = minimum;
    }
    validate(phaseCount);
}

template <typename Stream> void Animator::serialize(Stream& out) const
{
    out.addU8(m_async ? 0 : 1);
    out.add32(m_loopCount);
    out.add8(m_startPhase);
    for (const auto& [minimum, maximum] : m_phaseDurations) {
        out.addU32(minimum);
        out.addU32(maximum);
    }
}

template <typename Timer> int Animator::getPhaseAt(Timer& timer, const float speed) const
{
    const int phase = getPhaseAt(static_cast<ticks_t>(timer.ticksElapsed()), speed);
    if (phase >= 0)
        return phase;
    timer.restart();
    return m_animationPhases > 0 ? m_animationPhases - 1 : 0;
}
