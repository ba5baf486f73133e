/*
 * Turns drawing away from the window into a texture, then draws that texture as one quad. resize()
 * has to come first, since it makes the texture, projection and clear quad that bind() works with.
 * Drawing goes between bind() and release(), which must nest strictly because an object saves one
 * previous binding, resolution and projection. s_currentBinding follows what bind() and release()
 * leave bound, so resize() and doScreenshot() can borrow the GL binding and put it back.
 */
#include "framebuffer.h"

#include <algorithm>

#include <framework/core/logger.h>
#include <framework/core/threadpool.h>
#include <framework/events/eventdispatcher.h>

#include "framebufferapi.h"
#include "graphics.h"
#include "image.h"
#include "painter.h"
#include "texture.h"

FrameBuffer::FrameBuffer()
{
    // The pointer is null until FramebufferApi::select() has found a function; m_fbo then stays 0,
    // the window's own binding.
    if (FramebufferApi::genFramebuffers)
        FramebufferApi::genFramebuffers(1, &m_fbo);
    if (m_fbo == 0)
        g_logger.warning("Unable to create framebuffer object");
}

FrameBuffer::~FrameBuffer()
{
    // The id is captured by value because the object is gone when the event runs.
    if (g_graphics.isOk() && m_fbo != 0)
        g_renderDispatcher.addEvent([fbo = m_fbo] { FramebufferApi::deleteFramebuffers(1, &fbo); });
}

bool FrameBuffer::resize(const Size& size)
{
    if (m_texture && m_texture->getSize() == size)
        return false;

    m_texture = std::make_shared<Texture>(size);
    m_texture->setSmooth(m_smooth);
    // GL fills a frame buffer from its bottom row up.
    m_texture->setUpsideDown(true);
    m_projection = Matrix3::projection(size);

    m_clearCoords.clear();
    m_clearCoords.addRect(Rect(0, 0, size.width(), size.height()));

    // Id 0 is skipped because the window's frame buffer takes no texture attachment.
    if (m_fbo != 0) {
        FramebufferApi::bindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        FramebufferApi::framebufferTexture2D(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getId(), 0);
        // The status is that of the bound frame buffer, so it is read before the old binding
        // returns.
        const GLenum status = FramebufferApi::checkFramebufferStatus(GL_FRAMEBUFFER);
        FramebufferApi::bindFramebuffer(GL_FRAMEBUFFER, s_currentBinding);
        if (status != GL_FRAMEBUFFER_COMPLETE)
            g_logger.warning("Unable to setup framebuffer object");
    }
    return true;
}

Size FrameBuffer::getSize() const
{
    return m_texture ? m_texture->getSize() : Size();
}

void FrameBuffer::setSmooth(const bool smooth)
{
    m_smooth = smooth;
    if (m_texture)
        m_texture->setSmooth(smooth);
}

void FrameBuffer::bind()
{
    FramebufferApi::bindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    // With ids 3 and 5 bound in turn from the window, the first saves 0 and the second 3;
    // releasing in reverse order returns to 3, then 0. Binding one object twice without a release
    // would overwrite its saved 0 with its own id.
    m_previousBinding = s_currentBinding;
    s_currentBinding = m_fbo;

    // The reset comes first so that it can't undo the resolution, projection and alpha writing set
    // below. release() gives back only the resolution and projection.
    if (m_resetPainterOnBind)
        g_painter->resetState();

    m_oldResolution = g_painter->getResolution();
    m_oldProjection = g_painter->getProjectionMatrix();
    g_painter->setResolution(getSize(), m_projection);
    g_painter->setAlphaWriting(m_alphaWriting);

    if (!m_clearOnBind)
        return;
    if (m_clearColor == Color::alpha) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    } else {
        // Any other clear colour is painted as a plain quad over the whole texture, which relies
        // on the projection set above.
        g_painter->setTexture(nullptr);
        if (g_painter->getColor() != m_clearColor)
            g_painter->setColor(m_clearColor);
        g_painter->drawSolidColor(m_clearCoords, Painter::TriangleStrip);
    }
}

