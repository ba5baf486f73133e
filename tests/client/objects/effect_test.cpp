// Magic effects and missiles on the map with a settable clock: how long an effect plays, how a
// repeat waits for the older one, the missile's path, direction, flight time and drawing offset,
// and how both take themselves off the map when their time is up.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <client/core/displaysettings.h>

#include <client/core/gamefeatures.h>
#include <client/objects/effect.h>
#include <client/objects/missile.h>

#include "../map/mapfixture.h"

using namespace maptest;
using namespace objectstest;

namespace {

constexpr uint16_t Slow = Effect::SlowEffectId; // four phases, four times slower
constexpr uint16_t Quick = FourPhaseEffect;

// Every test starts with the clock free to be set, one ground item at At, and both
// effect-optimization switches off, so a test that cares about them turns them on itself.
class EffectTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        fixtures::DatSpec spec = mapSpec();
        auto& effects = spec.categories[2];
        // Effect ids count from 1, so filling the list up to Slow entries gives every id up to
        // Slow a type. Entries that mapSpec already holds keep their place and their phases.
        while (effects.size() < Slow)
            effects.push_back(thing({}, group(1, 1, 4)));
        auto& missiles = spec.categories[3];
        missiles.push_back(thing({}, group(3, 3)));
        ASSERT_TRUE(thingstest::loadSpec(spec));
        // These settings are global and outlive the fixture, so the values found here are kept for
        // TearDown to put back.
        m_forced = g_displaySettings.isForcedEffectOptimization();
        m_optimized = g_displaySettings.isOptimized();
        g_displaySettings.forceEffectOptimization(false);
        g_displaySettings.optimize(false);
        g_map.setCentralPosition(Position(100, 100, 7));
        // Effects on a square without ground are dropped while floating effects are off, so the
        // tests that count effects at At depend on this item.
        g_map.addThing(item(Ground), At);
    }
    void TearDown() override
    {
        g_displaySettings.forceEffectOptimization(m_forced);
        g_displaySettings.optimize(m_optimized);
        MapTest::TearDown();
    }

    static EffectPtr effect(const uint16_t id)
    {
        const auto made = std::make_shared<Effect>();
        made->setId(id);
        return made;
    }
    // A square that has no tile counts as zero effects, so callers need no null check of their
    // own.
    static size_t effectsAt(const Position& position)
    {
        const TilePtr& tile = g_map.getTile(position);
        return tile ? tile->getEffects().size() : 0;
    }

    static constexpr Position At { 100, 100, 7 };
    bool m_forced { false };
    bool m_optimized { false };
};

// The pair of polls pins the end to the millisecond: a quick effect is still there at 299 and gone
// at 300, a slow one at 1199 and 1200. The permanent one reports the same 300 ms but outlasts
// 5001.
TEST_F(EffectTest, AnEffectPlaysItsPhasesAndGoesOrStaysWhenPermanent)
{
    // Four phases of 75 ms, and four times that for the slow effect.
    struct Case
    {
        uint16_t id;
        bool permanent;
        int64_t lastMillis;
    };
    for (const Case& test : { Case { Quick, false, 299 }, Case { Slow, false, 1199 }, Case { Quick, true, 5000 } }) {
        SCOPED_TRACE(test.id);
        setMillis(0);
        const EffectPtr e = effect(test.id);
        e->setPermanent(test.permanent);
        g_map.addThing(e, At);
        EXPECT_EQ(e->getDuration(), test.id == Slow ? 1200 : 300);
        pollAt(test.lastMillis);
        EXPECT_EQ(effectsAt(At), 1u);
        pollAt(test.lastMillis + 1);
        EXPECT_EQ(effectsAt(At), test.permanent ? 1u : 0u);
        // The permanent effect never leaves by itself and has to be taken off by hand.
        g_map.removeThing(e);
    }

    // Ids of no type, and 0, leave the old id.
    const EffectPtr e = effect(Quick);
    e->setId(0);
    e->setId(5000);
    EXPECT_EQ(e->getId(), Quick);
}

