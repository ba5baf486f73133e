// Items drawn through the map's draw pool under the tests' X server: a sprite's pixels land on the
// screen where the item stands and its pattern puts them, and an item an attached effect hides
// leaves the screen empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <framework/core/clock.h>

#include <client/objects/attachedeffect.h>
#include <client/objects/item.h>

#include "../things/thingtextureglfixture.h"

using namespace texturetest;

namespace {

constexpr uint32_t rgb(const uint32_t pixel)
{
    return pixel & 0xFFFFFFu;
}

class ItemDrawGl : public ThingTextureGl
{
protected:
    // One frame of the map pool holding what draw adds, read back.
    std::vector<uint32_t> frame(const std::function<void()>& draw)
    {
        g_graphics.resize(Target);
        g_drawPool.get(MAP)->resize(Target);
        const Rect screen(0, 0, Target.width(), Target.height());
        g_drawPool.preDraw(MAP, draw, screen, screen);
        g_drawPool.draw();
        return pixels();
    }

    static size_t countOf(const std::vector<uint32_t>& shown, const uint32_t color)
    {
        return static_cast<size_t>(
            std::count_if(shown.begin(), shown.end(), [&](const uint32_t p) { return rgb(p) == rgb(color); }));
    }
};

} // namespace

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

    for (const Point& inside : { Point(22, 18), Point(41, 29), Point(30, 24) })
        EXPECT_EQ(rgb(pixelAt(inside.x, inside.y)), rgb(Paint)) << inside.x << "," << inside.y;
    for (const Point& outside : { Point(21, 18), Point(42, 29), Point(30, 17), Point(30, 30), Point(5, 5) })
        EXPECT_EQ(rgb(pixelAt(outside.x, outside.y)), 0u) << outside.x << "," << outside.y;
}

// Each of the eight frames of a 4 x 2 stack has its own colour in its own 4 x 4 square: the count
// picks the frame, and only that frame's square shows.
TEST_F(ItemDrawGl, AStacksPixelsLandWhereItsPatternPutsThem)
{
    fixtures::FrameGroupSpec coins;
    coins.patternX = 4;
    coins.patternY = 2;
    std::vector<std::vector<uint8_t>> pictures;
    for (uint32_t n = 0; n < 8; ++n) {
        coins.sprites.push_back(n + 1);
        pictures.push_back(block(colorOf(n), 4 * static_cast<int>(n % 4), 4 * static_cast<int>(n / 4) + 8, 4, 4));
    }
    loadFiles(m_root, { thing(coins, { { ThingAttrStackable, {}, {} } }) }, pictures);

    const std::pair<int, uint32_t> cases[] = { { 3, 2 }, { 10, 5 }, { 100, 7 }, { 0, 0 } };
    for (const auto& [count, frameIndex] : cases) {
        const ItemPtr stack = Item::create(100);
        stack->setCount(count);
        const std::vector<uint32_t> shown = frame([&] { stack->draw(Point(16, 4)); });
        const Point square
            = Point(16, 4) + Point(4 * static_cast<int>(frameIndex % 4), 4 * static_cast<int>(frameIndex / 4) + 8);
        EXPECT_EQ(countOf(shown, colorOf(frameIndex)), 16u) << count;
        EXPECT_EQ(rgb(pixelAt(square.x, square.y)), rgb(colorOf(frameIndex))) << count;
        EXPECT_EQ(rgb(pixelAt(square.x + 3, square.y + 3)), rgb(colorOf(frameIndex))) << count;
        for (uint32_t other = 0; other < 8; ++other) {
            if (other != frameIndex) {
                EXPECT_EQ(countOf(shown, colorOf(other)), 0u) << count << " shows frame " << other;
            }
        }
    }
}

// The mark pass is the item's too: while a hiding effect is attached neither shows, and once it is
// gone both do.
TEST_F(ItemDrawGl, AnItemAHidingEffectCarriesDrawsNothingNotEvenItsMark)
{
    fixtures::FrameGroupSpec one;
    one.sprites = { 1 };
    constexpr uint32_t Paint = 0xFF3080F0u;
    loadFiles(m_root, { thing(one) }, { block(Paint, 0, 0, 16, 16) }, {}, { thing(one) });
    const ItemPtr item = Item::create(100);
    item->setMarked(Color(1.0f, 0.125f, 0.125f));
    const AttachedEffectPtr hiding = AttachedEffect::create(1, ThingCategoryEffect);
    ASSERT_TRUE(hiding);
    hiding->setHideOwner(true);
    // The hiding effect itself sits in another place, off the item's square.
    hiding->setOffset(-40, 0);
    item->attachEffect(hiding);

    const std::vector<uint32_t> hidden = frame([&] { item->draw(Point(8, 8)); });
    EXPECT_TRUE(std::all_of(hidden.begin(), hidden.end(), [](const uint32_t p) { return rgb(p) == 0; }));

    ASSERT_TRUE(item->detachEffect(hiding));
    const std::vector<uint32_t> shown = frame([&] { item->draw(Point(8, 8)); });
    const size_t lit
        = static_cast<size_t>(std::count_if(shown.begin(), shown.end(), [](const uint32_t p) { return rgb(p) != 0; }));
    EXPECT_EQ(lit, 256u) << "the item and its mark over it";
    EXPECT_EQ(countOf(shown, Paint), 0u) << "the mark covers the sprite";
}

// At the smallest view scale an item's bouncing effect still draws on top of it: both sprites
// shrink to 4 x 4 and the effect stands one pixel up and left, raised by its minimum of 8 alone.
TEST_F(ItemDrawGl, ABouncingEffectShowsOnTopAtTheSmallestViewScale)
{
    fixtures::FrameGroupSpec one;
    one.sprites = { 1 };
    constexpr uint32_t ItemPaint = 0xFF3080F0u;
    constexpr uint32_t EffectPaint = 0xFF20E040u;
    fixtures::FrameGroupSpec effectFrames;
    effectFrames.sprites = { 2 };
    loadFiles(m_root, { thing(one) }, { block(ItemPaint, 0, 0, 32, 32), block(EffectPaint, 0, 0, 32, 32) }, {},
        { thing(effectFrames) });
    g_clock.set(1'000'000);
    const ItemPtr item = Item::create(100);
    const AttachedEffectPtr bouncing = AttachedEffect::create(1, ThingCategoryEffect);
    ASSERT_TRUE(bouncing);
    bouncing->setOnTop(true);
    bouncing->setBounce(8, 1, 100);
    item->attachEffect(bouncing);

    const Point dest(20, 20);
    const std::vector<uint32_t> shown = frame([&] {
        g_drawPool.get(MAP)->setScaleFactor(0.125f);
        item->draw(dest);
    });
    EXPECT_EQ(countOf(shown, EffectPaint), 16u);
    EXPECT_EQ(countOf(shown, ItemPaint), 7u) << "the item's last row and column stay uncovered";
    EXPECT_EQ(rgb(pixelAt(dest.x - 1, dest.y - 1)), rgb(EffectPaint));
    EXPECT_EQ(rgb(pixelAt(dest.x + 2, dest.y + 2)), rgb(EffectPaint));
    EXPECT_EQ(rgb(pixelAt(dest.x + 3, dest.y + 3)), rgb(ItemPaint));
    EXPECT_EQ(rgb(pixelAt(dest.x + 4, dest.y + 4)), 0u);
    g_clock.update();
}
