// Tiles drawn into the map pool from thing types the fixture maker writes: the fill colour, the
// elevation cap, the order of common items, the cull test at the edge of the view port, the
// creatures a large lying corpse takes over from its neighbours, and the countdown over a tile.
#include <gtest/gtest.h>

#include <client/map/map.h>
#include <client/map/mapview.h>
#include <client/map/tile.h>
#include <client/objects/creature.h>
#include <client/objects/item.h>

#include "../objects/objectsfixture.h"
#include "../things/thingtexturesupport.h"

using namespace texturetest;

namespace {

// SetUp writes the item types as a plain list, and these ids follow its order from 100 up. A type
// put in the middle of that list moves the ids after it, so both must change together.
enum : uint16_t
{
    PlainGround = 100,
    RaiseBy8 = 101,
    RaiseBy16 = 102,
    CommonA = 103,
    CommonB = 104,
    Wide = 105, // 2 x 1
    Corpse = 106, // 2 x 2, lying corpse
};
// The only entry in the creature list that SetUp loads. It uses sprite 12.
constexpr uint16_t CreatureLook = 1;
const Position Camera(100, 100, 7);

// Builds a group of width x height squares with consecutive sprite ids: a 2 x 2 group from 8 takes
// sprites 8 to 11. The exact size follows the longer side, so 2 x 1 gives 64.
fixtures::FrameGroupSpec sized(const uint8_t width, const uint8_t height, const uint32_t firstSprite)
{
    fixtures::FrameGroupSpec group;
    group.width = width;
    group.height = height;
    group.exactSize = static_cast<uint8_t>(32 * std::max(width, height));
    for (uint32_t i = 0; i < uint32_t { width } * height; ++i)
        group.sprites.push_back(firstSprite + i);
    return group;
}

class TileDraw : public objectstest::ObjectsTest
{
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // set-up would go on with a game that is not ready.
        if (HasFatalFailure())
            return;
        enterGame();
        // No sprite id is used by two types. The 2 x 1 item takes 6 and 7 and the corpse 8 to 11,
        // which leaves 12 for the creature.
        std::vector<fixtures::ThingSpec> items = {
            thing(sized(1, 1, 1), { { ThingAttrGround, { 100 }, {} } }),
            thing(sized(1, 1, 2), { { ThingAttrElevation, { 8 }, {} } }),
            thing(sized(1, 1, 3), { { ThingAttrElevation, { 16 }, {} } }),
            thing(sized(1, 1, 4)),
            thing(sized(1, 1, 5)),
            thing(sized(2, 1, 6)),
            thing(sized(2, 2, 8), { { ThingAttrLyingCorpse, {}, {} } }),
        };
        std::vector<std::vector<uint8_t>> pictures;
        // One plain picture for each of the 12 sprite ids handed out below and above; a further
        // sprite needs this bound raised.
        for (uint32_t id = 1; id <= 12; ++id)
            pictures.push_back(solid(colorOf(id)));
        loadFiles(m_vfs.root(), items, pictures, { thing(sized(1, 1, 12)) });
        g_map.clean();
        g_map.init();
        m_view = std::make_shared<MapView>();
    }
    void TearDown() override
    {
        // The view goes before the map it was made for, and the map before the game that enterGame
        // started: the reverse of SetUp.
        m_view.reset();
        g_map.clean();
        g_map.terminate();
        leaveGame();
        ObjectsTest::TearDown();
    }

    // Adds to the tile that is already there, if there is one. Two calls for the same position
    // therefore stack their things on one tile.
    static TilePtr tileAt(const Position& position, const std::vector<uint16_t>& ids)
    {
        const TilePtr& tile = g_map.getOrCreateTile(position);
        for (const uint16_t id : ids)
            tile->addThing(Item::create(id), Tile::PlaceByPriority);
        return tile;
    }
    // The creature is on no tile yet; the caller adds it. Its outfit is set first, so that it has
    // a look to draw by then.
    static CreaturePtr monster(const uint32_t id)
    {
        auto made = std::make_shared<Monster>();
        made->setId(id);
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(CreatureLook);
        made->setOutfit(outfit, false);
        return made;
    }
    // Loads phase 0 before asking for it, so there is a texture to compare with. The raw pointer
    // is used only to tell records apart; the thing type keeps the texture.
    static const Texture* textureOf(const uint16_t id, const ThingCategory category = ThingCategoryItem)
    {
        g_things.getThingType(id, category)->loadTexture(0);
        return g_things.getThingType(id, category)->getPhaseTexture(0)->texture.get();
    }
    // Records a single tile at scale 1, so destinations in the tests are plain pixels with 32 to a
    // square.
    std::vector<Drawn> drawTile(const TilePtr& tile, const Point& dest, const uint32_t flags = Tile::DrawThings)
    {
        return drawOnce([&] { tile->draw(*m_view, dest, flags); }, 1.0f, MAP);
    }
    // Keeps the records in the order they were drawn.
    static std::vector<Drawn> withTexture(const std::vector<Drawn>& drawn, const Texture* texture)
    {
        std::vector<Drawn> found;
        for (const Drawn& one : drawn)
            if (one.texture == texture)
                found.push_back(one);
        return found;
    }

