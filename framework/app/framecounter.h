// Counts the frames of one loop (the render thread's or the logic task's), keeps the frame rate of
// the last full second and limits the rate by sleeping. Used only by the thread that runs the loop;
// the limits and the rate are read and set from the logic thread.
#pragma once

#include <atomic>
#include <cstdint>

class FrameCounter
{
public:
    FrameCounter();

    // Ends one frame: sleeps what is left of the frame time of the limit (target fps, else max fps;
    // none when both are 0), counts the frame and, once more than a second has passed since the last
    // update, takes the count as the new rate. True when a new second began.
    bool update();

    uint16_t getMaxFps() const { return m_maxFps.load(std::memory_order_relaxed); }
    void setMaxFps(uint16_t fps) { m_maxFps.store(fps, std::memory_order_relaxed); }
    uint16_t getTargetFps() const { return m_targetFps.load(std::memory_order_relaxed); }
    void setTargetFps(uint16_t fps) { m_targetFps.store(fps, std::memory_order_relaxed); }
    uint16_t getFps() const { return m_fps.load(std::memory_order_relaxed); }

    // Both the last frame and the last update become now.
    void resetTime();

private:
    std::atomic<uint16_t> m_maxFps { 0 };
    std::atomic<uint16_t> m_targetFps { 60 };
    std::atomic<uint16_t> m_fps { 0 };
    uint16_t m_frameCount { 0 };
    int64_t m_lastFpsUpdate { 0 };
    int64_t m_lastFrame { 0 };
};
