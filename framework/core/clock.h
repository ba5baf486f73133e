// The program's cached time: written once per frame by the render thread and once per poll by the
// logic thread, read by every thread. Each value is a single atomic word.
#pragma once

#include <atomic>
#include <cstdint>

class Clock
{
public:
    // Takes the steady clock once and derives the three values from it.
    void update();
    // The same from a given microsecond count, for callers that replay or simulate time.
    void set(int64_t micros);

    int64_t micros() const { return m_currentMicros.load(std::memory_order_relaxed); }
    int64_t millis() const { return m_currentMillis.load(std::memory_order_relaxed); }
    float seconds() const { return m_currentSeconds.load(std::memory_order_relaxed); }
    // The steady clock read now, not the cached value of the last update.
    int64_t realMillis() const;
    int64_t realMicros() const;

private:
    std::atomic<int64_t> m_currentMicros { 0 };
    std::atomic<int64_t> m_currentMillis { 0 };
    std::atomic<float> m_currentSeconds { 0.0f };
};

extern Clock g_clock;
