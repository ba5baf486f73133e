// The map view: its geometry and the dimensions it refuses, the manual camera move, points to
// positions, the first and last visible floors on generated maps, the floor fades, the order of the
// collected tiles, the parallel collection against the serial one, the request flags, the map's
// notifications, the ambient light and the client's per-frame step.
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <framework/core/threadpool.h>

#include <client/map/mapview.h>

#include "mapfixture.h"

using namespace maptest;
using namespace objectstest;

namespace {

constexpr uint16_t SightWall = 116; // on the bottom of a stack, blocks projectiles
// Views and the map's central position start here, so expected positions can be read as offsets
// from (100, 100, 7).
const Position Camera(100, 100, 7);

class MapViewTest : public MapTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it loads mapSpec and cleans the map; the
        // specification with the extra wall then replaces the loaded one.
        MapTest::SetUp();
        fixtures::DatSpec spec = mapSpec();
        spec.categories[0][SightWall - 100] = objectstest::thing({ { 2, {}, {} }, { 14, {}, {} } });
        ASSERT_TRUE(thingstest::loadSpec(spec));
        g_map.setCentralPosition(Camera);
        m_log.restart();
    }
    void TearDown() override
    {
        // Walks a copy of the list, because removeMapView changes the list it was taken from. The
        // views go before the base class cleans the map, so none is told of that.
        for (const MapListenerPtr& view : std::vector(g_map.getMapViews()))
            g_map.removeMapView(view);
        MapTest::TearDown();
    }

    // Adds to the tile directly and not through the map, so views are not told. A view that
    // already collected its tiles shows the new one only after another request.
    static void put(const Position& position, const uint16_t id = Ground)
    {
        g_map.getOrCreateTile(position)->addThing(item(id), -1);
    }
    // A view over a camera position, its rect and its first collection done.
    static MapViewPtr viewAt(const Position& camera, const Size& dimension = Size(15, 11))
    {
        // The limit is lifted before the dimension is set, or larger sizes would be refused. The
        // rect of 480 x 352 is 15 x 11 tiles of 32 pixels, one to one with the default dimension.
        // The view is not registered with the map; tests that need notifications do that
        // themselves.
        auto view = std::make_shared<MapView>();
        view->setLimitVisibleDimension(false);
        view->setVisibleDimension(dimension);
        view->setCameraPosition(camera);
        view->updateRect(Rect(0, 0, 480, 352));
        view->updateVisibleTiles();
        return view;
    }
    // Keeps the order of the tiles, which the test of the diagonals relies on.
    static std::vector<Position> positions(const std::vector<TilePtr>& tiles)
    {
        std::vector<Position> result;
        for (const TilePtr& tile : tiles)
            result.push_back(tile->getPosition());
        return result;
    }
};

TEST_F(MapViewTest, GeometryFollowsTheVisibleDimension)
{
    struct Case
    {
        Size dimension;
        uint16_t tileSize;
        Size frameBuffer;
        Point centre;
        bool parallel;
    };
    // The frame buffer is the draw dimension times the tile size: (15 + 3) x 32 = 576 and (11 + 3)
    // x 32 = 448. In these cases the tile size is the largest of 32, 16, 8 and 4 that keeps both
    // sides within 2048: 104 x 32 = 3328 is too much, 104 x 16 = 1664 fits. The longer side
    // decides on parallel collection: 115 stays serial, while 3 x 117 goes parallel despite its
    // few tiles.
    const Case cases[] = {
        { Size(15, 11), 32, Size(576, 448), Point(8, 6), false },
        { Size(61, 41), 32, Size(2048, 1408), Point(31, 21), false },
        { Size(101, 71), 16, Size(1664, 1184), Point(51, 36), false },
        { Size(115, 3), 16, Size(1888, 96), Point(58, 2), false },
        { Size(3, 117), 16, Size(96, 1920), Point(2, 59), true },
        { Size(121, 121), 16, Size(1984, 1984), Point(61, 61), true },
        { Size(251, 201), 8, Size(2032, 1632), Point(126, 101), true },
        { Size(405, 5), 4, Size(1632, 32), Point(203, 3), true },
    };
    for (const Case& c : cases) {
        // A view without camera and rect is enough, since these values follow from the dimension
        // alone.
        const auto view = std::make_shared<MapView>();
        view->setLimitVisibleDimension(false);
        view->setVisibleDimension(c.dimension);
        const std::string name = std::to_string(c.dimension.width()) + "x" + std::to_string(c.dimension.height());
        EXPECT_EQ(view->getVisibleDimension(), c.dimension) << name;
        EXPECT_EQ(view->getDrawDimension(), c.dimension + Size(3, 3)) << name;
        EXPECT_EQ(view->getTileSize(), c.tileSize) << name;
        EXPECT_EQ(view->getFrameBufferRect(), Rect(Point(0, 0), c.frameBuffer)) << name;
        EXPECT_EQ(view->getVirtualCenterOffset(), c.centre) << name;
        EXPECT_EQ(view->isCollectingInParallel(), c.parallel) << name;
        EXPECT_EQ(view->isSmallView(), !c.parallel) << name;
    }

    // A fresh view already has its ranges. The view port is one tile wider than the aware range on
    // each of the four sides, whichever direction is asked, the invalid one included.
    const auto view = std::make_shared<MapView>();
    EXPECT_EQ(view->getViewAwareRange(), (AwareRange { 8, 6, 9, 7 }));
    for (int direction = Qrv::North; direction <= Qrv::InvalidDirection; ++direction)
        EXPECT_EQ(view->getViewPort(Qrv::Direction(direction)), (AwareRange { 9, 7, 10, 8 }));
    EXPECT_EQ(view->getViewPort(), (AwareRange { 9, 7, 10, 8 }));
    EXPECT_FALSE(view->isDrawingViewportEdge());
}

