/*
 * Draws are collected on a builder thread into lists of records, and the render thread later
 * replays them with the painter. A frame runs from resetState through state setters, add and
 * addAction to publishFrame, which either drops the frame because its hash equals the previous one
 * or swaps it into the published slot. The render thread swaps it out again with takeFrame and
 * walks it in replay. Draws with equal state hashes share a vertex buffer, which keeps painter
 * state changes few. Lists and vertex buffers circulate between the two threads by swapping, so
 * their storage is reused from frame to frame.
 */
#include "drawpool.h"

#include <immintrin.h>

#include <framework/stdext/hash.h>

#include "coordsbuffer.h"
#include "framebuffer.h"
#include "graphics.h"
#include "painter.h"
#include "paintershaderprogram.h"
#include "texture.h"
#include "textureatlas.h"

namespace {

using stdext::hash_combine;

// A corner as one number: the pool's rectangle hashes are made of two of them.
uint64_t cornerHash(const int x, const int y)
{
    // The constant keeps x = 0 from cancelling the first product, and the two coordinates are
    // mixed differently, so (1, 2) and (2, 1) give different numbers.
    return static_cast<uint64_t>(
        ((static_cast<int64_t>(x) * 76963) ^ 0x1E8537) * 54059 ^ (static_cast<int64_t>(y) * 76963));
}

// Shader refreshes of pools that would otherwise keep their picture: a non-default program may
// animate by time.
constexpr uint16_t ShaderRefreshDelay = 50;

uint64_t coordsHash(const CoordsBuffer& coords)
{
    // Starting from the vertex count tells apart buffers whose floats read the same in sequence
    // but are split differently: two vertices without texture coordinates start from 2, one vertex
    // with one texture coordinate starts from 1.
    uint64_t hash = coords.getVertexCount();
    for (const float value : coords.vertices())
        hash = hash_combine(hash, stdext::hash_float(value));
    for (const float value : coords.textureCoords())
        hash = hash_combine(hash, stdext::hash_float(value));
    return hash;
}

} // namespace

uint64_t DrawPool::rectHash(const Rect& rect)
{
    // Both corners: a rectangle of another size at the same corner is another draw.
    return hash_combine(cornerHash(rect.left(), rect.top()), cornerHash(rect.right(), rect.bottom()));
}

DrawPool::DrawPool(const DrawPoolType type)
    : m_type(type)
{
    m_lock.clear();
}

DrawPool::~DrawPool() = default;

std::unique_ptr<DrawPool> DrawPool::create(const DrawPoolType type)
{
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<DrawPool> pool(new DrawPool(type));
    // The first frame is always handed over, whatever it holds.
    pool->requestRepaint();
    if (type == MAP || type == FOREGROUND) {
        // The negative size marks the pool as having a frame buffer and makes the object when GL
        // is up, but gives it no dimensions; a later resize with a real size does that.
        pool->resize(Size(-1, -1));
        if (type == FOREGROUND) {
            pool->m_refreshDelay = 100;
            if (!g_graphics.isOk())
                return pool;
            auto temporary = std::make_shared<FrameBuffer>();
            temporary->setSmooth(false);
            pool->m_temporaryFrameBuffers.push_back(std::move(temporary));
        } else if (pool->m_frameBuffer) {
            pool->m_frameBuffer->setAlphaWriting(false);
            pool->m_frameBuffer->setDisableBlendOnDraw(true);
        }
    } else if (type == LIGHT) {
        pool->m_deduplicate = true;
    } else {
        // These pools have no frame buffer and so publish whatever they are given; grouping by
        // state keeps their record count low, at the price of the strict order of draws within one
        // draw order.
        pool->m_groupByState = true;
        pool->m_refreshDelay = 2;
    }
    return pool;
}

