// Effects, missiles and rising texts drawn through the map's draw pool under the tests' X server:
// the effect's pattern follows its offset from the map's centre (brought into range for three x
// patterns), a missile halfway through its flight shows halfway along it, a rising text shows its
// ink where its rule puts it, and nothing when it would leave the visible area, and a speech bubble
// past the edge of the map is moved back inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <framework/core/clock.h>
#include <framework/graphics/fontmanager.h>

#include <client/objects/animatedtext.h>
#include <client/objects/effect.h>
#include <client/objects/missile.h>
#include <client/objects/statictext.h>
#include <client/objects/thingworld.h>

#include "../../framework/graphics/fontfixture.h"
#include "../things/thingtextureglfixture.h"

using namespace texturetest;

namespace {

constexpr uint32_t rgb(const uint32_t pixel)
{
    return pixel & 0xFFFFFFu;
}

// A 20 x 12 block at (6, 10) of a sprite.
std::vector<uint8_t> paint(const uint32_t color)
{
    return block(color, 6, 10, 20, 12);
}

class EffectDrawGl : public FontFilesOn<ThingTextureGl>
{
protected:
    void TearDown() override
    {
        ThingWorld::setCentralPosition(Position());
        FontFilesOn<ThingTextureGl>::TearDown();
    }

    std::vector<uint32_t> frame(const std::function<void()>& draw)
    {
        g_graphics.resize(Target);
        g_drawPool.get(MAP)->resize(Target);
        const Rect screen(0, 0, Target.width(), Target.height());
        g_drawPool.preDraw(MAP, draw, screen, screen);
        g_drawPool.draw();
        return pixels();
    }

    // Whether the sprite block drawn at dest shows in the colour, with nothing around it.
    static void expectBlock(const std::vector<uint32_t>& shown, const Point& dest, const uint32_t color)
    {
        const auto at
            = [&](const int x, const int y) { return rgb(shown[static_cast<size_t>(y * Target.width() + x)]); };
        for (const Point& inside : { Point(6, 10), Point(25, 21), Point(14, 16) })
            EXPECT_EQ(at(dest.x + inside.x, dest.y + inside.y), rgb(color)) << inside.x << "," << inside.y;
        for (const Point& outside : { Point(5, 10), Point(26, 21), Point(14, 9), Point(14, 22) })
            EXPECT_EQ(at(dest.x + outside.x, dest.y + outside.y), 0u) << outside.x << "," << outside.y;
    }
};

} // namespace

TEST_F(EffectDrawGl, AnEffectsPatternFollowsItsPlaceAroundTheCentre)
{
    constexpr uint32_t Colors[3] = { 0xFF3080F0u, 0xFF20E040u, 0xFFE02060u };
    fixtures::FrameGroupSpec three;
    three.patternX = 3;
    three.sprites = { 1, 2, 3 };
    loadFiles(m_root, { thing(three) }, { paint(Colors[0]), paint(Colors[1]), paint(Colors[2]) }, {}, { thing(three) });
    ThingWorld::setCentralPosition(Position(100, 100, 7));

    // Without signed patterns the x pattern is 1 - (n + dx mod n), plus n when negative; for three
    // patterns and dx 2 that is -1, drawn as pattern 2.
    struct Case
    {
        int dx;
        int pattern;
    };
    for (const Case& test : { Case { 0, 1 }, Case { 1, 0 }, Case { 2, 2 }, Case { 3, 1 } }) {
        SCOPED_TRACE(test.dx);
        g_clock.set(1'000'000);
        const auto effect = std::make_shared<Effect>();
        effect->setId(1);
        ASSERT_EQ(effect->getId(), 1u);
        effect->setPosition(Position(100 + test.dx, 100, 7));
        expectBlock(frame([&] { effect->draw(Point(16, 8)); }), Point(16, 8), Colors[test.pattern]);
    }
}