TEST_F(MapViewTest, RefusedDimensionsLeaveEveryFieldAsItWas)
{
    struct Case
    {
        Size dimension;
        bool limit;
        const char* logged; // null: refused silently
    };
    // A negative odd side such as -3 or -1 is refused with the same message as an even one, and a
    // side of 1 as zoomed in too far. With the limit on, 17 x 11 and 15 x 13 are too large and are
    // dropped without a message.
    const Case cases[] = {
        { Size(14, 11), true, "visible dimension must be odd" },
        { Size(15, -3), true, "visible dimension must be odd" },
        { Size(1, 11), true, "reach max zoom in" },
        { Size(15, 1), true, "reach max zoom in" },
        { Size(15, -1), true, "visible dimension must be odd" },
        { Size(17, 11), true, nullptr },
        { Size(15, 13), true, nullptr },
        // Tiles below one pixel: every division by the tile size would fail.
        { Size(3233, 3), false, "reached max zoom out" },
    };
    for (const Case& c : cases) {
        const auto view = viewAt(Camera);
        // Without this the check for no new request at the end of the loop would prove nothing.
        ASSERT_FALSE(view->isUpdateVisibleTilesRequested());
        // viewAt leaves the limit off, so the case's own setting has to come after it and before
        // the dimension.
        view->setLimitVisibleDimension(c.limit);
        m_log.restart();
        view->setVisibleDimension(c.dimension);
        const std::string name = std::to_string(c.dimension.width()) + "x" + std::to_string(c.dimension.height());
        if (c.logged)
            EXPECT_TRUE(m_log.contains(c.logged, Fw::LogError)) << name;
        else
            EXPECT_TRUE(m_log.messages().empty()) << name;
        // A refusal has to come before the first field changes: a new dimension with the old tile
        // size or frame buffer would leave the view inconsistent.
        EXPECT_EQ(view->getVisibleDimension(), Size(15, 11)) << name;
        EXPECT_EQ(view->getTileSize(), 32) << name;
        EXPECT_EQ(view->getFrameBufferRect(), Rect(0, 0, 576, 448)) << name;
        EXPECT_FALSE(view->isUpdateVisibleTilesRequested()) << name;
        EXPECT_FALSE(view->isDrawingViewportEdge()) << name;
    }

    // The same dimension again asks for nothing; one beyond the map's range, with the limit off,
    // is taken and shows the viewport's edge.
    const auto view = viewAt(Camera);
    view->setVisibleDimension(Size(15, 11));
    EXPECT_FALSE(view->isUpdateVisibleTilesRequested());
    view->setVisibleDimension(Size(17, 11));
    EXPECT_EQ(view->getVisibleDimension(), Size(17, 11));
    EXPECT_TRUE(view->isDrawingViewportEdge());
    EXPECT_TRUE(view->isUpdateVisibleTilesRequested());
    // The aware range does not grow with the dimension, which is why the view now reaches past it
    // and shows the edge.
    EXPECT_EQ(view->getViewAwareRange(), (AwareRange { 8, 6, 9, 7 }));
}

