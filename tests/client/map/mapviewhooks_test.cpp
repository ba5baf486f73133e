// On the render thread: the map pool's hooks that draw the map image through the map shader with
// its fades and uniforms, and the light map multiplied over a map image read back from the back
// buffer.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <framework/core/clock.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/paintershaderprogram.h>

#include <client/map/lightview.h>
#include <client/map/mapview.h>

#include "../../framework/graphics/drawpoolfixture.h"
#include "../../framework/graphics/glfixture.h"

namespace {

constexpr std::string_view Yellow = "void main() { gl_FragColor = vec4(1.0, 1.0, 0.0, 1.0); }";

class MapViewHooksTest : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        if (IsSkipped())
            return;
        m_savedMicros = g_clock.micros();
        setMillis(10'000);
        m_pools = std::make_unique<ScopedDrawPools>();
        pollRenderThread();
    }
    void TearDown() override
    {
        m_pools.reset();
        g_clock.set(m_savedMicros);
        GraphicsTest::TearDown();
    }
    static void setMillis(const int64_t millis) { g_clock.set(millis * 1000); }
    // One map frame with the view's hooks, drawn: the hooks are installed.
    static DrawPool& installHooks(MapView& view)
    {
        DrawPool& map = *g_drawPool.get(MAP);
        map.requestRepaint();
        g_drawPool.preDraw(MAP, [&] { view.registerEvents(); });
        EXPECT_TRUE(map.takeFrame());
        map.replay();
        EXPECT_TRUE(map.getBeforeDraw());
        EXPECT_TRUE(map.getAfterDraw());
        return map;
    }
    static PainterShaderProgramPtr makeShader(const std::string& name)
    {
        g_shaders.createFragmentShaderFromCode(name, std::string(Yellow), false);
        pollRenderThread();
        return g_shaders.getShader(name);
    }

    int64_t m_savedMicros { 0 };
    std::unique_ptr<ScopedDrawPools> m_pools;
};

TEST_F(MapViewHooksTest, WithoutAShaderTheHookOnlyMakesTheMapOpaque)
{
    const auto view = std::make_shared<MapView>();
    DrawPool& map = installHooks(*view);
    const PainterShaderProgramPtr other = makeShader("other");
    g_painter->setShaderProgram(other);
    g_painter->setOpacity(0.25f);
    map.getBeforeDraw()();
    EXPECT_EQ(g_painter->getOpacity(), 1.0f);
    EXPECT_EQ(g_painter->getShaderProgram(), other);

    g_painter->setOpacity(0.25f);
    map.getAfterDraw()();
    EXPECT_EQ(g_painter->getShaderProgram(), nullptr);
    EXPECT_EQ(g_painter->getOpacity(), 1.0f);
}