void FrameBuffer::release()
{
    FramebufferApi::bindFramebuffer(GL_FRAMEBUFFER, m_previousBinding);
    s_currentBinding = m_previousBinding;
    g_painter->setResolution(m_oldResolution, m_oldProjection);
}

void FrameBuffer::prepare(const Rect& dest, const Rect& src, const Color& color, const int flipMode)
{
    const Size size = getSize();
    const Rect whole(0, 0, size.width(), size.height());
    m_dest = dest.isValid() ? dest : whole;
    m_src = src.isValid() ? src : whole;
    if (color != m_color)
        m_color = color;

    m_screenCoords.clear();
    const float left = m_src.left();
    const float top = m_src.top();
    // right() and bottom() name the last pixel inside, so 1 is added to reach the edge: a source
    // 100 wide at 10 has right() 109 and its edge at 110.
    const float right = m_src.right() + 1;
    const float bottom = m_src.bottom() + 1;
    const bool mirrored = flipMode == 1;
    const bool upsideDown = flipMode == 2;
    // A flip swaps the source edges and leaves the destination alone; mirrored, that source runs
    // from 110 to 10.
    m_screenCoords.addQuad(m_dest.left(), m_dest.top(), m_dest.right() + 1, m_dest.bottom() + 1,
        mirrored ? right : left, upsideDown ? bottom : top, mirrored ? left : right, upsideDown ? top : bottom);
}

void FrameBuffer::draw()
{
    if (m_disableBlend)
        glDisable(GL_BLEND);
    g_painter->setCompositionMode(m_compositionMode);
    g_painter->setColor(m_color);
    g_painter->setTexture(m_texture.get());
    g_painter->drawCoords(m_screenCoords, Painter::TriangleStrip);
    // The painter is shared, so a special mode must not leak into the next draw. Its colour and
    // texture do stay as set here.
    if (g_painter->getCompositionMode() != Painter::CompositionModeNormal)
        g_painter->setCompositionMode(Painter::CompositionModeNormal);
    if (m_disableBlend)
        glEnable(GL_BLEND);
}

std::future<void> FrameBuffer::doScreenshot(std::string fileName, const uint16_t x, const uint16_t y)
{
    // The future returned here has no state: check valid() before waiting on it.
    if (fileName.empty() || !m_texture)
        return {};
    const Size size = getSize();
    std::vector<uint8_t> pixels(static_cast<size_t>(size.width()) * size.height() * 4, 0);
    FramebufferApi::bindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    FramebufferApi::bindFramebuffer(GL_FRAMEBUFFER, s_currentBinding);

    return g_threadPool.submit_task([size, x, y, pixels = std::move(pixels), fileName = std::move(fileName)] {
        try {
            Image image(size, 4, pixels.data());
            // Rows come bottom first; the map's frame buffer writes no alpha.
            image.flipVertically();
            image.setAlpha(255);
            // The border comes off both sides: 800x600 with x 10 and y 20 leaves 780x560. A border
            // that leaves nothing saves the whole picture instead.
            const int width = size.width() - 2 * x;
            const int height = size.height() - 2 * y;
            if (width > 0 && height > 0 && (x != 0 || y != 0)) {
                Image cropped(Size(width, height));
                // Offsets count pixels, then four bytes each: in that example row 0 starts at
                // pixel 20 * 800 + 10 = 16010, byte 64040.
                for (int row = 0; row < height; ++row)
                    std::copy_n(image.getPixelData() + ((static_cast<size_t>(row) + y) * size.width() + x) * 4,
                        static_cast<size_t>(width) * 4, cropped.getPixelData() + static_cast<size_t>(row) * width * 4);
                cropped.savePNG("/" + fileName);
            } else {
                image.savePNG("/" + fileName);
            }
        } catch (const std::exception& e) {
            g_logger.error("Can't do screenshot: {}", e.what());
        }
    });
}
