// Creatures drawn into the draw pools without GL, from thing types the fixture maker writes: the
// health bar and its colours, who gets no bar or no body, the information block kept inside the
// view, the colour layers of an outfit with a template, the mount, and the bounce at small scales.
#include <gtest/gtest.h>

#include <client/objects/creature.h>

#include "../things/thingtexturesupport.h"
#include "objectsfixture.h"

using namespace texturetest;

namespace {

constexpr uint16_t PlainLook = 1;
constexpr uint16_t TemplateLook = 2; // two layers: the outfit and its colour template
constexpr uint16_t MountLook = 3;
const Position Here(100, 100, 7);

class CreatureDraw : public objectstest::ObjectsTest
{
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        if (HasFatalFailure())
            return;
        enterGame();
        fixtures::FrameGroupSpec plain;
        plain.sprites = { 1 };
        fixtures::FrameGroupSpec layered;
        layered.layers = 2;
        layered.sprites = { 2, 3 };
        fixtures::FrameGroupSpec mount;
        mount.sprites = { 4 };
        std::vector<std::vector<uint8_t>> pictures;
        for (uint32_t id = 1; id <= 4; ++id)
            pictures.push_back(solid(colorOf(id)));
        // The template: a quarter for each of the body (red), legs (green), feet (blue) and head
        // (yellow) channels.
        pictures[2] = block(0xFF0000FFu, 0, 0, 16, 16);
        const std::pair<uint32_t, Point> quarters[]
            = { { 0xFF00FF00u, Point(16, 0) }, { 0xFFFF0000u, Point(0, 16) }, { 0xFF00FFFFu, Point(16, 16) } };
        for (const auto& [rgba, corner] : quarters) {
            const std::vector<uint8_t> quarter = block(rgba, corner.x, corner.y, 16, 16);
            for (size_t i = 0; i < quarter.size(); i += 4)
                if (quarter[i + 3] != 0)
                    std::copy_n(quarter.begin() + static_cast<long>(i), 4, pictures[2].begin() + static_cast<long>(i));
        }
        loadFiles(m_vfs.root(), {}, pictures, { thing(plain), thing(layered), thing(mount) });
    }
    void TearDown() override
    {
        g_game.setClientVersion(1098);
        leaveGame();
        ObjectsTest::TearDown();
    }

    template <class T = Monster> static std::shared_ptr<T> make(const uint16_t look = PlainLook)
    {
        auto creature = std::make_shared<T>();
        creature->setId(0x40000001);
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(look);
        creature->setOutfit(outfit, false);
        creature->setPosition(Here);
        creature->setHealthPercent(100);
        return creature;
    }
    static CreatureInformationGeometry geometry()
    {
        CreatureInformationGeometry geometry;
        geometry.rect = Rect(0, 0, 480, 352);
        geometry.camera = Here;
        geometry.awareLeft = 8;
        geometry.awareTop = 6;
        geometry.awareRight = 9;
        geometry.awareBottom = 7;
        return geometry;
    }
    static std::vector<Drawn> information(
        const CreaturePtr& creature, const Point& dest, const uint32_t flags = Creature::InformationHealthBar)
    {
        return drawOnce([&] { creature->drawInformation(geometry(), dest, flags); }, 1.0f, CREATURE_INFORMATION);
    }

    thingstest::ScopedVfs m_vfs;
};

} // namespace

// The bar is 31 x 4 at x - 15.5 of the anchor 16 pixels right of the tile and 2 above it; its
// fill runs health / 100 x 29 pixels.
TEST_F(CreatureDraw, TheHealthBarFillsItsShareInTheInformationColour)
{
    const CreaturePtr creature = make();
    creature->setHealthPercent(50);
    const std::vector<Drawn> drawn = information(creature, Point(200, 200));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].dest, Rect(200, 198, 31, 4));
    EXPECT_EQ(drawn[0].color, Color::black);
    EXPECT_EQ(drawn[1].dest, Rect(201, 199, 14, 2));
    EXPECT_EQ(drawn[1].color, creature->getInformationColor());

    creature->setCovered(true);
    const std::vector<Drawn> covered = information(creature, Point(200, 200));
    ASSERT_EQ(covered.size(), 2u);
    EXPECT_EQ(covered[1].color, Color("#606060"));

    // Dead, or off the view port, or no information asked for: nothing.
    creature->setHealthPercent(0);
    EXPECT_TRUE(information(creature, Point(200, 200)).empty());
    creature->setHealthPercent(100);
    EXPECT_TRUE(information(creature, Point(200, 200), 1u).empty());
    creature->setPosition(Position(Here.x + 8, Here.y, Here.z));
    EXPECT_TRUE(information(creature, Point(200, 200)).empty());
}

