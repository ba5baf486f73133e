// The frame of one region of the screen: draw records (a snapshot of the drawing state with a vertex
// buffer, or an action) that one builder thread collects and the render thread replays with the
// painter. A pool with a frame buffer hashes its frame and keeps the old picture when nothing
// changed. The hand-over has storage on each side: the builder's lists, the published frame and the
// frame being drawn; the published frame and its flag change only under the pool's spin lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <framework/core/timer.h>
#include <framework/stdext/hash.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include "declarations.h"
#include "matrix3.h"

// Aligned to a cache line: pools built on different threads share none.
class alignas(64) DrawPool
{
public:
    using Action = std::function<void()>;

    enum class DrawMethod : uint8_t
    {
        Rectangle = 0,
        Triangle = 1,
        RepeatedRectangles = 2,
        BoundingRectangle = 3,
        UpsideDownRectangle = 4,
    };

    // One draw as the manager's operations describe it.
    struct DrawCall
    {
        DrawMethod method { DrawMethod::Rectangle };
        Rect dest;
        Rect src;
        Point a, b, c;
        uint16_t lineWidth { 0 };

        static DrawCall rectangle(const Rect& dest, const Rect& src = Rect())
        {
            return of(DrawMethod::Rectangle, dest, src);
        }
        static DrawCall upsideDown(const Rect& dest, const Rect& src)
        {
            return of(DrawMethod::UpsideDownRectangle, dest, src);
        }
        static DrawCall repeated(const Rect& dest, const Rect& src)
        {
            return of(DrawMethod::RepeatedRectangles, dest, src);
        }
        static DrawCall bounding(const Rect& dest, const uint16_t lineWidth)
        {
            DrawCall call = of(DrawMethod::BoundingRectangle, dest, Rect());
            call.lineWidth = lineWidth;
            return call;
        }
        static DrawCall triangle(const Point& a, const Point& b, const Point& c)
        {
            DrawCall call = of(DrawMethod::Triangle, Rect(), Rect());
            call.a = a;
            call.b = b;
            call.c = c;
            return call;
        }

    private:
        static DrawCall of(const DrawMethod method, const Rect& dest, const Rect& src)
        {
            DrawCall call;
            call.method = method;
            call.dest = dest;
            call.src = src;
            return call;
        }
    };

    // The drawing state a record is replayed with.
    struct State
    {
        Matrix3 transform;
        float opacity { 1.0f };
        int compositionMode { 0 };
        uint32_t blendEquation { 0x8006 };
        Rect clipRect;
        PainterShaderProgramPtr shaderProgram;
        Action shaderSetup;
        Color color { Color::white };
        TexturePtr texture;
        uint64_t hash { 0 };
    };

    struct DrawObject
    {
        Action action;
        CoordsBufferPtr coords;
        State state;
    };

    static constexpr uint8_t DrawOrders = 5;
    static constexpr uint8_t StateDepth = 10;
    // The frame hash after a resize: matches no frame, so the next one is painted.
    static constexpr uint64_t RepaintMarker = 1;

    // Render thread: a pool set up for its type (its frame buffer is made here).
    static std::unique_ptr<DrawPool> create(DrawPoolType type);
    ~DrawPool();
    DrawPool(const DrawPool&) = delete;
    DrawPool& operator=(const DrawPool&) = delete;

    // Render thread: the size of the pool's own frame buffer (made when it has none). A new size
    // clears it and has the next frame painted.
    void resize(const Size& size);
    // Render thread, while no builder runs: the pool draws straight to the screen from now on.
    void removeFrameBuffer();

    // Builder thread: the frame's drawing state.
    void setOpacity(float opacity, bool onlyOnce = false);
    void setClipRect(const Rect& clipRect, bool onlyOnce = false);
    void setShaderProgram(const PainterShaderProgramPtr& program, bool onlyOnce = false, const Action& setup = nullptr);
    void setCompositionMode(int mode, bool onlyOnce = false);
    void setBlendEquation(uint32_t equation, bool onlyOnce = false);
    void resetOpacity() { setOpacity(1.0f); }
    void resetClipRect() { setClipRect(Rect()); }
    void resetShaderProgram() { setShaderProgram(nullptr); }
    void resetCompositionMode() { setCompositionMode(0); }
    void resetBlendEquation() { setBlendEquation(0x8006); }
    void resetOnlyOnce();
    float getOpacity() const { return state().opacity; }
    const Rect& getClipRect() const { return state().clipRect; }
    const PainterShaderProgramPtr& getShaderProgram() const { return state().shaderProgram; }
    int getCompositionMode() const { return state().compositionMode; }
    uint32_t getBlendEquation() const { return state().blendEquation; }

