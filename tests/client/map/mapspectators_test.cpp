// The map's read-only questions: spectators by range and by pattern, sight and look, the cover
// test on the top floor, the item search and the minimap colour. None of them makes a tile.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <client/map/minimap.h>

#include "mapfixture.h"

using namespace maptest;
using namespace objectstest;

namespace {

// The ids follow directly on mapSpec's last one, 115; reusing one of those would replace a type
// the fixture defines.
constexpr uint16_t Wall = 116; // blocks projectiles
constexpr uint16_t Coloured = 117; // a border of minimap colour 180

class MapSpectatorsTest : public MapTest
{
protected:
    void SetUp() override
    {
        // The base set-up has already loaded mapSpec and cleaned the map. The specification is
        // then loaded a second time with the two extra types, and the assertions make sure that
        // their attributes arrived.
        MapTest::SetUp();
        fixtures::DatSpec spec = mapSpec();
        spec.categories[0][Wall - 100] = thing({ { 14, {}, {} } });
        spec.categories[0][Coloured - 100] = thing({ { 1, {}, {} }, { 28, { 180 }, {} } });
        ASSERT_TRUE(thingstest::loadSpec(spec));
        ASSERT_TRUE(item(Wall)->blockProjectile());
        ASSERT_EQ(item(Coloured)->getMinimapColor(), 180);
        // The order of creatures on one square depends on the client version, so it is fixed here
        // for the expected lists.
        g_game.setClientVersion(1098);
        g_map.setCentralPosition(Position(100, 100, 7));
    }

    // A monster known to the map, standing on a grounded tile.
    std::shared_ptr<Monster> place(const uint32_t id, const Position& position)
    {
        // The creature is made known to the map before it is placed. Ground is added only where no
        // tile exists, so a second creature on the same square does not bring a second ground.
        const auto monster = creature(id);
        g_map.addCreature(monster);
        if (!g_map.getTile(position))
            g_map.addThing(item(Ground), position);
        g_map.addThing(monster, position);
        return monster;
    }