TEST_F(CreatureDraw, AnNpcHasNoHealthBarFromVersion1100)
{
    const auto npc = make<Npc>();
    g_game.setClientVersion(1099);
    EXPECT_EQ(information(npc, Point(200, 200)).size(), 2u);
    g_game.setClientVersion(1100);
    EXPECT_TRUE(information(npc, Point(200, 200)).empty());
    EXPECT_EQ(information(make<Monster>(), Point(200, 200)).size(), 2u);
}

// Near the top-left corner the bar is pushed inside, and with the name on the view's top edge the
// bar moves a gap below it.
TEST_F(CreatureDraw, InformationNearTheEdgeIsPushedInside)
{
    const CreaturePtr creature = make();
    const std::vector<Drawn> drawn = information(creature, Point(-30, -10));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].dest, Rect(0, 12, 31, 4));

    const std::vector<Drawn> corner = information(creature, Point(470, 340));
    ASSERT_EQ(corner.size(), 2u);
    EXPECT_EQ(corner[0].dest.right(), 479);
    EXPECT_LE(corner[0].dest.bottom(), 351);
}

TEST_F(CreatureDraw, ADeadCreatureIsDrawnOnlyByOldVersionsOrAsType5)
{
    const CreaturePtr creature = make();
    const auto drawn = [&] { return drawOnce([&] { creature->draw(Point(64, 64)); }, 1.0f, MAP).size(); };
    EXPECT_EQ(drawn(), 1u);
    creature->setHealthPercent(0);
    g_game.setClientVersion(1272);
    EXPECT_EQ(drawn(), 1u);
    g_game.setClientVersion(1273);
    EXPECT_EQ(drawn(), 0u);
    creature->setType(5);
    EXPECT_EQ(drawn(), 1u);
    EXPECT_EQ(drawOnce([&] { creature->draw(Point(64, 64), false); }, 1.0f, MAP).size(), 0u);
}

// The template layer is drawn four times more, one channel per colour (head, body, legs, feet),
// multiplied in; a type of one layer, or the colours switched off, draws the outfit alone.
TEST_F(CreatureDraw, OutfitColoursAreDrawnThroughTheTemplate)
{
    const CreaturePtr creature = make(TemplateLook);
    Outfit outfit = creature->getOutfit();
    outfit.setHead(10);
    outfit.setBody(20);
    outfit.setLegs(30);
    outfit.setFeet(40);
    creature->setOutfit(outfit, false);

    const std::vector<Drawn> drawn = drawOnce([&] { creature->draw(Point(64, 64)); }, 1.0f, MAP);
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[0].color, Color::white);
    const Color expected[]
        = { outfit.getHeadColor(), outfit.getBodyColor(), outfit.getLegsColor(), outfit.getFeetColor() };
    const Rect places[] = { Rect(80, 80, 16, 16), Rect(64, 64, 16, 16), Rect(80, 64, 16, 16), Rect(64, 80, 16, 16) };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[i + 1].color, expected[i]) << i;
        EXPECT_EQ(drawn[i + 1].dest, places[i]) << i;
    }

    creature->setDrawOutfitColor(false);
    EXPECT_EQ(drawOnce([&] { creature->draw(Point(64, 64)); }, 1.0f, MAP).size(), 1u);
    EXPECT_EQ(drawOnce([&] { make(PlainLook)->draw(Point(64, 64)); }, 1.0f, MAP).size(), 1u);
}

TEST_F(CreatureDraw, AMountIsDrawnBelowTheRider)
{
    const CreaturePtr creature = make();
    Outfit outfit = creature->getOutfit();
    outfit.setMount(MountLook);
    creature->setOutfit(outfit, false);
    const std::vector<Drawn> drawn = drawOnce([&] { creature->draw(Point(64, 64)); }, 1.0f, MAP);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(
        drawn[0].texture, g_things.getThingType(MountLook, ThingCategoryCreature)->getPhaseTexture(0)->texture.get());
    EXPECT_EQ(
        drawn[1].texture, g_things.getThingType(PlainLook, ThingCategoryCreature)->getPhaseTexture(0)->texture.get());
}

// At a quarter scale a bounce of height 1 has a period under one pixel: it is drawn, not divided
// by zero.
TEST_F(CreatureDraw, ABounceAtASmallScaleStillDraws)
{
    const CreaturePtr creature = make();
    creature->setBounce(0, 1, 100);
    setMillis(1'000'123);
    const std::vector<Drawn> drawn = drawOnce([&] { creature->draw(Point(64, 64)); }, 0.25f, MAP);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].dest.size(), Size(8, 8));
}