// The end of a session takes the creatures away: a view that followed one stays where it was and holds
// nothing of the old world.
TEST_F(MapViewTest, ACleanedMapLeavesTheViewsFollowingNobody)
{
    const auto view = viewAt(Camera);
    // Registration is what lets the map reach the view when it takes the creatures away.
    g_map.addMapView(view);
    const Position at(102, 101, 7);
    const auto monster = creature(7);
    g_map.addCreature(monster);
    put(at);
    g_map.addThing(monster, at);
    // Following moves the camera from (100, 100) to the monster's square at (102, 101), the
    // position the view must keep afterwards.
    view->followCreature(monster);
    ASSERT_TRUE(view->isFollowingCreature());

    g_map.cleanDynamicThings();
    EXPECT_FALSE(view->isFollowingCreature());
    EXPECT_EQ(view->getFollowingCreature(), nullptr);
    // The test still holds the monster, so its own flag can be read after the map has dropped it.
    // Both sides of the link must be undone.
    EXPECT_FALSE(monster->isCameraFollowing());
    EXPECT_EQ(view->getCameraPosition(), at);
}

TEST_F(MapViewTest, MoveCarriesWholeSpritesToTheFixedCamera)
{
    const auto view = viewAt(Camera);
    // 40 is one sprite of 32 and 8 pixels more, -70 is two sprites back and -6. Whole sprites move
    // the camera to (101, 98), and the remainders stay as the offset with their sign.
    view->move(40, -70);
    EXPECT_EQ(view->getCameraPosition(), Position(101, 98, 7));
    EXPECT_EQ(view->getMoveOffset(), Point(8, -6));
    EXPECT_TRUE(view->isUpdateVisibleTilesRequested());
    EXPECT_TRUE(view->isUpdateRectRequested());

    // Serves both requests left by the first move, so that the flags below tell about the second
    // one alone.
    view->updateRect(view->getDestRect());
    view->updateVisibleTiles();
    // The offsets add up to 8 + 20 = 28 and -6 + 5 = -1. Neither reaches a whole sprite, so the
    // camera and its tiles stay and just the rect needs an update.
    view->move(20, 5);
    EXPECT_EQ(view->getCameraPosition(), Position(101, 98, 7));
    EXPECT_EQ(view->getMoveOffset(), Point(28, -1));
    EXPECT_FALSE(view->isUpdateVisibleTilesRequested());
    EXPECT_TRUE(view->isUpdateRectRequested());
    // The offset shifts the part of the frame buffer shown, by the frame buffer's scale.
    EXPECT_EQ(view->calcFramebufferSource(Size(480, 352)).topLeft(), Point(32 + 28, 32 - 1));
}

TEST_F(MapViewTest, PointsOfTheDestRectMapToPositions)
{
    struct Case
    {
        Size dest;
        Point point;
        Position expected;
    };
    // At 480 x 352 a tile takes 32 pixels, so the corner (0, 0) lies seven columns and five rows
    // before the camera: (93, 95). At 960 x 704 everything is twice as large: x 959 becomes 479,
    // which is column 14 and thus x 107.
    const Case cases[] = {
        { Size(480, 352), Point(240, 176), Camera },
        { Size(800, 600), Point(400, 300), Camera },
        { Size(300, 300), Point(150, 150), Camera },
        { Size(480, 352), Point(0, 0), Position(93, 95, 7) },
        { Size(480, 352), Point(479, 351), Position(107, 105, 7) },
        { Size(960, 704), Point(959, 0), Position(107, 95, 7) },
    };
    const auto view = viewAt(Camera);
    for (const Case& c : cases) {
        EXPECT_EQ(view->getPositionFromPoint(c.point, c.dest), c.expected)
            << c.dest.width() << "x" << c.dest.height() << " at " << c.point.x << "," << c.point.y;
    }
    // A wide dest keeps the aspect ratio: the source is the full height, centred.
    EXPECT_EQ(view->calcFramebufferSource(Size(704, 352)), Rect(32, 88, 480, 240));

    view->updateRect(Rect(10, 20, 480, 352));
    // The rect's corner is subtracted first: (250, 196) - (10, 20) = (240, 176), the middle. The
    // next point is one pixel left of the rect and gives an invalid position.
    EXPECT_EQ(view->getPosition(Point(250, 196)), Camera);
    EXPECT_EQ(view->getPosition(Point(9, 196)), Position());

    // A view that was never given a camera answers with an invalid position and no tile.
    const auto unplaced = std::make_shared<MapView>();
    EXPECT_EQ(unplaced->getPositionFromPoint(Point(240, 176), Size(480, 352)), Position());
    EXPECT_EQ(unplaced->getTopTile(Camera), nullptr);
}

