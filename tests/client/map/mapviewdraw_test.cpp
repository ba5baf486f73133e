// The map view's drawing passes: where a position is drawn, the light pass over the collected
// floors that a fully faded floor ends, and the texts' points.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <framework/core/clock.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>

#include <client/map/lightview.h>
#include <client/map/mapview.h>
#include <client/objects/statictext.h>

#include "../../framework/graphics/drawpoolfixture.h"
#include "mapfixture.h"

using namespace maptest;

namespace {

const Position Camera(102, 100, 7);

// A missile that only shines: its light at the point it is drawn at.
class ShiningMissile : public TestMissile
{
public:
    explicit ShiningMissile(const uint8_t intensity)
        : m_intensity(intensity)
    { }
    void draw(const Point& dest, bool /*drawThings*/, LightSink* lightView) override
    {
        if (lightView)
            lightView->addLightSource(dest, { m_intensity, 215 }, 1.0f);
    }

private:
    uint8_t m_intensity;
};

class MapViewDrawTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        g_map.setCentralPosition(Camera);
        g_map.setLight({ 0, 215 });
    }
    void TearDown() override
    {
        g_map.setLight(m_savedLight);
        MapTest::TearDown();
    }
    static MapViewPtr viewAt(const Position& camera)
    {
        auto view = std::make_shared<MapView>();
        view->setCameraPosition(camera);
        view->updateRect(Rect(0, 0, 480, 352));
        view->updateVisibleTiles();
        view->updateLight();
        return view;
    }
    static std::vector<uint8_t> lightPass(MapView& view)
    {
        std::vector<uint8_t> intensities;
        g_drawPool.preDraw(LIGHT, [&] {
            view.getLightView()->clearSources();
            view.drawLights();
            for (const LightView::Source& source : view.getLightView()->getSources())
                intensities.push_back(source.intensity);
        });
        return intensities;
    }

    Light m_savedLight { g_map.getLight() };
};

TEST_F(MapViewDrawTest, PositionsAreDrawnOnTheGridAroundTheCameraAndFloorsAboveOneTileUpAndLeft)
{
    const MapViewPtr view = viewAt(Camera);
    ASSERT_EQ(view->getTileSize(), 32);
    ASSERT_EQ(view->getVirtualCenterOffset(), Point(8, 6));
    EXPECT_EQ(view->transformPositionTo2D(Camera), Point(8 * 32, 6 * 32));
    EXPECT_EQ(view->transformPositionTo2D(Position(103, 98, 7)), Point(9 * 32, 4 * 32));
    EXPECT_EQ(view->transformPositionTo2D(Position(102, 100, 6)), Point(7 * 32, 5 * 32));
    EXPECT_EQ(view->transformPositionTo2D(Position(102, 100, 8)), Point(9 * 32, 7 * 32));

    // The screen rule: the source rect's corner at the dest rect's corner, stretched.
    const Rect& source = view->getSourceRect();
    EXPECT_EQ(view->toScreenPoint(source.topLeft()), Point(0, 0));
    const Point centre = view->toScreenPoint(view->transformPositionTo2D(Camera));
    EXPECT_EQ(centre, Point(8 * 32, 6 * 32) - source.topLeft());
    view->updateRect(Rect(10, 20, 960, 704));
    EXPECT_EQ(
        view->toScreenPoint(view->transformPositionTo2D(Camera)), Point(10, 20) + Point(2 * centre.x, 2 * centre.y));
}

// The camera under a roof from x 104 on: floors above disappear once it walks in. Far steps
// complete the fades at once, so a floor is either fully shown or fully gone.
TEST_F(MapViewDrawTest, AFullyFadedFloorEndsTheLightPassBeforeHigherFloorsAddLight)
{
    const ScopedDrawPools pools;
    for (int x = 95; x <= 115; ++x)
        g_map.getOrCreateTile(Position(x, 100, 7))->addThing(item(objectstest::Ground), -1);
    g_map.getOrCreateTile(Position(108, 101, 6))->addThing(item(objectstest::Ground), -1);
    g_map.addThing(std::make_shared<ShiningMissile>(3), Position(104, 100, 7));
    g_map.addThing(std::make_shared<ShiningMissile>(4), Position(104, 100, 6));

    const MapViewPtr view = viewAt(Position(100, 100, 7));
    view->setFloorViewMode(Qrv::FloorViewFade);
    view->setFloorFading(60000);
    const auto stepTo = [&](const Position& camera) {
        view->setCameraPosition(camera);
        view->updateRect(Rect(0, 0, 480, 352));
        view->updateVisibleTiles();
    };
    stepTo(Position(104, 100, 7));
    ASSERT_EQ(view->getCachedFirstVisibleFloor(), 0);
    ASSERT_LE(view->getLowestCollectedFloor(), 6);
    EXPECT_EQ(lightPass(*view), (std::vector<uint8_t> { 3, 4 }));

    stepTo(Position(108, 100, 7));
    ASSERT_EQ(view->getCachedFirstVisibleFloor(), 7);
    ASSERT_EQ(view->getFadeLevel(6), 0.0f);
    ASSERT_LE(view->getLowestCollectedFloor(), 6);
    EXPECT_EQ(lightPass(*view), (std::vector<uint8_t> { 3 }));

    // Without fading every collected floor shines.
    view->setFloorViewMode(Qrv::FloorViewNormal);
    EXPECT_EQ(lightPass(*view), (std::vector<uint8_t> { 3, 4 }));
}

TEST_F(MapViewDrawTest, AMissileShinesFromItsTilePoint)
{
    const ScopedDrawPools pools;
    g_map.addThing(std::make_shared<ShiningMissile>(3), Camera);
    const MapViewPtr view = viewAt(Camera);
    std::vector<Point> points;
    g_drawPool.preDraw(LIGHT, [&] {
        view->getLightView()->clearSources();
        view->drawLights();
        EXPECT_FLOAT_EQ(g_drawPool.getCurrentPool()->getScaleFactor(), 1.0f);
        for (const LightView::Source& source : view->getLightView()->getSources())
            points.push_back(source.position);
    });
    EXPECT_EQ(points, (std::vector<Point> { view->transformPositionTo2D(Camera) }));
}

TEST_F(MapViewDrawTest, AStaticTextAtTheCameraIsPlacedOnTheCentreCell)
{
    const MapViewPtr view = viewAt(Camera);
    const auto text = std::make_shared<StaticText>();
    ASSERT_TRUE(text->addMessage("Nia", Qrv::MessageSay, "hello"));
    g_map.addStaticText(text, Camera);
    const Point cell = view->transformPositionTo2D(Camera);
    const Size draw = view->getDrawDimension();
    const int tile = view->getTileSize();
    EXPECT_EQ(cell, Point(draw.width() / 2 - 1, draw.height() / 2 - 1) * tile);
    // The pass reaches the text and leaves the pool's scale as it found it.
    const ScopedDrawPools pools;
    g_drawPool.preDraw(FOREGROUND_MAP, [&] {
        view->drawTexts(Rect(0, 0, 480, 352));
        EXPECT_FLOAT_EQ(g_drawPool.getCurrentPool()->getScaleFactor(), 1.0f);
    });

    // The bubble's time runs out, which lets go of its expiry event and takes it off the map.
    const int64_t savedMicros = g_clock.micros();
    g_clock.set(savedMicros + 3'600'000'000LL);
    g_dispatcher.poll();
    g_mapDispatcher.poll();
    g_clock.set(savedMicros);
    EXPECT_TRUE(g_map.getStaticTexts().empty());
}

} // namespace
