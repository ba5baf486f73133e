#include "scheduledevent.h"

#include <framework/core/clock.h>

ScheduledEvent::ScheduledEvent(const std::string_view name, Callback&& callback, const int delay, const int maxCycles)
    : Event(name, std::move(callback))
    , m_ticks(g_clock.millis() + delay)
    , m_delay(delay)
    , m_maxCycles(maxCycles)
{ }

void ScheduledEvent::execute()
{
    if (!m_canceled && m_callback && hasCyclesLeft()) {
        // The callback is held outside the event while it runs: it may cancel its own event, which
        // would otherwise destroy the function being called. The cycle counts also when the
        // callback throws, so a failing cyclic event keeps its rhythm.
        struct RunGuard
        {
            ScheduledEvent& event;
            Callback callback;
            ~RunGuard()
            {
                event.m_executed = true;
                ++event.m_cyclesExecuted;
                if (!event.m_canceled)
                    event.m_callback = std::move(callback);
            }
        } guard { *this, std::move(m_callback) };
        m_callback = nullptr;
        guard.callback();
        return;
    }
    m_callback = nullptr;
    ++m_cyclesExecuted;
}

bool ScheduledEvent::nextCycle()
{
    if (!m_callback)
        return false;
    if (!m_canceled && hasCyclesLeft()) {
        m_ticks += m_delay;
        return true;
    }
    m_callback = nullptr;
    return false;
}

int ScheduledEvent::remainingTicks() const
{
    const uint32_t due = static_cast<uint32_t>(m_ticks);
    const uint32_t now = static_cast<uint32_t>(g_clock.millis());
    return static_cast<int32_t>(due - now);
}
