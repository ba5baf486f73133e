// The five draw pools of a frame (g_drawPool). Builders on the logic thread and its sub-tasks fill
// them and the render thread draws them each frame; each thread remembers the pool it builds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <framework/util/size.h>

#include "declarations.h"
#include "drawpool.h"

class DrawPoolManager
{
public:
    DrawPoolManager();

    // The flag is the game layer's drawing choice, kept as it is given.
    void init(uint8_t flag);
    void terminate();

    // Render thread: draws every pool whose frame is ready.
    void draw();

    DrawPool& get(DrawPoolType type) { return *m_pools[type]; }
    const DrawPool& get(DrawPoolType type) const { return *m_pools[type]; }
    bool isBusy(const DrawPoolType type) const { return get(type).isBusy(); }
    bool canRepaint(const DrawPoolType type) const { return get(type).canRepaint(); }

    // The pool the calling thread builds; LAST when none.
    void select(DrawPoolType type);
    DrawPoolType getCurrentType() const;
    // True when the calling thread is building a pool.
    bool isValid() const { return getCurrentType() != LAST; }

    // Render thread: the foreground-UI pool's frame buffer follows the scaled window size.
    void resizeForeground(const Size& size) { get(FOREGROUND).setFrameBufferSize(size); }

    uint8_t getFlag() const { return m_flag; }
    bool isInitialized() const { return m_initialized; }

private:
    std::array<std::unique_ptr<DrawPool>, LAST> m_pools;
    uint8_t m_flag { 0 };
    bool m_initialized { false };
};

// Selects a pool for the calling thread for as long as it lives.
class DrawPoolSelection
{
public:
    explicit DrawPoolSelection(DrawPoolType type);
    ~DrawPoolSelection();
    DrawPoolSelection(const DrawPoolSelection&) = delete;
    DrawPoolSelection& operator=(const DrawPoolSelection&) = delete;

private:
    DrawPoolType m_previous;
};

extern DrawPoolManager g_drawPool;
