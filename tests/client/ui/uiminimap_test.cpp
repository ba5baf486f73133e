// The minimap widget as scripts drive it: zoom with its limits and scale, the camera and floors
// with their events, the opacity clamp, the style keys in their order, position anchors that
// follow the camera, and the choice of drawer on the foreground pass.
#include <client/core/gameconfig.h>
#include <client/game/client.h>
#include <client/map/minimap.h>
#include <client/map/satellitemap.h>
#include <client/ui/uimapanchorlayout.h>
#include <client/ui/uiminimap.h>
#include <framework/qvml/qvmlnode.h>

#include "client/map/satellitechunks.h"
#include "framework/ui/uiwidgetdrawfixture.h"

namespace {

// Each test starts with a fresh UIMinimap held in the Lua global M, whose two event handlers
// append text to the global EVENTS. Tests change the widget through Lua chunks, where an assert
// checks the state, or through the C++ pointer from minimap(), which is the same object. events()
// then gives the log as one string, so a missing, extra or misplaced event fails the comparison.
// Satellite chunks and minimap data live in globals that outlast the widget, so they are cleared
// on the way in and on the way out.
class MinimapWidgetTest : public WidgetDrawTest
{
protected:
    void SetUp() override
    {
        WidgetDrawTest::SetUp();
        // Must come before the chunk below: it binds the class that UIMinimap.create() needs, and
        // the base SetUp has to run before either.
        g_client.registerLuaFunctions();
        g_minimap.init();
        g_satelliteMap.clear();
        // The handlers are set after setRect, so the log covers only what the test does. Each
        // entry puts the new value first: going from zoom 0 to 2 gives "zoom 2 0". A camera entry
        // keeps only the floor of the old position.
        run(R"lua(
EVENTS = {}
M = UIMinimap.create()
g_ui.getRootWidget():addChild(M)
M:setRect({ x = 10, y = 20, width = 64, height = 64 })
function M:onZoomChange(zoom, old) EVENTS[#EVENTS + 1] = 'zoom ' .. zoom .. ' ' .. old end
-- The first camera is no position: scripts get nil for it.
function M:onCameraPositionChange(pos, old)
  EVENTS[#EVENTS + 1] = string.format('camera %d %d %d from %s', pos.x, pos.y, pos.z, old and old.z or 'nil')
end
)lua");
        poll();
    }
    void TearDown() override
    {
        // Destroys the widget and drops the script's references while Lua can still run a chunk,
        // so this has to stay ahead of the base TearDown.
        run("M:destroy() M = nil EVENTS = nil collectgarbage()");
        g_satelliteMap.clear();
        g_minimap.terminate();
        WidgetDrawTest::TearDown();
    }

    static UIMinimapPtr minimap()
    {
        g_lua.getGlobal("M");
        // popObject takes off the stack what getGlobal pushed, keeping it balanced. The cast gives
        // null if M is gone or is no minimap.
        return std::dynamic_pointer_cast<UIMinimap>(g_lua.popObject());
    }

    static std::string events()
    {
        // The log is emptied in the same chunk that joins it, so a second call gives only what
        // came after the first, and an empty string if nothing did.
        run("R = table.concat(EVENTS, ',') EVENTS = {}");
        g_lua.getGlobal("R");
        return g_lua.popString();
    }
};

TEST_F(MinimapWidgetTest, ZoomStaysWithinItsLimitsAndGivesPowersOfTwo)
{
    run(R"lua(
assert(M:getZoom() == 0 and M:getScale() == 1.0)
assert(M:getMinZoom() == -5 and M:getMaxZoom() == 5)
assert(M:getCameraPosition() == nil)
assert(M:setZoom(0) == true)
assert(#EVENTS == 0, 'the current zoom fires nothing')
assert(M:setZoom(6) == false and M:setZoom(-6) == false and M:getZoom() == 0)
assert(M:setZoom(2) == true and M:getScale() == 4.0)
assert(M:setZoom(-3) == true and M:getScale() == 0.125)
assert(M:setZoom(-1) == true and M:zoomIn() == true and M:getScale() == 1.0)
assert(M:setZoom(5) == true and M:zoomIn() == false and M:getZoom() == 5)
assert(M:zoomOut() == true and M:getZoom() == 4 and M:getScale() == 16.0)
)lua");
    // Six entries for six real changes: the refused 6 and -6, the repeated 0 and the zoomIn at the
    // limit leave none. The scale is 2 to the power of the zoom, so -3 gives 0.125 and 4 gives 16.
    EXPECT_EQ(events(), "zoom 2 0,zoom -3 2,zoom -1 -3,zoom 0 -1,zoom 5 0,zoom 4 5");

    // The limits are stored as they come; nothing already set is checked again.
    run(R"lua(
M:setMixZoom(-2)
assert(M:getMinZoom() == -2 and M:getZoom() == 4)
assert(M:setZoom(-3) == false)
M:setMaxZoom(1)
assert(M:getZoom() == 4 and M:zoomIn() == false)
)lua");
    // Zoom 4 now lies above the maximum of 1, yet it stays and no event tells of it. Only new
    // requests are refused, such as -3 against the minimum of -2.
    EXPECT_EQ(events(), "");
}

TEST_F(MinimapWidgetTest, CameraAndFloorsFireTheirEventOnEveryChange)
{
    run(R"lua(
M:setCameraPosition({ x = 100, y = 200, z = 7 })
M:setCameraPosition({ x = 100, y = 200, z = 7 })
M:setCameraPosition({ x = 100, y = 200, z = 6 })
assert(M:floorDown() == true and M:getCameraPosition().z == 7)
M:setCameraPosition({ x = 100, y = 200, z = 0 })
assert(M:floorUp() == false)
assert(M:getCameraPosition().z == 0)
M:setCameraPosition({ x = 100, y = 200, z = 15 })
assert(M:floorDown() == false)
assert(M:floorUp() == true and M:getCameraPosition().z == 14)
)lua");
    // The repeated position, floorUp on floor 0 and floorDown on floor 15 add no entry. Floor
    // numbers grow downwards, so floorDown goes from 6 to 7.
    EXPECT_EQ(events(),
        "camera 100 200 7 from nil,camera 100 200 6 from 7,camera 100 200 7 from 6,"
        "camera 100 200 0 from 7,camera 100 200 15 from 0,camera 100 200 14 from 15");
}

TEST_F(MinimapWidgetTest, FlagsAndTheClampedOpacity)
{
    // 0.25 has an exact binary form, so the plain == holds even if the value passes through a
    // float.
    run(R"lua(
assert(M:isSatelliteMode() == false and M:isUseStaticMinimap() == false)
M:setSatelliteMode(true) M:setUseStaticMinimap(true)
assert(M:isSatelliteMode() == true and M:isUseStaticMinimap() == true)
assert(M:getFloorSeparatorOpacity() == 1.0)
for _, case in ipairs({ { 2, 1.0 }, { -1, 0.0 }, { 0.25, 0.25 } }) do
  M:setFloorSeparatorOpacity(case[1])
  assert(M:getFloorSeparatorOpacity() == case[2], case[1] .. ' gave ' .. M:getFloorSeparatorOpacity())
end
)lua");
}

// The cases share one widget, and each starts from the zoom and limits the one before it left.
// Reordering them changes the expected numbers: the third expects -7 only because the second set
// it.
TEST_F(MinimapWidgetTest, StyleZoomIsHeldAgainstTheLimitsInForceWhenRead)
{
    const UIMinimapPtr widget = minimap();
    struct Case
    {
        // A list of pairs rather than a map, because the order of the keys is what is tested.
        std::vector<std::pair<const char*, const char*>> keys;
        int zoom, minZoom, maxZoom;
    };
    const Case cases[] = {
        // Read before the new minimum: -7 is outside the default -5.
        { { { "zoom", "-7" }, { "min-zoom", "-8" } }, 0, -8, 5 },
        { { { "min-zoom", "-8" }, { "zoom", "-7" } }, -7, -8, 5 },
        { { { "zoom", "7" }, { "max-zoom", "9" } }, -7, -8, 9 },
        { { { "zoom", "7" } }, 7, -8, 9 },
    };
    for (const Case& c : cases) {
        QVMLNodePtr style = QVMLNode::create("Minimap");
        for (const auto& [key, value] : c.keys)
            style->addChild(QVMLNode::create(key, value));
        widget->applyStyle(style);
        EXPECT_EQ(widget->getZoom(), c.zoom) << c.keys.front().first;
        EXPECT_EQ(widget->getMinZoom(), c.minZoom);
        EXPECT_EQ(widget->getMaxZoom(), c.maxZoom);
    }
    // Only two of the four styles change the zoom. The refused -7 and 7 fire nothing, though the
    // limits in the same styles are still taken.
    EXPECT_EQ(events(), "zoom -7 0,zoom 7 -7");
}

// The marker is 4 pixels wide, so its centre is x + 2; at zoom 1 the tile's rect is 64 wide with
// its centre at x + 32. A camera step of one tile shifts the marker by one pixel, since scale 1
// shows one pixel a tile.
TEST_F(MinimapWidgetTest, PositionAnchorsWaitForTheLayoutAndFollowTheCamera)
{
    run(R"lua(
MARK = UIWidget.create()
M:addChild(MARK)
MARK:setRect({ x = 0, y = 0, width = 4, height = 4 })
M:setCameraPosition({ x = 100, y = 100, z = 7 })
-- Not drawn yet: no layout, nothing happens.
M:centerInPosition(MARK, { x = 100, y = 100, z = 7 })
M:fillPosition(MARK, { x = 100, y = 100, z = 7 })
M:anchorPosition(MARK, 1, { x = 100, y = 100, z = 7 }, 1)
assert(M:getLayout() == nil)
)lua");
    const UIMinimapPtr widget = minimap();
    // The first draw gives the widget its anchor layout; the position anchors have no effect until
    // then.
    drawFrame();
    const auto layout = std::dynamic_pointer_cast<UIMapAnchorLayout>(widget->getLayout());
    ASSERT_TRUE(layout);
    // The three calls made before the draw were dropped, not kept for later: the marker still has
    // no anchor.
    EXPECT_FALSE(layout->hasAnchors(widget->getChildByIndex(1)));

    // At scale 1 a tile's rect is one sprite wide around its point.
    run(R"lua(
M:centerInPosition(MARK, { x = 100, y = 100, z = 7 })
local r = M:getTileRect({ x = 100, y = 100, z = 7 })
local mr = MARK:getRect()
assert(r.width == 32 and r.height == 32, r.width)
CENTRE = { x = mr.x + mr.width / 2, y = mr.y + mr.height / 2 }
assert(CENTRE.x == r.x + r.width / 2 and CENTRE.y == r.y + r.height / 2,
  CENTRE.x .. ' ' .. CENTRE.y .. ' ' .. r.x .. ' ' .. r.y)
-- The camera moves one tile east: the marker moves one tile west, by the layout alone.
M:setCameraPosition({ x = 101, y = 100, z = 7 })
assert(MARK:getRect().x == mr.x - 1, MARK:getRect().x)
-- Zoom 1 doubles the tile: the centre stays on the tile's point.
M:setZoom(1)
local r2 = M:getTileRect({ x = 100, y = 100, z = 7 })
assert(r2.width == 64)
assert(MARK:getRect().x + 2 == r2.x + 32, MARK:getRect().x .. ' ' .. r2.x)

-- Another floor has no tile rect: the edges go to 0.
M:fillPosition(MARK, { x = 100, y = 100, z = 6 })
local f = MARK:getRect()
assert(f.x == 0 and f.y == 0, f.x .. ' ' .. f.y)
)lua");
    EXPECT_TRUE(layout->hasAnchors(widget->getChildByIndex(1)));
}

TEST_F(MinimapWidgetTest, AnEmptyTileRectPutsEveryHookedEdgeAtZero)
{
    const UIMinimapPtr widget = minimap();
    // A second widget takes the invalid case, so M keeps its own camera for the valid one.
    const auto elsewhere = std::make_shared<UIMinimap>();
    g_ui.getRootWidget()->addChild(elsewhere);
    // The camera on another floor than the hooked tile: the tile rect is invalid.
    elsewhere->setRect(Rect(30, 30, 40, 40));
    elsewhere->setCameraPosition(Position(100, 100, 6));
    for (const Fw::AnchorEdge edge : { Fw::AnchorTop, Fw::AnchorBottom, Fw::AnchorLeft, Fw::AnchorRight,
             Fw::AnchorVerticalCenter, Fw::AnchorHorizontalCenter, Fw::AnchorNone }) {
        const UIPositionAnchor anchor(Fw::AnchorLeft, Position(100, 100, 7), edge);
        // The hooked widget is the parent passed in, even with no anchored widget given.
        EXPECT_EQ(anchor.getHookedWidget(nullptr, elsewhere), elsewhere);
        EXPECT_EQ(anchor.getHookedPoint(elsewhere, elsewhere), 0) << edge;
    }
    // On a drawn rect every edge takes its side of the tile's rect.
    widget->setCameraPosition(Position(100, 100, 7));
    const Rect tile = widget->getTileRect(Position(101, 100, 7));
    ASSERT_TRUE(tile.isValid());
    // The centres use whole-number division: with left 10 and right 41 the centre is 10 + 31 / 2 =
    // 25.
    const std::pair<Fw::AnchorEdge, int> sides[] = {
        { Fw::AnchorTop, tile.top() },
        { Fw::AnchorBottom, tile.bottom() },
        { Fw::AnchorLeft, tile.left() },
        { Fw::AnchorRight, tile.right() },
        { Fw::AnchorVerticalCenter, tile.top() + (tile.bottom() - tile.top()) / 2 },
        { Fw::AnchorHorizontalCenter, tile.left() + (tile.right() - tile.left()) / 2 },
    };
    for (const auto& [edge, expected] : sides) {
        const UIPositionAnchor anchor(Fw::AnchorLeft, Position(101, 100, 7), edge);
        EXPECT_EQ(anchor.getHookedPoint(widget, widget), expected) << edge;
    }
    // TearDown destroys only M, so this widget has to be removed here.
    elsewhere->destroy();
}

TEST_F(MinimapWidgetTest, TheForegroundPassPicksSatelliteThenMinimapChunksThenTheMinimap)
{
    const std::string folder = "/chunks";
    std::filesystem::create_directories(m_root / "chunks");
    const auto write = [this](const std::string& name, const uint32_t colour) {
        // The stream is a temporary, closed at the end of the statement, so the chunk is fully on
        // disk before loadDirectory reads it.
        std::ofstream(m_root / "chunks" / name, std::ios::binary) << satellitetest::solidChunk(colour);
    };
    write("satellite-32-0-0-7-a.bmp.lzma", satellitetest::rgba(255, 0, 0));
    write("minimap-32-0-0-6-a.bmp.lzma", satellitetest::rgba(0, 255, 0));
    // Both files must load, or the counts of 0 below would pass with nothing there to draw.
    ASSERT_EQ(g_satelliteMap.loadDirectory(folder), 2);
    const UIMinimapPtr widget = minimap();
    widget->setColor(Color::white);

    const auto chunkDraws = [] {
        size_t count = 0;
        // A chunk is known by its width: 512 tiles at one pixel a tile. This holds only while the
        // zoom stays 0.
        for (const DrawnRecord& record : drawFrame())
            count += record.texture && record.bounds.width() == 512 ? 1 : 0;
        return count;
    };
    // Floor 6 in satellite mode: floor 7's chunk shows under it.
    widget->setCameraPosition(Position(100, 100, 6));
    widget->setSatelliteMode(true);
    // The static minimap is still off, so this one draw can only be the satellite chunk.
    EXPECT_EQ(chunkDraws(), 1u);
    // Floor 8 is below the ground: satellite chunks are never drawn there, nor minimap chunks of
    // another floor; g_minimap has no block and draws only its background.
    widget->setUseStaticMinimap(true);
    widget->setCameraPosition(Position(100, 100, 8));
    // Both modes are on here, so the 0 covers both kinds of chunk at once.
    EXPECT_EQ(chunkDraws(), 0u);
    widget->setCameraPosition(Position(100, 100, 6));
    widget->setSatelliteMode(false);
    // Back on floor 6 with the satellite mode off, the static flag set earlier picks the minimap
    // chunk of that floor.
    EXPECT_EQ(chunkDraws(), 1u);
    widget->setUseStaticMinimap(false);
    EXPECT_EQ(chunkDraws(), 0u);
}

} // namespace
