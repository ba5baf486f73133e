// The map widget as scripts drive it and as the client layer draws it: zoom steps and limits, the
// map rect fitted into the padding rect, the map pass over the collected floors (a floor faded out
// ends it, a tile waits for a walking creature north-east of it), the hole in the interface pool,
// and the client's hooks that find, keep and let go of the "gameMapPanel" widget.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <client/core/gameconfig.h>
#include <client/game/client.h>
#include <client/game/game.h>
#include <client/map/map.h>
#include <client/map/mapview.h>
#include <client/map/tile.h>
#include <client/objects/creature.h>
#include <client/objects/item.h>
#include <client/objects/thingworld.h>
#include <client/ui/uimap.h>
#include <framework/core/clock.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/ui/uimanager.h>

#include "client/game/sessionstate.h"
#include "client/objects/objectsfixture.h"
#include "client/things/thingtexturesupport.h"

using namespace texturetest;

namespace {

constexpr uint16_t Ground = 100;
const Position Camera(100, 100, 7);

class MapWidgetTest : public objectstest::ObjectsTest
{
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        if (HasFatalFailure())
            return;
        enterGame();
        fixtures::FrameGroupSpec one;
        one.sprites = { 1 };
        loadFiles(m_vfs.root(), { thing(one, { { ThingAttrGround, { 100 }, {} } }) }, { solid(colorOf(1)) });
        g_map.clean();
        g_map.init();
        g_map.setCentralPosition(Camera);
        g_ui.init();
        g_ui.resize(Size(800, 600));
        run(R"lua(
EVENTS = {}
M = UIMap.create()
g_ui.getRootWidget():addChild(M)
M:setRect({ x = 0, y = 0, width = 400, height = 200 })
function M:onZoomChange(zoom, old) EVENTS[#EVENTS + 1] = zoom .. ' from ' .. old end
)lua");
        poll();
        m_log.restart();
    }
    void TearDown() override
    {
        if (g_game.isOnline())
            g_game.processDisconnect();
        run("if M then M:destroy() end M = nil EVENTS = nil collectgarbage()");
        g_client.draw(FOREGROUND);
        poll();
        g_ui.terminate();
        poll();
        g_map.setCentralPosition(Position());
        g_map.clean();
        g_map.terminate();
        leaveGame();
        ObjectsTest::TearDown();
    }

    static void poll()
    {
        g_clock.update();
        g_dispatcher.poll();
    }
    static UIMapPtr widget()
    {
        g_lua.getGlobal("M");
        return std::dynamic_pointer_cast<UIMap>(g_lua.popObject());
    }
    static std::string eval(const std::string& expression)
    {
        run("R = tostring(" + expression + ")");
        g_lua.getGlobal("R");
        return g_lua.popString();
    }
    static void put(const Position& position, const Color& color = Color::white)
    {
        const ItemPtr ground = Item::create(Ground);
        ground->setColor(color);
        g_map.getOrCreateTile(position)->addThing(ground, -1);
    }
    // The map view brought up to date for a frame, as the client's step does it.
    static void step(const UIMapPtr& map)
    {
        map->updateMapRect();
        map->getMapView()->preLoad();
    }
    // The frame-buffer points of the tiles the map pass draws, in drawing order.
    static std::vector<Point> drawnTiles(const UIMapPtr& map, std::vector<float>* opacities = nullptr)
    {
        if (opacities)
            opacities->clear();
        const DrawPoolSelection selection(MAP);
        DrawPool& pool = *g_drawPool.get(MAP);
        pool.resetState();
        map->drawMap();
        // Each floor's draw orders are merged as the floor ends.
        std::vector<Point> points;
        for (const DrawPool::DrawObject& record : pool.getMergedRecords()) {
            if (!record.coords)
                continue;
            const float* v = record.coords->getVertices();
            for (size_t quad = 0; quad + 6 <= record.coords->getVertexCount(); quad += 6) {
                float left = v[quad * 2], top = v[quad * 2 + 1];
                for (size_t i = quad; i < quad + 6; ++i) {
                    left = std::min(left, v[i * 2]);
                    top = std::min(top, v[i * 2 + 1]);
                }
                points.emplace_back(static_cast<int>(left), static_cast<int>(top));
                if (opacities)
                    opacities->push_back(record.state.opacity);
            }
        }
        pool.publishFrame();
        pool.takeFrame();
        return points;
    }

