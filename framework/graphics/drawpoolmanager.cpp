/*
 * Passes drawing and state calls on to the pool selected for the calling thread, and does nothing
 * when none is selected. preDraw() selects a pool, runs the callbacks that fill it and publishes
 * the frame; draw() later goes through the pools in the order of their types, replays their
 * records and puts their frame buffers on the screen, if wanted through one shader for the whole
 * picture. init() has to come first, as it makes the pools and hands them their atlases, and
 * terminate() lets go of both. The screen shader is shared between threads under a mutex.
 */
#include "drawpoolmanager.h"

#include <GL/glew.h>

#include "coordsbuffer.h"
#include "framebuffer.h"
#include "graphics.h"
#include "painter.h"
#include "paintershaderprogram.h"
#include "texture.h"
#include "textureatlas.h"

#include <framework/core/resourcemanager.h>

DrawPoolManager g_drawPool;

namespace {

// Kept per thread, so builders that fill different pools at the same time do not change each
// other's target. LAST means no pool: get() answers null for it.
thread_local DrawPoolType currentPoolType = LAST;

} // namespace

DrawPoolManager::DrawPoolManager() = default;
DrawPoolManager::~DrawPoolManager() = default;

void DrawPoolManager::init(const uint16_t spriteSize)
{
    if (spriteSize != 0)
        m_spriteSize = spriteSize;
    // Atlas layers are frame buffers: without GL there are none.
    if (const int size = g_graphics.getMapAtlasSize(); size > 0 && g_graphics.isOk())
        m_mapAtlas = std::make_shared<TextureAtlas>(Texture::MapAtlas, size, false);
    if (const int size = g_graphics.getForegroundAtlasSize(); size > 0 && g_graphics.isOk())
        m_foregroundAtlas = std::make_shared<TextureAtlas>(Texture::ForegroundAtlas, size, true);
    // The pools are made before setAtlas() is called through their pointers. An atlas that was not
    // made is passed on as null, which getAtlasStats() reports as "disabled".
    for (uint8_t type = 0; type < LAST; ++type)
        m_pools[type] = DrawPool::create(static_cast<DrawPoolType>(type));
    m_pools[MAP]->setAtlas(m_mapAtlas);
    for (const DrawPoolType type : { CREATURE_INFORMATION, FOREGROUND_MAP, FOREGROUND })
        m_pools[type]->setAtlas(m_foregroundAtlas);
    // No real viewport equals this size, so the first draw() after init() sets the projection and
    // the painter's resolution even if the window kept its size since an earlier terminate().
    m_viewport = Size(-1, -1);
    m_initialized = true;
    // Frame workers resolve relative paths from the root: the script engine is the Lua thread's alone.
    g_resources.setDrawPoolCheck([] { return g_drawPool.isValid(); });
}

void DrawPoolManager::terminate()
{
    // The check is taken out first, so that the resource manager no longer asks this object while
    // it is being emptied.
    g_resources.setDrawPoolCheck({});
    setScreenShader(nullptr);
    m_screenFrameBuffer = nullptr;
    for (auto& pool : m_pools)
        pool = nullptr;
    m_mapAtlas = nullptr;
    m_foregroundAtlas = nullptr;
    // draw() dereferences the pools without a null test, so this flag is what makes it return once
    // they are gone.
    m_initialized = false;
}

bool DrawPoolManager::isBusy(const DrawPoolType type) const
{
    const DrawPool* pool = get(type);
    return pool && pool->hasNewFrame();
}

bool DrawPoolManager::canRepaint(const DrawPoolType type) const
{
    const DrawPool* pool = get(type);
    return pool && pool->canRepaint();
}

void DrawPoolManager::repaint(const DrawPoolType type)
{
    if (DrawPool* pool = get(type))
        pool->requestRepaint();
}

void DrawPoolManager::select(const DrawPoolType type)
{
    currentPoolType = type;
}

DrawPoolType DrawPoolManager::getCurrentType() const
{
    return currentPoolType;
}

void DrawPoolManager::addTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color)
{
    addWhenUsable(!dest.isEmpty(), color, texture, DrawPool::DrawCall::rectangle(dest, src));
}

void DrawPoolManager::addTexturedRect(const Rect& dest, const TexturePtr& texture, const Color& color)
{
    // The whole texture is the source: a texture of 64x32 gives Rect(0, 0, 64, 32). A null texture
    // is not dereferenced and takes the default Size instead.
    const Size size = texture ? texture->getSize() : Size();
    addTexturedRect(dest, texture, Rect(0, 0, size.width(), size.height()), color);
}