void DrawPool::resize(const Size& size)
{
    // The pool keeps its frame buffer's rules (hashing, refresh delay) even where no GL is up to
    // make the buffer itself; such a pool's frames are taken and not drawn.
    m_hasFrameBuffer.store(true, std::memory_order_release);
    if (!m_frameBuffer && g_graphics.isOk()) {
        m_frameBuffer = std::make_shared<FrameBuffer>();
        m_frameBuffer->setResetPainterOnBind(true);
    }
    // Reached with a buffer and a usable size, a false from the buffer's own resize ends the call
    // here, so the picture is neither cleared nor requested again.
    if (!m_frameBuffer || size.width() < 0 || size.height() < 0 || !m_frameBuffer->resize(size))
        return;
    // The clear acts on the bound target, so it has to stand between bind and release.
    m_frameBuffer->bind();
    if (g_painter)
        g_painter->clear(Color::alpha);
    m_frameBuffer->release();
    // This runs on the render thread: the builder's frame hash and timer are not touched; the
    // builder takes the request at its next frame.
    requestRepaint();
}

void DrawPool::removeFrameBuffer()
{
    if (m_previousFrameHash != RepaintMarker)
        m_previousFrameHash = m_frameHash;
    m_recordHashes.clear();
    m_frameHash = 0;
    m_lastRecordHash = 0;
    m_hasFrameBuffer.store(false, std::memory_order_release);
    m_frameBuffer = nullptr;
}

void DrawPool::setOpacity(const float opacity, const bool onlyOnce)
{
    // The value to return to is saved by the first one-draw setting alone. With opacity 1.0, a
    // one-draw 0.5 followed by a one-draw 0.3 before the same draw still returns to 1.0; saving
    // again would return to 0.5. The other setters with onlyOnce follow the same rule.
    if (onlyOnce && !(m_onlyOnce & OnceOpacity)) {
        m_savedOpacity = state().opacity;
        m_onlyOnce |= OnceOpacity;
    }
    state().opacity = opacity;
}

void DrawPool::setClipRect(const Rect& clipRect, const bool onlyOnce)
{
    if (onlyOnce && !(m_onlyOnce & OnceClipRect)) {
        m_savedClipRect = state().clipRect;
        m_onlyOnce |= OnceClipRect;
    }
    state().clipRect = clipRect;
}

void DrawPool::setShaderProgram(const PainterShaderProgramPtr& program, const bool onlyOnce, const Action& setup)
{
    State& current = state();
    if (program == current.shaderProgram)
        return;
    if (onlyOnce && !(m_onlyOnce & OnceShader)) {
        m_savedShaderProgram = current.shaderProgram;
        m_savedShaderSetup = current.shaderSetup;
        m_onlyOnce |= OnceShader;
    }
    if (program) {
        // One draw with a program other than the painter's textured one shortens the refresh delay
        // for the whole pool until resetState, even when the program is set for that draw only.
        if (!g_painter || program != g_painter->getTexturedProgram())
            m_shaderRefreshDelay = ShaderRefreshDelay;
        current.shaderProgram = program;
        current.shaderSetup = setup;
        if (setup)
            ++m_setupCounter;
    } else {
        current.shaderProgram = nullptr;
        current.shaderSetup = nullptr;
    }
}

void DrawPool::setCompositionMode(const int mode, const bool onlyOnce)
{
    if (onlyOnce && !(m_onlyOnce & OnceCompositionMode)) {
        m_savedCompositionMode = state().compositionMode;
        m_onlyOnce |= OnceCompositionMode;
    }
    state().compositionMode = mode;
}

void DrawPool::setBlendEquation(const uint32_t equation, const bool onlyOnce)
{
    if (onlyOnce && !(m_onlyOnce & OnceBlendEquation)) {
        m_savedBlendEquation = state().blendEquation;
        m_onlyOnce |= OnceBlendEquation;
    }
    state().blendEquation = equation;
}

void DrawPool::resetOnlyOnce()
{
    // Runs at the end of add, also when add draws nothing, and at the end of releaseFrameBuffer.
    // Without the call on the paths that skip a draw, a one-draw setting would leak into the next
    // one.
    if (m_onlyOnce == 0)
        return;
    State& current = state();
    if (m_onlyOnce & OnceOpacity)
        current.opacity = m_savedOpacity;
    if (m_onlyOnce & OnceBlendEquation)
        current.blendEquation = m_savedBlendEquation;
    if (m_onlyOnce & OnceClipRect)
        current.clipRect = m_savedClipRect;
    if (m_onlyOnce & OnceCompositionMode)
        current.compositionMode = m_savedCompositionMode;
    if (m_onlyOnce & OnceShader) {
        current.shaderProgram = std::move(m_savedShaderProgram);
        current.shaderSetup = std::move(m_savedShaderSetup);
        m_savedShaderProgram = nullptr;
        m_savedShaderSetup = nullptr;
    }
    m_onlyOnce = 0;
}

