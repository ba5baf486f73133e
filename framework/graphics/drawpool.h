// One draw pool: the frame one builder thread prepares and the render thread then draws. The
// state byte and the in-use flag are the hand-over between the two: a pool whose frame is ready
// (state 1) and that the render thread is drawing (in use) must not be rebuilt.
#pragma once

#include <atomic>
#include <cstdint>

#include <framework/util/size.h>

#include "declarations.h"

class DrawPool
{
public:
    enum State : uint8_t
    {
        Empty = 0,
        Ready = 1,
    };

    explicit DrawPool(DrawPoolType type)
        : m_type(type)
    { }

    DrawPoolType getType() const { return m_type; }

    // A pool is busy while the render thread draws a frame that is ready in it.
    bool isBusy() const { return getState() == Ready && isInUse(); }
    bool canRepaint() const { return !isBusy(); }

    uint8_t getState() const { return m_state.load(std::memory_order_acquire); }
    void setState(uint8_t state) { m_state.store(state, std::memory_order_release); }
    bool isInUse() const { return m_inUse.load(std::memory_order_acquire); }
    void setInUse(bool inUse) { m_inUse.store(inUse, std::memory_order_release); }

    // Builder side: a new frame is in the pool.
    void markBuilt()
    {
        m_builtFrames.fetch_add(1, std::memory_order_relaxed);
        setState(Ready);
    }
    uint64_t getBuiltFrames() const { return m_builtFrames.load(std::memory_order_relaxed); }
    uint64_t getDrawnFrames() const { return m_drawnFrames.load(std::memory_order_relaxed); }
    void countDrawn() { m_drawnFrames.fetch_add(1, std::memory_order_relaxed); }

    // The size of the pool's frame buffer (set on the render thread).
    void setFrameBufferSize(const Size& size) { m_frameBufferSize = size; }
    const Size& getFrameBufferSize() const { return m_frameBufferSize; }

private:
    const DrawPoolType m_type;
    std::atomic<uint8_t> m_state { Empty };
    std::atomic<bool> m_inUse { false };
    std::atomic<uint64_t> m_builtFrames { 0 };
    std::atomic<uint64_t> m_drawnFrames { 0 };
    Size m_frameBufferSize;
};
