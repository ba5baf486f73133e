// The map widget drawn by the client's hooks under the X server: each generated ground's colour
// shows at the tile the widget gives for its position, the sea floor's background where no tile
// lies, and the map screenshot holds the same map. Then frames built on their own threads as the
// frame loop builds them (the map pool on the logic thread, the light and text pools on pool
// tasks) while this thread draws them: under the thread sanitizer this is where a race shows.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include <client/core/gameconfig.h>
#include <client/game/client.h>
#include <client/game/game.h>
#include <client/map/map.h>
#include <client/map/tile.h>
#include <client/objects/item.h>
#include <client/objects/statictext.h>
#include <client/ui/uimap.h>
#include <framework/core/threadpool.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/framebuffer.h>
#include <framework/graphics/image.h>
#include <framework/graphics/painter.h>
#include <framework/luaengine/luainterface.h>
#include <framework/ui/uimanager.h>

#include "client/game/sessionstate.h"
#include "client/things/thingtextureglfixture.h"
#include "client/things/thingtexturesupport.h"
#include "framework/lua/luaapifixture.h"

using namespace texturetest;

namespace {

constexpr uint32_t Red = 0xFF2020E0u;
constexpr uint32_t Green = 0xFF20E020u;
const Position Camera(100, 100, 7);

uint32_t rgb(const uint32_t pixel)
{
    return pixel & 0xFFFFFFu;
}

class MapScreenTest : public ThingTextureGl
{
protected:
    void SetUp() override
    {
        ThingTextureGl::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_resources.setWriteDir(m_root.string()));
        startLuaApi();
        g_client.registerLuaFunctions();
        g_ui.init();
        g_ui.resize(Target);
        g_graphics.resize(Target);
        g_drawPool.resizeForeground(Target);
        m_up = true;

        fixtures::FrameGroupSpec red;
        red.sprites = { 1 };
        fixtures::FrameGroupSpec green;
        green.sprites = { 2 };
        const fixtures::AttrSpec ground { ThingAttrGround, { 100 }, {} };
        loadFiles(m_root, { thing(red, { ground }), thing(green, { ground }) }, { solid(Red), solid(Green) });
        g_map.clean();
        g_map.init();
        g_map.setCentralPosition(Camera);
        // Daylight: no light map darkens the colours.
        g_map.setLight({ 255, 215 });
        // The camera's row: red, green, then nothing; the rest of the view is empty too.
        g_map.getOrCreateTile(Camera)->addThing(Item::create(100), -1);
        g_map.getOrCreateTile(Position(101, 100, 7))->addThing(Item::create(101), -1);
        run(R"lua(
M = UIMap.create()
M:setId('gameMapPanel')
g_ui.getRootWidget():addChild(M)
M:setRect({ x = 0, y = 0, width = 64, height = 48 })
M:setCameraPosition({ x = 100, y = 100, z = 7 })
M:setZoom(5)
)lua");
        g_dispatcher.poll();
        g_game.processGameStart();
    }
    void TearDown() override
    {
        if (m_up) {
            g_game.processDisconnect();
            runLuaChunk("M:destroy() M = nil collectgarbage()");
            g_client.draw(FOREGROUND);
            g_dispatcher.poll();
            g_ui.terminate();
            g_map.setCentralPosition(Position());
            g_map.clean();
            g_map.terminate();
            stopLuaApi();
        }
        ThingTextureGl::TearDown();
    }

    static void run(const std::string& chunk) { runLuaChunk(chunk); }
    static UIMapPtr widget()
    {
        g_lua.getGlobal("M");
        return std::dynamic_pointer_cast<UIMap>(g_lua.popObject());
    }

    // One frame as the frame loop builds it, drawn at once; the frame buffers follow on the render
    // side first.
    static void frame()
    {
        pollRenderThread();
        g_client.preLoad();
        g_client.draw(MAP);
        g_client.draw(LIGHT);
        g_client.draw(FOREGROUND_MAP);
        g_drawPool.repaint(FOREGROUND);
        g_ui.render(FOREGROUND);
        pollRenderThread();
        g_painter->clear(Color::black);
        g_drawPool.draw();
    }
    uint32_t centreOf(const Position& position) const
    {
        const Rect rect = widget()->getTileRect(position);
        return pixelAt(rect.center().x, rect.center().y);
    }