void DrawPool::applyTransform(const Matrix3& matrix)
{
    // The new matrix is multiplied on the right of what is there, so the order of translate and
    // rotate calls matters.
    state().transform = state().transform * matrix;
}

void DrawPool::setScaleFactor(const float factor)
{
    if (factor == m_scaleFactor)
        return;
    m_scaleFactor = factor;
    // Map drawing multiplies its points by the factor itself; a transform on top would scale twice.
    if (m_type != MAP)
        state().transform = Matrix3() * Matrix3::scale(factor);
}

void DrawPool::translate(const float x, const float y)
{
    applyTransform(Matrix3::translation(x, y));
}

void DrawPool::rotate(const float angle)
{
    applyTransform(Matrix3::rotation(angle));
}

void DrawPool::rotate(const float x, const float y, const float angle)
{
    // Three products in this order turn the drawing about the point (x, y): the point is shifted
    // to the origin, the rotation is applied there, and the shift is undone.
    translate(-x, -y);
    rotate(angle);
    translate(x, y);
}

void DrawPool::pushTransformMatrix()
{
    m_transformStack.push_back(state().transform);
}

void DrawPool::popTransformMatrix()
{
    if (m_transformStack.empty())
        return;
    state().transform = m_transformStack.back();
    m_transformStack.pop_back();
}

uint64_t DrawPool::stateHash(const Color& color, const Texture* texture) const
{
    // A value enters the hash when it differs from its default, so a plain white, untextured draw
    // in a fresh state hashes to 0. Two draws with the same result may share a record, so a new
    // field of State that affects drawing has to be added here as well.
    const State& current = state();
    uint64_t hash = 0;
    // The bind count separates draws made for buffers bound one after another: those of the first
    // bind carry 1, those of the second 2, and neither joins a record drawn outside a temporary
    // buffer.
    if (m_frameBufferDepth >= 0)
        hash = hash_combine(hash, m_bindCounter);
    if (current.blendEquation != 0x8006)
        hash = hash_combine(hash, current.blendEquation);
    if (current.compositionMode != 0)
        hash = hash_combine(hash, static_cast<uint64_t>(current.compositionMode));
    if (current.opacity < 1.0f)
        hash = hash_combine(hash, stdext::hash_float(current.opacity));
    if (current.clipRect.isValid())
        hash = hash_combine(hash, rectHash(current.clipRect));
    if (current.shaderProgram)
        hash = hash_combine(hash, current.shaderProgram->getHash());
    // The set-up action uploads one object's uniforms: draws of another object under the same
    // program must not join its record.
    if (current.shaderSetup)
        hash = hash_combine(hash, m_setupCounter);
    if (!current.transform.isIdentity())
        hash = hash_combine(hash, current.transform.hash());
    if (color != Color::white)
        hash = hash_combine(hash, color.rgba());
    if (texture)
        hash = hash_combine(hash, texture->getUniqueId());
    return hash;
}

void DrawPool::foldRecordHash(const uint64_t hash)
{
    // A hash equal to the one folded just before leaves the frame hash alone; the same hash after
    // a different one is folded again, since the order of draws is part of the picture.
    if (m_deduplicate && !m_recordHashes.insert(hash).second && hash == m_lastRecordHash)
        return;
    if (hash == m_lastRecordHash)
        return;
    m_lastRecordHash = hash;
    m_frameHash = hash_combine(m_frameHash, hash);
}

CoordsBufferPtr DrawPool::getCoordsBuffer()
{
    if (m_freeCoords.empty())
        return std::make_shared<CoordsBuffer>(64);
    CoordsBufferPtr buffer = std::move(m_freeCoords.back());
    m_freeCoords.pop_back();
    return buffer;
}