TEST_F(EffectTest, ARepeatIsDroppedEarlyAndWaitsForAThirdOfTheOlderOnesPlayLater)
{
    struct Case
    {
        bool forced;
        uint16_t secondId;
        int64_t secondAt;
        size_t effects;
        // Milliseconds the second effect still has to wait, counted from the moment it is added: a
        // third of 1200 is 400, so one added at 100 waits 300 and one added at 500 waits 0. With
        // the optimization forced, the wait runs to two thirds, 800 - 100 = 700.
        uint16_t startsDrawingAfter;
    };
    // The slow effect plays 1200 ms; a third of its phases is one frame of 75 ms.
    const std::vector<Case> cases = {
        { false, Slow, 50, 1, 0 }, // too early: dropped
        { false, Slow, 100, 2, 1200 / 3 - 100 },
        { false, Slow, 500, 2, 0 },
        { false, Quick, 50, 2, 0 }, // another id does not wait
        { true, Slow, 100, 2, 1200 * 2 / 3 - 100 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.secondId) + " at " + std::to_string(test.secondAt));
        g_displaySettings.forceEffectOptimization(test.forced);
        // The ground is put back after the cleaning because the effects of the next case need it.
        g_map.cleanTile(At);
        g_map.addThing(item(Ground), At);
        setMillis(0);
        g_map.addThing(effect(Slow), At);
        setMillis(test.secondAt);
        const EffectPtr second = effect(test.secondId);
        g_map.addThing(second, At);
        EXPECT_EQ(effectsAt(At), test.effects);
        // A dropped effect was never queued behind the older one, so it has no waiting time to
        // compare.
        if (test.effects == 2) {
            EXPECT_EQ(second->getTimeToStartDrawing(), test.startsDrawingAfter);
        }
        // The loop walks a copy of the list, since removeThing changes the tile's own list and
        // would upset an iteration over it.
        for (const ThingPtr& e : std::vector<ThingPtr>(g_map.getTile(At)->getEffects()))
            g_map.removeThing(e);
    }
}

// The same bare square is tried with the switch off and then on, so the switch alone explains the
// difference. The effect at At in between shows that a square with ground takes effects even with
// the switch off.
TEST_F(EffectTest, EffectsNeedAGroundUnlessFloatingEffectsAreOn)
{
    const Position bare(101, 100, 7);
    g_map.getOrCreateTile(bare);
    g_map.setFloatingEffect(false);
    g_map.addThing(effect(Quick), bare);
    EXPECT_EQ(effectsAt(bare), 0u);
    g_map.addThing(effect(Quick), At);
    EXPECT_EQ(effectsAt(At), 1u);
    g_map.setFloatingEffect(true);
    g_map.addThing(effect(Quick), bare);
    EXPECT_EQ(effectsAt(bare), 1u);
}