void DrawPoolManager::addTexturedCoordsBuffer(
    const TexturePtr& texture, const CoordsBufferPtr& coords, const Color& color)
{
    // The geometry comes from the coordinates buffer, so the draw call itself is left at its
    // default and no rectangle is checked here.
    if (DrawPool* pool = getCurrentPool())
        pool->add(color, texture, DrawPool::DrawCall(), coords);
}

void DrawPoolManager::addUpsideDownTexturedRect(
    const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color)
{
    addWhenUsable(dest.isValid() && src.isValid(), color, texture, DrawPool::DrawCall::upsideDown(dest, src));
}

void DrawPoolManager::addTexturedRepeatedRects(
    const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color)
{
    addWhenUsable(dest.isValid() && src.isValid(), color, texture, DrawPool::DrawCall::repeated(dest, src));
}

void DrawPoolManager::addWhenUsable(
    const bool usable, const Color& color, const TexturePtr& texture, const DrawPool::DrawCall& call)
{
    DrawPool* pool = getCurrentPool();
    if (!pool)
        return;
    // Both branches use up the settings made for one draw. After setOpacity(0.5f, true), a filled
    // rectangle with an invalid dest is not recorded; without the reset, the next visible draw
    // would wrongly come out at half opacity.
    if (usable)
        pool->add(color, texture, call);
    else
        pool->resetOnlyOnce();
}

void DrawPoolManager::addFilledRect(const Rect& dest, const Color& color)
{
    addWhenUsable(dest.isValid(), color, nullptr, DrawPool::DrawCall::rectangle(dest));
}

void DrawPoolManager::addFilledTriangle(const Point& a, const Point& b, const Point& c, const Color& color)
{
    // Two equal corners are enough to drop the triangle. Only equality is tested: (0,0), (5,5),
    // (10,10) lie on one line and are still recorded.
    addWhenUsable(a != b && a != c && b != c, color, nullptr, DrawPool::DrawCall::triangle(a, b, c));
}

void DrawPoolManager::addBoundingRect(const Rect& dest, const Color& color, const uint16_t lineWidth)
{
    addWhenUsable(lineWidth != 0 && dest.isValid(), color, nullptr, DrawPool::DrawCall::bounding(dest, lineWidth));
}

void DrawPoolManager::addAction(DrawPool::Action action, const uint64_t hash)
{
    if (DrawPool* pool = getCurrentPool())
        pool->addAction(std::move(action), hash);
}

void DrawPoolManager::setOpacity(const float opacity, const bool onlyOnce)
{
    if (DrawPool* pool = getCurrentPool())
        pool->setOpacity(opacity, onlyOnce);
}

void DrawPoolManager::setClipRect(const Rect& clipRect, const bool onlyOnce)
{
    if (DrawPool* pool = getCurrentPool())
        pool->setClipRect(clipRect, onlyOnce);
}

void DrawPoolManager::setShaderProgram(
    const PainterShaderProgramPtr& program, const bool onlyOnce, const DrawPool::Action& setup)
{
    if (DrawPool* pool = getCurrentPool())
        pool->setShaderProgram(program, onlyOnce, setup);
}

void DrawPoolManager::setCompositionMode(const int mode, const bool onlyOnce)
{
    if (DrawPool* pool = getCurrentPool())
        pool->setCompositionMode(mode, onlyOnce);
}

void DrawPoolManager::setBlendEquation(const uint32_t equation, const bool onlyOnce)
{
    if (DrawPool* pool = getCurrentPool())
        pool->setBlendEquation(equation, onlyOnce);
}

void DrawPoolManager::resetOpacity()
{
    // The resets go through the setters with onlyOnce left false, so the value holds for the
    // following draws too. It is also what getOpacity() answers without a pool.
    setOpacity(1.0f);
}
void DrawPoolManager::resetClipRect()
{
    setClipRect(Rect());
}
void DrawPoolManager::resetShaderProgram()
{
    setShaderProgram(nullptr);
}
void DrawPoolManager::resetCompositionMode()
{
    setCompositionMode(0);
}
void DrawPoolManager::resetBlendEquation()
{
    setBlendEquation(Painter::BlendEquationAdd);
}

float DrawPoolManager::getOpacity() const
{
    const DrawPool* pool = getCurrentPool();
    return pool ? pool->getOpacity() : 1.0f;
}

Rect DrawPoolManager::getClipRect() const
{
    const DrawPool* pool = getCurrentPool();
    return pool ? pool->getClipRect() : Rect();
}