// Turns one draw into geometry. The texture may be swapped for its atlas layer, the state hash is
// taken, the frame hash is updated when the pool has a frame buffer, and the vertices then go into
// a record with the same state hash or into a new one.
void DrawPool::add(const Color& color, const TexturePtr& texture, const DrawCall& call, const CoordsBufferPtr& coords)
{
    const bool withCoords = coords && !coords->isEmpty();
    // A textured draw needs either a valid source or given vertices; without both it is dropped.
    if (texture && !call.src.isValid() && !withCoords) {
        resetOnlyOnce();
        return;
    }

    // An atlas copy of the texture, once it is in its layer, lets draws of many textures share one
    // record. Given vertex buffers carry texture coordinates of the texture itself, so they keep it.
    const TexturePtr* drawn = &texture;
    // The source is copied because the atlas moves it: with a region at (64, 128), a source
    // starting at (0, 0) is read from (64, 128) of the layer.
    Rect src = call.src;
    if (texture && m_atlas && !coords) {
        if (const AtlasRegion* region = TextureAtlas::usableRegion(*texture, m_atlas->getKind())) {
            drawn = &region->layerTexture;
            if (src.isValid())
                src.translate(region->x, region->y);
        }
    }

    // Hashed with the texture really drawn, so two textures on the same atlas layer get equal
    // hashes and can share a record.
    const uint64_t hash = stateHash(color, drawn->get());
    if (hasFrameBuffer()) {
        // The state hash decides which record a draw joins; this one adds the geometry and decides
        // whether the frame changed. Mixing geometry into the first would keep draws from ever
        // being joined.
        uint64_t recordHash = hash;
        switch (call.method) {
            case DrawMethod::BoundingRectangle:
                if (call.lineWidth != 0)
                    recordHash = hash_combine(recordHash, call.lineWidth);
                if (call.dest.isValid())
                    recordHash = hash_combine(recordHash, rectHash(call.dest));
                break;
            case DrawMethod::Triangle:
                for (const Point& point : { call.a, call.b, call.c }) {
                    recordHash = hash_combine(recordHash, static_cast<uint64_t>(point.x));
                    recordHash = hash_combine(recordHash, static_cast<uint64_t>(point.y));
                }
                break;
            default:
                if (call.dest.isValid())
                    recordHash = hash_combine(recordHash, rectHash(call.dest));
                if (src.isValid())
                    recordHash = hash_combine(recordHash, rectHash(src));
                break;
        }
        // A given vertex buffer (a text) says what it draws by its contents: a new text with the
        // same state is another frame.
        if (coords)
            recordHash = hash_combine(recordHash, coordsHash(*coords));
        // The same draw repeated directly after itself adds no second set of vertices.
        if (!coords && recordHash == m_lastRecordHash) {
            resetOnlyOnce();
            return;
        }
        foldRecordHash(recordHash);
    }

    std::vector<DrawObject>& list = m_objects[m_drawOrder];
    CoordsBuffer* target = nullptr;
    // Joining the last record keeps the order of draws. A record that holds an action has no
    // vertex buffer and is not joined.
    if (!list.empty() && list.back().coords && list.back().state.hash == hash) {
        target = list.back().coords.get();
    } else if (m_groupByState) {
        // Grouped per draw order, so that a draw never moves into another order's list.
        const uint64_t key = hash_combine(hash, m_drawOrder);
        // A draw found this way is painted at the place of the earlier record, beneath records
        // added to the list since.
        if (const auto found = m_grouping.find(key); found != m_grouping.end())
            target = found->second;
    }
    if (!target) {
        DrawObject& record = list.emplace_back();
        // The snapshot is copied, so later setter calls do not reach it; color and texture come
        // from the arguments.
        record.state = state();
        record.state.color = color;
        record.state.texture = *drawn;
        record.state.hash = hash;
        record.coords = getCoordsBuffer();
        target = record.coords.get();
        // The raw pointer stays valid while the list grows: records move, but the buffer they
        // point to does not.
        if (m_groupByState)
            m_grouping[hash_combine(hash, m_drawOrder)] = target;
    }

    if (coords) {
        // The vertices go into the record's own buffer, and the given one is not kept.
        target->append(*coords);
    } else {
        switch (call.method) {
            case DrawMethod::Rectangle:
                if (src.isValid())
                    target->addRect(call.dest, src);
                else
                    target->addRect(call.dest);
                break;
            case DrawMethod::Triangle:
                target->addTriangle(call.a, call.b, call.c);
                break;
            case DrawMethod::RepeatedRectangles:
                target->addRepeatedRects(call.dest, src);
                break;
            case DrawMethod::BoundingRectangle:
                target->addBoundingRect(call.dest, call.lineWidth);
                break;
            case DrawMethod::UpsideDownRectangle:
                target->addUpsideDownRect(call.dest, src);
                break;
        }
    }
    resetOnlyOnce();
}

