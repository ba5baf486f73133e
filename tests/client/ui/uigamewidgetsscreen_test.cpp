// The item, creature and effect widgets drawn by the interface's own frame under the X server over
// generated sprites: each sprite's pixels land inside the widget's padding rect and nowhere else,
// and the item's count text has its ink at the bottom-right of the widget.
#include <fstream>
#include <iterator>

#include <framework/graphics/fontmanager.h>
#include <framework/graphics/painter.h>

#include <client/game/client.h>
#include <client/objects/effect.h>
#include <client/ui/uicreature.h>
#include <client/ui/uieffect.h>
#include <client/ui/uiitem.h>
#include <client/ui/uisprite.h>

#include "client/things/thingtexturesupport.h"
#include "framework/ui/uiscreenfixture.h"

using namespace texturetest;

namespace {

constexpr uint32_t ItemPaint = 0xFF3080F0u;
constexpr uint32_t CreaturePaint = 0xFF20E040u;
constexpr uint32_t EffectPaint = 0xFFE02080u;

constexpr uint32_t rgb(const uint32_t pixel)
{
    return pixel & 0xFFFFFFu;
}

class GameWidgetScreenTest : public WidgetScreenTest
{
protected:
    void SetUp() override
    {
        WidgetScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        g_client.registerLuaFunctions();
        // The game's files as the thing tests write them; the pools are the interface's.
        useGameFiles();
        m_gameUp = true;
        fixtures::FrameGroupSpec itemFrames;
        itemFrames.sprites = { 1 };
        // A creature faces four ways: the widget shows it facing south, the third pattern.
        fixtures::FrameGroupSpec creatureFrames;
        creatureFrames.patternX = 4;
        creatureFrames.sprites = { 2, 2, 2, 2 };
        fixtures::FrameGroupSpec effectFrames;
        effectFrames.sprites = { 3 };
        // The item fills the upper half of its sprite: the count below it is drawn over black.
        loadFiles(m_root / "data", { thing(itemFrames, { { ThingAttrStackable, {}, {} } }) },
            { block(ItemPaint, 0, 0, S, S / 2), solid(CreaturePaint), solid(EffectPaint) }, { thing(creatureFrames) },
            { thing(effectFrames) });

        std::ifstream face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::string bytes { std::istreambuf_iterator<char>(face), std::istreambuf_iterator<char>() };
        ASSERT_FALSE(bytes.empty());
        makeFile("data/fonts/DejaVuSans.ttf", bytes);
        g_fonts.init();
    }
    void TearDown() override
    {
        for (const UIWidgetPtr& widget : m_widgets)
            widget->destroy();
        m_widgets.clear();
        if (m_gameUp) {
            g_fonts.terminate();
            g_things.terminate();
            g_sprites.terminate();
            g_sprites.setAsyncTextureCheck({});
            g_game.setProtocolVersion(0);
            g_game.setClientVersion(0);
        }
        WidgetScreenTest::TearDown();
    }

    // A widget at (8, 6) of 36 x 36 with a padding of 2: its padding rect is (10, 8) to (41, 39).
    template <typename T> std::shared_ptr<T> place()
    {
        const auto widget = std::make_shared<T>();
        g_ui.getRootWidget()->addChild(widget);
        widget->setRect(Rect(8, 6, 36, 36));
        widget->setPadding(2);
        m_widgets.push_back(widget);
        return widget;
    }

    // Two frames: the second draws from the atlas what the first put there.
    static std::vector<uint32_t> frame()
    {
        for (int i = 0; i < 2; ++i) {
            g_drawPool.repaint(FOREGROUND);
            g_ui.render(FOREGROUND);
            g_painter->clear(Color::black);
            g_drawPool.draw();
        }
        return pixels();
    }

    static int countIn(const std::vector<uint32_t>& shown, const Rect& area, const uint32_t color, const bool inside)
    {
        int n = 0;
        for (int y = 0; y < Target.height(); ++y)
            for (int x = 0; x < Target.width(); ++x)
                if (area.contains(Point(x, y)) == inside && rgb(shown[y * Target.width() + x]) == rgb(color))
                    ++n;
        return n;
    }

