// The rules a draw pool builds its frames by, with the program's clock set by the test: which draws
// share a record, what an only-once setting reaches, when an unchanged frame is handed over again,
// the hand-over with the render thread, and the manager's drawing operations. Most need no GL:
// pools made without it keep their frame buffer's rules and draw nothing.
#include <atomic>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include <framework/core/clock.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/matrix3.h>
#include <framework/graphics/paintershaderprogram.h>
#include <framework/graphics/texture.h>
#include <framework/luaengine/luainterface.h>

#include "drawpoolfixture.h"
#include "glfixture.h"
#include "testsupport.h"

namespace {

void setMillis(const int64_t millis)
{
    g_clock.set(millis * 1000);
}

DrawPool::DrawCall rect(const Rect& dest)
{
    return DrawPool::DrawCall::rectangle(dest);
}

size_t vertices(const DrawPool& pool)
{
    size_t count = 0;
    for (uint8_t order = 0; order < DrawPool::DrawOrders; ++order)
        for (const auto& record : pool.getRecords(order))
            count += record.coords ? record.coords->getVertexCount() : 0;
    return count;
}

// One frame of the pool: reset, the draws, publish.
template <typename Draws> void frame(DrawPool& pool, Draws&& draws)
{
    pool.resetState();
    draws();
    pool.publishFrame();
}

class DrawPoolRules : public testing::Test
{
protected:
    void SetUp() override { setMillis(100'000); }
    void TearDown() override { g_clock.update(); }
};

// Shader programs are GL objects.
class DrawPoolWithGl : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        setMillis(100'000);
    }
    void TearDown() override
    {
        g_clock.update();
        GraphicsTest::TearDown();
    }
};

TEST_F(DrawPoolRules, TheIdentityTransformHasItsFixedHashAndTransformsChainAsRowVectors)
{
    const auto pool = DrawPool::create(FOREGROUND_MAP);
    EXPECT_EQ(pool->getTransformMatrix().hash(), 0xCF3907C47520BC13ull);

    pool->pushTransformMatrix();
    pool->translate(10, 0);
    pool->rotate(0.5f);
    // M x T: the translation is applied to a point first, then the rotation.
    const Matrix3 expected = Matrix3::translation(10, 0) * Matrix3::rotation(0.5f);
    EXPECT_EQ(pool->getTransformMatrix().hash(), expected.hash());
    pool->popTransformMatrix();
    EXPECT_TRUE(pool->getTransformMatrix().isIdentity());

    pool->setScaleFactor(2.0f);
    EXPECT_EQ(pool->getTransformMatrix().hash(), Matrix3::scale(2.0f).hash());
}

TEST_F(DrawPoolRules, RepeatsMergeInAFrameBufferPoolAndOtherSizesDoNot)
{
    struct Case
    {
        const char* name;
        Rect second;
        bool givenCoords;
        size_t vertices;
    };
    const Case cases[] = {
        { "the same rectangle again is dropped", Rect(0, 0, 10, 10), false, 6 },
        { "another size at the same corner is drawn", Rect(0, 0, 20, 5), false, 12 },
        { "a given vertex buffer always draws", Rect(0, 0, 10, 10), true, 12 },
    };
    for (const Case& test : cases) {
        const auto pool = DrawPool::create(MAP);
        pool->resetState();
        pool->add(Color::red, nullptr, rect(Rect(0, 0, 10, 10)));
        auto coords = std::make_shared<CoordsBuffer>();
        coords->addRect(test.second);
        pool->add(Color::red, nullptr, rect(test.second), test.givenCoords ? coords : nullptr);
        // Equal states share one record either way.
        EXPECT_EQ(pool->getRecordCount(), 1u) << test.name;
        EXPECT_EQ(vertices(*pool), test.vertices) << test.name;
    }

    // Clip rectangles with one corner are two states.
    const auto pool = DrawPool::create(MAP);
    pool->resetState();
    pool->setClipRect(Rect(0, 0, 10, 10));
    pool->add(Color::red, nullptr, rect(Rect(1, 1, 2, 2)));
    pool->setClipRect(Rect(0, 0, 30, 30));
    pool->add(Color::red, nullptr, rect(Rect(3, 3, 2, 2)));
    EXPECT_EQ(pool->getRecordCount(), 2u);
}

TEST_F(DrawPoolRules, OnlyOnceOpacityReachesExactlyTheNextDraw)
{
    const auto pool = DrawPool::create(CREATURE_INFORMATION);
    pool->resetState();
    pool->setOpacity(0.8f);
    pool->setOpacity(0.5f, true);
    // A second only-once setting before the draw keeps the first saved value.
    pool->setOpacity(0.25f, true);
    pool->add(Color::red, nullptr, rect(Rect(0, 0, 4, 4)));
    EXPECT_FLOAT_EQ(pool->getOpacity(), 0.8f);
    pool->add(Color::red, nullptr, rect(Rect(8, 0, 4, 4)));

    const auto& records = pool->getRecords(0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FLOAT_EQ(records[0].state.opacity, 0.25f);
    EXPECT_FLOAT_EQ(records[1].state.opacity, 0.8f);

    // A draw that shows nothing still ends the only-once value.
    const TexturePtr texture = std::make_shared<Texture>();
    pool->setOpacity(0.5f, true);
    pool->add(Color::white, texture, DrawPool::DrawCall::rectangle(Rect(0, 0, 4, 4), Rect()));
    EXPECT_FLOAT_EQ(pool->getOpacity(), 0.8f);
    EXPECT_EQ(pool->getRecordCount(), 2u);
}

// A setting for one draw made before a temporary frame buffer is bound is the buffer's: the draws
// inside it do not use it up, and the buffer's release does.
TEST_F(DrawPoolRules, OnlyOnceSettingsBeforeABufferBelongToItsRelease)
{
    const auto pool = DrawPool::create(CREATURE_INFORMATION);
    pool->resetState();
    pool->setOpacity(0.5f, true);
    pool->bindFrameBuffer(Size(8, 8));
    pool->setOpacity(0.25f, true);
    pool->add(Color::red, nullptr, rect(Rect(0, 0, 4, 4)));
    pool->add(Color::red, nullptr, rect(Rect(4, 0, 4, 4)));
    EXPECT_FLOAT_EQ(pool->getOpacity(), 1.0f);
    pool->releaseFrameBuffer(Rect(0, 0, 8, 8));
    EXPECT_FLOAT_EQ(pool->getOpacity(), 1.0f) << "the release used the outer setting up";
    pool->add(Color::red, nullptr, rect(Rect(8, 0, 4, 4)));

    std::vector<float> opacities;
    for (const auto& record : pool->getRecords(0))
        if (record.coords)
            opacities.push_back(record.state.opacity);
    EXPECT_EQ(opacities, (std::vector<float> { 0.25f, 1.0f, 1.0f }));
}

TEST_F(DrawPoolRules, GroupingPoolsCollectEqualStatesWithinADrawOrder)
{
    const auto pool = DrawPool::create(CREATURE_INFORMATION);
    pool->resetState();
    pool->add(Color::red, nullptr, rect(Rect(0, 0, 4, 4)));
    pool->add(Color::green, nullptr, rect(Rect(4, 0, 4, 4)));
    pool->add(Color::red, nullptr, rect(Rect(8, 0, 4, 4)));
    ASSERT_EQ(pool->getRecords(0).size(), 2u);
    EXPECT_EQ(pool->getRecords(0)[0].coords->getVertexCount(), 12u);

    // Another draw order keeps its own record, joined with its neighbour when the lists merge.
    pool->setDrawOrder(1);
    pool->add(Color::green, nullptr, rect(Rect(12, 0, 4, 4)));
    EXPECT_EQ(pool->getRecords(1).size(), 1u);
    pool->mergeDrawOrders();
    EXPECT_EQ(pool->getRecordCount(), 2u);
    EXPECT_EQ(vertices(*pool), 0u) << "the merged list is no longer a draw order's";
}

TEST_F(DrawPoolWithGl, UnchangedFramesWaitForTheirDelay)
{
    // The interface pool: an unchanged frame goes again after 100 ms, with a shader after 50 ms.
    const auto foreground = DrawPool::create(FOREGROUND);
    const auto draws = [&] { foreground->add(Color::red, nullptr, rect(Rect(0, 0, 4, 4))); };
    frame(*foreground, draws);
    ASSERT_EQ(foreground->getPublishedFrames(), 1u);
    ASSERT_TRUE(foreground->takeFrame());
    setMillis(100'099);
    EXPECT_FALSE(foreground->canRepaint());
    frame(*foreground, draws);
    EXPECT_EQ(foreground->getPublishedFrames(), 1u);
    setMillis(100'100);
    EXPECT_TRUE(foreground->canRepaint());
    frame(*foreground, draws);
    EXPECT_EQ(foreground->getPublishedFrames(), 2u);
    // A published frame that waits stops the next build.
    EXPECT_FALSE(foreground->canRepaint());
    ASSERT_TRUE(foreground->takeFrame());

    const auto withShader = [&] {
        foreground->setShaderProgram(std::make_shared<PainterShaderProgram>());
        draws();
    };
    frame(*foreground, withShader);
    foreground->takeFrame();
    setMillis(100'149);
    frame(*foreground, withShader);
    const uint64_t before = foreground->getPublishedFrames();
    setMillis(100'150 + 50);
    frame(*foreground, withShader);
    EXPECT_EQ(foreground->getPublishedFrames(), before + 1);

    // The map pool keeps its picture for good, until a repaint is asked for.
    const auto map = DrawPool::create(MAP);
    const auto mapDraws = [&] { map->add(Color::red, nullptr, rect(Rect(0, 0, 4, 4))); };
    frame(*map, mapDraws);
    map->takeFrame();
    setMillis(200'000);
    EXPECT_FALSE(map->canRepaint());
    frame(*map, mapDraws);
    EXPECT_EQ(map->getPublishedFrames(), 1u);
    map->requestRepaint();
    EXPECT_TRUE(map->canRepaint());
    frame(*map, mapDraws);
    EXPECT_EQ(map->getPublishedFrames(), 2u);
    EXPECT_FALSE(map->isRepaintRequested());

    // So is another text, drawn from a vertex buffer of its own with the same state.
    const auto text = [&](const Rect& glyph) {
        auto coords = std::make_shared<CoordsBuffer>();
        coords->addRect(glyph);
        return [&map, coords] { map->add(Color::red, nullptr, DrawPool::DrawCall(), coords); };
    };
    map->takeFrame();
    frame(*map, text(Rect(0, 0, 4, 4)));
    map->takeFrame();
    frame(*map, text(Rect(0, 0, 4, 4)));
    const uint64_t texts = map->getPublishedFrames();
    frame(*map, text(Rect(5, 0, 4, 4)));
    EXPECT_EQ(map->getPublishedFrames(), texts + 1);

    // A size change alone is a change.
    map->takeFrame();
    frame(*map, [&] { map->add(Color::red, nullptr, rect(Rect(0, 0, 8, 4))); });
    EXPECT_EQ(map->getPublishedFrames(), texts + 2);
}

TEST_F(DrawPoolRules, TheRenderThreadTakesWhatWasPublishedAndDrawsItAgainWithoutANewOne)
{
    const auto pool = DrawPool::create(FOREGROUND_MAP);
    EXPECT_FALSE(pool->takeFrame());
    frame(*pool, [&] { pool->add(Color::red, nullptr, rect(Rect(0, 0, 4, 4))); });
    EXPECT_TRUE(pool->hasNewFrame());
    EXPECT_TRUE(pool->takeFrame());
    EXPECT_EQ(pool->getRenderedRecordCount(), 1u);
    EXPECT_FALSE(pool->takeFrame());
    EXPECT_EQ(pool->getRenderedRecordCount(), 1u);
    frame(*pool, [&] {
        pool->add(Color::red, nullptr, rect(Rect(0, 0, 4, 4)));
        pool->add(Color::green, nullptr, rect(Rect(0, 0, 4, 4)));
    });
    EXPECT_TRUE(pool->takeFrame());
    EXPECT_EQ(pool->getRenderedRecordCount(), 2u);
}

TEST_F(DrawPoolRules, TheManagerDrawsIntoTheCallingThreadsPool)
{
    const ScopedDrawPools pools;
    std::thread([] {
        EXPECT_EQ(g_drawPool.getCurrentType(), LAST);
        EXPECT_FALSE(g_drawPool.isValid());
        // Nothing selected: the draw goes nowhere.
        g_drawPool.addFilledRect(Rect(0, 0, 2, 2));
    }).join();

    // Without GL there are no atlases.
    EXPECT_EQ(g_drawPool.getAtlasStats(), "map=disabled | fg=disabled");

    DrawPool& pool = *g_drawPool.get(CREATURE_INFORMATION);
    struct Case
    {
        const char* name;
        std::function<void()> draw;
        size_t records;
    };
    const Case cases[] = {
        { "a filled rectangle", [] { g_drawPool.addFilledRect(Rect(0, 0, 4, 4), Color::red); }, 1 },
        { "a triangle with two equal points",
            [] {
                g_drawPool.addFilledTriangle({ 0, 0 }, { 0, 0 }, { 4, 4 });
            },
            0 },
        { "a triangle",
            [] {
                g_drawPool.addFilledTriangle({ 0, 0 }, { 4, 0 }, { 4, 4 });
            },
            1 },
        { "a frame of width 0", [] { g_drawPool.addBoundingRect(Rect(0, 0, 8, 8), Color::red, 0); }, 0 },
        { "a frame", [] { g_drawPool.addBoundingRect(Rect(0, 0, 8, 8), Color::red, 2); }, 1 },
        { "an invalid rectangle", [] { g_drawPool.addFilledRect(Rect(0, 0, -1, 4)); }, 0 },
        { "repeated tiles without a source",
            [] { g_drawPool.addTexturedRepeatedRects(Rect(0, 0, 8, 8), nullptr, Rect()); }, 0 },
    };
    for (const Case& test : cases) {
        size_t records = 99;
        g_drawPool.preDraw(CREATURE_INFORMATION, [&] {
            EXPECT_EQ(g_drawPool.getCurrentType(), CREATURE_INFORMATION);
            g_drawPool.setOpacity(0.5f, true);
            test.draw();
            // What shows nothing still ends the only-once value.
            EXPECT_FLOAT_EQ(g_drawPool.getOpacity(), 1.0f) << test.name;
            records = pool.getRecordCount();
        });
        EXPECT_EQ(records, test.records) << test.name;
        EXPECT_EQ(g_drawPool.getCurrentType(), LAST);
        pool.takeFrame();
    }
}

// A thread that builds a draw pool resolves a relative path from the root: it must not ask the
// script engine, which only the Lua thread may read.
TEST_F(DrawPoolRules, AThreadBuildingAPoolResolvesPathsWithoutTheScriptEngine)
{
    g_lua.init();
    struct Case
    {
        const char* name;
        bool pools;
        DrawPoolType selected;
        bool asksScripts;
    };
    const Case cases[] = {
        { "a frame worker building a pool", true, FOREGROUND_MAP, false },
        { "a worker with no pool selected", true, LAST, true },
        { "a worker after the pools ended", false, FOREGROUND_MAP, true },
    };
    for (const Case& test : cases) {
        std::optional<ScopedDrawPools> pools;
        if (test.pools)
            pools.emplace();
        const LogCapture log;
        std::string resolved;
        std::thread([&] {
            g_drawPool.select(test.selected);
            resolved = g_resources.resolvePath("images//x.png");
            g_drawPool.select(LAST);
        }).join();
        EXPECT_EQ(resolved, "/images/x.png") << test.name;
        EXPECT_EQ(
            log.contains("GetCurrentSourcePath is being called outside the context of the lua call."), test.asksScripts)
            << test.name;
    }
    g_lua.terminate();
}

TEST_F(DrawPoolRules, ABuilderAndTheRenderThreadHandOverTenThousandFrames)
{
    const ScopedDrawPools pools;
    constexpr int Frames = 10'000;
    std::atomic<bool> building { true };
    std::atomic<uint64_t> drawnVertices { 0 };

    std::thread render([&] {
        // The render thread's side: take each pool's frame and read what it holds.
        while (building.load() || g_drawPool.isBusy(CREATURE_INFORMATION) || g_drawPool.isBusy(FOREGROUND_MAP)
            || g_drawPool.isBusy(FOREGROUND) || g_drawPool.isBusy(LIGHT)) {
            for (const DrawPoolType type : { CREATURE_INFORMATION, LIGHT, FOREGROUND_MAP, FOREGROUND }) {
                DrawPool& pool = *g_drawPool.get(type);
                if (!pool.takeFrame())
                    continue;
                for (const auto& record : pool.getRenderList())
                    drawnVertices += record.coords ? record.coords->getVertexCount() : 0;
            }
            std::this_thread::yield();
        }
    });

    int64_t millis = 100'000;
    for (int frame = 0; frame < Frames; ++frame) {
        // The builder asks before each build, as the logic task does.
        for (const DrawPoolType type : { CREATURE_INFORMATION, FOREGROUND_MAP, FOREGROUND }) {
            while (!g_drawPool.canRepaint(type)) {
                millis += 5;
                setMillis(millis);
                std::this_thread::yield();
            }
            g_drawPool.preDraw(type, [frame] { g_drawPool.addFilledRect(Rect(frame % 100, 0, 2, 2), Color::red); });
        }
        if (!g_drawPool.isBusy(LIGHT))
            g_drawPool.preDraw(LIGHT, [] { g_drawPool.addFilledRect(Rect(0, 0, 2, 2)); });
    }
    building = false;
    render.join();

    for (const DrawPoolType type : { CREATURE_INFORMATION, FOREGROUND_MAP, FOREGROUND }) {
        const DrawPool& pool = *g_drawPool.get(type);
        EXPECT_EQ(pool.getPublishedFrames(), static_cast<uint64_t>(Frames)) << int(type);
        EXPECT_EQ(pool.getTakenFrames(), pool.getPublishedFrames()) << int(type);
    }
    EXPECT_GE(drawnVertices.load(), 3u * Frames * 6);
}

} // namespace

namespace {

uint32_t rgb(const uint32_t pixel)
{
    return pixel & 0xFFFFFF;
}

TEST_F(DrawPoolWithGl, TheMapPoolKeepsItsPictureAndTemporaryFrameBuffersDrawWhereTheyAreReleased)
{
    const ScopedDrawPools pools;
    g_graphics.resize(Target);
    g_drawPool.get(MAP)->resize(Target);
    const Rect screen(0, 0, Target.width(), Target.height());
    const auto mapFrame = [&] {
        g_drawPool.preDraw(
            MAP,
            [] {
                g_drawPool.addFilledRect(Rect(0, 0, 8, 8), Color::red);
                // Drawn into an 8 x 8 buffer of its own, which then lands at (20, 10). The map
                // pool's actions go to its third draw order, where the map's things are drawn.
                g_drawPool.setDrawOrder(2);
                g_drawPool.bindFrameBuffer(Size(8, 8));
                g_drawPool.addFilledRect(Rect(0, 0, 8, 8), Color::green);
                g_drawPool.releaseFrameBuffer(Rect(20, 10, 8, 8));
            },
            screen, screen);
    };

    mapFrame();
    ASSERT_TRUE(g_drawPool.isBusy(MAP));
    g_drawPool.draw();
    EXPECT_FALSE(g_drawPool.isBusy(MAP));
    EXPECT_EQ(rgb(pixelAt(3, 3)), rgb(Color::red.rgba()));
    EXPECT_EQ(rgb(pixelAt(23, 13)), rgb(Color::green.rgba()));
    EXPECT_EQ(rgb(pixelAt(40, 30)), 0u);

    // The same frame again is not handed over; the screen still shows the kept picture.
    mapFrame();
    EXPECT_FALSE(g_drawPool.isBusy(MAP));
    g_painter->clear(Color::blue);
    g_drawPool.draw();
    EXPECT_EQ(rgb(pixelAt(3, 3)), rgb(Color::red.rgba()));
    EXPECT_EQ(rgb(pixelAt(23, 13)), rgb(Color::green.rgba()));
    EXPECT_EQ(g_drawPool.get(MAP)->getPublishedFrames(), 1u);

    // A new size paints the next frame, into a cleared buffer.
    g_drawPool.get(MAP)->resize(Size(32, 32));
    mapFrame();
    EXPECT_TRUE(g_drawPool.isBusy(MAP));
}

TEST_F(DrawPoolWithGl, AtlasStatisticsNameBothAtlases)
{
    const ScopedDrawPools pools(512, 256);
    EXPECT_EQ(g_drawPool.getAtlasStats(),
        "map=size=512x512 cached=0 | nearest:layers=1 textures=0 free=1 inactive=0 | linear:layers=0 textures=0 "
        "free=0 inactive=0 | fg=size=256x256 cached=0 | nearest:layers=1 textures=0 free=1 inactive=0 | "
        "linear:layers=1 textures=0 free=1 inactive=0");
}

} // namespace
