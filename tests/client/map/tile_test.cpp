// Tiles: the stack order by priority, explicit positions and versions, the stack limit as an
// ordinary removal, elevation, walkability, the countdown and the two Lua events.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <client/core/gamefeatures.h>
#include <framework/luaengine/luainterface.h>

#include "mapfixture.h"

using namespace maptest;
using namespace objectstest;

namespace {

class TileTest : public MapTest
{
protected:
    // Pushes the tile to scripts as T, recording its events in EVENTS as "add <id>" and
    // "remove <id>".
    static void watch(const TilePtr& tile)
    {
        push_luavalue(tile);
        g_lua.setGlobal("T");
        run(R"lua(
EVENTS = {}
function T.onAddThing(tile, thing) EVENTS[#EVENTS + 1] = 'add ' .. thing:getId() end
function T.onRemoveThing(tile, thing) EVENTS[#EVENTS + 1] = 'remove ' .. thing:getId() end
)lua");
    }
    static std::vector<std::string> events()
    {
        run("R = table.concat(EVENTS, ',')");
        g_lua.getGlobal("R");
        const std::string joined = g_lua.popString();
        std::vector<std::string> seen;
        size_t start = 0;
        while (!joined.empty() && start <= joined.size()) {
            const size_t comma = std::min(joined.find(',', start), joined.size());
            seen.push_back(joined.substr(start, comma - start));
            start = comma + 1;
        }
        return seen;
    }
};

TEST_F(TileTest, StackOrderFollowsPriorityPositionAndVersion)
{
    struct Step
    {
        std::string label;
        int stackPos;
    };
    struct Case
    {
        uint16_t version;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        { 854,
            { { "ground", -1 }, { "border1", -1 }, { "border2", -1 }, { "creature1", -1 }, { "item1", -1 },
                { "item2", -1 } },
            { "ground", "border1", "border2", "creature1", "item2", "item1" } },
        { 853, { { "ground", -1 }, { "creature1", -1 }, { "creature2", -1 } }, { "ground", "creature2", "creature1" } },
        { 854, { { "ground", -1 }, { "creature1", -1 }, { "creature2", -1 } }, { "ground", "creature1", "creature2" } },
        { 854, { { "item1", -2 }, { "item2", -2 }, { "ground", -2 } }, { "ground", "item1", "item2" } },
        { 854, { { "item1", -1 }, { "item2", 255 }, { "ground", -1 } }, { "ground", "item2", "item1" } },
        { 854, { { "ground", -1 }, { "item1", -1 }, { "item2", -1 }, { "top", 7 } },
            { "ground", "item2", "item1", "top" } },
        { 854, { { "ground", -1 }, { "item1", -1 }, { "top", 0 } }, { "top", "ground", "item1" } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.version);
        g_game.setClientVersion(test.version);
        const auto tile = std::make_shared<Tile>(Position(100, 100, 7));
        std::map<ThingPtr, std::string> names;
        uint32_t nextCreature = 1;
        for (const Step& step : test.steps) {
            ThingPtr thing;
            if (step.label == "ground")
                thing = item(Ground);
            else if (step.label.starts_with("border"))
                thing = item(Border);
            else if (step.label.starts_with("creature"))
                thing = creature(nextCreature++);
            else if (step.label == "top")
                thing = item(Top);
            else
                thing = item(Sword);
            names[thing] = step.label;
            tile->addThing(thing, step.stackPos);
        }
        std::vector<std::string> order;
        for (size_t i = 0; i < tile->getThings().size(); ++i) {
            order.push_back(names[tile->getThings()[i]]);
            EXPECT_EQ(tile->getThings()[i]->getStackPos(), static_cast<int>(i));
            EXPECT_EQ(tile->getThings()[i]->getPosition(), tile->getPosition());
        }
        EXPECT_EQ(order, test.expected);
        const auto creatures = tile->getCreatures();
        for (size_t i = 1; i < creatures.size(); ++i)
            EXPECT_LT(creatures[i - 1]->getStackPos(), creatures[i]->getStackPos());
    }
}

TEST_F(TileTest, StackLimitRemovesTheSurplusAsAnOrdinaryRemoval)
{
    g_game.enableTileThingLuaCallback(true);
    const TilePtr& tile = g_map.getOrCreateTile(Position(100, 100, 7));
    watch(tile);
    tile->addThing(item(Ground), -1);
    for (int i = 0; i < 10; ++i)
        tile->addThing(item(static_cast<uint16_t>(200 + i)), -1);
    ASSERT_EQ(tile->getThingCount(), 11);
    // A new common item goes in just above the ground, which pushes this one to index 10.
    const ThingPtr surplus = tile->getThing(9);
    tile->addThing(item(300), -1);

    EXPECT_EQ(tile->getThingCount(), 11);
    EXPECT_EQ(tile->getThingStackPos(surplus), -1);
    std::vector<std::string> seen = events();
    ASSERT_EQ(seen.size(), 13u);
    EXPECT_EQ(seen[11], "remove " + std::to_string(surplus->getId()));
    EXPECT_EQ(seen[12], "add 300");

    // A newcomer placed at the limit is the surplus itself: it is taken off and never announced.
    const ItemPtr late = item(301);
    tile->addThing(late, 10);
    EXPECT_EQ(tile->getThingCount(), 11);
    EXPECT_EQ(tile->getThingStackPos(late), -1);
    seen = events();
    EXPECT_EQ(seen.back(), "remove 301");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "add 301"), 0);