    thingstest::ScopedVfs m_vfs;
    MapViewPtr m_view;
};

} // namespace

TEST_F(TileDraw, AFilledTileDrawsOnlyItsSquare)
{
    // Ground, item and creature are all present, so a single record without a texture proves that
    // the fill replaces them and is not laid over them.
    const TilePtr tile = tileAt(Camera, { PlainGround, CommonA });
    tile->addThing(monster(1), Tile::PlaceByPriority);
    tile->setFill(Color::red);

    const std::vector<Drawn> drawn = drawTile(tile, Point(64, 32));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].texture, nullptr);
    EXPECT_EQ(drawn[0].color, Color::red);
    EXPECT_EQ(drawn[0].dest, Rect(64, 32, 32, 32));
}

// Elevation 8 + 8 + 16 is 32, capped at 24; a common item added later lies above an earlier one.
TEST_F(TileDraw, ElevationIsCappedAndLaterCommonItemsAreDrawnAbove)
{
    // Each item is drawn at the height gathered before it and then adds its own: the ground at
    // 100, the first 8 at 100, the second at 92, the 16 at 84. The sum of 32 stops at 24, which
    // puts both common items at 76.
    const TilePtr tile = tileAt(Camera, { PlainGround, RaiseBy8, RaiseBy8, RaiseBy16, CommonA, CommonB });
    const std::vector<Drawn> drawn = drawTile(tile, Point(100, 100));

    const std::vector<Drawn> ground = withTexture(drawn, textureOf(PlainGround));
    ASSERT_EQ(ground.size(), 1u);
    EXPECT_EQ(ground[0].dest.topLeft(), Point(100, 100));
    const std::vector<Drawn> second = withTexture(drawn, textureOf(RaiseBy16));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].dest.topLeft(), Point(84, 84)) << "raised by both items of 8";

    const std::vector<Drawn> a = withTexture(drawn, textureOf(CommonA));
    const std::vector<Drawn> b = withTexture(drawn, textureOf(CommonB));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].dest.topLeft(), Point(76, 76));
    EXPECT_EQ(b[0].dest.topLeft(), Point(76, 76));
    // Gives the index of the first record with the texture. A missing texture would give the
    // record count, which the size checks above rule out.
    const auto at = [&drawn](const Texture* texture) {
        return std::find_if(drawn.begin(), drawn.end(), [texture](const Drawn& one) { return one.texture == texture; })
            - drawn.begin();
    };
    EXPECT_LT(at(textureOf(CommonA)), at(textureOf(CommonB)));
}

TEST_F(TileDraw, TheCullTestKeepsWhatCanReachIntoTheViewPort)
{
    const AwareRange port { 8, 6, 9, 7 };
    const Position right(Camera.x + 9, Camera.y, Camera.z);
    const Position below(Camera.x, Camera.y + 7, Camera.z);

    // canRender takes the flags by reference and clears those that need no drawing, so they are
    // set anew before each call.
    uint32_t flags = Tile::DrawThings;
    EXPECT_FALSE(tileAt(right, { PlainGround })->canRender(flags, Camera, port));
    EXPECT_EQ(flags, 0u);

    flags = Tile::DrawThings;
    // The same tile as above, now with the wide item on its ground. The item's second square lies
    // to the west, so from 9 east of the camera it reaches 8 east.
    EXPECT_TRUE(tileAt(right, { Wide })->canRender(flags, Camera, port)) << "a wide item reaches into the view";
    EXPECT_EQ(flags, Tile::DrawThings);

    flags = Tile::DrawThings;
    EXPECT_TRUE(tileAt(Camera, { PlainGround })->canRender(flags, Camera, port));

    // Things and names: a culled tile without creatures has nothing left; one with a creature keeps
    // its names.
    const TilePtr culled = tileAt(below, { PlainGround });
    flags = Tile::DrawThings | Creature::InformationName;
    EXPECT_FALSE(culled->canRender(flags, Camera, port));
    culled->addThing(monster(7), Tile::PlaceByPriority);
    flags = Tile::DrawThings | Creature::InformationName;
    EXPECT_TRUE(culled->canRender(flags, Camera, port));
    // Only the drawing of things is culled; the name flag survives, and that alone makes the
    // result true.
    EXPECT_EQ(flags, Creature::InformationName);

    // A floor above is projected onto the camera's floor.
    const Position above(Camera.x + 8, Camera.y, Camera.z - 1);
    flags = Tile::DrawThings;
    EXPECT_TRUE(tileAt(above, { PlainGround })->canRender(flags, Camera, port)) << "projected one square west";
}

