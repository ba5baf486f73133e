// The five draw pools of a frame (g_drawPool) and the operations every drawing part calls. Builders
// (the logic task and its pool tasks) each select the pool they fill, per thread, and fill it
// between preDraw's start and its publish; the render thread draws every pool with draw(). The
// pools, atlases and frame buffers are made and let go of on the render thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <absl/functional/function_ref.h>

#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include "declarations.h"
#include "drawpool.h"
#include "matrix3.h"

class DrawPoolManager
{
public:
    DrawPoolManager();
    ~DrawPoolManager();

    // Render thread: the atlases at the start-up sizes, then the five pools. A sprite size of 0
    // keeps the one there is.
    void init(uint16_t spriteSize);
    void terminate();
    bool isInitialized() const { return m_initialized; }

    // The pool of a type; null before init.
    DrawPool* get(DrawPoolType type) const { return type < LAST ? m_pools[type].get() : nullptr; }
    // A pool whose published frame still waits for the render thread.
    bool isBusy(DrawPoolType type) const;
    bool canRepaint(DrawPoolType type) const;
    // Any thread: the pool publishes its next frame even when it looks unchanged.
    void repaint(DrawPoolType type);

    // The pool the calling thread draws into; LAST when none.
    void select(DrawPoolType type);
    DrawPoolType getCurrentType() const;
    DrawPool* getCurrentPool() const { return get(getCurrentType()); }
    bool isValid() const { return getCurrentType() != LAST; }

    // Drawing into the calling thread's pool. A draw with nothing to show adds no record but still
    // ends what was set for one draw only.
    void addTexturedRect(
        const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color = Color::white);
    void addTexturedRect(const Rect& dest, const TexturePtr& texture, const Color& color = Color::white);
    void addTexturedCoordsBuffer(
        const TexturePtr& texture, const CoordsBufferPtr& coords, const Color& color = Color::white);
    void addUpsideDownTexturedRect(
        const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color = Color::white);
    void addTexturedRepeatedRects(
        const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color = Color::white);
    void addFilledRect(const Rect& dest, const Color& color = Color::white);
    void addFilledTriangle(const Point& a, const Point& b, const Point& c, const Color& color = Color::white);
    void addBoundingRect(const Rect& dest, const Color& color = Color::white, uint16_t lineWidth = 1);
    void addAction(DrawPool::Action action, uint64_t hash = 0);

    void setOpacity(float opacity, bool onlyOnce = false);
    void setClipRect(const Rect& clipRect, bool onlyOnce = false);
    void setShaderProgram(
        const PainterShaderProgramPtr& program, bool onlyOnce = false, const DrawPool::Action& setup = nullptr);
    void setCompositionMode(int mode, bool onlyOnce = false);
    void setBlendEquation(uint32_t equation, bool onlyOnce = false);
    void resetOpacity();
    void resetClipRect();
    void resetShaderProgram();
    void resetCompositionMode();
    void resetBlendEquation();
    float getOpacity() const;
    Rect getClipRect() const;
    void setDrawOrder(uint8_t order);
    void setScaleFactor(float factor);
    void translate(float x, float y);
    void translate(const Point& point) { translate(point.x, point.y); }
    void rotate(float angle);
    void rotate(float x, float y, float angle);
    void pushTransformMatrix();
    void popTransformMatrix();
    void bindFrameBuffer(const Size& size, const Color& color = Color::white);
    void releaseFrameBuffer(const Rect& dest, int flag = 0);
    // Whether the current shader program of the calling thread's pool draws through a temporary
    // frame buffer.
    bool shaderNeedFramebuffer() const;

    // Builder thread: one frame of the pool, drawn by the callbacks, published at the end. The
    // callbacks are only called, never kept: a frame costs no allocation for them.
    void preDraw(DrawPoolType type, absl::FunctionRef<void()> draw, const Rect& dest = Rect(), const Rect& src = Rect(),
        const Color& color = Color::white);
    void preDraw(DrawPoolType type, absl::FunctionRef<void()> draw, absl::FunctionRef<void()> after,
        const Rect& dest = Rect(), const Rect& src = Rect(), const Color& color = Color::white);

    // Render thread: every enabled pool onto the screen.
    void draw();
    // Render thread: one pool's records (into its frame buffer when it has one).
    void drawPool(DrawPoolType type);

    // Render thread: the GL texture leaves every atlas.
    void removeTextureFromAtlas(uint32_t textureId, bool smooth);
    // "map=... | fg=...", "disabled" for an atlas that does not exist.
    std::string getAtlasStats() const;
    const std::shared_ptr<TextureAtlas>& getMapAtlas() const { return m_mapAtlas; }
    const std::shared_ptr<TextureAtlas>& getForegroundAtlas() const { return m_foregroundAtlas; }

    // The shader the whole screen is drawn through; none when null. Written by render tasks of the
    // shader manager, read when the pools are drawn.
    void setScreenShader(PainterShaderProgramPtr shader);
    PainterShaderProgramPtr getScreenShader() const;

    // Render thread: the foreground-UI pool's frame buffer follows the scaled window size.
    void resizeForeground(const Size& size);

    uint16_t getSpriteSize() const { return m_spriteSize; }

private:
    // The draw into the calling thread's pool when it shows something; else only the end of what
    // was set for one draw.
    void addWhenUsable(bool usable, const Color& color, const TexturePtr& texture, const DrawPool::DrawCall& call);

    std::array<std::unique_ptr<DrawPool>, LAST> m_pools;
    Size m_viewport { -1, -1 };
    Matrix3 m_projection;
    FrameBufferPtr m_screenFrameBuffer;
    mutable std::mutex m_screenShaderMutex;
    PainterShaderProgramPtr m_screenShader;
    std::shared_ptr<TextureAtlas> m_mapAtlas;
    std::shared_ptr<TextureAtlas> m_foregroundAtlas;
    uint16_t m_spriteSize { 32 };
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
