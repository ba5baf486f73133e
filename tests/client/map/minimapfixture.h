// Shared set-up of the minimap and path tests: the map fixture's types plus a grass ground of speed
// 150, a coloured ground and a thing that is not pathable, an empty minimap, a centre at
// (100, 100, 7) and a folder of the virtual file system that is also the write directory.
#pragma once

#include <client/map/minimap.h>
#include <client/things/declarations.h>

#include <framework/core/resourcemanager.h>

#include "mapfixture.h"

namespace maptest {

constexpr uint16_t Grass = 114; // ground speed 150, no colour
constexpr uint16_t ColouredGround = 115; // ground speed 100, minimap colour 24
constexpr uint16_t NotPathableThing = 116;
constexpr uint8_t GroundColour = 24;
inline const Position Centre { 100, 100, 7 };

inline fixtures::DatSpec minimapSpec()
{
    fixtures::DatSpec spec = mapSpec();
    auto& items = spec.categories[0];
    items.resize(NotPathableThing - 99);
    items[Grass - 100] = objectstest::thing({ { ThingAttrGround, { 150 }, {} } });
    items[ColouredGround - 100]
        = objectstest::thing({ { ThingAttrGround, { 100 }, {} }, { ThingAttrMinimapColor, { GroundColour }, {} } });
    items[NotPathableThing - 100] = objectstest::thing({ { ThingAttrNotPathable, {}, {} } });
    return spec;
}

class MinimapTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        ASSERT_TRUE(thingstest::loadSpec(minimapSpec()));
        g_minimap.clean();
        ASSERT_TRUE(g_resources.setWriteDir(m_vfs.root().string()));
        g_map.setCentralPosition(Centre);
        m_log.restart();
    }
    void TearDown() override
    {
        g_minimap.clean();
        MapTest::TearDown();
    }

    // Grounds of one type over the square from (x1, y1) to (x2, y2) on the centre's floor.
    static void groundSquare(const int x1, const int y1, const int x2, const int y2, const uint16_t id = Grass)
    {
        for (int x = x1; x <= x2; ++x) {
            for (int y = y1; y <= y2; ++y)
                g_map.addThing(item(id), Position(x, y, Centre.z));
        }
    }
    static size_t minimapBlocks()
    {
        size_t count = 0;
        for (int z = 0; z <= g_gameConfig.getMapMaxZ(); ++z)
            count += g_minimap.getBlockCount(static_cast<uint8_t>(z));
        return count;
    }

    thingstest::ScopedVfs m_vfs;
};

} // namespace maptest
