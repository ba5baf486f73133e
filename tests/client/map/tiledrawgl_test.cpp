// A small scene of tiles drawn through the map pool under the tests' X server and read back: the
// ground, a corpse and a mounted creature in its outfit colours show where the drawing rules put
// them, at scale 1 and at half scale; and two creatures under one outfit shader keep their own
// records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <framework/core/clock.h>
#include <framework/graphics/paintershaderprogram.h>
#include <framework/graphics/shadermanager.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefontsource.h>
#include <client/map/map.h>
#include <client/map/mapview.h>
#include <client/map/tile.h>
#include <client/objects/creature.h>
#include <client/objects/item.h>
#include <client/objects/statictext.h>

#include "../../framework/graphics/fontfixture.h"
#include "../things/thingtextureglfixture.h"

using namespace texturetest;

namespace {

constexpr uint16_t GroundId = 100;
constexpr uint16_t CorpseId = 101;
constexpr uint16_t OutfitLook = 1;
constexpr uint16_t MountLook = 2;
constexpr uint32_t GroundPaint = 0xFF206020u;
constexpr uint32_t CorpsePaint = 0xFF2020A0u;
constexpr uint32_t MountPaint = 0xFF00A0F0u;
const Position Centre(100, 100, 7);

// The template's four channels over the outfit's 16 x 16 block at (8, 0), in 8 x 8 quarters.
constexpr uint32_t Red = 0xFF0000FFu;
constexpr uint32_t Green = 0xFF00FF00u;
constexpr uint32_t Blue = 0xFFFF0000u;
constexpr uint32_t Yellow = 0xFF00FFFFu;

std::vector<uint8_t> overlay(std::vector<uint8_t> pixels, const std::vector<uint8_t>& top)
{
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        if (top[i + 3] != 0)
            std::copy(top.begin() + static_cast<long>(i), top.begin() + static_cast<long>(i) + 4,
                pixels.begin() + static_cast<long>(i));
    return pixels;
}

uint32_t rgb(const uint32_t pixel)
{
    return pixel & 0xFFFFFFu;
}

bool near(const uint32_t a, const uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 3)
            return false;
    return true;
}

uint32_t rgbOf(const Color& color)
{
    return static_cast<uint32_t>(color.r() * 255 + 0.5f) | static_cast<uint32_t>(color.g() * 255 + 0.5f) << 8
        | static_cast<uint32_t>(color.b() * 255 + 0.5f) << 16;
}

class TileDrawGl : public ThingTextureGl
{
protected:
    void SetUp() override
    {
        ThingTextureGl::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fixtures::FrameGroupSpec one;
        one.sprites = { 1 };
        fixtures::FrameGroupSpec corpse;
        corpse.sprites = { 2 };
        fixtures::FrameGroupSpec outfit;
        outfit.layers = 2;
        outfit.sprites = { 3, 4 };
        fixtures::FrameGroupSpec mount;
        mount.sprites = { 5 };
        const std::vector<uint8_t> mask
            = overlay(overlay(overlay(block(Red, 8, 0, 8, 8), block(Green, 16, 0, 8, 8)), block(Blue, 8, 8, 8, 8)),
                block(Yellow, 16, 8, 8, 8));
        loadFiles(m_root,
            { thing(one, { { ThingAttrGround, { 100 }, {} } }), thing(corpse, { { ThingAttrLyingCorpse, {}, {} } }) },
            { solid(GroundPaint), block(CorpsePaint, 0, 0, 16, 16), block(0xFFFFFFFFu, 8, 0, 16, 16), mask,
                block(MountPaint, 0, 24, 32, 8) },
            { thing(outfit), thing(mount) });
        g_map.clean();
        g_map.init();
        m_view = std::make_shared<MapView>();
    }
    void TearDown() override
    {
        if (m_gameUp) {
            m_view.reset();
            g_map.clean();
            g_map.terminate();
        }
        ThingTextureGl::TearDown();
    }

    CreaturePtr rider()
    {
        auto creature = std::make_shared<Monster>();
        creature->setId(0x40000010);
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(OutfitLook);
        outfit.setHead(79);
        outfit.setBody(94);
        outfit.setLegs(101);
        outfit.setFeet(22);
        outfit.setMount(MountLook);
        creature->setOutfit(outfit, false);
        return creature;
    }