TEST_F(MapViewTest, FirstAndLastVisibleFloorsOnGeneratedMaps)
{
    // Around the camera at (100, 100, z): "covered" is the position one floor up that hides it.
    struct Case
    {
        const char* name;
        uint8_t cameraZ;
        // Items to put on the otherwise empty map, each with its position.
        std::vector<std::pair<Position, uint16_t>> things;
        Qrv::FloorViewMode mode;
        uint8_t first;
        uint8_t last;
    };
    // Each floor up is drawn one tile further north-west, so a roof hides the camera from one tile
    // further south-east per floor: (101, 101) on floor 6, (103, 103) on floor 4. The latter hides
    // floor 4 and those above it, which leaves 5 as the first. Underground, two floors either way
    // are seen, 9 giving 7 to 11, and 14 stops at the last floor, 15. A straight neighbour's roof
    // counts if that neighbour can be seen through; a diagonal one's does not.
    const Case cases[] = {
        { "nothing above the sea floor", 7, {}, Qrv::FloorViewNormal, 0, 7 },
        { "underground", 9, {}, Qrv::FloorViewNormal, 7, 11 },
        { "deep underground", 14, {}, Qrv::FloorViewNormal, 12, 15 },
        { "roof on the covered position", 7, { { Position(101, 101, 6), Ground } }, Qrv::FloorViewNormal, 7, 7 },
        { "roof right above", 7, { { Position(100, 100, 6), Ground } }, Qrv::FloorViewNormal, 7, 7 },
        { "roof three floors up", 7, { { Position(103, 103, 4), Ground } }, Qrv::FloorViewNormal, 5, 7 },
        { "roof over an open neighbour", 7, { { Position(101, 100, 7), Ground }, { Position(102, 101, 6), Ground } },
            Qrv::FloorViewNormal, 7, 7 },
        { "roof over a neighbour behind a wall", 7,
            { { Position(101, 100, 7), Ground }, { Position(101, 100, 7), SightWall },
                { Position(102, 101, 6), Ground } },
            Qrv::FloorViewNormal, 0, 7 },
        { "roof over a diagonal neighbour", 7, { { Position(101, 101, 7), Ground }, { Position(102, 102, 6), Ground } },
            Qrv::FloorViewNormal, 0, 7 },
        { "free view ignores roofs", 7, { { Position(101, 101, 6), Ground } }, Qrv::FloorViewAlwaysTransparent, 0, 7 },
        { "locked floor", 7, {}, Qrv::FloorViewLocked, 7, 7 },
    };
    for (const Case& c : cases) {
        // Each case starts from an empty map, or the roofs of earlier cases would hide floors in
        // later ones.
        g_map.clean();
        g_map.init();
        const Position camera(100, 100, c.cameraZ);
        // Moves the map's centre to the floor of the case, since the underground cases look at
        // other floors than the set-up did.
        g_map.setCentralPosition(camera);
        for (const auto& [position, id] : c.things)
            put(position, id);
        const auto view = std::make_shared<MapView>();
        view->setFloorViewMode(c.mode);
        view->setCameraPosition(camera);
        view->updateRect(Rect(0, 0, 480, 352));
        view->updateVisibleTiles();
        EXPECT_EQ(view->getCachedFirstVisibleFloor(), c.first) << c.name;
        EXPECT_EQ(view->getCachedLastVisibleFloor(), c.last) << c.name;
    }
}