    // Keeps the order of the spectators, which the range test compares as well as the ids.
    static std::vector<uint32_t> ids(const std::vector<CreaturePtr>& creatures)
    {
        std::vector<uint32_t> result;
        for (const CreaturePtr& c : creatures)
            result.push_back(c->getId());
        return result;
    }
};

TEST_F(MapSpectatorsTest, RangesGiveEachCreatureOnceTopmostFirst)
{
    const Position centre(100, 100, 7);
    place(1, centre);
    place(2, centre);
    // Creature 3 walks between two squares of the area: both tiles list it.
    const auto walker = place(3, Position(101, 100, 7));
    // The tile is given the walker directly and the map is not asked to move it, so the tile at
    // 101 keeps it too.
    g_map.getOrCreateTile(Position(102, 100, 7))->addThing(walker, -1);
    place(4, Position(100, 95, 7));
    place(5, Position(100, 100, 6));
    const size_t tilesBefore = g_map.getTiles(-1).size();

    // From 854 a newer creature stands above the older one.
    EXPECT_EQ(ids(g_map.getSpectatorsInRangeEx(centre, false, 0, 0, 0, 0)), (std::vector<uint32_t> { 2, 1 }));
    // Two columns to each side cover both tiles that list creature 3, yet it must appear once,
    // after the pair on the centre tile further west.
    EXPECT_EQ(ids(g_map.getSpectatorsInRange(centre, false, 2, 0)), (std::vector<uint32_t> { 2, 1, 3 }));
    // The four ranges are west, east, north and south. Five rows north reach y 95, and the
    // northern row comes first.
    EXPECT_EQ(ids(g_map.getSpectatorsInRangeEx(centre, false, 0, 0, 5, 0)), (std::vector<uint32_t> { 4, 2, 1 }));
    // The floors the map is aware of, higher floors first.
    EXPECT_EQ(ids(g_map.getSpectatorsInRange(centre, true, 0, 0)), (std::vector<uint32_t> { 5, 2, 1 }));
    EXPECT_EQ(ids(g_map.getSpectators(centre, false)), (std::vector<uint32_t> { 4, 2, 1, 3 }));
    // An empty area, and ranges that would wrap or leave the map, give nothing and do not crash.
    EXPECT_TRUE(g_map.getSpectatorsInRangeEx(centre, false, -1, 0, 0, 0).empty());
    // The area spans rows -1 to 1 while the creatures stand at y 95 or more, so the huge x range
    // has nobody to find.
    EXPECT_TRUE(g_map.getSpectatorsInRangeEx(Position(0, 0, 7), false, 0x7fffffff, 0x7fffffff, 1, 1).empty());
    EXPECT_TRUE(g_map.getSpectatorsInRange(Position(100, 100, 3), false, 8, 8).empty());
    EXPECT_EQ(g_map.getTiles(-1).size(), tilesBefore);
}

TEST_F(MapSpectatorsTest, PatternsCoverTheirActiveCellsAndRefuseBadShapes)
{
    const Position c(100, 100, 7);
    // Creature ids by their offset from c: id = 10 * (dy + 2) + (dx + 2) + 1, on a 3 x 3 square.
    for (int dy = -1; dy <= 1; ++dy) {
        // The tens stand for the row and the units for the column: 12 is the north-west square, 23
        // the centre and 34 the south-east one.
        for (int dx = -1; dx <= 1; ++dx)
            place(static_cast<uint32_t>(10 * (dy + 2) + dx + 3), Position(c.x + dx, c.y + dy, 7));
    }
    struct Case
    {
        std::string pattern;
        Qrv::Direction direction;
        std::vector<uint32_t> expected;
        // Text the log must contain; empty when the pattern is valid and nothing may be logged.
        std::string error;
    };
    const std::string odd = "width and height should be odd";
    const std::string uneven = "Invalid pattern for getSpectatorsByPattern: ";
    // The cells 1 and + are active, 0 and - are not. A letter is active only if it names the
    // direction asked for, in either case: "w0e" facing east leaves the right cell, creature 24.
    const std::vector<Case> cases = {
        { "111\n111\n111", Qrv::South, { 12, 13, 14, 22, 23, 24, 32, 33, 34 }, "" },
        { "010\n111\n010\n", Qrv::South, { 13, 22, 23, 24, 33 }, "" },
        { "0+0\r\n+-+\r\n000", Qrv::South, { 13, 22, 24 }, "" },
        { "1", Qrv::South, { 23 }, "" },
        { "N", Qrv::North, { 23 }, "" },
        { "n", Qrv::East, {}, "" },
        { "w0e", Qrv::East, { 24 }, "" },
        { "11\n11", Qrv::South, {}, odd + " (height: 2 width: 2)" },
        { "111\n11", Qrv::South, {}, uneven + "111\n11" },
        { "1\n1\n1", Qrv::South, {}, uneven + "1\n1\n1" },
        { "1\r\n1", Qrv::South, {}, odd + " (height: 1 width: 2)" },
        { "", Qrv::South, {}, odd + " (height: 0 width: 0)" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.pattern);
        // Started afresh for each case, since the number of errors is compared below and must not
        // include earlier ones.
        m_log.restart();
        std::vector<uint32_t> seen = ids(g_map.getSpectatorsByPattern(c, test.pattern, test.direction));
        // This test is about which cells are covered, not about the order, so the ids are sorted
        // before the comparison.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, test.expected);
        if (test.error.empty()) {
            EXPECT_EQ(m_log.count("Invalid pattern"), 0);
        } else {
            EXPECT_TRUE(m_log.contains(test.error, Fw::LogError)) << m_log.messages().size();
            EXPECT_EQ(m_log.count("Invalid pattern"), 1);
        }
    }
}

TEST_F(MapSpectatorsTest, SightStopsAtBlockingSquaresButNeverAtTheStart)
{
    const Position a(100, 100, 7);
    const auto wallAt = [](const Position& p) {
        g_map.addThing(item(Ground), p);
        g_map.addThing(item(Wall), p);
    };
    // The start is walled itself. Sight from it stays clear, but looking at the square is not
    // possible, and neither is looking at (101, 100), which has no tile.
    wallAt(a);
    EXPECT_TRUE(g_map.isSightClear(a, a));
    EXPECT_TRUE(g_map.isSightClear(a, Position(104, 100, 7)));
    EXPECT_FALSE(g_map.isLookPossible(a));
    EXPECT_FALSE(g_map.isLookPossible(Position(101, 100, 7)));

    struct Case
    {
        Position wall;
        Position to;
        bool clear;
    };
    const std::vector<Case> cases = {
        { { 102, 100, 7 }, { 104, 100, 7 }, false }, // between
        { { 104, 100, 7 }, { 104, 100, 7 }, false }, // at the end
        { { 102, 101, 7 }, { 104, 100, 7 }, true }, // beside the line
        { { 102, 102, 7 }, { 104, 104, 7 }, false }, // on the diagonal
    };
    for (const Case& test : cases) {
        // Names the case by its wall: 102100 stands for x 102, y 100.
        SCOPED_TRACE(test.wall.x * 1000 + test.wall.y);
        wallAt(test.wall);
        EXPECT_EQ(g_map.isSightClear(a, test.to), test.clear);
        // Backwards the walled start is the end, which always blocks.
        EXPECT_FALSE(g_map.isSightClear(test.to, a));
        // Takes the wall away again, so that the next case has just its own wall and the one on
        // the start.
        g_map.cleanTile(test.wall);
    }

    // Down a floor: only an empty square above the target lets the sight through.
    const Position below(100, 100, 8);
    // Emptying the start removes its wall and its ground, which opens the way down; the ground put
    // back afterwards closes it.
    g_map.cleanTile(a);
    EXPECT_TRUE(g_map.isSightClear(a, below));
    g_map.addThing(item(Ground), a);
    EXPECT_FALSE(g_map.isSightClear(a, below));

    // Nothing lies above floor 0.
    bool uncertain = false;
    // The full ground lies on the asked position itself and not above it, so it does not count as
    // cover, and the answer is a certain one.
    g_map.addThing(item(FullGroundId), Position(100, 100, 0));
    EXPECT_FALSE(g_map.isCovered(Position(100, 100, 0), uncertain, 0));
    EXPECT_FALSE(uncertain);
}

TEST_F(MapSpectatorsTest, ItemSearchAndMinimapColourCreateNothing)
{
    // Four swords on three squares: two share (100, 100, 7), and one lies on floor 3, away from
    // the others.
    g_map.addThing(item(Ground), Position(100, 100, 7));
    g_map.addThing(item(Sword), Position(100, 100, 7));
    g_map.addThing(item(Sword), Position(100, 100, 7));
    g_map.addThing(item(Ground), Position(101, 100, 7));
    g_map.addThing(item(Sword), Position(101, 100, 7));
    g_map.addThing(item(Sword), Position(100, 100, 3));

    EXPECT_EQ(g_map.findItemsById(Sword, 1).size(), 1u);
    // The result is keyed by position, so the two swords on one square make one entry and the
    // limit of 100 still yields 3.
    const Map::ItemsByPosition all = g_map.findItemsById(Sword, 100);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.at(Position(100, 100, 7))->getId(), Sword);
    EXPECT_TRUE(all.contains(Position(100, 100, 3)));
    EXPECT_TRUE(g_map.findItemsById(Sword, 0).empty());
    EXPECT_TRUE(g_map.findItemsById(Coloured, 10).empty());

