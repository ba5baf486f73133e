// An item drawn through the map's draw pool under the tests' X server: its sprite's pixels land on
// the screen where the item stands, and nothing around them.
#include <gtest/gtest.h>

#include <client/objects/item.h>

#include "../things/thingtextureglfixture.h"

using namespace texturetest;

TEST_F(ThingTextureGl, AnItemDrawnThroughTheMapPoolShowsItsSpriteWhereItStands)
{
    fixtures::FrameGroupSpec one;
    one.sprites = { 1 };
    // A 20 x 12 block at (6, 10) of the sprite.
    constexpr uint32_t Paint = 0xFF3080F0u;
    loadFiles(m_root, { thing(one) }, { block(Paint, 6, 10, 20, 12) });
    const ItemPtr item = Item::create(100);
    ASSERT_EQ(item->getId(), 100u);

    g_graphics.resize(Target);
    g_drawPool.get(MAP)->resize(Target);
    const Rect screen(0, 0, Target.width(), Target.height());
    g_drawPool.preDraw(
        MAP, [&] { item->draw(Point(16, 8)); }, screen, screen);
    g_drawPool.draw();

    const auto rgb = [](const uint32_t pixel) { return pixel & 0xFFFFFFu; };
    for (const Point& inside : { Point(22, 18), Point(41, 29), Point(30, 24) })
        EXPECT_EQ(rgb(pixelAt(inside.x, inside.y)), rgb(Paint)) << inside.x << "," << inside.y;
    for (const Point& outside : { Point(21, 18), Point(42, 29), Point(30, 17), Point(30, 30), Point(5, 5) })
        EXPECT_EQ(rgb(pixelAt(outside.x, outside.y)), 0u) << outside.x << "," << outside.y;
}