TEST_F(MapViewTest, FloorFadesTurnRoundAndCompleteOnLongMoves)
{
    // A roof over (105, 100, 7): from x 104 to 106 it hides the floors above the camera.
    for (int x = 95; x <= 115; ++x)
        put(Position(x, 100, 7));
    put(Position(106, 101, 6));
    // Long enough that a fade hardly advances while the test runs, which lets the checks expect
    // levels above 0.9.
    constexpr uint16_t Fading = 60000;

    const auto view = std::make_shared<MapView>();
    view->setFloorViewMode(Qrv::FloorViewFade);
    view->setFloorFading(Fading);
    // One camera step with a full collection, since the visible floors and the fades are worked
    // out there.
    const auto stepTo = [&](const Position& camera) {
        view->setCameraPosition(camera);
        view->updateRect(Rect(0, 0, 480, 352));
        view->updateVisibleTiles();
    };
    // The start ticks show whether a timer was touched: equal ticks before and after a step mean
    // that its fade was left alone.
    const auto starts = [&] {
        std::vector<int64_t> ticks;
        for (const MapView::FloorRecord& floor : view->getFloors())
            ticks.push_back(floor.fadeTimer.startTicks());
        return ticks;
    };

    stepTo(Position(102, 100, 7));
    ASSERT_EQ(view->getCachedFirstVisibleFloor(), 0);
    // The fade direction is 0 for none, 1 for floors coming in and 2 for floors going out.
    EXPECT_EQ(view->getFadeDirection(), 0);
    EXPECT_EQ(view->getFadeLevel(3), 1.0f);

    // One step on the same first floor keeps every timer.
    std::vector<int64_t> before = starts();
    stepTo(Position(103, 100, 7));
    EXPECT_EQ(starts(), before);

    // Floors disappear: they fade out from where they stood, fully shown.
    stepTo(Position(104, 100, 7));
    // At x 104 the roofed square is a straight neighbour, so the first floor jumps from 0 to 7.
    ASSERT_EQ(view->getCachedFirstVisibleFloor(), 7);
    EXPECT_EQ(view->getFadeDirection(), 2);
    EXPECT_GT(view->getFadeLevel(3), 0.9f);
    EXPECT_EQ(view->getFadeLevel(7), 1.0f);

    // They come back: the fade-out turns round into a fade-in from the same opacity.
    before = starts();
    stepTo(Position(103, 100, 7));
    EXPECT_EQ(view->getCachedFirstVisibleFloor(), 0);
    EXPECT_EQ(view->getFadeDirection(), 1);
    EXPECT_FALSE(view->isFadeFinished());
    EXPECT_GT(view->getFadeLevel(3), 0.9f);
    // Floor 3 changed direction and needed a new start time. Floor 7 was visible throughout, so
    // its timer must be the same.
    EXPECT_NE(starts()[3], before[3]);
    EXPECT_EQ(starts()[7], before[7]);

    // Three tiles complete every fade at once: the floors above are gone, not fading out.
    stepTo(Position(106, 100, 7));
    // From x 103 to 106 the camera jumps three tiles. The roof still counts at 106, as the roofed
    // square is the neighbour on the west side.
    ASSERT_EQ(view->getCachedFirstVisibleFloor(), 7);
    EXPECT_EQ(view->getFadeDirection(), 0);
    EXPECT_EQ(view->getFadeLevel(3), 0.0f);
    EXPECT_EQ(view->getFadeLevel(7), 1.0f);

    // So does another floor.
    stepTo(Position(104, 100, 7));
    // The step to 104 stays under the roof; leaving it at 103 starts a fade-in, so that the change
    // of floor below has a running fade to complete.
    stepTo(Position(103, 100, 7));
    ASSERT_EQ(view->getFadeDirection(), 1);
    // One floor down the ground the camera stood on is a roof.
    stepTo(Position(103, 100, 8));
    EXPECT_EQ(view->getFadeDirection(), 0);
    ASSERT_EQ(view->getCachedFirstVisibleFloor(), 8);
    ASSERT_EQ(view->getCachedLastVisibleFloor(), 10);
    // After the change floors 8 to 10 are fully shown, and 6 and 7 are fully gone.
    for (uint8_t floor = 6; floor <= 10; ++floor)
        EXPECT_EQ(view->getFadeLevel(floor), floor < 8 ? 0.0f : 1.0f) << int(floor);
}

