// An off-screen drawing target: a GL frame-buffer object with one colour texture. Binding it points
// the painter at the texture's size and the frame buffer's own projection; releasing it gives the
// painter back what it had, so binds nest. Shared; every GL call runs on the render thread, and the
// GL object is deleted there whatever thread lets go of the last reference.
#pragma once

#include <cstdint>
#include <future>
#include <string>

#include <framework/util/color.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include "coordsbuffer.h"
#include "declarations.h"
#include "matrix3.h"

class FrameBuffer
{
public:
    // A frame buffer the driver refused to make logs a warning and binds the window instead.
    FrameBuffer();
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // A new blank texture of the size; false when the texture has that size already.
    bool resize(const Size& size);
    void bind();
    void release();
    // Draws the texture with the geometry of the last prepare().
    void draw();
    // The geometry of the next draws: the source rectangle of the texture onto the destination,
    // an invalid rectangle standing for the whole texture. Flip 1 mirrors left and right, 2 top and
    // bottom.
    void prepare(const Rect& dest, const Rect& src, const Color& color = Color::white, int flipMode = 0);

    // Saves the picture to a PNG file in the write directory, without a border of x pixels left and
    // right and y pixels at the top and bottom. The pixels are read now; the file is written on
    // the thread pool, and the future is ready once it is (a shutdown waits for it before the file
    // system goes). An empty name does nothing and gives no future.
    std::future<void> doScreenshot(std::string fileName, uint16_t x = 0, uint16_t y = 0);

    const TexturePtr& getTexture() const { return m_texture; }
    Size getSize() const;
    bool isValid() const { return m_fbo != 0; }
    bool canDraw() const { return m_texture && !m_screenCoords.isEmpty(); }

    void setSmooth(bool smooth);
    bool isSmooth() const { return m_smooth; }
    void setAlphaWriting(bool enable) { m_alphaWriting = enable; }
    bool isAlphaWriting() const { return m_alphaWriting; }
    void setDisableBlendOnDraw(bool disable) { m_disableBlend = disable; }
    void setResetPainterOnBind(bool reset) { m_resetPainterOnBind = reset; }
    void setClearOnBind(bool clear) { m_clearOnBind = clear; }
    bool isClearOnBind() const { return m_clearOnBind; }
    void setClearColor(const Color& color) { m_clearColor = color; }
    const Color& getClearColor() const { return m_clearColor; }
    void setCompositionMode(int mode) { m_compositionMode = mode; }
    int getCompositionMode() const { return m_compositionMode; }
    const Color& getColor() const { return m_color; }

    // The frame buffer bound now; 0 is the window.
    static uint32_t getCurrentBinding() { return s_currentBinding; }

private:
    Color m_clearColor { Color::alpha };
    Size m_oldResolution { -1, -1 };
    Matrix3 m_projection;
    Matrix3 m_oldProjection;
    TexturePtr m_texture;
    uint32_t m_fbo { 0 };
    uint32_t m_previousBinding { 0 };
    int m_compositionMode { 0 };
    bool m_smooth { true };
    bool m_alphaWriting { true };
    bool m_disableBlend { false };
    bool m_resetPainterOnBind { false };
    bool m_clearOnBind { true };
    Rect m_dest;
    Rect m_src;
    Color m_color { Color::white };
    CoordsBuffer m_screenCoords { 64 };
    CoordsBuffer m_clearCoords { 64 };

    // Render thread.
    static inline uint32_t s_currentBinding = 0;
};
