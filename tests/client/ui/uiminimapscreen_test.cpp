// The minimap widget drawn by the interface's own frame under the X server: over a generated
// minimap each tile's colour lands on the point the widget gives for it, and over two satellite
// chunks each chunk's pixels land where the chunk rules put them.
#include <client/map/minimap.h>
#include <client/map/satellitemap.h>
#include <client/ui/uiminimap.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/painter.h>

#include "client/map/satellitechunks.h"
#include "framework/ui/uiscreenfixture.h"

namespace {

constexpr uint32_t Red = 0xFF0000FF;
constexpr uint32_t Green = 0xFF00FF00;
constexpr uint32_t Blue = 0xFFFF0000;

uint32_t rgb(const uint32_t pixel)
{
    return pixel & 0xFFFFFF;
}

class MinimapScreenTest : public WidgetScreenTest
{
protected:
    void SetUp() override
    {
        WidgetScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The game layer binds the class for scripts; here the widget only needs its Lua class.
        g_lua.registerClass<UIMinimap, UIWidget>();
        g_minimap.init();
        g_satelliteMap.clear();
        m_minimap = std::make_shared<UIMinimap>();
        g_ui.getRootWidget()->addChild(m_minimap);
        m_minimap->setRect(Rect(0, 0, Target.width(), Target.height()));
    }
    void TearDown() override
    {
        if (m_minimap)
            m_minimap->destroy();
        m_minimap.reset();
        g_satelliteMap.clear();
        g_minimap.terminate();
        WidgetScreenTest::TearDown();
    }

    static void frame()
    {
        g_drawPool.repaint(FOREGROUND);
        g_ui.render(FOREGROUND);
        g_painter->clear(Color::black);
        g_drawPool.draw();
    }

    UIMinimapPtr m_minimap;
};

TEST_F(MinimapScreenTest, MinimapTilesShowAtTheirTilePoints)
{
    // Palette colours: 180 red, 30 green, 5 blue.
    const Position centre(100, 100, 7);
    const std::pair<Position, uint32_t> tiles[] = {
        { centre, Red },
        { Position(101, 100, 7), Green },
        { Position(100, 101, 7), Blue },
        { Position(98, 99, 7), Green },
    };
    g_minimap.updateTile(centre, MinimapTile { 0, 180, 10 });
    g_minimap.updateTile(Position(101, 100, 7), MinimapTile { 0, 30, 10 });
    g_minimap.updateTile(Position(100, 101, 7), MinimapTile { 0, 5, 10 });
    g_minimap.updateTile(Position(98, 99, 7), MinimapTile { 0, 30, 10 });
    m_minimap->setCameraPosition(centre);
    ASSERT_TRUE(m_minimap->setZoom(2));
    frame();
    for (const auto& [position, colour] : tiles) {
        const Point point = m_minimap->getTilePoint(position);
        ASSERT_TRUE(Rect(0, 0, Target.width(), Target.height()).contains(point));
        EXPECT_EQ(rgb(pixelAt(point.x, point.y)), rgb(colour)) << position.x << "," << position.y;
        // Four pixels a tile: the tile's whole square shows its colour.
        EXPECT_EQ(rgb(pixelAt(point.x - 1, point.y - 1)), rgb(colour)) << position.x << "," << position.y;
    }
    // A tile the map never showed is drawn black.
    const Point unseen = m_minimap->getTilePoint(Position(99, 101, 7));
    EXPECT_EQ(rgb(pixelAt(unseen.x, unseen.y)), 0u);
}

TEST_F(MinimapScreenTest, SatelliteChunksShowAtThePlacesTheirNamesGive)
{
    // Two level-32 chunks side by side at one pixel a tile: tiles 0 .. 511 red, tiles 512 .. 1023
    // green above tile row 100 and blue from it on.
    makeFile("data/chunks/satellite-32-0-0-7-a.bmp.lzma", satellitetest::solidChunk(satellitetest::rgba(255, 0, 0)));
    makeFile("data/chunks/satellite-32-16-0-7-b.bmp.lzma",
        satellitetest::chunkOf(satellitetest::makeBmp({}, [](int, const int y) {
            return y < 100 ? satellitetest::rgba(0, 255, 0) : satellitetest::rgba(0, 0, 255);
        })));
    ASSERT_EQ(g_satelliteMap.loadDirectory("/chunks"), 2);
    m_minimap->setCameraPosition(Position(512, 100, 7));
    m_minimap->setSatelliteMode(true);
    frame();
    // The rect's centre (31, 23) shows tile (512, 100): the second chunk starts at x 31, its row 100
    // at y 23.
    EXPECT_EQ(rgb(pixelAt(30, 10)), rgb(Red));
    EXPECT_EQ(rgb(pixelAt(0, 40)), rgb(Red));
    EXPECT_EQ(rgb(pixelAt(31, 22)), rgb(Green));
    EXPECT_EQ(rgb(pixelAt(63, 0)), rgb(Green));
    EXPECT_EQ(rgb(pixelAt(31, 23)), rgb(Blue));
    EXPECT_EQ(rgb(pixelAt(63, 47)), rgb(Blue));
}

} // namespace