    // With the switch off scripts hear nothing.
    g_game.enableTileThingLuaCallback(false);
    tile->addThing(item(302), -1);
    EXPECT_EQ(events().size(), seen.size());
}

TEST_F(TileTest, EveryThingKeepsItsIndexAsTheStackChanges)
{
    // Things put at explicit places, by priority, at the limit and above it, then taken out of the
    // middle and the bottom: after each change every thing's stack position is its index and the
    // newcomer stands where the stack holds it.
    const TilePtr& tile = g_map.getOrCreateTile(Position(100, 100, 7));
    const auto expectIndices = [&](const std::string& step) {
        SCOPED_TRACE(step);
        for (int i = 0; i < tile->getThingCount(); ++i)
            EXPECT_EQ(tile->getThing(i)->getStackPos(), i);
    };
    tile->addThing(item(Ground), -1);
    for (int i = 0; i < 9; ++i)
        tile->addThing(item(static_cast<uint16_t>(200 + i)), i % 2 ? -1 : 255);
    expectIndices("filled to ten");
    const ItemPtr border = item(Border);
    tile->addThing(border, -1);
    EXPECT_EQ(border->getStackPos(), 1);
    expectIndices("a border above the ground");

    // Eleven things: a twelfth asked for at index 11 pushes out the thing at index 10, which stood
    // below it, and comes to stand there itself.
    ASSERT_EQ(tile->getThingCount(), 11);
    const ThingPtr below = tile->getThing(10);
    const ItemPtr above = item(300);
    tile->addThing(above, 11);
    EXPECT_EQ(tile->getThingCount(), 11);
    EXPECT_EQ(tile->getThingStackPos(below), -1);
    EXPECT_EQ(tile->getThingStackPos(above), 10);
    EXPECT_EQ(above->getStackPos(), 10);
    EXPECT_EQ(above->getPosition(), tile->getPosition());
    expectIndices("past the limit");

    EXPECT_TRUE(g_map.removeThing(tile->getThing(5)));
    expectIndices("one from the middle");
    EXPECT_TRUE(g_map.removeThing(tile->getThing(0)));
    expectIndices("the ground");
    EXPECT_EQ(above->getStackPos(), 8);
}

TEST_F(TileTest, ScriptsHearingOfTheSurplusSeeEveryThingAtItsIndex)
{
    // The surplus goes while the newcomer stands below it: the script that hears of its removal
    // finds the things the newcomer pushed up numbered as they stand. The newcomer itself is not
    // placed yet (it answers for where it was before).
    g_game.enableTileThingLuaCallback(true);
    const TilePtr& tile = g_map.getOrCreateTile(Position(100, 100, 7));
    tile->addThing(item(Ground), -1);
    for (int i = 0; i < 10; ++i)
        tile->addThing(item(static_cast<uint16_t>(200 + i)), -1);
    push_luavalue(tile);
    g_lua.setGlobal("T");
    run(R"lua(
MISPLACED = {}
function T.onRemoveThing(tile, thing)
  for i, placed in ipairs(tile:getThings()) do
    if placed:getId() ~= 300 and placed:getStackPos() ~= i - 1 then MISPLACED[#MISPLACED + 1] = (i - 1) .. ':' .. placed:getStackPos() end
  end
end
)lua");
    const ItemPtr newcomer = item(300);
    tile->addThing(newcomer, 3);
    run("R = table.concat(MISPLACED, ',') MISPLACED = nil");
    g_lua.getGlobal("R");
    EXPECT_EQ(g_lua.popString(), "");
    EXPECT_EQ(newcomer->getStackPos(), 3);
    EXPECT_EQ(tile->getThingCount(), 11);
}

TEST_F(TileTest, TheSelectionIsChosenAnewAfterEveryChange)
{
    // The filtered selection takes the lowest shown common item. A thing hidden since the last change
    // is passed over at the next one, wherever the newcomer lands: the choice is not the last one
    // shifted along.
    Tile tile(Position(100, 100, 7));
    tile.addThing(item(Ground), -1);
    EXPECT_EQ(tile.getHighlightedStackPos(), -1);
    const ItemPtr first = item(Sword);
    tile.addThing(first, -1);
    tile.select(SelectFiltered);
    EXPECT_EQ(tile.getHighlightedStackPos(), 1);
    EXPECT_TRUE(first->isMarked());

    struct Step
    {
        std::string label;
        std::function<void()> change;
        int highlighted;
        std::vector<int> marked; // the indices marked after the change
    };
    const ItemPtr second = item(Sword);
    const ItemPtr third = item(Sword);
    const std::vector<Step> steps = {
        // Below the highlighted item: the newcomer is the lowest and is taken.
        { "below", [&] { tile.addThing(second, -1); }, 1, { 1 } },
        // Above it: the choice stays.
        { "above", [&] { tile.addThing(third, 7); }, 1, { 1 } },
        // The chosen item hidden, then a border added under everything: the next shown item is
        // taken, two above the old choice.
        { "hidden",
            [&] {
                second->setDrawable(false);
                tile.addThing(item(Border), -1);
            },
            3, { 3 } },
        // The chosen item removed: the one above it moves down into the choice.
        { "removed", [&] { tile.removeThing(first); }, 3, { 3 } },
        { "shown again",
            [&] {
                second->setDrawable(true);
                tile.removeThing(third);
            },
            2, { 2 } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        step.change();
        EXPECT_EQ(tile.getHighlightedStackPos(), step.highlighted);
        std::vector<int> marked;
        for (int i = 0; i < tile.getThingCount(); ++i) {
            if (tile.getThing(i)->isMarked())
                marked.push_back(i);
        }
        EXPECT_EQ(marked, step.marked);
    }
    EXPECT_FALSE(first->isMarked());
    EXPECT_FALSE(third->isMarked());

    // An emptied stack has nothing chosen.
    while (!tile.isEmpty())
        tile.removeThing(tile.getThing(0));
    EXPECT_EQ(tile.getHighlightedStackPos(), -1);
    EXPECT_FALSE(second->isMarked());
}

TEST_F(TileTest, ScriptsTurnTheTileEventsOnAndOff)
{
    const TilePtr& tile = g_map.getOrCreateTile(Position(100, 100, 7));
    watch(tile);
    run("g_game.enableTileThingLuaCallback(true) assert(g_game.isTileThingLuaCallbackEnabled())");
    tile->addThing(item(Ground), -1);
    run("g_game.enableTileThingLuaCallback(false) assert(not g_game.isTileThingLuaCallbackEnabled())");
    tile->addThing(item(Sword), -1);
    EXPECT_EQ(events(), (std::vector<std::string> { "add 100" }));
}

TEST_F(TileTest, CleanRemovesBottomFirstAndKeepsTextAndTimer)
{
    g_game.enableTileThingLuaCallback(true);
    const TilePtr& tile = g_map.getOrCreateTile(Position(100, 100, 7));
    tile->addThing(item(Ground), -1);
    tile->addThing(item(Sword), -1);
    tile->addThing(creature(5), -1);
    tile->setText("sign", Color::red);
    tile->setTimer(1000, Color::blue);
    watch(tile);

    tile->clean();
    EXPECT_EQ(events(), (std::vector<std::string> { "remove 100", "remove 5", "remove 106" }));
    EXPECT_TRUE(tile->isEmpty());
    EXPECT_EQ(tile->getFlags(), 0u);
    EXPECT_FALSE(tile->hasCreatures());
    EXPECT_EQ(tile->getText(), "sign");
    EXPECT_EQ(tile->getTimer(), 1000);
}

TEST_F(TileTest, AQuietCleanLetsAHeldItemGoUnmarkedAndTakesBackTheOthers)
{
    // No script hears of the tile's things: its items go at once. The one a script still holds leaves
    // the stack as an ordinary removal leaves it; the others come back as the next items made.
    g_game.enableTileThingLuaCallback(false);
    const auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    ItemPtr ground = item(Ground);
    const ItemPtr held = item(Sword);
    ItemPtr coins = item(Coins);
    const std::vector<const Item*> free = { ground.get(), coins.get() };
    tile->addThing(std::move(ground), -1);
    tile->addThing(held, -1);
    tile->addThing(std::move(coins), -1);
    held->setMarked(Color::yellow);

    tile->clean();
    EXPECT_TRUE(tile->isEmpty());
    EXPECT_EQ(tile->getFlags(), 0u);
    EXPECT_FALSE(held->isMarked());
    EXPECT_EQ(held->getMapPosition(), Position(100, 100, 7));
    for (int i = 0; i < 2; ++i) {
        const ItemPtr next = Item::create(Coins);
        EXPECT_NE(next.get(), held.get());
        EXPECT_NE(std::find(free.begin(), free.end(), next.get()), free.end());
        EXPECT_FALSE(next->isMarked());
    }
}

TEST_F(TileTest, ElevationIsCappedAndRecountedOnRemoval)
{
    const auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    tile->addThing(item(Ground), -1);
    const ItemPtr first = item(Elevated);
    tile->addThing(first, -1);
    EXPECT_EQ(tile->getDrawElevation(), 24);
    tile->addThing(item(Elevated), -1);
    EXPECT_TRUE(tile->hasElevation(2));
    EXPECT_TRUE(tile->hasFlag(ElevatedBelow));

    tile->removeThing(first);
    EXPECT_TRUE(tile->hasElevation(1));
    EXPECT_FALSE(tile->hasElevation(2));
    EXPECT_EQ(tile->getDrawElevation(), 24);
    EXPECT_FALSE(tile->hasFlag(ElevatedBelow));
}

TEST_F(TileTest, AfterEachRemovalTheFlagsAreThoseOfTheStackThatStays)
{
    // Every thing of a mixed stack removed in turn: the flag word and the elevation count are those
    // of a tile that got the remaining things bottom first.
    const std::vector<uint16_t> ids = { Ground, Border, Elevated, Bottom, Wall, Top, Torch, Blocking, Elevated, Coins };
    for (size_t removed = 0; removed <= ids.size(); ++removed) {
        SCOPED_TRACE(removed);
        const auto tile = std::make_shared<Tile>(Position(100, 100, 7));
        std::vector<ThingPtr> stack;
        for (const uint16_t id : ids) {
            stack.push_back(item(id));
            tile->addThing(stack.back(), tile->getThingCount());
        }
        // The creature stands above the items.
        stack.push_back(creature(1));
        tile->addThing(stack.back(), tile->getThingCount());
        ASSERT_EQ(tile->getThingCount(), static_cast<int>(stack.size()));

        ASSERT_TRUE(tile->removeThing(stack[removed]));
        stack.erase(stack.begin() + static_cast<ptrdiff_t>(removed));
        const auto fresh = std::make_shared<Tile>(Position(100, 100, 7));
        for (const ThingPtr& thing : stack)
            fresh->addThing(thing, fresh->getThingCount());
        EXPECT_EQ(tile->getFlags(), fresh->getFlags());
        for (int elevation = 1; elevation <= 3; ++elevation)
            EXPECT_EQ(tile->hasElevation(elevation), fresh->hasElevation(elevation));
        EXPECT_EQ(tile->getCreatures(), fresh->getCreatures());
    }
}

TEST_F(TileTest, AFilledAndCleanedStackKeepsItsFlagsAcrossRemovals)
{
    // Items appended by a fill and a stack emptied at once leave the same word after a removal as
    // items put one by one.
    const auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    for (const uint16_t id : std::vector<uint16_t> { Ground, Blocking, Elevated })
        ASSERT_TRUE(tile->appendFilled(item(id)));
    tile->settleFill();
    const ItemPtr sword = item(Sword);
    ASSERT_TRUE(tile->appendFilled(ThingPtr(sword)));
    tile->settleFill();
    ASSERT_TRUE(tile->removeThing(sword));
    EXPECT_TRUE(tile->hasFlag(NotWalkable));
    EXPECT_TRUE(tile->hasElevation(1));

    tile->clean();
    tile->addThing(item(Ground), -1);
    const ItemPtr coins = item(Coins);
    tile->addThing(coins, -1);
    ASSERT_TRUE(tile->removeThing(coins));
    EXPECT_FALSE(tile->hasFlag(NotWalkable));
    EXPECT_FALSE(tile->hasElevation(1));
    EXPECT_TRUE(tile->isWalkable(true));
}

TEST_F(TileTest, AnItemHungOnAWallTurnsToItsHook)
{
    const std::pair<uint16_t, int> walls[] = { { SouthHookWall, 1 }, { EastHookWall, 2 }, { Ground, 0 } };
    int x = 100;
    for (const auto& [wall, patternX] : walls) {
        const Position position(++x, 100, 7);
        g_map.addThing(item(wall), position);
        const ItemPtr hanging = item(objectstest::Hanging);
        g_map.addThing(hanging, position);
        EXPECT_EQ(hanging->getPatternX(), patternX) << wall;
    }
}

TEST_F(TileTest, WalkabilityAndGroundSpeed)
{
    struct Case
    {
        const char* name;
        std::function<void(Tile&)> fill;
        bool walkable;
        bool walkableIgnoringCreatures;
    };
    const std::vector<Case> cases = {
        { "no ground", [](Tile&) {}, false, false },
        { "ground", [](Tile& t) { t.addThing(item(Ground), -1); }, true, true },
        { "blocking item",
            [](Tile& t) {
                t.addThing(item(Ground), -1);
                t.addThing(item(Blocking), -1);
            },
            false, false },
        { "visible monster",
            [](Tile& t) {
                t.addThing(item(Ground), -1);
                t.addThing(creature(1), -1);
            },
            false, true },
        { "invisible monster",
            [](Tile& t) {
                t.addThing(item(Ground), -1);
                t.addThing(creature(1, true), -1);
            },
            true, true },
        { "invisible player",
            [](Tile& t) {
                t.addThing(item(Ground), -1);
                t.addThing(creature<Player>(1, true), -1);
            },
            false, true },
        { "passable monster",
            [](Tile& t) {
                t.addThing(item(Ground), -1);
                auto monster = creature(1);
                monster->setPassable(true);
                t.addThing(monster, -1);
            },
            true, true },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Tile tile(Position(100, 100, 7));
        test.fill(tile);
        EXPECT_EQ(tile.isWalkable(false), test.walkable);
        EXPECT_EQ(tile.isWalkable(true), test.walkableIgnoringCreatures);
    }
    Tile bare(Position(1, 1, 7));
    EXPECT_EQ(bare.getGroundSpeed(), 100);
    bare.addThing(item(Ground), -1);
    EXPECT_EQ(bare.getGroundSpeed(), 100);
}

TEST_F(TileTest, TopCreaturePrefersOthersToTheLocalPlayer)
{
    Tile tile(Position(100, 100, 7));
    const auto player = creature<LocalPlayer>(1);
    tile.addThing(item(Ground), -1);
    tile.addThing(player, -1);
    EXPECT_EQ(tile.getTopCreature(false), player);
    const auto monster = creature(2);
    tile.addThing(monster, -1);
    EXPECT_EQ(tile.getTopCreature(false), monster);
    tile.removeThing(monster);
    tile.addThing(monster, 1);
    EXPECT_EQ(tile.getTopCreature(false), monster);
}

TEST_F(TileTest, TimerRefusesPastItsCapAndNeverGoesBelowZero)
{
    Tile tile(Position(100, 100, 7));
    EXPECT_EQ(tile.getTimer(), 0);
    tile.setTimer(300000, Color::red);
    EXPECT_EQ(tile.getTimer(), 300000);
    pollAt(1000);
    tile.setTimer(300001, Color::blue);
    EXPECT_TRUE(m_log.contains("Max tile timer value is 300000 (300s)!", Fw::LogWarning));
    EXPECT_EQ(tile.getTimer(), 299000);
    EXPECT_EQ(tile.getTimerColor(), Color::red);
    pollAt(400000);
    EXPECT_EQ(tile.getTimer(), 0);
}

TEST_F(TileTest, SelectionMarksAndUnselectKeepsTheIndex)
{
    Tile tile(Position(100, 100, 7));
    tile.addThing(item(Ground), -1);
    const ItemPtr sword = item(Sword);
    tile.addThing(sword, -1);
    tile.select(SelectFull);
    EXPECT_TRUE(tile.isSelected());
    EXPECT_EQ(tile.getHighlightedStackPos(), 1);
    EXPECT_TRUE(sword->isMarked());
    tile.unselect();
    EXPECT_FALSE(sword->isMarked());
    EXPECT_EQ(tile.getHighlightedStackPos(), 1);
}

TEST_F(TileTest, CoverAnswersAreCachedPerFirstFloorUntilReset)
{
    const TilePtr& below = g_map.getOrCreateTile(Position(100, 100, 7));
    below->addThing(item(Ground), -1);
    const ItemPtr roof = item(FullGroundId);
    g_map.addThing(roof, Position(101, 101, 6));

    EXPECT_TRUE(below->isCovered(0));
    EXPECT_FALSE(below->isCovered(7));
    EXPECT_TRUE(below->isCompletelyCovered(0, false));
    g_map.removeThing(roof);
    // The answers stay until the cache is reset; a first floor below the roof never saw it.
    EXPECT_TRUE(below->isCovered(0));
    EXPECT_FALSE(below->isCovered(6) && below->isCovered(7));
    EXPECT_FALSE(below->isCompletelyCovered(0, true));
    EXPECT_FALSE(below->isCovered(0));

    // A creature on the tile is never hidden completely.
    g_map.addThing(item(FullGroundId), Position(101, 101, 6));
    below->addThing(creature(3), -1);
    EXPECT_FALSE(below->isCompletelyCovered(0, true));
    EXPECT_TRUE(below->isCovered(0));
}

// The tile keeps what each thing's type adds to its flags: a script that gives an item another id,
// or a creature another outfit, must still leave the flags the new type gives, and the stack order.
TEST_F(TileTest, ATypeChangedOnTheStackStillGivesTheRightFlags)
{
    const Position position(100, 100, 7);
    g_map.addThing(item(Ground), position);
    g_map.addThing(item(Sword), position);
    const ItemPtr coins = item(Coins);
    g_map.addThing(coins, position);
    const TilePtr& tile = g_map.getTile(position);
    ASSERT_TRUE(tile->isWalkable(true));

    run(R"lua(
local tile = g_map.getTile({x = 100, y = 100, z = 7})
for _, thing in ipairs(tile:getThings()) do
  if thing:getId() == 106 then thing:setId(112) end
end
)lua");
    // The flag word follows at the next rebuild, as for any change of a type.
    EXPECT_TRUE(g_map.removeThing(coins));
    EXPECT_FALSE(tile->isWalkable(true));
    EXPECT_TRUE(tile->hasFlag(NotWalkable));

    // An item turned into a bottom kind is placed as one: a new common item goes above it.
    const ItemPtr sword = std::static_pointer_cast<Item>(tile->getThing(1));
    sword->setId(Bottom);
    const ItemPtr top = item(Top);
    g_map.addThing(top, position);
    EXPECT_EQ(tile->getThingStackPos(top), 2);
    EXPECT_TRUE(g_map.removeThing(top));
    EXPECT_TRUE(tile->isWalkable(true));
    EXPECT_TRUE(tile->hasFlag(HasBottomItem));
    EXPECT_FALSE(tile->hasFlag(HasCommonItem));

    // A creature whose outfit becomes an elevated item's look overhangs its tile.
    const auto monster = creature(1);
    g_map.addThing(monster, position);
    const ItemPtr extra = item(Sword);
    g_map.addThing(extra, position);
    EXPECT_TRUE(g_map.removeThing(extra));
    EXPECT_FALSE(tile->hasFlag(Overhangs));
    Outfit look;
    look.setCategory(ThingCategoryItem);
    look.setAuxId(Elevated);
    monster->setOutfit(look, false);
    g_map.addThing(extra, position);
    EXPECT_TRUE(g_map.removeThing(extra));
    EXPECT_TRUE(tile->hasFlag(Overhangs));

    // A type changed in place (here by a script's setPathable) counts at the next rebuild too.
    EXPECT_TRUE(tile->isPathable());
    g_things.getThingType(Ground, ThingCategoryItem)->setPathable(false);
    g_map.addThing(extra, position);
    EXPECT_TRUE(g_map.removeThing(extra));
    EXPECT_FALSE(tile->isPathable());
}

TEST_F(TileTest, ScriptsReachTheTileThroughItsMethods)
{
    g_map.getOrCreateTile(Position(100, 100, 7))->addThing(item(Ground), -1);
    run(R"lua(
local tile = g_map.getTile({x = 100, y = 100, z = 7})
assert(tile and tile:getThingCount() == 1 and tile:getGround():getId() == 100)
local pos = tile:getPosition()
assert(pos.x == 100 and pos.y == 100 and pos.z == 7)
assert(tile:isWalkable(false) and not tile:isEmpty() and not tile:hasCreatures())
assert(tile:getThing(0):getTile():getThingCount() == 1)
assert(tile:getThing(5) == nil)
tile:setText('hello', 'red')
assert(tile:getText() == 'hello')
assert(#tile:getItems() == 1 and #tile:getThings() == 1 and #tile:getCreatures() == 0)
)lua");
}

} // namespace
