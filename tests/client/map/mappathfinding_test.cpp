// The map's path searches over generated floors: findPath's answers, costs and flags,
// findEveryPath's flood and options, and findPathAsync answering through the dispatcher while the
// logic thread goes on changing tiles and the minimap.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <framework/events/eventdispatcher.h>

#include "minimapfixture.h"
#include "testsupport.h"

using namespace maptest;

namespace {

using Directions = std::vector<Qrv::Direction>;

// Applies the steps one after another, so a path is judged by where it ends and not by the exact
// way it takes. An empty path gives back the start.
Position walk(Position from, const Directions& path)
{
    for (const Qrv::Direction d : path)
        from = from.translatedToDirection(d);
    return from;
}

class PathTest : public MinimapTest
{
protected:
    // Runs the dispatcher until the condition holds; false after a generous deadline.
    static bool pollUntil(const std::function<bool()>& done)
    {
        // Asks the condition first, so one that already holds costs no poll. The leading :: is
        // needed: without it the name would find this member again instead of the free function.
        return done()
            || ::pollUntil(
                done, std::chrono::seconds(60), [] { g_dispatcher.poll(); }, std::chrono::milliseconds(0));
    }
};

TEST_F(PathTest, FindPathAnswersEachStatus)
{
    // Ground lies on x and y 95 to 105, so the goal at x 107 below stands two columns outside it.
    groundSquare(95, 95, 105, 105);
    const Position goal(103, 100, 7);
    g_map.addThing(creature(7), Position(104, 104, 7));
    struct Case
    {
        const char* name;
        Position goal;
        int maxComplexity;
        int flags;
        Qrv::PathFindResult status;
        // Length the path must have; the failing cases expect 0, since a refused search hands back
        // an empty path.
        size_t steps;
    };
    // The goal at (103, 100) is three straight steps away. The creature's square at (104, 104)
    // takes eight, four east and four south, because two straight steps are cheaper than one
    // diagonal.
    const std::vector<Case> cases {
        { "same position", Centre, 1000, 0, Qrv::PathFindResultSamePosition, 0 },
        { "another floor", Position(100, 100, 6), 1000, 0, Qrv::PathFindResultImpossible, 0 },
        { "found", goal, 1000, 0, Qrv::PathFindResultOk, 3 },
        { "no complexity", goal, 0, 0, Qrv::PathFindResultTooFar, 0 },
        { "little complexity", goal, 5, 0, Qrv::PathFindResultTooFar, 0 },
        { "goal without tile", Position(107, 100, 7), 1000, 0, Qrv::PathFindResultNoWay, 0 },
        { "goal with a creature", Position(104, 104, 7), 1000, 0, Qrv::PathFindResultNoWay, 0 },
        { "creature ignored", Position(104, 104, 7), 1000, Qrv::PathFindIgnoreCreatures, Qrv::PathFindResultOk, 8 },
    };
    for (const Case& c : cases) {
        const auto [path, status] = g_map.findPath(Centre, c.goal, c.maxComplexity, c.flags);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(path.size(), c.steps) << c.name;
        // The end of the path is compared for found paths only: walking an empty one would stop at
        // Centre and not at the goal.
        if (status == Qrv::PathFindResultOk) {
            EXPECT_EQ(walk(Centre, path), c.goal) << c.name;
        }
    }
}

TEST_F(PathTest, FindPathPricesStepsAndObstacles)
{
    // Grass costs 1.5 a straight step and 4.5 a diagonal one: two straight steps are cheaper.
    groundSquare(95, 95, 105, 105);
    // The goal is the diagonal neighbour: two straight steps cost 2 x 1.5 = 3, the single diagonal
    // one 4.5.
    auto [path, status] = g_map.findPath(Centre, Position(101, 101, 7), 1000, 0);
    ASSERT_EQ(status, Qrv::PathFindResultOk);
    ASSERT_EQ(path.size(), 2u);
    // Values below 4 are the four straight directions, so neither step may be a diagonal.
    EXPECT_TRUE(path[0] < 4 && path[1] < 4);

    // A wall across column 102 but for its end: the way goes round, unless walls may be entered.
    for (int y = 95; y <= 104; ++y)
        g_map.addThing(item(Blocking), Position(102, y, 7));
    // The one gap is (102, 105), five rows below both ends. Going down and up again takes at least
    // ten steps even with diagonals, so the bound of 8 holds for whichever mix is chosen.
    std::tie(path, status) = g_map.findPath(Centre, Position(104, 100, 7), 1000, 0);
    ASSERT_EQ(status, Qrv::PathFindResultOk);
    EXPECT_GT(path.size(), 8u);
    EXPECT_EQ(walk(Centre, path), Position(104, 100, 7));
    // Now the wall tile at (102, 100) may be entered, and the straight line of four steps is the
    // answer.
    std::tie(path, status) = g_map.findPath(Centre, Position(104, 100, 7), 1000, Qrv::PathFindAllowNonWalkable);
    EXPECT_EQ(path.size(), 4u);

    // A creature in the way blocks unless flag 2 or 16 lets it.
    g_map.addThing(creature(9), Position(101, 97, 7));
    // A second wall fills column 101 except for row 97, where the creature stands. Its square is
    // then the one gap between Centre and everything east of it.
    for (int y = 95; y <= 105; ++y) {
        if (y != 97)
            g_map.addThing(item(Blocking), Position(101, y, 7));
    }
    EXPECT_EQ(g_map.findPath(Centre, Position(103, 97, 7), 1000, 0).second, Qrv::PathFindResultNoWay);
    // Passing the creature leads to (101, 97), which touches column 102 in rows 96 to 98 only.
    // These are walled, and the gap at row 105 is out of reach behind the second wall.
    EXPECT_EQ(g_map.findPath(Centre, Position(103, 97, 7), 1000, Qrv::PathFindAllowCreatures).second,
        Qrv::PathFindResultNoWay)
        << "the wall at 102 is still there";
    for (const int flags : { Qrv::PathFindAllowCreatures | Qrv::PathFindAllowNonWalkable,
             Qrv::PathFindIgnoreCreatures | Qrv::PathFindAllowNonWalkable })
        EXPECT_EQ(g_map.findPath(Centre, Position(103, 97, 7), 1000, flags).second, Qrv::PathFindResultOk) << flags;
}

TEST_F(PathTest, AGoalThatCannotBeWalkedOnIsReachedOnlyWithFlag8)
{
    // A wall tile two steps east, a lever-like goal; a goal without a tile stays refused.
    groundSquare(95, 95, 105, 105);
    // Here the goal itself is the obstacle, with open ground on the way to it.
    const Position wall(102, 100, 7);
    g_map.addThing(item(Blocking), wall);
    EXPECT_EQ(g_map.findPath(Centre, wall, 1000, 0).second, Qrv::PathFindResultNoWay);
    const auto [path, status] = g_map.findPath(Centre, wall, 1000, Qrv::PathFindAllowNonWalkable);
    ASSERT_EQ(status, Qrv::PathFindResultOk);
    EXPECT_EQ(walk(Centre, path), wall);
    // The flag lifts the ban on unwalkable tiles but does not stand in for a tile that does not
    // exist.
    EXPECT_EQ(g_map.findPath(Centre, Position(107, 100, 7), 1000, Qrv::PathFindAllowNonWalkable).second,
        Qrv::PathFindResultNoWay);
}

TEST_F(PathTest, FindPathCrossesUnseenPositionsOnlyWhenAllowed)
{
    // The aware range ends at x 109; beyond it the minimap knows nothing.
    groundSquare(100, 100, 109, 100, ColouredGround);
    const Position goal(120, 100, 7);
    // Counted before the searches, so that the comparison below shows that looking up unknown
    // positions creates no minimap block.
    const size_t blocks = minimapBlocks();
    EXPECT_EQ(g_map.findPath(Centre, goal, 10000, 0).second, Qrv::PathFindResultNoWay);
    const auto [path, status] = g_map.findPath(Centre, goal, 10000, Qrv::PathFindAllowNotSeenTiles);
    ASSERT_EQ(status, Qrv::PathFindResultOk);
    // From x 100 to x 120 in one row: twenty steps east, the first nine over real tiles and the
    // rest over unseen positions.
    EXPECT_EQ(path, Directions(20, Qrv::East));
    EXPECT_EQ(minimapBlocks(), blocks);

    // What the minimap calls unwalkable refuses the goal there.
    g_minimap.updateTile(goal, MinimapTile { 5, 255, 10 });
    // The same search succeeded a moment ago; just the minimap entry written for the goal has
    // changed, so the refusal comes from it.
    EXPECT_EQ(g_map.findPath(Centre, goal, 10000, Qrv::PathFindAllowNotSeenTiles).second, Qrv::PathFindResultNoWay);
    // unless unwalkable positions may be entered.
    EXPECT_EQ(
        g_map.findPath(Centre, goal, 10000, Qrv::PathFindAllowNotSeenTiles | Qrv::PathFindAllowNonWalkable).second,
        Qrv::PathFindResultOk);
}

TEST_F(PathTest, FindEveryPathFloodsWithItsOptions)
{
    groundSquare(90, 90, 109, 107, ColouredGround);
    using Record = std::tuple<int, int, int, std::string>;

    // The result is keyed by "x,y,z" text. One step gives the start and its eight neighbours, nine
    // records.
    auto all = g_map.findEveryPath(Centre, 1, {});
    EXPECT_EQ(all.size(), 9u);
    // A record holds the cost, the number of steps, the direction of the last step and the key of
    // the position before. The start has no step behind it, hence -1 and an empty key. Reading
    // with [] inserts a missing key, so the size is compared first.
    EXPECT_EQ(all["100,100,7"], (Record { 0, 0, -1, "" }));
    EXPECT_EQ(all["101,100,7"], (Record { 100, 1, Qrv::East, "100,100,7" }));
    EXPECT_EQ(all["101,99,7"], (Record { 300, 1, Qrv::NorthEast, "100,100,7" }));

    // Two steps on, the diagonal is reached again more cheaply by two straight steps; that makes
    // it a two-step position, so the corners beyond it are never reached.
    all = g_map.findEveryPath(Centre, 2, {});
    // The 5 x 5 square without its four corners: 25 - 4 = 21. For example (101, 99) drops from 300
    // in one step to 200 in two, which uses up the limit before (102, 98) can be tried.
    EXPECT_EQ(all.size(), 21u);
    EXPECT_FALSE(all.contains("102,98,7"));
    EXPECT_EQ(std::get<0>(all["101,99,7"]), 200);
    EXPECT_EQ(std::get<1>(all["101,99,7"]), 2);
    EXPECT_EQ(all["102,100,7"], (Record { 200, 2, Qrv::East, "101,100,7" }));

    // The greatest step count among the records tells how far a flood went, whatever its shape.
    const auto maxSteps = [](const Map::EveryPathResult& result) {
        int steps = 0;
        for (const auto& [key, record] : result)
            steps = std::max(steps, std::get<1>(record));
        return steps;
    };
    // The limit of 20 steps would allow far more; the destination two tiles east is what stops the
    // flood at 2.
    all = g_map.findEveryPath(Centre, 20, { { "destination", "102,100,7" } });
    EXPECT_TRUE(all.contains("102,100,7"));
    EXPECT_EQ(maxSteps(all), 2) << "the flood ends at the destination";
    all = g_map.findEveryPath(Centre, 20, { { "destination", "102,100,7" }, { "marginMin", "" } });
    EXPECT_EQ(maxSteps(all), 6) << "a margin goes on four steps past it";
    all = g_map.findEveryPath(Centre, 1, { { "destination", "102,100" } });
    EXPECT_EQ(all.size(), 9u) << "two numbers are no destination";
    // With costs ignored the first field counts steps, so three diagonal steps to (103, 103) cost
    // the same 3 as three straight ones to (103, 100).
    all = g_map.findEveryPath(Centre, 3, { { "ignoreCost", "1" } });
    EXPECT_EQ(std::get<0>(all["103,100,7"]), 3);
    EXPECT_EQ(std::get<0>(all["103,103,7"]), 3);
    // The value is a position followed by a distance. The distance of 2 ends the flood although
    // five steps are allowed.
    all = g_map.findEveryPath(Centre, 5, { { "maxDistanceFrom", "100,100,7,2" } });
    EXPECT_EQ(maxSteps(all), 2);

    // A creature's square is priced at +100 and never passed.
    g_map.addThing(creature(5), Position(101, 100, 7));
    all = g_map.findEveryPath(Centre, 1, {});
    EXPECT_FALSE(all.contains("101,100,7"));
    // The creature's square gets a record of its own, but the flood does not go on from it.
    all = g_map.findEveryPath(Centre, 2, { { "ignoreLastCreature", "true" } });
    EXPECT_EQ(all["101,100,7"], (Record { 100, 1, Qrv::East, "100,100,7" }));
    // The fourth field names the position a record was reached from; finding the creature's square
    // there would mean that a path leads through it.
    for (const auto& [key, record] : all)
        EXPECT_NE(std::get<3>(record), "101,100,7") << key;
    all = g_map.findEveryPath(Centre, 1, { { "ignoreLastCreature", "0" }, { "ignoreCreatures", "1" } });
    EXPECT_EQ(all["101,100,7"], (Record { 100, 1, Qrv::East, "100,100,7" }));
}

TEST_F(PathTest, ScriptsGetBothResultsAndCastErrors)
{
    groundSquare(95, 95, 105, 105);
    // The pair of path and status arrives in Lua as two results, and a record as a table counted
    // from 1. Malformed numbers (a letter, an empty field, a plus sign, a double minus) must raise
    // an error that pcall catches, not be read as some number.
    run(R"lua(
local path, result = g_map.findPath({x = 100, y = 100, z = 7}, {x = 102, y = 100, z = 7}, 100, 0)
assert(result == 0 and #path == 2 and path[1] == 1 and path[2] == 1, tostring(result))
local none, same = g_map.findPath({x = 100, y = 100, z = 7}, {x = 100, y = 100, z = 7}, 100, 0)
assert(same == 1 and #none == 0)
local all = g_map.findEveryPath({x = 100, y = 100, z = 7}, 1, {destination = '101,100,7'})
local start = all['100,100,7']
assert(start[1] == 0 and start[2] == 0 and start[3] == -1 and start[4] == '')
for _, bad in ipairs({'1,x,7', '1,,7', '1,2,3,+4', '--1,2,3'}) do
  local ok, err = pcall(g_map.findEveryPath, {x = 100, y = 100, z = 7}, 1, {maxDistanceFrom = bad})
  assert(not ok and tostring(err):find('failed to cast value', 1, true), bad .. ': ' .. tostring(err))
end
)lua");
}

TEST_F(PathTest, FindPathAsyncAnswersThroughTheDispatcher)
{
    groundSquare(95, 95, 105, 105);
    struct Case
    {
        const char* name;
        Position goal;
        Qrv::PathFindResult status;
    };
    // Another floor is answered with NoWay here, while findPath answers the same question with
    // Impossible.
    const std::vector<Case> cases {
        { "found", Position(103, 100, 7), Qrv::PathFindResultOk },
        { "same position", Centre, Qrv::PathFindResultSamePosition },
        { "goal without tile", Position(107, 100, 7), Qrv::PathFindResultNoWay },
        { "another floor", Position(103, 100, 6), Qrv::PathFindResultNoWay },
        // Through positions nobody has seen the answer leads as far as the seen ones go.
        { "unseen goal", Position(200, 100, 7), Qrv::PathFindResultOk },
    };
    const size_t blocks = minimapBlocks();
    for (const Case& c : cases) {
        // The callback writes to this local by reference, so the loop waits for the answer before
        // it goes on to the next case.
        PathFindResultPtr answer;
        g_map.findPathAsync(Centre, c.goal, [&answer](const PathFindResultPtr& result) { answer = result; });
        ASSERT_TRUE(pollUntil([&answer] { return answer != nullptr; })) << c.name;
        EXPECT_EQ(answer->status, c.status) << c.name;
        EXPECT_EQ(answer->start, Centre) << c.name;
        EXPECT_EQ(answer->destination, c.goal) << c.name;
        if (c.status == Qrv::PathFindResultOk) {
            // For the goal at x 200 the path ends on (105, 100), the last tile with ground, five
            // steps from Centre.
            EXPECT_EQ(walk(Centre, answer->path), c.goal.x == 200 ? Position(105, 100, 7) : c.goal) << c.name;
        } else {
            EXPECT_TRUE(answer->path.empty()) << c.name;
        }
    }
    EXPECT_EQ(minimapBlocks(), blocks) << "searches make no block";
}

TEST_F(PathTest, AsyncSearchesRunWhileTheLogicThreadChangesTheWorld)
{
    groundSquare(92, 94, 108, 106);
    // Creates the block that the updates at x 150 to 159 fall into before the blocks are counted;
    // otherwise the loop itself would change the count.
    g_minimap.updateTile(Position(150, 100, 7), MinimapTile { 1, 12, 10 });
    const size_t blocks = minimapBlocks();
    constexpr int Searches = 1000;
    // Plain integers are enough: the callbacks run inside poll, on the thread that also reads the
    // counters.
    int answered = 0;
    int found = 0;
    for (int i = 0; i < Searches; ++i) {
        // Odd rounds ask for a goal on the ground, rows 100 to 104 of column 105; even rounds ask
        // for unseen positions from x 130 to 168.
        const Position goal = i % 2 ? Position(105, 100 + i % 5, 7) : Position(130 + i % 40, 100, 7);
        g_map.findPathAsync(Centre, goal, [&](const PathFindResultPtr& result) {
            ++answered;
            found += result->status == Qrv::PathFindResultOk;
        });
        // Tiles come and go in the searched area; the minimap hears of each and of far updates.
        const Position wall(103, 95 + i % 10, 7);
        // Odd rounds wall up rows 96, 98 and so on to 104 of column 103; even rounds empty rows 95
        // to 103 between them. Round 3 walls (103, 98), round 4 empties (103, 99).
        if (i % 2)
            g_map.addThing(item(Blocking), wall);
        else
            g_map.cleanTile(wall);
        g_minimap.updateTile(Position(150 + i % 10, 100, 7), MinimapTile { 1, static_cast<uint8_t>(i), 10 });
        // Polling in each round delivers answers between the changes, while later searches are
        // still under way.
        g_dispatcher.poll();
    }
    ASSERT_TRUE(pollUntil([&answered] { return answered == Searches; }));
    // How many searches succeed depends on which state of the tiles each one meets, so no exact
    // number can be expected.
    EXPECT_GT(found, 0);
    EXPECT_EQ(minimapBlocks(), blocks) << "searches make no block";
}

} // namespace