    // The count is compared before any colour is written below, so a change could only come from
    // the two questions in between. Floor 200 does not exist and gets the same 255 as an unknown
    // position.
    const size_t blocks = g_minimap.getBlockCount(7);
    EXPECT_EQ(g_map.getMinimapColor(Position(300, 300, 7)), 255);
    EXPECT_EQ(g_map.getMinimapColor(Position(300, 300, 200)), 255);
    EXPECT_EQ(g_minimap.getBlockCount(7), blocks);
    g_map.addThing(item(Coloured), Position(100, 100, 7));
    EXPECT_EQ(g_map.getMinimapColor(Position(100, 100, 7)), 180);
    // Without a tile the colour comes from the minimap, here 42, and asking for it leaves the
    // position without a tile.
    g_minimap.updateTile(Position(400, 400, 7), MinimapTile { 1, 42, 10 });
    EXPECT_EQ(g_map.getMinimapColor(Position(400, 400, 7)), 42);
    EXPECT_EQ(g_map.getTile(Position(400, 400, 7)), nullptr);
}

TEST_F(MapSpectatorsTest, ScriptsAskTheSameQuestions)
{
    place(1, Position(100, 100, 7));
    place(2, Position(101, 100, 7));
    g_map.addThing(item(Sword), Position(101, 100, 7));
    // Id 106 is the sword. The spectators arrive as a list counted from 1, west before east, while
    // the item search gives a table whose keys are positions, hence pairs. The plus-shaped pattern
    // takes in the centre and the square east of it, so it finds two creatures.
    run(R"(
local c = {x = 100, y = 100, z = 7}
assert(#g_map.getSpectators(c, false) == 2)
assert(#g_map.getSpectatorsInRange(c, false, 0, 0) == 1)
assert(g_map.getSpectatorsInRangeEx(c, false, 0, 1, 0, 0)[2]:getId() == 2)
assert(#g_map.getSpectatorsByPattern(c, "010\n111\n010", 0) == 2)
local found = 0
for pos, item in pairs(g_map.findItemsById(106, 5)) do
  assert(pos.x == 101 and pos.y == 100 and pos.z == 7 and item:getId() == 106)
  found = found + 1
end
assert(found == 1)
assert(g_map.getMinimapColor({x = 900, y = 900, z = 7}) == 255)
)");
}

} // namespace
