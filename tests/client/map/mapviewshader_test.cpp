// The map view's shader switch on the render thread: at once without a fade-out, after the old
// shader has faded out otherwise, then fading in; an unknown name switches to no shader.
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <framework/core/clock.h>
#include <framework/graphics/paintershaderprogram.h>

#include <client/map/mapview.h>

#include "../../framework/graphics/glfixture.h"

namespace {

class MapViewShaderTest : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        m_savedMicros = g_clock.micros();
        g_clock.set(0);
    }
    void TearDown() override
    {
        g_clock.set(m_savedMicros);
        GraphicsTest::TearDown();
    }
    static void setMillis(const int64_t millis) { g_clock.set(millis * 1000); }
    // The switch asked from another thread, as the logic thread does: it waits for the render
    // thread's next poll.
    static void setShaderElsewhere(MapView& view, const std::string& name, const float fadeIn, const float fadeOut)
    {
        std::thread([&] { view.setShader(name, fadeIn, fadeOut); }).join();
    }

    int64_t m_savedMicros { 0 };
};

TEST_F(MapViewShaderTest, SwitchesFadeOutTheOldShaderAndInTheNewOne)
{
    const auto first = std::make_shared<PainterShaderProgram>();
    const auto second = std::make_shared<PainterShaderProgram>();
    g_shaders.registerShader("first", first);
    g_shaders.registerShader("second", second);
    const auto view = std::make_shared<MapView>();

    // Nothing to fade out from: the shader is current once the render thread ran the switch.
    setShaderElsewhere(*view, "first", 0.0f, 2.0f);
    EXPECT_EQ(view->getShader(), nullptr);
    pollRenderThread();
    EXPECT_EQ(view->getShader(), first);
    EXPECT_FALSE(view->isSwitchingShader());
    EXPECT_EQ(view->updateShaderFade(), 1.0f);

    setShaderElsewhere(*view, "second", 1.0f, 2.0f);
    pollRenderThread();
    EXPECT_EQ(view->getShader(), first);
    EXPECT_EQ(view->getNextShader(), second);
    EXPECT_TRUE(view->isSwitchingShader());
    setMillis(500);
    EXPECT_FLOAT_EQ(view->updateShaderFade(), 0.75f);
    setMillis(2100);
    EXPECT_EQ(view->updateShaderFade(), 0.0f);
    EXPECT_EQ(view->getShader(), second);
    EXPECT_EQ(view->getNextShader(), nullptr);
    EXPECT_FALSE(view->isSwitchingShader());
    setMillis(2600);
    EXPECT_FLOAT_EQ(view->updateShaderFade(), 0.5f);
    setMillis(4000);
    EXPECT_EQ(view->updateShaderFade(), 1.0f);

    // A view gone before the render thread runs its switch is left alone.
    auto gone = std::make_shared<MapView>();
    setShaderElsewhere(*gone, "first", 0.0f, 0.0f);
    gone.reset();
    pollRenderThread();

    // On the render thread itself the switch runs at once.
    view->setShader("missing", 0.0f, 0.0f);
    EXPECT_EQ(view->getShader(), nullptr);
    EXPECT_FALSE(view->isSwitchingShader());
}

} // namespace
