// The root of the widget tree (g_ui): sized to the window, given the window's input events and
// rendered into the foreground-UI draw pool. Logic thread, and the in-game UI sub-task of a pass.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include <framework/graphics/declarations.h>
#include <framework/platform/inputevent.h>
#include <framework/util/size.h>

class UIManager
{
public:
    void init();
    void terminate();

    void resize(const Size& size);
    Size getRootSize() const;

    void inputEvent(const InputEvent& event);
    uint64_t getInputEvents() const { return m_inputEvents.load(std::memory_order_relaxed); }

    // Builds the widget tree into the pool of the given type.
    void render(DrawPoolType type);

    bool isInitialized() const { return m_initialized; }

private:
    mutable std::mutex m_mutex;
    Size m_rootSize;
    std::atomic<uint64_t> m_inputEvents { 0 };
    bool m_initialized { false };
};

extern UIManager g_ui;
