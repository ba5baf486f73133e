// The OpenGL state of the window (g_graphics): the viewport that follows the window and the read
// of the drawn frame. The viewport is set from the logic thread; GL calls run on the render thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <framework/util/size.h>

class Graphics
{
public:
    void init();
    void terminate();

    void resize(const Size& size);
    Size getViewport() const;

    // Render thread: the size.width() by size.height() pixels of the back buffer from (0, 0) as
    // 8-bit RGBA, bottom row first, zero where nothing could be read.
    std::shared_ptr<std::vector<uint32_t>> readPixels(const Size& size) const;

    bool isInitialized() const { return m_initialized; }

private:
    mutable std::mutex m_mutex;
    Size m_viewport;
    bool m_initialized { false };
};

extern Graphics g_graphics;
