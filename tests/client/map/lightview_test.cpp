// The light view's light map as the front pixels show it: the linear fall-off, merged sources,
// shade marks, colours that add nothing, the hash that spares an unchanged scene its recomputation,
// the scale of zoomed-out views and the bright day that collects no light at all.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <framework/graphics/drawpoolmanager.h>

#include <client/map/lightview.h>
#include <client/map/mapview.h>

#include "../../framework/graphics/drawpoolfixture.h"
#include "mapfixture.h"

namespace {

constexpr uint8_t White = 215;
constexpr uint8_t Red = 180;
constexpr uint8_t Blue = 5;
constexpr int Tile = 32;

Point tileCentre(const int x, const int y)
{
    return { x * Tile + Tile / 2, y * Tile + Tile / 2 };
}

// The red, green and blue bytes of one light-map pixel.
std::vector<int> pixel(const LightView& view, const int x, const int y)
{
    const size_t offset = (static_cast<size_t>(y) * view.getMapSize().width() + x) * 4;
    const std::vector<uint8_t>& pixels = view.getPixels();
    return { pixels[offset], pixels[offset + 1], pixels[offset + 2] };
}

std::vector<int> grey(const int value)
{
    return { value, value, value };
}

class LightViewTest : public ::testing::Test
{
protected:
    static std::shared_ptr<LightView> darkView(const Size& size)
    {
        auto view = std::make_shared<LightView>(size);
        view->setDark(true);
        view->setGlobalLight(Color::alpha);
        return view;
    }
};

TEST_F(LightViewTest, ALightFallsOffByAFifthPerTileAndReachesIntensityTiles)
{
    const auto view = darkView(Size(8, 3));
    view->addLightSource(tileCentre(0, 1), { 3, White }, 1.0f);
    view->updatePixels();
    EXPECT_EQ(pixel(*view, 0, 1), grey(153));
    EXPECT_EQ(pixel(*view, 1, 1), grey(102));
    EXPECT_EQ(pixel(*view, 2, 1), grey(51));
    EXPECT_EQ(pixel(*view, 3, 1), grey(0));
    // Diagonal neighbours are farther than one tile.
    EXPECT_EQ(pixel(*view, 1, 0), grey(static_cast<int>((3 - 1.4142135623730951) * static_cast<double>(0.2f) * 255)));
    EXPECT_EQ(view->getPixels()[3], 255);

    // Per channel the brightest contribution counts, never the sum.
    view->clearSources();
    view->addLightSource(tileCentre(0, 1), { 3, Red }, 1.0f);
    view->addLightSource(tileCentre(2, 1), { 3, White }, 1.0f);
    view->updatePixels();
    EXPECT_EQ(pixel(*view, 0, 1), (std::vector<int> { 153, 51, 51 }));
    EXPECT_EQ(pixel(*view, 1, 1), grey(102));

    // A source off the map lights the tiles it reaches, and none beyond the edges.
    view->clearSources();
    view->addLightSource(Point(-Tile / 2, tileCentre(0, 1).y), { 2, White }, 1.0f);
    view->updatePixels();
    EXPECT_EQ(pixel(*view, 0, 1), grey(51));
    EXPECT_EQ(pixel(*view, 1, 1), grey(0));
}

TEST_F(LightViewTest, ConsecutiveSourcesAtOnePointAndColourMerge)
{
    const auto view = darkView(Size(4, 4));
    view->addLightSource(tileCentre(1, 1), { 2, White }, 1.0f);
    view->addLightSource(tileCentre(1, 1), { 5, White }, 1.0f);
    ASSERT_EQ(view->getSources().size(), 1u);
    EXPECT_EQ(view->getSources()[0].intensity, 5);
    view->addLightSource(tileCentre(1, 1), { 1, White }, 1.0f);
    EXPECT_EQ(view->getSources()[0].intensity, 5);

    // Another colour at the point, or the point again after another source, is a new source.
    view->addLightSource(tileCentre(1, 1), { 2, Red }, 1.0f);
    view->addLightSource(tileCentre(1, 1), { 2, White }, 1.0f);
    EXPECT_EQ(view->getSources().size(), 3u);
    // No intensity, no source.
    view->addLightSource(tileCentre(2, 2), { 0, White }, 1.0f);
    EXPECT_EQ(view->getSources().size(), 3u);
}

TEST_F(LightViewTest, AShadedTileIsLitOnlyByTheSourcesAddedAfterItsShade)
{
    const auto view = darkView(Size(4, 2));
    view->addLightSource(tileCentre(0, 0), { 3, Red }, 1.0f);
    view->resetShade(tileCentre(1, 0) + Point(5, -7));
    view->addLightSource(tileCentre(3, 0), { 3, Blue }, 1.0f);
    view->updatePixels();
    EXPECT_EQ(pixel(*view, 0, 0), (std::vector<int> { 153, 0, 0 }));
    EXPECT_EQ(pixel(*view, 1, 0), (std::vector<int> { 0, 0, 51 }));
    EXPECT_EQ(pixel(*view, 2, 0), (std::vector<int> { 51, 0, 102 }));

    // A new pass starts with every tile unshaded, and points off the map shade nothing.
    view->clearSources();
    view->addLightSource(tileCentre(0, 0), { 3, Red }, 1.0f);
    view->resetShade(Point(-1, 0));
    view->resetShade(Point(4 * Tile, 0));
    view->resetShade(Point(0, 2 * Tile));
    view->updatePixels();
    EXPECT_EQ(pixel(*view, 0, 0), (std::vector<int> { 153, 0, 0 }));
    EXPECT_EQ(pixel(*view, 1, 0), (std::vector<int> { 102, 0, 0 }));
    EXPECT_EQ(pixel(*view, 0, 1), (std::vector<int> { 102, 0, 0 }));
}

TEST_F(LightViewTest, ColoursWithoutAPaletteEntryAddNothingAndTheAmbientStartsEachTile)
{
    const auto view = darkView(Size(3, 1));
    for (const uint8_t none : { uint8_t(0), uint8_t(220) }) {
        view->clearSources();
        view->addLightSource(tileCentre(1, 0), { 5, none }, 1.0f);
        view->updatePixels();
        EXPECT_EQ(pixel(*view, 1, 0), grey(0)) << int(none);
    }

    // The ambient is where every tile starts; a light below it changes nothing.
    view->setGlobalLight(Color(0.4f, 0.2f, 0.0f, 1.0f));
    view->clearSources();
    view->addLightSource(tileCentre(0, 0), { 1, White }, 1.0f);
    view->updatePixels();
    EXPECT_EQ(pixel(*view, 0, 0), (std::vector<int> { 102, 51, 51 }));
    EXPECT_EQ(pixel(*view, 2, 0), (std::vector<int> { 102, 51, 0 }));
}

// The widget's light pass, one frame of the light pool.
class LightViewFrameTest : public maptest::MapTest
{
protected:
    void TearDown() override
    {
        g_map.setLight(m_savedLight);
        maptest::MapTest::TearDown();
    }
    static void frame(LightView& view, const std::vector<std::pair<Point, Light>>& sources, const Rect& source,
        const float opacity = 1.0f)
    {
        g_drawPool.preDraw(LIGHT, [&] {
            view.clearSources();
            g_drawPool.setOpacity(opacity);
            for (const auto& [point, light] : sources)
                view.addLightSource(point, light, 1.0f);
            view.draw(Rect(0, 0, 128, 128), source);
        });
    }

