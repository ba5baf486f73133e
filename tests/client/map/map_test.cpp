// The map: tiles by position in 32-bit blocks, the null tile, awareness of positions and floors,
// the centre's moves and what they ask of the sound side, missiles, known creatures and what is
// dropped when the range moves.
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <client/core/gamefeatures.h>

#include <client/map/maplistener.h>

#include "mapfixture.h"

using namespace maptest;
using namespace objectstest;

namespace {

class MapTest_ : public MapTest
{
protected:
    // A known monster standing on a ground at the position, the centre at (100, 100, 7).
    static std::shared_ptr<Monster> placeMonster(const uint32_t id, const Position& position)
    {
        g_map.setCentralPosition(Position(100, 100, 7));
        const auto monster = creature(id);
        g_map.addCreature(monster);
        g_map.addThing(item(Ground), position);
        g_map.addThing(monster, position);
        return monster;
    }
};

TEST_F(MapTest_, TilesAreMadeOnlyWhenAskedAndNeverShareASlot)
{
    for (const Position& position : { Position(), Position(100, 100, 7), Position(100, 100, 16) }) {
        EXPECT_EQ(g_map.getTile(position), nullptr);
        EXPECT_EQ(g_map.getBlockCount(7), 0u);
    }
    EXPECT_EQ(g_map.getOrCreateTile(Position()), nullptr);
    EXPECT_EQ(g_map.getOrCreateTile(Position(100, 100, 16)), nullptr);

    const TilePtr first = g_map.getOrCreateTile(Position(100, 100, 7));
    ASSERT_TRUE(first);
    EXPECT_EQ(g_map.getBlockCount(7), 1u);
    EXPECT_EQ(g_map.getOrCreateTile(Position(100, 100, 7)), first);
    const TilePtr far = g_map.getOrCreateTile(Position(100, 1124, 7));
    ASSERT_TRUE(far);
    EXPECT_NE(far, first);
    EXPECT_EQ(g_map.getTile(Position(100, 100, 7)), first);
    EXPECT_EQ(g_map.getTile(Position(100, 1124, 7))->getPosition(), Position(100, 1124, 7));

    const TilePtr replaced = g_map.createTile(Position(100, 100, 7));
    EXPECT_NE(replaced, first);
    EXPECT_EQ(g_map.getTile(Position(100, 100, 7)), replaced);

    g_map.getOrCreateTile(Position(5, 5, 3));
    EXPECT_EQ(g_map.getTiles(7).size(), 2u);
    EXPECT_EQ(g_map.getTiles(-1).size(), 3u);
    EXPECT_TRUE(g_map.getTiles(16).empty());
}

TEST_F(MapTest_, AwarenessFollowsTheRangeAndTheFloors)
{
    g_map.setCentralPosition(Position(100, 100, 7));
    EXPECT_EQ(g_map.getAwareRange(), (AwareRange { 8, 6, 9, 7 }));
    const std::vector<std::pair<Position, bool>> cases = {
        { Position(92, 94, 7), true },
        { Position(109, 107, 7), true },
        { Position(101, 101, 6), true },
        { Position(91, 100, 7), false },
        { Position(110, 100, 7), false },
        { Position(99, 99, 8), false },
        { Position(100, 93, 7), false },
        { Position(100, 108, 7), false },
    };
    for (const auto& [position, aware] : cases)
        EXPECT_EQ(g_map.isAwareOfPosition(position), aware)
            << position.x << "," << position.y << "," << int(position.z);

    const std::vector<std::tuple<uint8_t, uint8_t, uint8_t>> floors = { { 7, 0, 7 }, { 10, 8, 12 }, { 14, 12, 15 } };
    for (const auto& [z, first, last] : floors) {
        g_map.setCentralPosition(Position(100, 100, z));
        EXPECT_EQ(g_map.getFirstAwareFloor(), first) << int(z);
        EXPECT_EQ(g_map.getLastAwareFloor(), last) << int(z);
    }
}

TEST_F(MapTest_, OnlyAJumpOfTheCentreAsksForASoundRefresh)
{
    struct Case
    {
        Position to;
        bool refresh;
    };
    g_map.setCentralPosition(Position(100, 100, 7));
    const std::vector<Case> cases = {
        { Position(101, 101, 7), false },
        { Position(101, 100, 7), false },
        { Position(103, 100, 7), true },
        { Position(103, 100, 6), true },
    };
    for (const Case& test : cases) {
        g_map.clearSoundRefreshRequest();
        g_map.setCentralPosition(test.to);
        EXPECT_EQ(g_map.isSoundRefreshRequested(), test.refresh) << test.to.x << "," << int(test.to.z);
    }
    g_map.setCentralPosition(Position());
    g_map.clearSoundRefreshRequest();
    g_map.setCentralPosition(Position(100, 100, 7));
    EXPECT_TRUE(g_map.isSoundRefreshRequested());
}

TEST_F(MapTest_, MovingTheCentreDropsWhatLeftTheRangeUnlessTilesAreKept)
{
    const auto monster = placeMonster(9, Position(95, 100, 7));
    g_map.addThing(item(Ground), Position(100, 100, 7));
    const TilePtr left = g_map.getTile(Position(95, 100, 7));
    ASSERT_EQ(left->getThingCount(), 2);

    g_map.setCentralPosition(Position(104, 100, 7));
    EXPECT_EQ(g_map.getTile(Position(95, 100, 7)), nullptr);
    EXPECT_TRUE(g_map.getTile(Position(100, 100, 7)));
    EXPECT_TRUE(left->isEmpty());
    EXPECT_EQ(g_map.getCreatureById(9), monster);

    g_gameFeatures.setFeature(Qrv::GameKeepUnawareTiles, true);
    g_map.setCentralPosition(Position(200, 200, 7));
    EXPECT_TRUE(g_map.getTile(Position(100, 100, 7)));
    g_gameFeatures.setFeature(Qrv::GameKeepUnawareTiles, false);
    g_map.setCentralPosition(Position(201, 200, 7));
    EXPECT_EQ(g_map.getTile(Position(100, 100, 7)), nullptr);
    EXPECT_EQ(g_map.getBlockCount(7), 0u);

    // The wide range keeps four times as much and looks past the aware floors.
    g_gameFeatures.setFeature(Qrv::GameWideAwareRange, true);
    g_map.addThing(item(Ground), Position(201 - 30, 200, 7));
    g_map.addThing(item(Ground), Position(199, 199, 9));
    g_map.addThing(item(Ground), Position(201 - 40, 200, 7));
    g_map.setCentralPosition(Position(201, 201, 7));
    EXPECT_TRUE(g_map.getTile(Position(201 - 30, 200, 7)));
    EXPECT_TRUE(g_map.getTile(Position(199, 199, 9)));
    EXPECT_EQ(g_map.getTile(Position(201 - 40, 200, 7)), nullptr);
    EXPECT_FALSE(g_map.isAwareOfPosition(Position(199, 199, 9)));

    g_map.removeCreatureById(0);
    g_map.removeCreatureById(9);
    EXPECT_EQ(g_map.getCreatureById(9), nullptr);
}

TEST_F(MapTest_, AThingComesBackToAPositionWhoseBlockWasDropped)
{
    // The map reaches the block of its last change again without a lookup; a block dropped with
    // the range, here one whose only tile was cleaned before, is made anew.
    g_map.setCentralPosition(Position(100, 100, 7));
    const Position position(100, 100, 7);
    const ItemPtr sword = item(Sword);
    g_map.addThing(sword, position);
    g_map.cleanTile(position);
    EXPECT_EQ(g_map.getTile(position), nullptr);
    g_map.setCentralPosition(Position(300, 300, 7));
    EXPECT_EQ(g_map.getBlockCount(7), 0u);
    EXPECT_FALSE(g_map.removeThing(sword));

    g_map.setCentralPosition(Position(100, 100, 7));
    g_map.addThing(sword, position);
    ASSERT_TRUE(g_map.getTile(position));
    EXPECT_EQ(g_map.getTile(position)->getThingStackPos(sword), 0);
    EXPECT_EQ(g_map.getBlockCount(7), 1u);
    EXPECT_TRUE(g_map.removeThing(sword));
    EXPECT_TRUE(g_map.getTile(position)->isEmpty());
}

TEST_F(MapTest_, ACleanOrAFillWhereTheBlockWasDroppedFindsNoOldTile)
{
    // The clean and the fill reach the block of the last change without a lookup; a block dropped
    // with the range since is not theirs to reach, and the minimap hears nothing of it.
    std::vector<std::pair<Position, MinimapTile>> minimap;
    g_map.setMinimapHook([&](const Position& p, const MinimapTile& record) { minimap.emplace_back(p, record); });
    g_map.setCentralPosition(Position(100, 100, 7));
    const Position position(100, 100, 7);
    const Position beside(101, 100, 7);
    g_map.addThing(item(Ground), position);
    // An empty position of a block the map holds.
    g_map.cleanTile(beside);
    ASSERT_EQ(minimap.size(), 2u);
    EXPECT_EQ(minimap.back().first, beside);
    EXPECT_EQ(minimap.back().second, (MinimapTile { 6, 255, 10 }));

    g_map.setCentralPosition(Position(300, 300, 7));
    EXPECT_EQ(g_map.getBlockCount(7), 0u);
    const size_t heard = minimap.size();
    g_map.cleanTile(beside);
    g_map.cleanTile(position);
    EXPECT_EQ(minimap.size(), heard);
    EXPECT_EQ(g_map.getBlockCount(7), 0u);
    EXPECT_EQ(g_map.getTile(position), nullptr);

    // A record's clean and fill make the block and the tile anew; the minimap hears of the new tile.
    g_map.setCentralPosition(Position(100, 100, 7));
    g_map.cleanTileToFill(position);
    g_map.beginTileFill(position);
    ThingPtr ground = item(Ground);
    g_map.addFilledThing(std::move(ground), 0);
    g_map.endTileFill();
    ASSERT_TRUE(g_map.getTile(position));
    EXPECT_EQ(g_map.getTile(position)->getThingCount(), 1);
    EXPECT_EQ(g_map.getBlockCount(7), 1u);
    ASSERT_EQ(minimap.size(), heard + 1);
    EXPECT_EQ(minimap.back().first, position);
    EXPECT_EQ(minimap.back().second, (MinimapTile { 1, 255, 10 }));
    g_map.setMinimapHook(nullptr);
}

TEST_F(MapTest_, WhatASessionLeavesIsCleanedAway)
{
    const auto monster = placeMonster(4, Position(100, 100, 7));
    const TilePtr tile = g_map.getTile(Position(100, 100, 7));
    g_map.addThing(std::make_shared<TestMissile>(), Position(100, 100, 7));

    g_map.cleanDynamicThings();
    EXPECT_EQ(g_map.getKnownCreatureCount(), 0u);
    EXPECT_EQ(tile->getThingStackPos(monster), -1);
    EXPECT_TRUE(g_map.getFloorMissiles(7).empty());
    EXPECT_TRUE(g_map.getTiles(-1).empty());
}

// A creature cleaned away mid-step lets go of the square it is drawn on at once, without waiting for
// events that may never run: the two held each other, and so outlived a map cleaned at shutdown.
TEST_F(MapTest_, ACreatureCleanedAwayMidStepLetsGoOfItsWalkingTile)
{
    const Position from(100, 100, 7);
    const Position to(101, 100, 7);
    g_map.addThing(item(Ground), from);
    const auto monster = placeMonster(5, to);
    monster->setSpeed(220);
    monster->walk(from, to);
    ASSERT_TRUE(monster->isWalking());
    ASSERT_NE(monster->getWalkingTile(), nullptr);
    const TilePtr walkingTile = g_map.getTile(monster->getWalkingTile()->getPosition());
    ASSERT_NE(walkingTile, nullptr);
    ASSERT_EQ(walkingTile->getWalkingCreatures().size(), 1u);

    g_map.cleanDynamicThings();
    EXPECT_FALSE(monster->isWalking());
    EXPECT_EQ(monster->getWalkingTile(), nullptr);
    EXPECT_TRUE(walkingTile->getWalkingCreatures().empty());
}

TEST_F(MapTest_, MissilesLiveInTheirFloorsListAndBadFloorsAreRefused)
{
    const auto missile = std::make_shared<TestMissile>();
    g_map.addThing(missile, Position(100, 100, 7));
    EXPECT_EQ(g_map.getFloorMissiles(7).size(), 1u);
    EXPECT_EQ(g_map.getTile(Position(100, 100, 7)), nullptr);
    EXPECT_TRUE(g_map.removeThing(missile));
    EXPECT_FALSE(g_map.removeThing(missile));

    const auto stray = std::make_shared<TestMissile>();
    g_map.addThing(stray, Position(100, 100, 16));
    EXPECT_TRUE(m_log.contains("missile at invalid position (100, 100, 16) refused", Fw::LogError));
    for (uint8_t z = 0; z <= 15; ++z)
        EXPECT_TRUE(g_map.getFloorMissiles(z).empty());

    // A centre past the highest floor is refused the same way and the old one stays.
    g_map.setCentralPosition(Position(100, 100, 7));
    g_map.setCentralPosition(Position(100, 100, 16));
    EXPECT_TRUE(m_log.contains("position (100, 100, 16) refused, the highest floor is 15", Fw::LogError));
    EXPECT_EQ(g_map.getCentralPosition(), Position(100, 100, 7));
}

TEST_F(MapTest_, AddRemoveAndCleanThroughTheMap)
{
    const Position position(100, 100, 7);
    g_map.addThing(item(0), position);
    EXPECT_EQ(g_map.getTile(position), nullptr);

    std::vector<std::pair<Position, MinimapTile>> minimap;
    g_map.setMinimapHook([&](const Position& p, const MinimapTile& record) { minimap.emplace_back(p, record); });
    g_map.addThing(item(Ground), position);
    const ItemPtr sword = item(Sword);
    g_map.addThing(sword, position);
    // The sword leaves the record as the ground made it: the minimap hears of it once.
    ASSERT_EQ(minimap.size(), 1u);
    EXPECT_EQ(minimap.back().second, (MinimapTile { 1, 255, 10 }));
    EXPECT_EQ(g_map.getThing(position, 1), sword);
    // A blocking item changes it, and taking it away changes it back.
    const ItemPtr blocking = item(Blocking);
    g_map.addThing(blocking, position);
    ASSERT_EQ(minimap.size(), 2u);
    EXPECT_EQ(minimap.back().second, (MinimapTile { 5, 255, 10 }));
    EXPECT_TRUE(g_map.removeThing(blocking));
    ASSERT_EQ(minimap.size(), 3u);
    EXPECT_EQ(minimap.back().second, (MinimapTile { 1, 255, 10 }));
    // A new hook (a minimap cleaned or loaded alike) hears the next record even when it is the same.
    g_map.setMinimapHook([&](const Position& p, const MinimapTile& record) { minimap.emplace_back(p, record); });
    const ItemPtr coins = item(Coins);
    g_map.addThing(coins, position);
    ASSERT_EQ(minimap.size(), 4u);
    EXPECT_EQ(minimap.back().second, (MinimapTile { 1, 255, 10 }));
    EXPECT_TRUE(g_map.removeThing(coins));
    EXPECT_EQ(minimap.size(), 4u);

    g_map.colorizeThing(sword, Color::red);
    EXPECT_EQ(sword->getColor(), Color::red);
    g_map.removeThingColor(sword);
    EXPECT_EQ(sword->getColor(), Color::white);

    EXPECT_TRUE(g_map.removeThingByPos(position, 1));
    EXPECT_FALSE(g_map.removeThing(sword));
    EXPECT_FALSE(g_map.removeThingByPos(Position(1, 1, 7), 0));

    g_map.cleanTile(position);
    EXPECT_EQ(g_map.getTile(position), nullptr);
    g_map.setMinimapHook(nullptr);
}

// A view's side of the map: the requests each change leaves for its next frame.
class RecordingView : public MapListener
{
public:
    void onTileClean(const Position& position) override { seen.push_back("clean " + std::to_string(position.x)); }
    void requestResetCoveredCache() override { seen.push_back("covered"); }
    void requestUpdateVisibleTiles() override { seen.push_back("visible"); }
    void onCameraMove() override { seen.push_back("camera"); }
    void onLightChange() override { seen.push_back("light"); }
    std::vector<std::string> seen;
};

TEST_F(MapTest_, RegisteredViewsHearOfChangesUntilRemoved)
{
    const auto view = std::make_shared<RecordingView>();
    g_map.addMapView(view);
    g_map.setCentralPosition(Position(100, 100, 7));
    g_map.addThing(item(Ground), Position(100, 100, 7));
    g_map.cleanTile(Position(100, 100, 7));
    g_map.cleanTile(Position(101, 100, 7));
    g_map.notifyCameraMove();
    g_map.setLight({ 200, 100 });
    EXPECT_EQ(g_map.getLight().intensity, 200);
    EXPECT_EQ(view->seen, (std::vector<std::string> { "visible", "clean 100", "camera", "light" }));

    g_map.removeMapView(view);
    g_map.notifyCameraMove();
    EXPECT_EQ(view->seen.size(), 4u);
}

TEST_F(MapTest_, ScriptsSeeTheNullTileAsNil)
{
    run(R"lua(
assert(g_map.getTile({x = 100, y = 100, z = 7}) == nil)
assert(#g_map.getTiles(16) == 0)
local tile = g_map.createTile({x = 100, y = 100, z = 7})
assert(tile and tile:isEmpty() and g_map.getTile({x = 100, y = 100, z = 7}):getPosition().y == 100)
g_map.setCentralPosition({x = 100, y = 100, z = 7})
local c = g_map.getCentralPosition()
assert(c.x == 100 and c.y == 100 and c.z == 7)
g_map.setWidth(30) g_map.setHeight(20)
local size = g_map.getSize()
assert(size.width == 30 and size.height == 20)
g_map.setFloatingEffect(false)
assert(not g_map.isDrawingFloatingEffects())
g_map.setFloatingEffect(true)
assert(g_map.isSightClear({x = 100, y = 100, z = 7}, {x = 100, y = 100, z = 7}))
assert(not g_map.isLookPossible({x = 1, y = 1, z = 7}))
)lua");
}

} // namespace