TEST_F(MapViewTest, AFinishedFadeInAsksForOneMoreCollection)
{
    const auto view = std::make_shared<MapView>();
    view->setFloorViewMode(Qrv::FloorViewFade);
    view->setFloorFading(500);
    view->setCameraPosition(Camera);
    view->updateRect(Rect(0, 0, 480, 352));
    // The first preLoad collects the tiles and, as the fade is complete, leaves one more request
    // behind. The second serves it and must not ask again, or the view would collect in every
    // frame.
    view->preLoad();
    EXPECT_TRUE(view->isFadeFinished());
    EXPECT_TRUE(view->isUpdateVisibleTilesRequested());
    view->preLoad();
    EXPECT_FALSE(view->isUpdateVisibleTilesRequested());

    // Without fading nothing more is asked.
    view->setFloorFading(0);
    view->requestUpdateVisibleTiles();
    view->preLoad();
    EXPECT_FALSE(view->isUpdateVisibleTilesRequested());
}

TEST_F(MapViewTest, TilesAreCollectedAlongTheDiagonals)
{
    // Every cell of the 18 x 14 draw grid and of the row below it holds a tile of the camera floor.
    for (int y = 0; y <= 14; ++y) {
        for (int x = 0; x < 18; ++x)
            put(Position(Camera.x + x - 8, Camera.y + y - 6, 7));
    }
    // A tile one floor up is drawn one cell further north-west, so this one stands one further
    // south-east to appear in cell (3, 2).
    put(Position(Camera.x + 3 - 8 + 1, Camera.y + 2 - 6 + 1, 6)); // cell (3, 2), one floor up
    const auto view = viewAt(Camera);

    const std::vector<Position> seen = positions(view->getFloors()[7].visibleTiles);
    // 31 diagonals: the grid's 252 cells and 17 cells of the row below, which the walk starts on
    // from diagonal 14; cell (17, 14) lies on no diagonal.
    ASSERT_EQ(seen.size(), 252u + 17u);
    const auto cell = [](const int x, const int y) { return Position(Camera.x + x - 8, Camera.y + y - 6, 7); };
    // A diagonal is walked from its lower left end to its upper right one, so (0, 1) comes before
    // (1, 0).
    EXPECT_EQ(seen[0], cell(0, 0));
    EXPECT_EQ(seen[1], cell(0, 1));
    EXPECT_EQ(seen[2], cell(1, 0));
    // Up to here diagonal d has d + 1 cells: 14 x 15 / 2 = 105.
    EXPECT_EQ(seen[105], cell(0, 14)); // diagonal 14, after 1 + 2 + ... + 14 cells
    // Diagonals 14 to 17 have 15 cells each, 18 has 14 and 19 has 13: 105 + 60 + 27 = 192.
    EXPECT_EQ(seen[192], cell(6, 14)); // diagonal 20
    // The last diagonal, number 30, consists of (16, 14) and (17, 13).
    EXPECT_EQ(seen.back(), cell(17, 13));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), cell(17, 14)), 0);

    EXPECT_EQ(positions(view->getFloors()[6].visibleTiles), std::vector { Position(Camera.x - 4, Camera.y - 3, 6) });
    EXPECT_EQ(view->getLowestCollectedFloor(), 6);
    EXPECT_EQ(view->getHighestCollectedFloor(), 7);
}

TEST_F(MapViewTest, CamerasWithoutAFloorCollectNothing)
{
    // A tile where the cameras look, so that the empty lists are due to the invalid floors and not
    // to an empty map.
    put(Camera);
    // An unset position and two floors past the last one, 15; 16 is the first value outside.
    for (const Position& camera : { Position(), Position(100, 100, 16), Position(100, 100, 255) }) {
        const auto view = viewAt(camera);
        // The request stays pending, here and after preLoad, so the tiles can still be collected
        // once the camera has a valid floor.
        EXPECT_TRUE(view->isUpdateVisibleTilesRequested()) << int(camera.z);
        for (const MapView::FloorRecord& floor : view->getFloors())
            EXPECT_TRUE(floor.visibleTiles.empty()) << int(camera.z);
        EXPECT_EQ(view->getTopTile(camera), nullptr);
        view->preLoad();
        EXPECT_TRUE(view->isUpdateVisibleTilesRequested()) << int(camera.z);
    }
}

