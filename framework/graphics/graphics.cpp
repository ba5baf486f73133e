#include "graphics.h"

#include <GL/gl.h>

Graphics g_graphics;

void Graphics::init()
{
    m_initialized = true;
}

void Graphics::terminate()
{
    m_initialized = false;
}

void Graphics::resize(const Size& size)
{
    const std::lock_guard lock(m_mutex);
    m_viewport = size;
}

Size Graphics::getViewport() const
{
    const std::lock_guard lock(m_mutex);
    return m_viewport;
}

std::shared_ptr<std::vector<uint32_t>> Graphics::readPixels(const Size& size) const
{
    const int width = std::max(0, size.width());
    const int height = std::max(0, size.height());
    auto pixels = std::make_shared<std::vector<uint32_t>>(static_cast<size_t>(width) * height, 0u);
    if (pixels->empty())
        return pixels;
    // The back buffer still holds the frame just drawn; the front one is undefined after a swap on
    // software renderers.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
    return pixels;
}