void DrawPool::addAction(Action action, const uint64_t hash)
{
    // Actions ignore the current draw order: a map pool puts them in list 2, the others in list 0.
    // What must run between two draws therefore has to share that list with them.
    DrawObject& record = m_objects[actionOrder()].emplace_back();
    record.action = std::move(action);
    if (hash != 0 && hasFrameBuffer() && hash != m_lastRecordHash) {
        m_lastRecordHash = hash;
        m_frameHash = hash_combine(m_frameHash, hash);
    }
}

void DrawPool::bindFrameBuffer(const Size& size, const Color& color)
{
    // The state stack has 10 entries and the first is the frame's own, so at most nine binds nest;
    // a deeper one is ignored.
    if (m_stateIndex + 1 >= StateDepth)
        return;
    ++m_frameBufferDepth;
    ++m_bindCounter;
    if (color != Color::white)
        state().color = color;
    // A one-draw opacity of 0.5 set just before the bind is kept aside for the finished buffer.
    // Clearing the flags afterwards stops the first inner draw from using it up.
    m_onlyOnceStash[m_stateIndex] = { m_onlyOnce, m_savedOpacity, m_savedBlendEquation, m_savedCompositionMode,
        m_savedClipRect, std::move(m_savedShaderProgram), std::move(m_savedShaderSetup) };
    m_onlyOnce = 0;
    m_savedShaderProgram = nullptr;
    m_savedShaderSetup = nullptr;
    // Inner draws start from the default state, with no clip, transform or shader inherited from
    // outside.
    m_states[++m_stateIndex] = State();
    // Taken by value for the action: by the time the render thread runs it, the member has
    // changed.
    const auto depth = static_cast<size_t>(m_frameBufferDepth);
    addAction([this, depth, size] {
        applyState(State());
        // Temporary buffers are made on the render thread at first use and kept by nesting depth,
        // so binds at the same depth reuse one buffer.
        if (m_temporaryFrameBuffers.size() <= depth)
            m_temporaryFrameBuffers.resize(depth + 1);
        FrameBufferPtr& frameBuffer = m_temporaryFrameBuffers[depth];
        if (!frameBuffer) {
            frameBuffer = std::make_shared<FrameBuffer>();
            frameBuffer->setSmooth(false);
        }
        frameBuffer->resize(size);
        frameBuffer->bind();
    });
}

void DrawPool::addScreenPlacement(const Rect& dest, const Rect& src, const Color& color)
{
    m_placementIndex = static_cast<uint8_t>((m_placementIndex + 1) % m_placements.size());
    m_placements[m_placementIndex] = { dest, src, color };
    // The index is captured by value because the member moves on with the next placement.
    addAction([this, index = m_placementIndex] {
        const Placement& placement = m_placements[index];
        if (m_frameBuffer)
            m_frameBuffer->prepare(placement.dest, placement.src, placement.color);
    });
}

void DrawPool::releaseFrameBuffer(const Rect& dest, const int flag)
{
    // A release without a bind does nothing.
    if (m_frameBufferDepth < 0 || m_stateIndex == 0)
        return;
    // Stepping back first makes state() the outer state again, which the action below captures for
    // drawing the buffer.
    --m_stateIndex;
    // A one-draw setting of the inner draws ends with them; the outer one is the buffer's.
    OnlyOnceStash& outer = m_onlyOnceStash[m_stateIndex];
    m_onlyOnce = outer.flags;
    m_savedOpacity = outer.opacity;
    m_savedBlendEquation = outer.blendEquation;
    m_savedCompositionMode = outer.compositionMode;
    m_savedClipRect = outer.clipRect;
    m_savedShaderProgram = std::move(outer.shaderProgram);
    m_savedShaderSetup = std::move(outer.shaderSetup);
    outer = {};
    const auto depth = static_cast<size_t>(m_frameBufferDepth);
    addAction([this, depth, dest, flag, captured = state()] {
        if (m_temporaryFrameBuffers.size() <= depth || !m_temporaryFrameBuffers[depth])
            return;
        FrameBuffer& frameBuffer = *m_temporaryFrameBuffers[depth];
        // The order matters: the temporary target is let go of first, then the outer state is
        // applied, so that the draw lands in the enclosing target with the outer opacity, clip and
        // transform.
        frameBuffer.release();
        applyState(captured);
        const Size size = frameBuffer.getSize();
        frameBuffer.prepare(dest, Rect(0, 0, size.width(), size.height()), Color::white, flag);
        frameBuffer.draw();
    });
    if (hasFrameBuffer() && !dest.isNull())
        foldRecordHash(rectHash(dest));
    --m_frameBufferDepth;
    resetOnlyOnce();
}