TEST_F(MapViewTest, ParallelCollectionEqualsTheSerialOne)
{
    // A grid has width + height - 1 diagonals, shared out in chunks rounded up: 243 / 4 gives 61
    // and 31 / 12 gives 3. Zero tasks count as one, which takes all 31.
    EXPECT_EQ(MapView::diagonalChunk(Size(122, 122), 4), 61);
    EXPECT_EQ(MapView::diagonalChunk(Size(18, 14), 12), 3);
    EXPECT_EQ(MapView::diagonalChunk(Size(18, 14), 0), 31);

    // The pool is restarted with four threads so that the number of tasks does not depend on the
    // machine.
    g_threadPool.terminate();
    g_threadPool.start(4);
    const auto parallel = std::make_shared<MapView>();
    const auto serial = std::make_shared<MapView>();
    ASSERT_EQ(parallel->getCollectionTaskCount(), 4u);
    for (const auto& view : { parallel, serial }) {
        // 119 + 3 = 122 tiles a side, which is large enough for the parallel way.
        view->setLimitVisibleDimension(false);
        view->setVisibleDimension(Size(119, 119));
    }
    ASSERT_TRUE(parallel->isCollectingInParallel());

    // The fixed seed gives the same hundred maps in each run, so a failing map number can be
    // repeated.
    std::mt19937 random(74);
    for (int map = 0; map < 100; ++map) {
        g_map.clean();
        g_map.init();
        // Set for each new map and wide enough for the tiles placed up to 62 squares from the
        // centre.
        g_map.setAwareRange({ 70, 70, 71, 71 });
        g_map.setCentralPosition(Camera);
        // Between 5 and 24 percent of the squares get a tile, so both sparse and fuller maps are
        // compared.
        const int density = 5 + map % 20;
        for (int z = 6; z <= 7; ++z) {
            for (int y = -62; y <= 62; ++y) {
                for (int x = -62; x <= 62; ++x) {
                    if (static_cast<int>(random() % 100) >= density)
                        continue;
                    const Position position(Camera.x + x, Camera.y + y, static_cast<uint8_t>(z));
                    // A quarter of the tiles get a ground that hides what lies below it, and a
                    // fifth also get a wall, which varies the covered tiles and the first visible
                    // floor. The conversion gives both branches the same type.
                    put(position, random() % 4 == 0 ? FullGroundId : uint16_t { Ground });
                    if (random() % 5 == 0)
                        put(position, SightWall);
                }
            }
        }
        const Position camera(Camera.x + static_cast<int>(random() % 5) - 2, Camera.y, 7);
        for (const auto& view : { parallel, serial }) {
            view->setCameraPosition(camera);
            view->updateRect(Rect(0, 0, 480, 352));
            // The views are not registered and the map was rebuilt behind their back, so what they
            // remember about covered tiles has to be dropped.
            view->requestResetCoveredCache();
        }
        parallel->updateVisibleTiles();
        // The same view size collects serially while the pool is stopped.
        g_threadPool.terminate();
        serial->updateVisibleTiles();
        g_threadPool.start(4);

        ASSERT_EQ(parallel->getCachedFirstVisibleFloor(), serial->getCachedFirstVisibleFloor()) << map;
        ASSERT_EQ(parallel->getLowestCollectedFloor(), serial->getLowestCollectedFloor()) << map;
        ASSERT_EQ(parallel->getHighestCollectedFloor(), serial->getHighestCollectedFloor()) << map;
        for (size_t floor = 0; floor < parallel->getFloors().size(); ++floor) {
            // The lists hold pointers, so equality asks for the same tiles in the same order and
            // not just for equal positions. The chunks must therefore be joined in the order of
            // the diagonals.
            ASSERT_EQ(parallel->getFloors()[floor].visibleTiles, serial->getFloors()[floor].visibleTiles)
                << map << " floor " << floor;
            ASSERT_EQ(parallel->getFloors()[floor].lightTiles, serial->getFloors()[floor].lightTiles)
                << map << " floor " << floor;
        }
    }
    // Gives later tests the pool in its default size again.
    g_threadPool.terminate();
    g_threadPool.start();
}