TEST_F(MapViewHooksTest, ASwitchFadesTheOldShaderOutThenTheNewOneIn)
{
    const PainterShaderProgramPtr first = makeShader("first");
    const PainterShaderProgramPtr second = makeShader("second");
    ASSERT_TRUE(first && second);
    const auto view = std::make_shared<MapView>();
    DrawPool& map = installHooks(*view);
    view->setShader("first", 0.0f, 0.0f);
    view->setShader("second", 1.0f, 2.0f);

    struct Step
    {
        int64_t millis;
        PainterShaderProgramPtr shader;
        float opacity;
    };
    const Step steps[] = {
        { 10'000, first, 1.0f },
        { 11'000, first, 0.5f },
        { 11'990, first, 0.005f },
        { 12'010, second, 0.0f },
        { 12'510, second, 0.5f },
        { 13'010, second, 1.0f },
        { 20'000, second, 1.0f },
    };
    for (const Step& step : steps) {
        setMillis(step.millis);
        map.getBeforeDraw()();
        EXPECT_EQ(g_painter->getShaderProgram(), step.shader) << step.millis;
        EXPECT_NEAR(g_painter->getOpacity(), step.opacity, 1e-4) << step.millis;
    }
    map.getAfterDraw()();
    EXPECT_EQ(g_painter->getShaderProgram(), nullptr);

    // A view gone before its hooks run leaves the map opaque and unshaded.
    DrawPool& same = installHooks(*std::make_shared<MapView>());
    g_painter->setOpacity(0.5f);
    same.getBeforeDraw()();
    EXPECT_EQ(g_painter->getOpacity(), 1.0f);
    EXPECT_EQ(g_painter->getShaderProgram(), nullptr);
}

TEST_F(MapViewHooksTest, TheUniformsFollowTheCapturedCameraAndSourceRect)
{
    const auto view = std::make_shared<MapView>();
    // Whatever aware range the map has in this process.
    view->setLimitVisibleDimension(false);
    view->setVisibleDimension(Size(15, 11));
    ASSERT_EQ(view->getFrameBufferRect(), Rect(0, 0, 576, 448));
    view->setCameraPosition(Position(100, 100, 7));
    makeShader("first");
    view->setShader("first", 0.0f, 0.0f);
    // 15 x 11 tiles: a frame buffer of 576 x 448, a draw grid of 18 x 14 and the shader started at
    // the camera.
    const MapView::ShaderUniforms at = view->computeShaderUniforms(Position(103, 98, 7), Rect(32, 32, 480, 352));
    EXPECT_FLOAT_EQ(at.centerCoord.x, 271.0f / 576.0f);
    EXPECT_FLOAT_EQ(at.centerCoord.y, 1.0f - 207.0f / 448.0f);
    EXPECT_FLOAT_EQ(at.globalCoord.x, (103 - 9) * 32 / 448.0f);
    EXPECT_FLOAT_EQ(at.globalCoord.y, (7 - 98) * 32 / 448.0f);
    EXPECT_FLOAT_EQ(at.zoom, 1.0f);
    EXPECT_FLOAT_EQ(at.walkOffset.x, (103 + 8 - 100) * 32 / 576.0f);
    EXPECT_FLOAT_EQ(at.walkOffset.y, (100 - 6 - 98) * 32 / 448.0f);
}

// A white map image under the light map of a dark scene with one light, read back from the
// window's back buffer: lit at the light's tile, ambient where it does not reach.
TEST_F(MapViewHooksTest, TheLightMapMultipliesTheMapImage)
{
    constexpr int Tile = 8;
    const auto light = std::make_shared<LightView>(Size(1, 1));
    light->resize(Size(Target.width() / Tile, Target.height() / Tile), Tile);
    light->setDark(true);
    light->setGlobalLight(Color(0.2f, 0.2f, 0.2f, 1.0f));
    const Rect screen(0, 0, Target.width(), Target.height());

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glViewport(0, 0, Target.width(), Target.height());
    const auto frame = [&] {
        g_painter->setCompositionMode(Painter::CompositionModeNormal);
        g_painter->setTexture(static_cast<Texture*>(nullptr));
        g_painter->clear(Color::white);
        g_drawPool.preDraw(LIGHT, [&] {
            light->clearSources();
            light->addLightSource(Point(2 * Tile + Tile / 2, 2 * Tile + Tile / 2), { 2, 215 }, 1.0f);
            light->draw(screen, screen);
        });
        g_drawPool.drawPool(LIGHT);
        glFinish();
    };
    frame();
    const auto red = [](const uint32_t rgba) { return static_cast<int>(rgba & 0xFF); };
    const int lit = red(pixelAt(2 * Tile + Tile / 2, 2 * Tile + Tile / 2));
    const int twoAway = red(pixelAt(4 * Tile + Tile / 2, 2 * Tile + Tile / 2));
    const int far = red(pixelAt(7 * Tile + Tile / 2, 5 * Tile + Tile / 2));
    // Smoothed between texels: the pixel next to the texel's centre takes a little of its neighbours.
    EXPECT_NEAR(lit, 102, 8);
    EXPECT_GT(lit, twoAway);
    EXPECT_NEAR(twoAway, 51, 2);
    EXPECT_NEAR(far, 51, 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The same scene again is not recomputed and draws the same picture from the texture.
    frame();
    EXPECT_EQ(light->getPixelUpdateCount(), 1u);
    EXPECT_EQ(red(pixelAt(2 * Tile + Tile / 2, 2 * Tile + Tile / 2)), lit);
    EXPECT_NEAR(red(pixelAt(7 * Tile + Tile / 2, 5 * Tile + Tile / 2)), 51, 2);
}

} // namespace