void DrawPoolManager::setDrawOrder(const uint8_t order)
{
    if (DrawPool* pool = getCurrentPool())
        pool->setDrawOrder(order);
}

void DrawPoolManager::setScaleFactor(const float factor)
{
    if (DrawPool* pool = getCurrentPool())
        pool->setScaleFactor(factor);
}

void DrawPoolManager::translate(const float x, const float y)
{
    if (DrawPool* pool = getCurrentPool())
        pool->translate(x, y);
}

void DrawPoolManager::rotate(const float angle)
{
    if (DrawPool* pool = getCurrentPool())
        pool->rotate(angle);
}

void DrawPoolManager::rotate(const float x, const float y, const float angle)
{
    if (DrawPool* pool = getCurrentPool())
        pool->rotate(x, y, angle);
}

void DrawPoolManager::pushTransformMatrix()
{
    if (DrawPool* pool = getCurrentPool())
        pool->pushTransformMatrix();
}

void DrawPoolManager::popTransformMatrix()
{
    if (DrawPool* pool = getCurrentPool())
        pool->popTransformMatrix();
}

void DrawPoolManager::bindFrameBuffer(const Size& size, const Color& color)
{
    if (DrawPool* pool = getCurrentPool())
        pool->bindFrameBuffer(size, color);
}

void DrawPoolManager::releaseFrameBuffer(const Rect& dest, const int flag)
{
    if (DrawPool* pool = getCurrentPool())
        pool->releaseFrameBuffer(dest, flag);
}

bool DrawPoolManager::shaderNeedFramebuffer() const
{
    const DrawPool* pool = getCurrentPool();
    // The order of the tests matters: a missing pool or a missing shader program ends the
    // expression with false before it is dereferenced.
    return pool && pool->getShaderProgram() && pool->getShaderProgram()->isUsingFramebuffer();
}

void DrawPoolManager::preDraw(const DrawPoolType type, const absl::FunctionRef<void()> draw, const Rect& dest,
    const Rect& src, const Color& color)
{
    preDraw(
        type, draw, [] {}, dest, src, color);
}

void DrawPoolManager::preDraw(const DrawPoolType type, const absl::FunctionRef<void()> draw,
    const absl::FunctionRef<void()> after, const Rect& dest, const Rect& src, const Color& color)
{
    DrawPool* pool = get(type);
    // Before init() there is no pool, and then neither callback is called.
    if (!pool)
        return;
    // Lives until the method returns, so both callbacks draw into this pool and the caller's
    // selection comes back afterwards, also when a callback throws. In that case publishFrame() is
    // not reached.
    const DrawPoolSelection selection(type);
    pool->resetState();
    draw();
    after();
    // The placement is added after both callbacks and before publishing, so it travels with the
    // frame it belongs to.
    if (pool->hasFrameBuffer())
        pool->addScreenPlacement(dest, src, color);
    pool->publishFrame();
}

void DrawPoolManager::drawPool(const DrawPoolType type)
{
    DrawPool* pool = get(type);
    if (!pool || !pool->isEnabled())
        return;
    const FrameBufferPtr& frameBuffer = pool->getFrameBuffer();
    if (pool->hasFrameBuffer()) {
        // Without a new frame the buffer keeps the picture of the last replay, and draw() shows
        // that again. A pool with no frame buffer goes on and replays each time, since its records
        // go straight to the current target and nothing holds their result.
        if (!pool->hasNewFrame())
            return;
        // A frame buffer that was never sized has nothing to draw into: the frame is taken, so that
        // its builder goes on, and not drawn.
        if (!frameBuffer || frameBuffer->getSize().width() <= 0 || frameBuffer->getSize().height() <= 0) {
            pool->takeFrame();
            return;
        }
        frameBuffer->bind();
    }
    pool->takeFrame();
    pool->replay();
    if (frameBuffer)
        frameBuffer->release();
    // Reached only after a replay: the early returns above leave the atlas alone.
    if (const auto& atlas = pool->getAtlas())
        atlas->flush();
}