void DrawPool::rollFrameHash()
{
    if (m_frameHash != RepaintMarker)
        m_previousFrameHash = m_frameHash;
    m_recordHashes.clear();
    m_frameHash = 0;
    m_lastRecordHash = 0;
}

void DrawPool::resetState()
{
    // Has to happen before the next frame's first add: the map points into vertex buffers that
    // publishFrame has handed over or recycled.
    m_grouping.clear();
    m_recordHashes.clear();
    // A pool without a frame buffer hashes nothing itself; the builder that hashes its frame
    // (the light view) rolls the hashes when it is done, and that must survive the next frame's
    // start.
    if (hasFrameBuffer() && m_previousFrameHash != RepaintMarker)
        m_previousFrameHash = m_frameHash;
    m_frameHash = 0;
    m_lastRecordHash = 0;
    m_onlyOnce = 0;
    m_savedShaderProgram = nullptr;
    m_savedShaderSetup = nullptr;
    for (auto& stash : m_onlyOnceStash)
        stash = {};
    m_stateIndex = 0;
    m_states[0] = State();
    m_transformStack.clear();
    m_frameBufferDepth = -1;
    m_bindCounter = 0;
    m_setupCounter = 0;
    m_shaderRefreshDelay = 0;
    m_scaleFactor = 1.0f;
    m_drawOrder = 0;
}

void DrawPool::appendJoined(std::vector<DrawObject>& to, std::vector<DrawObject>& from)
{
    // Just the first record is compared, as it is the one that becomes a neighbour of the list's
    // last. If one draw order ends with the state the next begins with, the two are drawn as one.
    auto first = from.begin();
    if (first != from.end() && !to.empty() && to.back().coords && first->coords
        && to.back().state.hash == first->state.hash) {
        to.back().coords->append(*first->coords);
        first->coords->clear();
        m_freeCoords.push_back(std::move(first->coords));
        ++first;
    }
    for (; first != from.end(); ++first)
        to.push_back(std::move(*first));
    from.clear();
}

void DrawPool::mergeDrawOrders()
{
    // Joining empties some buffers into others and puts them on the free list, so the grouping
    // pointers no longer name a record's buffer.
    m_grouping.clear();
    // Flattens the orders from 0 up. What is drawn after this call is painted over everything
    // before it, so a later draw of order 0 lies above an earlier one of order 4.
    for (auto& records : m_objects)
        appendJoined(m_merged, records);
}

void DrawPool::recycle(std::vector<DrawObject>& records)
{
    for (DrawObject& record : records) {
        if (record.coords) {
            record.coords->clear();
            // A buffer still held elsewhere (a caller kept it) is not reused.
            if (record.coords.use_count() == 1)
                m_freeCoords.push_back(std::move(record.coords));
        }
    }
    // The state snapshots go with the records, and so does their hold on textures and shader
    // programs.
    records.clear();
}

int DrawPool::effectiveDelay() const
{
    // The shorter of the two delays counts, and 0 means no delay of its own: 100 with a shader
    // delay of 50 gives 50, 2 with 50 stays 2, and 0 with 50 gives 50.
    if (m_shaderRefreshDelay != 0 && (m_refreshDelay == 0 || m_refreshDelay > m_shaderRefreshDelay))
        return m_shaderRefreshDelay;
    return m_refreshDelay;
}

