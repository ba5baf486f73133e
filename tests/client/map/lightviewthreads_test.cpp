// The light map's hand-over between the thread that builds the light pool and the render thread
// that uploads it, frame after frame with a new light map each time: under the thread sanitizer
// this is where a missing lock shows.
#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/texture.h>

#include <client/map/lightview.h>

#include "../../framework/graphics/drawpoolfixture.h"
#include "../../framework/graphics/glfixture.h"

namespace {

class LightViewThreadsTest : public GraphicsTest
{
};

TEST_F(LightViewThreadsTest, TheLightPassAndTheUploadShareOnlyWhatTheLockGuards)
{
    constexpr int Frames = 10'000;
    constexpr int Tile = 8;
    const ScopedDrawPools pools;
    const auto light = std::make_shared<LightView>(Size(1, 1));
    light->resize(Size(8, 6), Tile);
    light->setDark(true);
    light->setGlobalLight(Color(0.2f, 0.2f, 0.2f, 1.0f));
    const Rect screen(0, 0, Target.width(), Target.height());
    DrawPool& pool = *g_drawPool.get(LIGHT);

    std::atomic<bool> done { false };
    std::thread builder([&] {
        for (int frame = 0; frame < Frames; ++frame) {
            while (pool.hasNewFrame())
                std::this_thread::yield();
            g_drawPool.preDraw(LIGHT, [&] {
                light->clearSources();
                // A light that walks round the map: every frame is a new light map.
                light->addLightSource(Point((frame % 64) + 1, (frame / 64 % 48) + 1), { 3, 215 }, 1.0f);
                light->resetShade(Point(frame % 64, 0));
                light->draw(screen, screen);
            });
        }
        done.store(true, std::memory_order_release);
    });

    int drawn = 0;
    while (!done.load(std::memory_order_acquire) || pool.hasNewFrame()) {
        if (pool.hasNewFrame()) {
            g_drawPool.drawPool(LIGHT);
            ++drawn;
        } else {
            std::this_thread::yield();
        }
    }
    builder.join();
    EXPECT_EQ(drawn, Frames);
    EXPECT_EQ(light->getPixelUpdateCount(), static_cast<uint64_t>(Frames));
    ASSERT_TRUE(light->getTexture());
    EXPECT_EQ(light->getTexture()->getSize(), Size(8, 6));
}

} // namespace