    SavedSessionState m_saved;
    thingstest::ScopedVfs m_vfs;
};

TEST_F(MapWidgetTest, ZoomStepsByTwoWithinTheLimitsAndByOneAtTheirEdge)
{
    struct Case
    {
        const char* call;
        const char* answer;
        int zoom;
        const char* events;
    };
    // Each row starts from the zoom the row before left.
    const Case cases[] = {
        { "M:setZoom(4)", "false", 4, "" },
        { "M:zoomIn()", "true", 3, "3 from 4" },
        { "M:zoomIn()", "false", 3, "" },
        { "M:zoomOut()", "true", 5, "5 from 3" },
        { "M:setZoom(512)", "false", 512, "" },
        { "M:zoomOut()", "true", 513, "513 from 512" },
        { "M:zoomOut()", "false", 513, "" },
        { "M:zoomIn()", "true", 511, "511 from 513" },
        { "M:setZoom(1)", "false", 3, "" },
        { "M:setZoom(9000)", "false", 513, "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eval(c.call), c.answer) << c.call;
        EXPECT_EQ(widget()->getZoom(), c.zoom) << c.call;
        EXPECT_EQ(events(), c.events) << c.call;
    }
}

TEST_F(MapWidgetTest, AZoomBecomesAnOddVisibleDimensionOfTheViewsRatio)
{
    const UIMapPtr map = widget();
    // The new view's 15 x 11 tiles give the ratio.
    EXPECT_EQ(map->getZoom(), 11);
    map->setZoom(7);
    EXPECT_EQ(map->getVisibleDimension(), Size(9, 7));
    map->setZoom(10);
    EXPECT_EQ(map->getVisibleDimension(), Size(13, 11));
}

TEST_F(MapWidgetTest, TheMapRectKeepsTheRatioCentredInAWiderPaddingRect)
{
    const UIMapPtr map = widget();
    // 198 pixels high within the frame; 15 tiles over 11 make it 270 wide, centred in 398.
    EXPECT_EQ(map->getMapRect(), Rect(Point(65, 1), Point(334, 198)));
    EXPECT_EQ(map->getScaledMapRect(), map->getMapRect());
    run("M:setKeepAspectRatio(false)");
    EXPECT_EQ(map->getMapRect(), Rect(Point(1, 1), Point(398, 198)));
    run("M:setKeepAspectRatio(true) M:setRect({ x = 0, y = 0, width = 100, height = 300 })");
    poll();
    // Narrower than the ratio: the full width, the height from it, centred.
    EXPECT_EQ(map->getMapRect().width(), 98);
    EXPECT_EQ(map->getMapRect().height(), 11 * 98 / 15);
    EXPECT_EQ(map->getMapRect().top(), 149 - (71 - 1) / 2);
}

TEST_F(MapWidgetTest, OnAMapWidgetGetPositionTakesAPointAndGivesAPosition)
{
    const UIMapPtr map = widget();
    map->setCameraPosition(Camera);
    step(map);
    run("P = M:getPosition({ x = 200, y = 100 }) W = UIWidget.create() Q = W:getPosition() W:destroy()");
    EXPECT_EQ(eval("P.x .. ',' .. P.y .. ',' .. P.z"), "100,100,7");
    EXPECT_EQ(eval("Q.x .. ',' .. Q.y .. ',' .. tostring(Q.z)"), "0,0,nil");
    // The centre tile's widget point is where its pixels start on the screen.
    const Point point = map->getTilePoint(Camera);
    EXPECT_EQ(map->getPosition(point), Camera);
    EXPECT_EQ(map->getTileRect(Camera).width(), map->getTileRect(Camera).height());
    EXPECT_EQ(map->getTilePoint(Position(100, 100, 6)), Point());
    EXPECT_EQ(map->getTileRect(Position()), Rect());
}

TEST_F(MapWidgetTest, AFloorFadedOutEndsTheMapPassAndAFadingOneIsDrawnTranslucent)
{
    g_clock.set(10'000'000);
    // A roof over the camera makes the first visible floor 7; the roof's floor is still collected,
    // faded out.
    const Position roof(101, 101, 6);
    put(Camera);
    put(roof);
    const UIMapPtr map = widget();
    map->setCameraPosition(Camera);
    map->setFloorViewMode(Qrv::FloorViewFade);
    map->setFloorFading(1000);
    step(map);
    const MapView& view = *map->getMapView();
    ASSERT_EQ(view.getCachedFirstVisibleFloor(), 7);
    ASSERT_EQ(view.getLowestCollectedFloor(), 6);
    ASSERT_FALSE(view.getFloors()[6].visibleTiles.empty());
    ASSERT_EQ(view.getFadeLevel(6), 0.0f);
    std::vector<float> opacities;
    EXPECT_EQ(drawnTiles(map, &opacities), std::vector { view.transformPositionTo2D(Camera) });

    // Two steps out from under the roof every floor above fades in from nothing.
    map->setCameraPosition(Position(102, 100, 7));
    step(map);
    ASSERT_EQ(view.getCachedFirstVisibleFloor(), 0);
    EXPECT_EQ(drawnTiles(map, &opacities).size(), 1u);
    g_clock.set(10'500'000);
    const std::vector<Point> drawn = drawnTiles(map, &opacities);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], view.transformPositionTo2D(Camera));
    EXPECT_EQ(drawn[1], view.transformPositionTo2D(roof));
    EXPECT_EQ(opacities, (std::vector { 1.0f, 0.5f }));
}