TEST_F(TileDraw, ALargeCorpseDrawsTheCreaturesOfTheTilesItCovers)
{
    const Position corner = Camera;
    // A 2 x 2 thing spreads west and north from its own tile, so it covers the three tiles below.
    // The eastern one is the control that must stay untouched.
    const TilePtr corpse = tileAt(corner, { PlainGround, Corpse });
    const TilePtr west = tileAt(Position(corner.x - 1, corner.y, corner.z), { PlainGround });
    const TilePtr north = tileAt(Position(corner.x, corner.y - 1, corner.z), { PlainGround });
    const TilePtr northWest = tileAt(Position(corner.x - 1, corner.y - 1, corner.z), { PlainGround });
    const TilePtr east = tileAt(Position(corner.x + 1, corner.y, corner.z), { PlainGround });
    // The id is made from the position, so each creature has its own: 99100 on the west tile,
    // 100099 on the north one.
    for (const TilePtr& tile : { west, north, northWest, east })
        tile->addThing(monster(tile->getPosition().x * 1000 + tile->getPosition().y), Tile::PlaceByPriority);

    // Who draws which creatures is settled here for all five tiles, before the first of them is
    // drawn. The neighbours can therefore leave theirs out although the corpse is prepared last.
    for (const TilePtr& tile : { west, north, northWest, east, corpse })
        tile->prepareDraw();
    EXPECT_FALSE(west->drawsOwnCreatures());
    EXPECT_FALSE(north->drawsOwnCreatures());
    EXPECT_FALSE(northWest->drawsOwnCreatures());
    EXPECT_TRUE(east->drawsOwnCreatures());
    ASSERT_NE(corpse->getTilesRedraw(), nullptr);
    EXPECT_EQ(corpse->getTilesRedraw()->size(), 3u);

    const Texture* outfit = textureOf(CreatureLook, ThingCategoryCreature);
    EXPECT_TRUE(withTexture(drawTile(west, Point(68, 100)), outfit).empty());
    EXPECT_TRUE(withTexture(drawTile(north, Point(100, 68)), outfit).empty());
    EXPECT_TRUE(withTexture(drawTile(northWest, Point(68, 68)), outfit).empty());
    EXPECT_EQ(withTexture(drawTile(east, Point(132, 100)), outfit).size(), 1u);

    // The corpse is drawn at (100, 100), yet the creatures it takes over must stand where their
    // own tiles would put them, 32 pixels west, north or both.
    const std::vector<Drawn> drawn = drawTile(corpse, Point(100, 100));
    const std::vector<Drawn> creatures = withTexture(drawn, outfit);
    ASSERT_EQ(creatures.size(), 3u);
    std::vector<Point> points;
    for (const Drawn& one : creatures)
        points.push_back(one.dest.topLeft());
    // Sorted by row and then column, so the check does not depend on the order among the three
    // creatures.
    std::sort(points.begin(), points.end(),
        [](const Point& a, const Point& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    EXPECT_EQ(points, (std::vector<Point> { Point(68, 68), Point(100, 68), Point(68, 100) }));
    // After the corpse.
    const auto corpseAt
        = std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& one) { return one.texture == textureOf(Corpse); });
    const auto firstCreature
        = std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& one) { return one.texture == outfit; });
    EXPECT_LT(corpseAt, firstCreature);

    // The next frame without the corpse gives the tiles their creatures back.
    corpse->removeThing(corpse->getThing(1));
    // The takeover is worked out anew at each preparation. The list stays allocated and is only
    // emptied, so it can still be dereferenced below.
    corpse->prepareDraw();
    for (const TilePtr& tile : { west, north, northWest })
        tile->prepareDraw();
    EXPECT_TRUE(west->drawsOwnCreatures());
    EXPECT_TRUE(corpse->getTilesRedraw()->empty());
}