TEST_F(EffectDrawGl, AMissileHalfwayIsDrawnHalfwayAlongItsFlight)
{
    constexpr uint32_t Paint = 0xFF40A0E0u;
    fixtures::FrameGroupSpec nine;
    nine.patternX = 3;
    nine.patternY = 3;
    nine.sprites.assign(9, 1);
    loadFiles(m_root, {}, { paint(Paint) }, {}, {}, { thing(nine) });

    // One square east flies 150 ms; at 75 ms it has come half a square, 16 pixels.
    g_clock.set(1'000'000);
    const auto missile = std::make_shared<Missile>();
    missile->setId(1);
    missile->setPath(Position(100, 100, 7), Position(101, 100, 7));
    ASSERT_EQ(missile->getId(), 1u);
    g_clock.set(1'075'000);
    expectBlock(frame([&] { missile->draw(Point(0, 8)); }), Point(16, 8), Paint);
    g_clock.set(1'000'000);
    expectBlock(frame([&] { missile->draw(Point(0, 8)); }), Point(0, 8), Paint);
}

TEST_F(EffectDrawGl, ARisingTextShowsItsInkWhereItsRulePutsIt)
{
    loadFiles(m_root, {}, {});
    const BitmapFontPtr font = loadFont();
    g_clock.set(2'000'000);
    const auto text = std::make_shared<AnimatedText>("AB", Color::white);
    text->setFont(font);
    ASSERT_EQ(text->getCachedText().getTextSize(), Size(11, 10));

    // At its start the text stands at dest + (24 - w / 2, 8): "AB" from (10, 10) at (28, 18).
    const Rect screen(0, 0, Target.width(), Target.height());
    const std::vector<uint32_t> shown = frame([&] { text->drawText(Point(10, 10), screen); });
    const auto at = [&](const int x, const int y) { return rgb(shown[static_cast<size_t>(y * Target.width() + x)]); };
    EXPECT_EQ(at(28, 18), rgb(fixtures::glyphSheetTexel(8, 20)));
    EXPECT_EQ(at(38, 27), rgb(fixtures::glyphSheetTexel(21, 29)));
    const size_t ink
        = static_cast<size_t>(std::count_if(shown.begin(), shown.end(), [](uint32_t p) { return rgb(p) != 0; }));
    EXPECT_GT(ink, 0u);
    const size_t outside = static_cast<size_t>(std::count_if(shown.begin(), shown.end(), [&](const uint32_t& p) {
        const auto index = static_cast<int>(&p - shown.data());
        const Point point(index % Target.width(), index / Target.width());
        return rgb(p) != 0 && !Rect(28, 18, 11, 10).contains(point);
    }));
    EXPECT_EQ(outside, 0u);

    // A text that would leave the visible area is not drawn at all.
    const std::vector<uint32_t> clipped = frame([&] { text->drawText(Point(10, 10), Rect(0, 0, 36, 48)); });
    EXPECT_TRUE(std::all_of(clipped.begin(), clipped.end(), [](const uint32_t p) { return rgb(p) == 0; }));
}

TEST_F(EffectDrawGl, ABubblePastTheRightEdgeIsMovedBackInside)
{
    loadFiles(m_root, {}, {});
    const auto bubble = std::make_shared<StaticText>();
    bubble->setText("AB");
    // An unknown font name gives the default font.
    const BitmapFontPtr previous = g_fonts.getDefaultFont();
    g_fonts.setDefaultFont(loadFont());
    bubble->setFont("no such font");
    g_fonts.setDefaultFont(previous);
    ASSERT_EQ(bubble->getCachedText().getTextSize(), Size(11, 10));

    // Over (60, 30) it would stand at (75, 25), past the screen's right edge 63: it ends there.
    const Rect screen(0, 0, Target.width(), Target.height());
    const std::vector<uint32_t> shown = frame([&] { bubble->drawText(Point(60, 30), screen); });
    const auto at = [&](const int x, const int y) { return rgb(shown[static_cast<size_t>(y * Target.width() + x)]); };
    EXPECT_EQ(at(53, 25), rgb(fixtures::glyphSheetTexel(8, 20)));
    EXPECT_EQ(at(63, 34), rgb(fixtures::glyphSheetTexel(21, 29)));
    for (int y = 0; y < Target.height(); ++y) {
        for (int x = 0; x < 53; ++x)
            ASSERT_EQ(at(x, y), 0u) << x << "," << y;
    }
}
