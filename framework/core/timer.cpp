/*
 * Subtracts a stored start from the clock; stopping leaves ticksElapsed counting.
 */
#include "timer.h"

#include "clock.h"

int64_t Timer::restart(const int shift)
{
    m_startTicks = g_clock.millis() - shift;
    m_stopped = false;
    return m_startTicks;
}

int64_t Timer::ticksElapsed() const
{
    return g_clock.millis() - m_startTicks;
}