TEST_F(EffectTest, MissilesFlyTheirPathAndLeaveTheMapWhenTheyLand)
{
    struct Case
    {
        int dx;
        int dy;
        Qrv::Direction direction;
        uint8_t patternX;
        uint8_t patternY;
        // Flight time is 150 ms times the square root of the straight-line distance in squares,
        // cut to whole milliseconds: 4 squares give 150 x 2 = 300, 3 squares give 259.8, held here
        // as 259, and the diagonal (2, -2), 2.83 squares long, gives 252.
        int64_t flight;
    };
    const std::vector<Case> cases = {
        { 1, 0, Qrv::East, 2, 1, 150 },
        { 4, 0, Qrv::East, 2, 1, 300 },
        { -9, 0, Qrv::West, 0, 1, 450 },
        { 0, -3, Qrv::North, 1, 0, 259 },
        { 2, -2, Qrv::NorthEast, 2, 0, 252 },
        { -1, 1, Qrv::SouthWest, 0, 2, 178 },
        { 0, 2, Qrv::South, 1, 2, 212 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.dx) + "," + std::to_string(test.dy));
        // The clock is set before the missile is made, so its flight counts from 1000 in each
        // case.
        setMillis(1000);
        const auto missile = std::make_shared<Missile>();
        missile->setId(1);
        missile->setPath(At, Position(At.x + test.dx, At.y + test.dy, 7));
        g_map.addThing(missile, At);
        EXPECT_EQ(missile->getDirection(), test.direction);
        EXPECT_EQ(missile->getPatternX(), test.patternX);
        EXPECT_EQ(missile->getPatternY(), test.patternY);
        EXPECT_EQ(static_cast<int64_t>(missile->getDuration()), test.flight);
        EXPECT_EQ(missile->getDelta(), Point(32 * test.dx, 32 * test.dy));
        // Missiles are kept in a list per floor and not among the things of a tile, which is why
        // the tile below still counts one thing.
        ASSERT_EQ(g_map.getFloorMissiles(7).size(), 1u);
        EXPECT_EQ(g_map.getTile(At)->getThingCount(), 1); // the ground alone

        // Halfway it is drawn halfway; past its landing, before the removal runs, it keeps going.
        setMillis(1000 + static_cast<int64_t>(missile->getDuration() / 2));
        // The tolerance of one pixel covers half a flight cut to whole milliseconds and an offset
        // cut to whole pixels: for three squares, 129 of 259.8 ms is 47.7 pixels where 48 is
        // expected.
        EXPECT_NEAR(missile->getDrawOffset().x, 16 * test.dx, 1);
        EXPECT_NEAR(missile->getDrawOffset().y, 16 * test.dy, 1);
        pollAt(1000 + test.flight - 1);
        EXPECT_EQ(g_map.getFloorMissiles(7).size(), 1u);
        // Moving the clock without a poll leaves the removal pending. The 2 extra milliseconds
        // make up for the fraction cut from the flight: twice 259.8 is 519.6, and 2 x 259 + 2 is
        // 520, so the offset has reached at least twice the path.
        setMillis(1000 + 2 * test.flight + 2);
        EXPECT_GE(std::abs(missile->getDrawOffset().x), std::abs(2 * 32 * test.dx));
        EXPECT_GE(std::abs(missile->getDrawOffset().y), std::abs(2 * 32 * test.dy));
        pollAt(1000 + 2 * test.flight + 2);
        EXPECT_TRUE(g_map.getFloorMissiles(7).empty());
    }

    // A shot onto its own square goes at the next pass without flying.
    const auto still = std::make_shared<Missile>();
    still->setPath(At, At);
    g_map.addThing(still, At);
    EXPECT_EQ(g_map.getFloorMissiles(7).size(), 1u);
    // The clock is not moved here: a path of length zero has no flight time, so the removal is
    // already due.
    g_dispatcher.poll();
    EXPECT_TRUE(g_map.getFloorMissiles(7).empty());

    // Directions past the last one draw the middle pattern; unknown ids give no type.
    still->setDirection(static_cast<Qrv::Direction>(12));
    EXPECT_EQ(still->getPatternX(), 1);
    EXPECT_EQ(still->getPatternY(), 1);
    still->setId(77);
    EXPECT_EQ(still->getId(), 0u);
}

TEST_F(EffectTest, ScriptsMakeEffectsAndMissiles)
{
    // The script's setPath also places the missile on the first square of its path, which the
    // getPosition check reads before the missile is on the map.
    run(R"(
local e = Effect.create()
e:setId(1)
assert(e:getId() == 1 and e:isEffect() and not e:isPermanent())
e:setPermanent(true)
assert(e:isPermanent())
g_map.addThing(e, {x = 100, y = 100, z = 7}, -1)
local m = Missile.create()
m:setId(1)
m:setPath({x = 100, y = 100, z = 7}, {x = 103, y = 100, z = 7})
assert(m:isMissile() and m:getPosition().x == 100)
g_map.addThing(m, {x = 100, y = 100, z = 7}, -1)
)");
    // The clock has not moved past the missile's three-square flight, so both objects made by the
    // script are still on the map.
    EXPECT_EQ(effectsAt(At), 1u);
    EXPECT_EQ(g_map.getFloorMissiles(7).size(), 1u);
}

} // namespace