TEST_F(MapViewTest, RequestsInOneFrameCostOneCollection)
{
    const auto view = viewAt(Camera);
    // Three reasons to collect in one frame; a single preLoad has to settle them all.
    view->lockFirstVisibleFloor(5);
    view->setFloorViewMode(Qrv::FloorViewNormal);
    view->requestUpdateVisibleTiles();
    view->preLoad();
    EXPECT_FALSE(view->isUpdateVisibleTilesRequested());

    // A tile the map never told the view about stays out until something asks again.
    put(Camera);
    view->preLoad();
    EXPECT_TRUE(view->getFloors()[7].visibleTiles.empty());
    view->requestUpdateVisibleTiles();
    view->preLoad();
    EXPECT_EQ(positions(view->getFloors()[7].visibleTiles), std::vector { Camera });
}

TEST_F(MapViewTest, TheMapTellsItsViews)
{
    put(Camera);
    const auto view = viewAt(Camera);
    // From here on the map's notifications reach the view.
    g_map.addMapView(view);
    // Highlighting is switched on before a tile is chosen, so that the tile is taken and marked as
    // selected.
    view->setDrawHighlightTarget(true);
    view->updateHighlightTile(Camera);
    ASSERT_EQ(view->getHighlightedTile(), g_map.getTile(Camera));
    EXPECT_TRUE(g_map.getTile(Camera)->isSelected());

    g_map.cleanTile(Camera);
    // Cleaning the tile must also make the view let go of it, or the view would keep and highlight
    // a tile the map no longer has.
    EXPECT_EQ(view->getHighlightedTile(), nullptr);
    EXPECT_TRUE(view->isUpdateVisibleTilesRequested());

    // Clears the pending request, so that the one seen below can only come from the notification.
    view->updateRect(view->getDestRect());
    ASSERT_FALSE(view->isUpdateRectRequested());
    g_map.notifyCameraMove();
    EXPECT_TRUE(view->isUpdateRectRequested());

    // The map is shared by the tests, so its light is put back at the end.
    const Light saved = g_map.getLight();
    g_map.setLight({ 255, 215 });
    EXPECT_FALSE(view->isLightDark());
    g_map.setLight({ 40, 215 });
    EXPECT_TRUE(view->isLightDark());
    g_map.setLight(saved);
}

TEST_F(MapViewTest, AmbientLightFollowsTheWorldAndTheFloor)
{
    struct Case
    {
        Light world;
        uint8_t cameraZ;
        // Share of full light that the ambient light does not fall below, from 0 to 1.
        float minimum;
        bool dark;
        Color color;
    };
    // The world's colour is scaled by intensity / 255: 215 at 100 gives 100 in each channel, 180
    // gives 100 in red alone, and 36, a fifth of 180, gives 20. Colours 0 and 230 give no light at
    // all. A minimum of 1 lifts intensity 100 to full light, and 0.5 on floor 8 gives 127 of 255
    // even though the world is fully lit.
    const Case cases[] = {
        { { 255, 215 }, 7, 0, false, Color(1.0f, 1.0f, 1.0f) },
        { { 100, 215 }, 7, 0, true, Color(100 / 255.0f, 100 / 255.0f, 100 / 255.0f) },
        { { 100, 180 }, 7, 0, true, Color(100 / 255.0f, 0.0f, 0.0f) },
        { { 100, 36 }, 7, 0, true, Color(20 / 255.0f, 0.0f, 0.0f) },
        { { 100, 0 }, 7, 0, true, Color(0.0f, 0.0f, 0.0f, 0.0f) },
        { { 100, 230 }, 7, 0, true, Color(0.0f, 0.0f, 0.0f, 0.0f) },
        { { 100, 215 }, 7, 1.0f, false, Color(1.0f, 1.0f, 1.0f) },
        // Under the sea floor only the minimum lights, in the underground colour.
        { { 255, 36 }, 8, 0.5f, true, Color(127 / 255.0f, 127 / 255.0f, 127 / 255.0f) },
    };
    const Light saved = g_map.getLight();
    for (const Case& c : cases) {
        g_map.setLight(c.world);
        // The view is made after the light is set, so it starts with the case's light without
        // being registered for changes.
        const auto view = viewAt(Position(100, 100, c.cameraZ));
        view->setMinimumAmbientLight(c.minimum);
        EXPECT_EQ(view->isLightDark(), c.dark) << int(c.world.intensity) << "/" << int(c.world.color);
        EXPECT_EQ(view->isDrawingLights(), c.dark);
        EXPECT_EQ(view->getGlobalLightColor(), c.color) << int(c.world.intensity) << "/" << int(c.world.color);
    }
    g_map.setLight(saved);
}

} // namespace
