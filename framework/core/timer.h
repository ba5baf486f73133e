// A stopwatch over g_clock's milliseconds, used by the frame loop, animations and widgets on the
// thread that owns them.
#pragma once

#include <cstdint>

class Timer
{
public:
    Timer() { restart(); }

    // Starts again at now minus shift milliseconds and returns the new start ticks.
    int64_t restart(int shift = 0);
    void stop() { m_stopped = true; }

    int64_t startTicks() const { return m_startTicks; }
    int64_t ticksElapsed() const;
    bool isStopped() const { return m_stopped; }

private:
    int64_t m_startTicks { 0 };
    bool m_stopped { false };
};