TEST_F(MapWidgetTest, ATileWaitsForTheTilesAfterItWhileAWalkingCreatureStandsNorthEastOfIt)
{
    const UIMapPtr map = widget();
    map->setCameraPosition(Camera);
    // A row of tiles and one with a walking creature north-east of the first.
    const std::vector<Position> row
        = { Camera, Position(101, 100, 7), Position(102, 100, 7), Position(103, 100, 7), Position(101, 99, 7) };
    for (const Position& position : row)
        put(position);
    step(map);
    const MapView& view = *map->getMapView();
    std::vector<Position> order;
    for (const TilePtr& tile : view.getFloors()[7].visibleTiles)
        order.push_back(tile->getPosition());
    const auto pointOf = [&view](const Position& position) { return view.transformPositionTo2D(position); };
    std::vector<Point> plain;
    for (const Position& position : order)
        plain.push_back(pointOf(position));
    ASSERT_EQ(drawnTiles(map), plain);

    // The creature stands on the camera tile's north-east neighbour.
    const auto walker = std::make_shared<Monster>();
    walker->setId(7);
    g_map.getTile(Position(101, 99, 7))->addWalkingCreature(walker);
    const std::vector<Point> drawn = drawnTiles(map);
    ASSERT_EQ(drawn.size(), plain.size());
    const auto at
        = [&drawn](const Point& point) { return std::find(drawn.begin(), drawn.end(), point) - drawn.begin(); };
    const auto held = std::find(order.begin(), order.end(), Camera);
    ASSERT_NE(held, order.end());
    // Every tile from the held one up to the first whose own neighbour has no walking creature
    // comes before it; the order of the others stays.
    ASSERT_NE(held + 1, order.end());
    EXPECT_GT(at(pointOf(Camera)), at(pointOf(*(held + 1))));
    g_map.getTile(Position(101, 99, 7))->removeWalkingCreature(walker);
    EXPECT_EQ(drawnTiles(map), plain);
}

TEST_F(MapWidgetTest, TheInterfacePassFramesTheMapAndClearsAHoleForIt)
{
    const UIMapPtr map = widget();
    std::vector<Drawn> drawn = drawOnce(
        [] {
            const UIWidgetPtr& root = g_ui.getRootWidget();
            root->draw(root->getRect(), FOREGROUND);
        },
        1.0f, FOREGROUND);
    const auto hole
        = std::find_if(drawn.begin(), drawn.end(), [&map](const Drawn& d) { return d.dest == map->getMapRect(); });
    ASSERT_NE(hole, drawn.end());
    EXPECT_EQ(hole->color, Color::alpha);
}