    void setScaleFactor(float factor);
    float getScaleFactor() const { return m_scaleFactor; }
    void translate(float x, float y);
    void rotate(float angle);
    void rotate(float x, float y, float angle);
    void pushTransformMatrix();
    void popTransformMatrix();
    const Matrix3& getTransformMatrix() const { return state().transform; }

    // The record list the next draws go to, 0 .. 4, replayed in that order.
    void setDrawOrder(uint8_t order) { m_drawOrder = order < DrawOrders ? order : DrawOrders - 1; }
    uint8_t getDrawOrder() const { return m_drawOrder; }

    void add(
        const Color& color, const TexturePtr& texture, const DrawCall& call, const CoordsBufferPtr& coords = nullptr);
    // A record that only runs the action on the render thread; a non-zero hash says what it
    // draws, for the frame hash.
    void addAction(Action action, uint64_t hash = 0);
    // Draws the following records into a temporary frame buffer of the size, which the release
    // then draws into dest; they nest.
    void bindFrameBuffer(const Size& size, const Color& color = Color::white);
    // A last record that, on the render thread, says where the pool's frame buffer goes on the
    // screen. The place travels with the frame without an allocation.
    void addScreenPlacement(const Rect& dest, const Rect& src, const Color& color);
    void releaseFrameBuffer(const Rect& dest, int flag = 0);

    // Builder thread: one frame.
    void resetState();
    void mergeDrawOrders();
    void publishFrame();
    // Whether the builder may build a new frame now.
    bool canRepaint() const;
    // A published frame waits for the render thread.
    bool hasNewFrame() const { return m_newFrame.load(std::memory_order_acquire); }
    // Any thread: the next frame is published even when it looks unchanged.
    void requestRepaint() { m_repaintRequested.store(true, std::memory_order_release); }
    bool isRepaintRequested() const { return m_repaintRequested.load(std::memory_order_acquire); }
    bool takeRepaintRequest() { return m_repaintRequested.exchange(false, std::memory_order_acq_rel); }

    // Render thread: takes the published frame, if any; false when there is none.
    bool takeFrame();
    // Render thread: replays the frame taken last.
    void replay();
    size_t getRenderedRecordCount() const { return m_render.size(); }
    const std::vector<DrawObject>& getRenderList() const { return m_render; }

    DrawPoolType getType() const { return m_type; }
    // Switched by the thread that builds the pool (the light pool with the darkness) while the render
    // thread asks it each frame.
    bool isEnabled() const { return m_enabled.load(std::memory_order_acquire); }
    void setEnabled(bool enabled) { m_enabled.store(enabled, std::memory_order_release); }
    bool hasFrameBuffer() const { return m_hasFrameBuffer.load(std::memory_order_acquire); }
    const FrameBufferPtr& getFrameBuffer() const { return m_frameBuffer; }
    const std::shared_ptr<TextureAtlas>& getAtlas() const { return m_atlas; }
    void setAtlas(std::shared_ptr<TextureAtlas> atlas) { m_atlas = std::move(atlas); }
    void setBeforeDraw(Action action) { m_beforeDraw = std::move(action); }
    void setAfterDraw(Action action) { m_afterDraw = std::move(action); }
    const Action& getBeforeDraw() const { return m_beforeDraw; }
    const Action& getAfterDraw() const { return m_afterDraw; }
    uint16_t getRefreshDelay() const { return m_refreshDelay; }
    void setRefreshDelay(uint16_t delay) { m_refreshDelay = delay; }
    uint64_t getFrameHash() const { return m_frameHash; }
    // Frames published and taken, for the tests and statistics.
    uint64_t getPublishedFrames() const { return m_publishedFrames.load(std::memory_order_relaxed); }
    uint64_t getTakenFrames() const { return m_takenFrames.load(std::memory_order_relaxed); }
    // Records of the builder's lists, before publishing.
    size_t getRecordCount() const;
    const std::vector<DrawObject>& getRecords(uint8_t order) const { return m_objects[order]; }
    // The records the draw orders were merged into so far, drawn before the draw orders' own.
    const std::vector<DrawObject>& getMergedRecords() const { return m_merged; }

    // The state hash and the rectangle hash the frame hash is made of.
    static uint64_t rectHash(const Rect& rect);

    // Builder thread of a pool without a frame buffer whose builder hashes its own frame (the
    // light pool): the hash is folded into the frame hash unless it repeats the one offered just
    // before it, which gives false.
    bool offerHash(const uint64_t hash)
    {
        if (hash == m_lastRecordHash)
            return false;
        m_lastRecordHash = hash;
        m_frameHash = stdext::hash_combine(m_frameHash, hash);
        return true;
    }
    uint64_t getPreviousFrameHash() const { return m_previousFrameHash; }
    // Ends that builder's hashing of a frame: the frame hash becomes the previous frame's (unless it
    // is the repaint marker) and the next frame starts from nothing.
    void rollFrameHash();
    // The pool's spin lock, also held around data the builder and the render thread exchange
    // outside the frame hand-over (the light map's pixels). Never held for long.
    void lock();
    void unlock() { m_lock.clear(std::memory_order_release); }

private:
    explicit DrawPool(DrawPoolType type);

