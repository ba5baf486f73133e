/*
 * Paces a loop by sleeping off the rest of each frame's time, then counts frames until more than a
 * second has passed and stores that count as the rate.
 */
#include "framecounter.h"

#include <algorithm>

#include <framework/stdext/time.h>

FrameCounter::FrameCounter()
{
    resetTime();
}

void FrameCounter::resetTime()
{
    m_lastFpsUpdate = stdext::millis();
    m_lastFrame = stdext::micros();
}

bool FrameCounter::update()
{
    const uint16_t target = getTargetFps();
    const uint16_t limit = target != 0 ? target : getMaxFps();
    if (limit != 0) {
        // One millisecond less than the frame time: the wake-up is late rather than early.
        const int64_t wait = 1'000'000 / limit + m_lastFrame - stdext::micros() - 1000;
        // At limit 60, 5000 µs into the frame: 16666 - 5000 - 1000 = 10666 µs of sleep.
        if (wait > 0)
            stdext::microsleep(std::min<int64_t>(wait, 1'000'000));
    }
    m_lastFrame = stdext::micros();

    ++m_frameCount;
    if (m_frameCount == getFps())
        return false;
    const int64_t now = stdext::millis();
    if (now - m_lastFpsUpdate <= 1000)
        return false;
    m_fps.store(m_frameCount, std::memory_order_relaxed);
    m_frameCount = 0;
    m_lastFpsUpdate = now;
    return true;
}