    SavedSessionState m_saved;
    bool m_up { false };
};

TEST_F(MapScreenTest, EachGroundShowsAtItsTileAndTheSeaWhereNoTileLies)
{
    const UIMapPtr map = widget();
    frame();
    frame();
    ASSERT_EQ(std::dynamic_pointer_cast<UIMap>(g_client.getGameMapWidget()), map);
    ASSERT_GE(map->getTileRect(Camera).width(), 3);
    EXPECT_EQ(rgb(centreOf(Camera)), rgb(Red));
    EXPECT_EQ(rgb(centreOf(Position(101, 100, 7))), rgb(Green));
    EXPECT_EQ(rgb(centreOf(Position(99, 100, 7))), rgb(UIMap::SeaFloorBackground.rgba()));

    // The map screenshot is written by the thread pool once the render side has read the pixels.
    const std::filesystem::path file = m_root / "screenshot_map.png";
    std::filesystem::remove(file);
    // The program's g_app.doMapScreenshot reaches the client the same way.
    g_client.doMapScreenshot("");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline) {
        pollRenderThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    // The file appears before its last byte: it is read once it decodes.
    ImagePtr image;
    while (!image && std::chrono::steady_clock::now() < deadline) {
        try {
            image = Image::load("/screenshot_map.png");
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_TRUE(image);
    // The map's frame buffer less the border of three tiles on each side.
    const int tile = g_gameConfig.getSpriteSize();
    const Point border(3 * tile, 3 * tile);
    const MapView& view = *map->getMapView();
    const Point half(tile / 2, tile / 2);
    const auto pixel = [&image](const Point& p) { return rgb(image->getPixel(p.x, p.y)); };
    const Point camera = view.transformPositionTo2D(Camera) + half - border;
    ASSERT_TRUE(Rect(Point(0, 0), image->getSize()).contains(camera + Point(tile, 0)));
    ASSERT_TRUE(Rect(Point(0, 0), image->getSize()).contains(camera - Point(tile, 0)));
    const Point middle = camera;
    EXPECT_EQ(pixel(middle), rgb(Red));
    EXPECT_EQ(pixel(middle + Point(tile, 0)), rgb(Green));
    EXPECT_EQ(pixel(middle - Point(tile, 0)), rgb(UIMap::SeaFloorBackground.rgba()));
}

TEST_F(MapScreenTest, FramesBuiltOnTheirThreadsWhileTheRenderThreadDraws)
{
    constexpr int Frames = 1000;
    // Dark: the light pool is built too, and a text over the camera for the text pool.
    g_map.setLight({ 40, 215 });
    const auto text = std::make_shared<StaticText>();
    text->addMessage("Hero", Qrv::MessageSay, "hello");
    g_map.addStaticText(text, Camera);
    frame();
    ASSERT_TRUE(g_client.canDraw(LIGHT));

    std::atomic<bool> done { false };
    std::atomic<int> built { 0 };
    std::thread logic([&] {
        for (int i = 0; i < Frames; ++i) {
            while (g_drawPool.isBusy(MAP) || g_drawPool.isBusy(LIGHT) || g_drawPool.isBusy(FOREGROUND_MAP)
                || g_drawPool.isBusy(CREATURE_INFORMATION))
                std::this_thread::yield();
            g_client.preLoad();
            std::future<void> light = g_threadPool.submit_frame_task([] { g_client.draw(LIGHT); });
            std::future<void> texts = g_threadPool.submit_frame_task([] { g_client.draw(FOREGROUND_MAP); });
            g_client.draw(MAP);
            light.get();
            texts.get();
            ++built;
        }
        done.store(true, std::memory_order_release);
    });
    while (!done.load(std::memory_order_acquire)) {
        pollRenderThread();
        g_drawPool.draw();
        std::this_thread::yield();
    }
    logic.join();
    pollRenderThread();
    g_drawPool.draw();
    EXPECT_EQ(built.load(), Frames);
    g_map.setLight({ 250, 215 });
}

} // namespace