void DrawPool::publishFrame()
{
    // The request is taken before the comparison, so it is used up by this frame even when a
    // changed hash would have published it anyway.
    const bool repaint = takeRepaintRequest();
    if (hasFrameBuffer() && m_frameHash == m_previousFrameHash && !repaint) {
        const int delay = effectiveDelay();
        // An unchanged frame is dropped and its buffers reused at once. When a delay is set and
        // has run out, it is published all the same, so animated content keeps moving.
        if (delay == 0 || m_refreshTimer.ticksElapsed() < delay) {
            for (auto& records : m_objects)
                recycle(records);
            recycle(m_merged);
            return;
        }
    }
    // A repaint leaves no frame that a later one could equal by chance.
    if (m_previousFrameHash == RepaintMarker)
        m_previousFrameHash = 0;

    m_refreshTimer.restart();
    // The merged records come first, then the draw orders in turn. m_publishing was emptied at the
    // end of the last publish, so the builder gets back an empty list.
    m_publishing.swap(m_merged);
    for (auto& records : m_objects)
        appendJoined(m_publishing, records);

    // Only the swap and the flag are under the lock; joining before it and recycling after it keep
    // the render thread's wait short.
    lock();
    m_ready.swap(m_publishing);
    m_newFrame.store(true, std::memory_order_release);
    unlock();
    m_publishedFrames.fetch_add(1, std::memory_order_relaxed);
    // What the render thread gave back, or a frame it never took, is let go of outside the lock.
    recycle(m_publishing);
}

bool DrawPool::canRepaint() const
{
    // While a published frame is still waiting, a new one would replace it undrawn, so the builder
    // holds off.
    if (!isEnabled() || hasNewFrame())
        return false;
    if (isRepaintRequested())
        return true;
    const int delay = effectiveDelay();
    // Without a delay, time alone brings no new frame; it takes a repaint request.
    if (delay == 0)
        return false;
    return m_refreshTimer.ticksElapsed() >= delay;
}

void DrawPool::lock()
{
    // The inner loop only reads, so a waiting thread does not keep claiming the cache line for
    // writing. The lock is not recursive: a thread that takes it twice spins forever.
    while (m_lock.test_and_set(std::memory_order_acquire)) {
        while (m_lock.test(std::memory_order_relaxed))
            _mm_pause();
    }
}

bool DrawPool::takeFrame()
{
    // Checking outside the lock is enough because the flag is cleared here alone, on the render
    // thread. A newer frame published in between is simply the one taken.
    if (!hasNewFrame())
        return false;
    lock();
    // The frame drawn before goes into the published slot, where the builder's next publish picks
    // it up and recycles its buffers on its own thread.
    m_ready.swap(m_render);
    m_newFrame.store(false, std::memory_order_release);
    unlock();
    m_takenFrames.fetch_add(1, std::memory_order_relaxed);
    return true;
}

size_t DrawPool::getRecordCount() const
{
    size_t count = m_merged.size();
    for (const auto& records : m_objects)
        count += records.size();
    return count;
}

void DrawPool::applyState(const State& state)
{
    Painter& painter = *g_painter;
    if (painter.getColor().rgba() != state.color.rgba())
        painter.setColor(state.color);
    painter.setOpacity(state.opacity);
    painter.setCompositionMode(state.compositionMode);
    painter.setBlendEquation(state.blendEquation);
    painter.setClipRect(state.clipRect);
    painter.setShaderProgram(state.shaderProgram);
    if (painter.getTransformMatrix().hash() != state.transform.hash())
        painter.setTransformMatrix(state.transform);
    // Runs after the program has been set, since it uploads uniforms for that program.
    if (state.shaderSetup)
        state.shaderSetup();
    if (!state.texture) {
        painter.setTexture(nullptr);
        return;
    }
    painter.setTexture(state.texture.get());
    // A texture enters the atlas when it is first drawn. This record still draws from the texture
    // itself, as its coordinates were made for it; later calls of add switch over once a region is
    // usable.
    if (m_atlas && state.texture->canCacheInAtlas() && !state.texture->getAtlasRegion(m_atlas->getKind()))
        m_atlas->addTexture(state.texture);
}

void DrawPool::replay()
{
    if (!g_painter)
        return;
    // The list is not emptied, so a second call without a new frame draws the same records again.
    for (const DrawObject& record : m_render) {
        if (record.action) {
            record.action();
        } else if (record.coords) {
            applyState(record.state);
            g_painter->drawCoords(*record.coords);
        }
    }
}