void DrawPoolManager::draw()
{
    if (!g_painter || !m_initialized)
        return;
    const Size viewport = g_graphics.getViewportSize();
    // A viewport without width or height, as a minimised window can have, keeps the last
    // projection. Going from 800x600 to 0x0 and back to 800x600 therefore recomputes nothing.
    if (viewport != m_viewport && viewport.width() > 0 && viewport.height() > 0) {
        m_viewport = viewport;
        m_projection = Matrix3::projection(viewport);
        g_painter->setResolution(viewport, m_projection);
    }

    // One copy is taken for the whole frame. If another thread sets a different shader meanwhile,
    // this frame still ends with the one it began with, and the shared pointer keeps it alive.
    const PainterShaderProgramPtr screenShader = getScreenShader();
    const bool throughScreen = screenShader && viewport.width() > 0 && viewport.height() > 0;
    if (throughScreen) {
        // Made at the first frame that needs it and then kept until terminate(), even while no
        // screen shader is set.
        if (!m_screenFrameBuffer)
            m_screenFrameBuffer = std::make_shared<FrameBuffer>();
        m_screenFrameBuffer->resize(viewport);
        m_screenFrameBuffer->bind();
    } else {
        g_painter->clear(Color::black);
    }

    // The order of the enum is the order of drawing, so a later pool covers an earlier one.
    for (uint8_t type = 0; type < LAST; ++type) {
        DrawPool& pool = *m_pools[type];
        if (!pool.isEnabled())
            continue;
        drawPool(static_cast<DrawPoolType>(type));
        const FrameBufferPtr& frameBuffer = pool.getFrameBuffer();
        // Tested apart from drawPool(), which may have returned early: an unchanged buffer still
        // has to be put on the screen.
        if (frameBuffer && frameBuffer->canDraw()) {
            // The state is reset before the callback and not after it, so that what the callback
            // sets still applies to the buffer's draw.
            g_painter->resetState();
            if (pool.getBeforeDraw())
                pool.getBeforeDraw()();
            frameBuffer->draw();
            if (pool.getAfterDraw())
                pool.getAfterDraw()();
        }
    }

    if (throughScreen) {
        m_screenFrameBuffer->release();
        g_painter->resetState();
        // The colour mask is GL state that outlasts a draw, so all four channels are opened again
        // for the final picture.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        g_painter->setShaderProgram(screenShader);
        // glUniform2f writes to the program in use, so the offset is set only when this shader is
        // the current one. A location below 0 means the program has no such uniform.
        if (screenShader->bind() || ShaderProgram::getCurrentProgram() == screenShader->getProgramId()) {
            if (const int offset = screenShader->getUniformLocation(PainterShaderProgram::MapWalkOffsetUniform);
                offset >= 0)
                glUniform2f(offset, 0.0f, 0.0f);
        }
        // Source and destination are the same rectangle, so the picture is copied at its own size,
        // one pixel to one pixel.
        m_screenFrameBuffer->prepare(
            Rect(0, 0, viewport.width(), viewport.height()), Rect(0, 0, viewport.width(), viewport.height()));
        m_screenFrameBuffer->draw();
        // Taken off again so that the next draws do not go through the screen shader.
        g_painter->setShaderProgram(nullptr);
    }
}

void DrawPoolManager::removeTextureFromAtlas(const uint32_t textureId, const bool smooth)
{
    for (const auto& atlas : { m_mapAtlas, m_foregroundAtlas }) {
        if (atlas)
            atlas->removeTexture(textureId, smooth);
    }
}

std::string DrawPoolManager::getAtlasStats() const
{
    // One pool stands for each atlas: init() gives FOREGROUND the same atlas as
    // CREATURE_INFORMATION and FOREGROUND_MAP.
    const DrawPool* map = get(MAP);
    const DrawPool* foreground = get(FOREGROUND);
    const auto statsOf = [](const DrawPool* pool) {
        return pool && pool->getAtlas() ? pool->getAtlas()->getStats() : std::string("disabled");
    };
    return "map=" + statsOf(map) + " | fg=" + statsOf(foreground);
}

void DrawPoolManager::setScreenShader(PainterShaderProgramPtr shader)
{
    const std::lock_guard lock(m_screenShaderMutex);
    m_screenShader = std::move(shader);
}

PainterShaderProgramPtr DrawPoolManager::getScreenShader() const
{
    const std::lock_guard lock(m_screenShaderMutex);
    return m_screenShader;
}

void DrawPoolManager::resizeForeground(const Size& size)
{
    if (DrawPool* pool = get(FOREGROUND))
        pool->resize(size);
}

// The old type is read in the initialiser, before the body selects the new one. Selections can be
// nested: with MAP selected, an inner one for FOREGROUND goes back to MAP when it ends. It has to
// end on the thread that made it, as the selection is per thread.
DrawPoolSelection::DrawPoolSelection(const DrawPoolType type)
    : m_previous(g_drawPool.getCurrentType())
{
    g_drawPool.select(type);
}

DrawPoolSelection::~DrawPoolSelection()
{
    g_drawPool.select(m_previous);
}