TEST_F(MapWidgetTest, TheClientFindsTheGameMapPanelOnceOnlineAndLetsGoOfItOffline)
{
    g_game.processGameStart();
    run("M:setId('somethingElse')");
    g_client.draw(MAP);
    EXPECT_EQ(g_client.getGameMapWidget(), nullptr);
    EXPECT_FALSE(g_client.canDraw(LIGHT));
    EXPECT_EQ(eval("isDrawingViewportEdge()"), "false");
    run("setDrawViewportEdge(true)");
    EXPECT_EQ(m_log.last(), "");

    run("M:setId('gameMapPanel')");
    g_client.draw(MAP);
    const UIMapPtr map = widget();
    EXPECT_EQ(std::dynamic_pointer_cast<UIMap>(g_client.getGameMapWidget()), map);
    run("setDrawViewportEdge(true)");
    EXPECT_EQ(eval("isDrawingViewportEdge()"), "true");
    run("setDrawViewportEdge(false)");
    EXPECT_EQ(eval("isDrawingViewportEdge()"), "false");

    // The client's step moves the widget's view to its camera and collects its tiles.
    put(Camera);
    map->setCameraPosition(Camera);
    g_client.preLoad();
    EXPECT_EQ(map->getMapView()->getCamera(), Camera);
    EXPECT_FALSE(map->getMapView()->isUpdateVisibleTilesRequested());

    g_game.processDisconnect();
    g_client.draw(FOREGROUND);
    EXPECT_EQ(g_client.getGameMapWidget(), nullptr);
    g_game.processGameStart();
    g_client.draw(MAP);
    EXPECT_EQ(std::dynamic_pointer_cast<UIMap>(g_client.getGameMapWidget()), map);

    // A destroyed widget is let go of at the next draw, and the last reference leaves on the
    // logic thread's next cycle.
    run("M:destroy() M = nil collectgarbage()");
    const std::weak_ptr<UIMap> gone = map;
    g_client.draw(MAP);
    EXPECT_EQ(g_client.getGameMapWidget(), nullptr);
    poll();
    EXPECT_TRUE(gone.expired() || gone.use_count() == 1);
    EXPECT_EQ(m_log.last(), "");
}

TEST_F(MapWidgetTest, AsynchronousTexturesAreForcedOnlyForProtobufAppearances)
{
    struct Case
    {
        uint16_t protocol;
        bool spr;
        bool forced;
    };
    const Case cases[] = { { 1280, false, false }, { 1281, false, true }, { 1281, true, false } };
    for (const Case& c : cases) {
        g_game.setProtocolVersion(c.protocol);
        g_game.setFeature(Qrv::GameLoadSprInsteadProtobuf, c.spr);
        EXPECT_EQ(g_client.isUsingProtobuf(), c.forced) << c.protocol << c.spr;
        EXPECT_EQ(g_client.isLoadingAsyncTexture(), c.forced) << c.protocol << c.spr;
    }
    g_game.setFeature(Qrv::GameLoadSprInsteadProtobuf, false);
    g_game.setProtocolVersion(1098);
}

TEST_F(MapWidgetTest, TheEffectAlphaDimsEffectsOfNoParticularSourceOnly)
{
    run("g_client.setEffectAlpha(0.5)");
    EXPECT_EQ(ThingWorld::getEffectAlpha(0), 0.5f);
    EXPECT_EQ(ThingWorld::getEffectAlpha(1), 1.0f);
    run("g_client.setOwnSpellEffectAlpha(0.25)");
    EXPECT_EQ(ThingWorld::getEffectAlpha(1), 0.25f);
    EXPECT_EQ(ThingWorld::getEffectAlpha(0), 0.5f);
    ThingWorld::setEffectAlpha(0, 1.0f);
    ThingWorld::setEffectAlpha(1, 1.0f);
}

} // namespace
