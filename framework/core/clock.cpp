/*
 * Stores one microsecond count as three separate relaxed atomics, so a reader may briefly see a
 * new micros value beside an older millis or seconds.
 */
#include "clock.h"

#include <framework/stdext/time.h>

Clock g_clock;

void Clock::update()
{
    set(stdext::micros());
}

void Clock::set(const int64_t micros)
{
    m_currentMicros.store(micros, std::memory_order_relaxed);
    m_currentMillis.store(micros / 1000, std::memory_order_relaxed);
    m_currentSeconds.store(static_cast<float>(micros / 1000000.0), std::memory_order_relaxed);
}

int64_t Clock::realMillis() const
{
    return stdext::millis();
}

int64_t Clock::realMicros() const
{
    return stdext::micros();
}