    Light m_savedLight { g_map.getLight() };
};

TEST_F(LightViewFrameTest, AnUnchangedSceneIsNotComputedAgain)
{
    const ScopedDrawPools pools;
    const auto view = std::make_shared<LightView>(Size(4, 4));
    view->setDark(true);
    view->setGlobalLight(Color::alpha);
    const std::vector<std::pair<Point, Light>> scene { { tileCentre(1, 1), { 3, White } },
        { tileCentre(2, 3), { 2, Red } } };
    const Rect source(0, 0, 128, 128);

    frame(*view, scene, source);
    EXPECT_EQ(view->getPixelUpdateCount(), 1u);
    EXPECT_EQ(pixel(*view, 1, 1), grey(0)) << "the front buffer went to the render thread";
    frame(*view, scene, source);
    frame(*view, scene, source);
    EXPECT_EQ(view->getPixelUpdateCount(), 1u);

    // A moved source, a moved source rect, a new ambient and a fading floor are new scenes.
    frame(*view, { scene[0], { tileCentre(2, 2), { 2, Red } } }, source);
    EXPECT_EQ(view->getPixelUpdateCount(), 2u);
    frame(*view, scene, source);
    EXPECT_EQ(view->getPixelUpdateCount(), 3u);
    frame(*view, scene, Rect(1, 0, 128, 128));
    EXPECT_EQ(view->getPixelUpdateCount(), 4u);
    view->setGlobalLight(Color(0.2f, 0.2f, 0.2f, 1.0f));
    frame(*view, scene, Rect(1, 0, 128, 128));
    EXPECT_EQ(view->getPixelUpdateCount(), 5u);
    frame(*view, scene, Rect(1, 0, 128, 128), 0.5f);
    EXPECT_EQ(view->getPixelUpdateCount(), 6u);
    ASSERT_EQ(view->getSources().size(), 2u);
    EXPECT_EQ(view->getSources()[0].brightness, 0.5f);
    frame(*view, scene, Rect(1, 0, 128, 128), 0.5f);
    EXPECT_EQ(view->getPixelUpdateCount(), 6u);

    // The intensity a merge raised is part of the scene.
    frame(*view, { { tileCentre(1, 1), { 2, White } }, { tileCentre(1, 1), { 5, White } } }, source);
    EXPECT_EQ(view->getPixelUpdateCount(), 7u);
    frame(*view, { { tileCentre(1, 1), { 2, White } }, { tileCentre(1, 1), { 6, White } } }, source);
    EXPECT_EQ(view->getPixelUpdateCount(), 8u);
}

// A pass keeps the sources that adding them one by one to the pool keeps: merged at one point and
// colour, and dropped when one hashes as the source offered just before it, whose intensity is
// the one before any merge. The points (0, 15), (1, 0) and (2, -15) hash alike.
TEST_F(LightViewFrameTest, APassKeepsTheSourcesThatOfferingThemOneByOneKeeps)
{
    const ScopedDrawPools pools;
    using Sources = std::vector<std::pair<Point, Light>>;
    const std::vector<std::pair<Sources, size_t>> cases {
        { { { tileCentre(1, 1), { 2, White } }, { tileCentre(1, 1), { 5, White } },
              { tileCentre(2, 1), { 3, White } } },
            2 },
        { { { Point(0, 15), { 3, Red } }, { Point(1, 0), { 3, Red } }, { Point(1, 0), { 4, Red } } }, 2 },
        { { { Point(0, 15), { 3, Red } }, { Point(0, 15), { 5, Red } }, { Point(1, 0), { 3, Red } },
              { Point(1, 0), { 5, Red } } },
            2 },
        { { { Point(0, 15), { 3, Red } }, { Point(1, 0), { 3, Blue } }, { Point(2, -15), { 3, Blue } },
              { Point(2, -15), { 0, Blue } } },
            2 },
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& [sources, kept] = cases[i];
        const auto offered = std::make_shared<LightView>(Size(4, 4));
        offered->setDark(true);
        g_drawPool.preDraw(LIGHT, [&] {
            for (const auto& [point, light] : sources)
                offered->addLightSource(point, light, 1.0f);
        });
        const auto passed = std::make_shared<LightView>(Size(4, 4));
        passed->setDark(true);
        frame(*passed, sources, Rect(0, 0, 128, 128));

        ASSERT_EQ(offered->getSources().size(), kept) << "case " << i;
        ASSERT_EQ(passed->getSources().size(), kept) << "case " << i;
        for (size_t k = 0; k < kept; ++k) {
            const LightView::Source& a = offered->getSources()[k];
            const LightView::Source& b = passed->getSources()[k];
            EXPECT_EQ(a.position, b.position) << "case " << i << ", source " << k;
            EXPECT_EQ(a.intensity, b.intensity) << "case " << i << ", source " << k;
            EXPECT_EQ(a.color, b.color) << "case " << i << ", source " << k;
            EXPECT_EQ(a.brightness, b.brightness) << "case " << i << ", source " << k;
        }
    }
}

TEST_F(LightViewFrameTest, ZoomedOutViewsKeepTheirLightScaleAndBrightDaysCollectNoLight)
{
    const ScopedDrawPools pools;
    g_map.setLight({ 40, White });
    const auto view = std::make_shared<MapView>();
    view->setLimitVisibleDimension(false);
    view->setVisibleDimension(Size(101, 101));
    view->updateLight();
    ASSERT_EQ(view->getTileSize(), 16);
    const LightViewPtr& light = view->getLightView();
    EXPECT_EQ(light->getTileSize(), 16);
    EXPECT_EQ(light->getMapSize(), Size(104, 104));
    EXPECT_FLOAT_EQ(light->getScale(), 0.5f);
    EXPECT_FLOAT_EQ(g_drawPool.get(LIGHT)->getScaleFactor(), 0.5f);
    EXPECT_TRUE(view->isDrawingLights());
    EXPECT_TRUE(LightView::isEnabled());
    light->addLightSource(Point(8, 8), { 3, White }, 1.0f);
    EXPECT_EQ(light->getSources().size(), 1u);

    g_map.setLight({ 250, White });
    view->updateLight();
    EXPECT_FALSE(view->isLightDark());
    EXPECT_FALSE(LightView::isEnabled());
    EXPECT_FALSE(view->isDrawingLights());
    light->clearSources();
    light->addLightSource(Point(8, 8), { 3, White }, 1.0f);
    EXPECT_TRUE(light->getSources().empty());

    // A colour without a palette entry makes a black ambient.
    g_map.setLight({ 100, 220 });
    view->updateLight();
    EXPECT_EQ(light->getGlobalLightColor().rgba(), 0u);
    light->updatePixels();
    EXPECT_EQ(pixel(*light, 5, 5), grey(0));
    g_map.setLight(m_savedLight);
    view->updateLight();
}

} // namespace