    const Rect Padding { Point(10, 8), Size(32, 32) };
    std::vector<UIWidgetPtr> m_widgets;
    bool m_gameUp { false };
};

TEST_F(GameWidgetScreenTest, EachWidgetShowsItsSpriteInsideItsPaddingRect)
{
    const UIItemPtr item = place<UIItem>();
    item->setItemId(100);
    std::vector<uint32_t> shown = frame();
    EXPECT_EQ(countIn(shown, Padding, ItemPaint, false), 0);
    // The upper half of the padding rect is the item's.
    EXPECT_EQ(rgb(pixelAt(10, 8)), rgb(ItemPaint));
    EXPECT_EQ(rgb(pixelAt(41, 23)), rgb(ItemPaint));
    EXPECT_EQ(rgb(pixelAt(9, 8)), 0u);
    EXPECT_EQ(rgb(pixelAt(42, 23)), 0u);
    EXPECT_EQ(rgb(pixelAt(20, 30)), 0u);
    item->setItemVisible(false);

    const UICreaturePtr creature = place<UICreature>();
    Outfit outfit;
    outfit.setCategory(ThingCategoryCreature);
    outfit.setId(1);
    creature->setOutfit(outfit);
    shown = frame();
    ASSERT_TRUE(creature->getCreature());
    EXPECT_EQ(creature->getCreature()->getOutfit().getId(), 1);
    EXPECT_GT(countIn(shown, Padding, CreaturePaint, true), 0);
    EXPECT_EQ(countIn(shown, Padding, CreaturePaint, false), 0);
    EXPECT_EQ(countIn(shown, Rect(0, 0, Target.width(), Target.height()), ItemPaint, true), 0);
    creature->setVisible(false);

    const UIEffectPtr effect = place<UIEffect>();
    effect->setEffectId(1);
    shown = frame();
    EXPECT_EQ(countIn(shown, Padding, EffectPaint, true), 32 * 32);
    EXPECT_EQ(countIn(shown, Padding, EffectPaint, false), 0);
}

// The sprite widget stretches its sprite over the padding rect, in its colour.
TEST_F(GameWidgetScreenTest, ASpriteWidgetShowsItsSpriteInItsColour)
{
    const UISpritePtr sprite = place<UISprite>();
    EXPECT_FALSE(sprite->hasSprite());
    sprite->setSpriteId(3);
    EXPECT_TRUE(sprite->hasSprite());
    EXPECT_EQ(sprite->getSpriteId(), 3);
    std::vector<uint32_t> shown = frame();
    EXPECT_EQ(countIn(shown, Padding, EffectPaint, true), 32 * 32);
    EXPECT_EQ(countIn(shown, Padding, EffectPaint, false), 0);
    // Red alone: the sprite's red channel stays, the others go.
    sprite->setSpriteColor(Color::red);
    shown = frame();
    EXPECT_EQ(countIn(shown, Padding, EffectPaint & 0xFF0000FFu, true), 32 * 32);
    sprite->clearSprite();
    EXPECT_FALSE(sprite->hasSprite());
    shown = frame();
    EXPECT_EQ(countIn(shown, Padding, 0, true), 32 * 32);
}

TEST_F(GameWidgetScreenTest, TheCountTextHasItsInkAtTheBottomRight)
{
    const UIItemPtr item = place<UIItem>();
    item->setTTFFont("/fonts/DejaVuSans.ttf", 12, 0, Color::black);
    ASSERT_TRUE(item->getFont());
    item->setItemId(100);
    item->setItemCount(25);
    // The count is drawn in grey: pixels of three equal channels.
    const auto inkIn = [](const std::vector<uint32_t>& shown, const Rect& area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const uint32_t p = rgb(shown[y * Target.width() + x]);
                const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
                if (r > 40 && r == g && g == b)
                    ++n;
            }
        return n;
    };
    const Rect widget(8, 6, 36, 36);
    const Rect bottomRight(Point(26, 24), Size(18, 18));
    const Rect bottomLeft(Point(8, 24), Size(18, 18));
    std::vector<uint32_t> shown = frame();
    EXPECT_GT(inkIn(shown, bottomRight), 10);
    EXPECT_EQ(inkIn(shown, bottomLeft), 0);
    // A single piece shows no number.
    item->setItemCount(1);
    shown = frame();
    EXPECT_EQ(inkIn(shown, widget), 0);
}

} // namespace