    enum OnlyOnce : uint32_t
    {
        OnceOpacity = 0x01,
        OnceClipRect = 0x02,
        OnceShader = 0x04,
        OnceCompositionMode = 0x08,
        OnceBlendEquation = 0x10,
    };

    State& state() { return m_states[m_stateIndex]; }
    const State& state() const { return m_states[m_stateIndex]; }
    uint64_t stateHash(const Color& color, const Texture* texture) const;
    void foldRecordHash(uint64_t hash);
    void applyTransform(const Matrix3& matrix);
    CoordsBufferPtr getCoordsBuffer();
    uint8_t actionOrder() const { return m_type == MAP ? 2 : 0; }
    // Moves the records onto the end of the list, joining the first with the list's last when
    // their states are equal.
    void appendJoined(std::vector<DrawObject>& to, std::vector<DrawObject>& from);
    // Gives the records' vertex buffers back to the free list and empties the list.
    void recycle(std::vector<DrawObject>& records);
    void applyState(const State& state);
    int effectiveDelay() const;

    std::atomic<bool> m_enabled { true };
    bool m_groupByState { false };
    int8_t m_frameBufferDepth { -1 };
    uint16_t m_refreshDelay { 0 };
    uint16_t m_shaderRefreshDelay { 0 };
    uint32_t m_onlyOnce { 0 };
    float m_savedOpacity { 1.0f };
    uint32_t m_savedBlendEquation { 0x8006 };
    int m_savedCompositionMode { 0 };
    Rect m_savedClipRect;
    PainterShaderProgramPtr m_savedShaderProgram;
    Action m_savedShaderSetup;
    uint64_t m_bindCounter { 0 };
    // Counts the set-up actions given this frame.
    uint64_t m_setupCounter { 0 };
    // What was set for one draw only when a temporary frame buffer was bound, by the depth it was
    // bound at: it belongs to the buffer's own drawing at its release, not to the draws inside it.
    struct OnlyOnceStash
    {
        uint32_t flags { 0 };
        float opacity { 1.0f };
        uint32_t blendEquation { 0x8006 };
        int compositionMode { 0 };
        Rect clipRect;
        PainterShaderProgramPtr shaderProgram;
        Action shaderSetup;
    };
    std::array<OnlyOnceStash, StateDepth> m_onlyOnceStash;
    std::array<State, StateDepth> m_states;
    uint8_t m_stateIndex { 0 };
    DrawPoolType m_type { LAST };
    uint8_t m_drawOrder { 0 };
    Timer m_refreshTimer;
    bool m_deduplicate { false };
    absl::flat_hash_set<uint64_t> m_recordHashes;
    uint64_t m_frameHash { 0 };
    uint64_t m_previousFrameHash { 0 };
    uint64_t m_lastRecordHash { 0 };
    std::vector<CoordsBufferPtr> m_freeCoords;
    std::array<std::vector<DrawObject>, DrawOrders> m_objects;
    std::vector<DrawObject> m_merged;
    // Builder side of the hand-over: the frame being published, then what the render thread gave
    // back.
    std::vector<DrawObject> m_publishing;
    // Guarded by m_lock.
    std::vector<DrawObject> m_ready;
    // Render thread.
    std::vector<DrawObject> m_render;
    absl::flat_hash_map<uint64_t, CoordsBuffer*> m_grouping;
    float m_scaleFactor { 1.0f };
    std::vector<Matrix3> m_transformStack;
    FrameBufferPtr m_frameBuffer;
    std::atomic<bool> m_hasFrameBuffer { false };
    std::vector<FrameBufferPtr> m_temporaryFrameBuffers;
    Action m_beforeDraw;
    Action m_afterDraw;
    std::shared_ptr<TextureAtlas> m_atlas;
    struct Placement
    {
        Rect dest, src;
        Color color { Color::white };
    };
    // One for the frame being built, one published, one drawn.
    std::array<Placement, 3> m_placements;
    uint8_t m_placementIndex { 0 };
    std::atomic<bool> m_newFrame { false };
    std::atomic<bool> m_repaintRequested { false };
    std::atomic_flag m_lock;
    std::atomic<uint64_t> m_publishedFrames { 0 };
    std::atomic<uint64_t> m_takenFrames { 0 };
};