    // The 3 x 3 tiles around the centre drawn at scale into the map pool from origin, read back.
    void drawScene(const float scale, const Point& origin)
    {
        g_graphics.resize(Target);
        g_drawPool.get(MAP)->resize(Target);
        const Rect screen(0, 0, Target.width(), Target.height());
        const int step = static_cast<int>(32 * scale);
        g_drawPool.preDraw(
            MAP,
            [&] {
                g_drawPool.get(MAP)->setScaleFactor(scale);
                for (int y = -1; y <= 1; ++y)
                    for (int x = -1; x <= 1; ++x)
                        if (const TilePtr& tile = g_map.getTile(Position(Centre.x + x, Centre.y + y, Centre.z)))
                            tile->draw(*m_view, origin + Point((x + 1) * step, (y + 1) * step), Tile::DrawThings);
            },
            screen, screen);
        g_drawPool.draw();
    }

    MapViewPtr m_view;
};

} // namespace

TEST_F(TileDrawGl, AScenesSpritesAndOutfitColoursShowWhereTheRulesPutThem)
{
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            g_map.getOrCreateTile(Position(Centre.x + x, Centre.y + y, Centre.z))
                ->addThing(Item::create(GroundId), Tile::PlaceByPriority);
    g_map.getTile(Position(Centre.x - 1, Centre.y - 1, Centre.z))
        ->addThing(Item::create(CorpseId), Tile::PlaceByPriority);
    const CreaturePtr creature = rider();
    g_map.getTile(Position(Centre.x + 1, Centre.y + 1, Centre.z))->addThing(creature, Tile::PlaceByPriority);
    const Outfit& outfit = creature->getOutfit();

    // The screen is 64 x 48: the whole scene at half scale, and at scale 1 the creature's tile with
    // its neighbours' edges.
    const std::pair<float, Point> views[] = { { 0.5f, Point(0, 0) }, { 1.0f, Point(-32, -56) } };
    for (const auto& [scale, origin] : views) {
        drawScene(scale, origin);
        // The pixel at (x, y) of a tile's sprite, when it is on the screen.
        const auto at = [&](const int tileX, const int tileY, const int x, const int y) -> std::optional<uint32_t> {
            const int step = static_cast<int>(32 * scale);
            const Point point = origin
                + Point(tileX * step + static_cast<int>(x * scale), tileY * step + static_cast<int>(y * scale));
            if (point.x < 0 || point.y < 0 || point.x >= Target.width() || point.y >= Target.height())
                return std::nullopt;
            return rgb(pixelAt(point.x, point.y));
        };
        const auto shows = [&](const int tileX, const int tileY, const int x, const int y, const uint32_t expected) {
            const std::optional<uint32_t> pixel = at(tileX, tileY, x, y);
            if (!pixel)
                return true;
            const bool same = near(*pixel, expected);
            if (!same)
                ADD_FAILURE() << "scale " << scale << " tile " << tileX << "," << tileY << " at " << x << "," << y
                              << ": " << std::hex << *pixel << " instead of " << expected;
            return same;
        };
        shows(1, 1, 16, 16, rgb(GroundPaint));
        shows(0, 0, 4, 4, rgb(CorpsePaint));
        shows(0, 0, 20, 20, rgb(GroundPaint));
        shows(2, 2, 4, 28, rgb(MountPaint));
        shows(2, 2, 4, 4, rgb(GroundPaint));
        shows(2, 2, 28, 4, rgb(GroundPaint));
        shows(2, 2, 10, 2, rgbOf(outfit.getBodyColor()));
        shows(2, 2, 18, 2, rgbOf(outfit.getLegsColor()));
        shows(2, 2, 10, 10, rgbOf(outfit.getFeetColor()));
        shows(2, 2, 18, 10, rgbOf(outfit.getHeadColor()));
        // The scene ends where its tiles do: a scale applied twice would put the sprites elsewhere.
        shows(3, 1, 4, 4, 0u);
        shows(1, 3, 4, 4, 0u);
        ASSERT_TRUE(at(2, 2, 18, 10).has_value()) << scale;
        ASSERT_TRUE(at(2, 2, 4, 28).has_value()) << scale;
    }
}

