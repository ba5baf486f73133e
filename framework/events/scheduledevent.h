// An event due at a time of g_clock, once or every delay milliseconds until canceled. Posted from
// any thread, run and re-queued by the thread that polls its dispatcher.
#pragma once

#include <cstdint>

#include "event.h"

class ScheduledEvent : public Event
{
public:
    // maxCycles 1 runs once; 0 runs until canceled.
    ScheduledEvent(std::string_view name, Callback&& callback, int delay, int maxCycles);

    void execute() override;
    // Moves the due time one delay on from the previous one; false when no cycle is left, and then
    // the callback is released.
    bool nextCycle();

    // The due time in milliseconds of g_clock, all 64 bits, by which the dispatcher orders.
    int64_t dueTicks() const { return m_ticks; }
    // What scripts see: the low 32 bits of the due time, and the time left in 32-bit arithmetic.
    int ticks() const { return static_cast<int32_t>(static_cast<uint32_t>(m_ticks)); }
    int remainingTicks() const;
    int delay() const { return m_delay; }
    int cyclesExecuted() const { return m_cyclesExecuted; }
    int maxCycles() const { return m_maxCycles; }

private:
    bool hasCyclesLeft() const { return m_maxCycles == 0 || m_cyclesExecuted < m_maxCycles; }

    int64_t m_ticks;
    int m_delay;
    int m_maxCycles;
    int m_cyclesExecuted { 0 };
};