// The outfit shader's set-up uploads each creature's own uniform: the two draws never share a
// record, although their program and texture are the same.
TEST_F(TileDrawGl, TwoCreaturesUnderOneOutfitShaderKeepTwoRecords)
{
    g_shaders.registerShader("Outfit - Test", std::make_shared<PainterShaderProgram>());
    const CreaturePtr first = rider();
    const CreaturePtr second = rider();
    // A look of one layer: nothing is drawn between the two bodies, which could join.
    Outfit outfit = second->getOutfit();
    outfit.setId(MountLook);
    outfit.setMount(0);
    outfit.setBody(3);
    second->setOutfit(outfit, false);
    outfit.setBody(50);
    first->setOutfit(outfit, false);
    first->setShader("Outfit - Test");
    second->setShader("Outfit - Test");
    ASSERT_NE(first->getShaderId(), 0);

    g_drawPool.get(MAP)->resetState();
    {
        const DrawPoolSelection selection(MAP);
        first->draw(Point(0, 0));
        second->draw(Point(32, 0));
    }
    const PainterShaderProgramPtr shader = first->getShader();
    size_t shaded = 0;
    for (const auto& record : g_drawPool.get(MAP)->getRecords(0))
        if (record.state.shaderProgram == shader)
            ++shaded;
    EXPECT_EQ(shaded, 2u);
    g_drawPool.get(MAP)->publishFrame();
    g_shaders.clear();
}

namespace {

// Every font of the game is the test's font while a test runs.
class OneFontSource final : public GameFontSource
{
public:
    std::string loadTTFFont(const std::string&, int, int, const Color&) override { return {}; }
    Font getFont(const std::string& name) override { return { font, font ? name : std::string() }; }
    void setDefaultWidgetFont(const BitmapFontPtr&) override { }

    BitmapFontPtr font;
};

class TileTextGl : public FontFilesOn<ThingTextureGl>
{
protected:
    void SetUp() override
    {
        FontFilesOn<ThingTextureGl>::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_fonts.font = loadFont();
        g_gameConfig.setFontSource(&m_fonts);
        g_gameConfig.loadFonts();
        ASSERT_TRUE(g_gameConfig.getStaticTextFont());
    }

    void TearDown() override
    {
        // The game's fonts go back to none.
        m_fonts.font = nullptr;
        g_gameConfig.loadFonts();
        g_gameConfig.setFontSource(nullptr);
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

    // A bubble of the text placed at the point, as the map places its own.
    static void bubble(const StaticTextPtr& view, const std::string& text, const Point& point)
    {
        view->setText(text);
        view->setColor(Color::white);
        view->drawText(point, Rect(point.x - 64, point.y - 64, 128, 128));
    }

    OneFontSource m_fonts;
};

} // namespace

// A countdown of 1500 ms shows "1.5" eight pixels above the text point and the text eight below;
// without the countdown the text stands at the point itself.
TEST_F(TileTextGl, TheCountdownStandsAboveTheTextAndTheTextBelow)
{
    g_clock.set(2'000'000);
    const auto tile = std::make_shared<Tile>(Centre);
    tile->setText("AB", Color::white);
    tile->setTimer(1500, Color::white);
    const Point point(10, 24);
    const std::vector<uint32_t> both = frame([&] { tile->drawTexts(point); });
    const auto timer = std::make_shared<StaticText>();
    const auto text = std::make_shared<StaticText>();
    const std::vector<uint32_t> placed = frame([&] {
        bubble(timer, "1.5", point - Point(0, 8));
        bubble(text, "AB", point + Point(0, 8));
    });
    EXPECT_GT(std::count_if(both.begin(), both.end(), [](const uint32_t p) { return rgb(p) != 0; }), 0);
    EXPECT_EQ(both, placed);

    // Once the countdown is over the text alone stands at the point.
    g_clock.set(3'600'000);
    EXPECT_EQ(tile->getTimer(), 0);
    const std::vector<uint32_t> alone = frame([&] { tile->drawTexts(point); });
    EXPECT_EQ(alone, frame([&] { bubble(text, "AB", point); }));
    EXPECT_NE(alone, both);
    g_clock.update();
}
