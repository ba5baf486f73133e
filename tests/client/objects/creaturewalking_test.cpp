// Creature walking on a settable clock: step directions and times, the slide from square to square
// and the tile drawn on meanwhile, the walking frames and the stride kept for one beat, static
// walking and jumps.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <client/objects/creature.h>
#include <client/objects/localplayer.h>

#include "objectsfixture.h"
#include "walkingmap.h"

using namespace objectstest;

namespace {

constexpr Position Start(100, 100, 7);

class CreatureWalkingTest : public ObjectsTest
{
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        m_features = g_gameFeatures;
        m_config = g_gameConfig;
        g_gameFeatures.setServerBeat(50);
    }
    void TearDown() override
    {
        for (const CreaturePtr& walker : m_creatures) {
            walker->stopWalk();
            walker->setStaticWalking(0);
        }
        m_creatures.clear();
        // Pending updates hold their creatures; let them run out.
        for (int i = 0; i < 4; ++i)
            pollAt(1000000 + i * 100000);
        g_gameFeatures = m_features;
        g_gameConfig = m_config;
        ObjectsTest::TearDown();
    }

    template <class T = Creature> std::shared_ptr<T> creature(const uint16_t speed, const uint16_t outfit = PlainOutfit)
    {
        auto made = std::make_shared<T>();
        made->setId(static_cast<uint32_t>(m_creatures.size() + 1));
        Outfit look;
        look.setCategory(ThingCategoryCreature);
        look.setId(outfit);
        made->setOutfit(look, false);
        made->setSpeed(speed);
        made->setPosition(Start);
        m_creatures.push_back(made);
        return made;
    }

    // Polls every millisecond from `from` up to and including `to`, as a fast frame loop would.
    static void runUntil(const int64_t from, const int64_t to)
    {
        for (int64_t t = from; t <= to; ++t)
            pollAt(t);
    }

    WalkingMap m_map;
    GameFeatures m_features;
    GameConfig m_config;
    std::vector<CreaturePtr> m_creatures;
};

Position moved(const int dx, const int dy)
{
    return Position(Start.x + dx, Start.y + dy, Start.z);
}

TEST_F(CreatureWalkingTest, StepTimesFollowVersionFormulaGroundAndBeat)
{
    struct Case
    {
        uint16_t version;
        bool forced;
        uint16_t speed;
        int ground; // -1: no tile
        uint16_t beat;
        uint16_t duration;
        uint16_t interval;
        uint16_t diagonal;
    };
    const Case cases[] = {
        { 860, false, 220, 150, 50, 700, 16, 2100 }, { 810, false, 220, 150, 50, 681, 16, 1362 },
        { 810, true, 220, 150, 50, 700, 16, 2100 }, { 1098, false, 220, 0, 50, 700, 16, 2100 }, // ground 0 walks as 150
        { 1098, false, 220, -1, 50, 700, 16, 2100 }, // no tile walks as 150
        { 1098, false, 220, 150, 100, 700, 16, 2100 }, { 1098, false, 300, 150, 100, 500, 15, 1500 },
        { 1098, false, 1, 150, 50, 65535, 16, 65535 }, // held, not wrapped
        { 1098, false, 5, 150, 50, 30000, 16, 65535 }, { 760, false, 1000, 100, 50, 100, 3, 200 },
        { 860, false, 0, 150, 50, 0, 0, 0 }, { 1098, false, 220, 150, 0, 681, 16, 2043 }, // a beat of 0 rounds nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " speed " << c.speed << " ground " << c.ground
                                        << " beat " << c.beat);
        g_gameFeatures.setClientVersion(c.version);
        g_gameConfig.setForcingNewWalkingFormula(c.forced);
        g_gameFeatures.setServerBeat(c.beat);
        const Position east = moved(c.ground == 0 ? 1 : 2, 0);
        const Position target = c.ground < 0 ? moved(50, 0) : east;
        if (c.ground >= 0)
            m_map.setGround(target, static_cast<uint16_t>(c.ground));
        const auto walker = creature(c.speed);
        walker->setPosition(target);
        walker->walk(Position(target.x - 1, target.y, target.z), target);
        EXPECT_EQ(walker->getStepDuration(), c.duration);
        EXPECT_EQ(walker->getStepDuration(true), c.duration);
        EXPECT_EQ(walker->getWalkUpdateInterval(), c.interval);
        // A diagonal last step takes the diagonal time unless the caller ignores it.
        walker->walk(Position(target.x - 1, target.y - 1, target.z), target);
        EXPECT_EQ(walker->getStepDuration(), c.diagonal);
        EXPECT_EQ(walker->getStepDuration(true), c.duration);
    }
}

TEST_F(CreatureWalkingTest, TheGroundMeasuredIsTheLastStepsSquareOrTheOneInTheAskedDirection)
{
    g_gameFeatures.setClientVersion(1098);
    m_map.setGround(moved(1, 0), 300);
    m_map.setGround(moved(0, 1), 75);
    const auto walker = creature(300);
    walker->walk(Start, moved(1, 0));
    EXPECT_EQ(walker->getStepDuration(), 1000);
    EXPECT_EQ(walker->getStepDuration(true, Qrv::South), 250);
    // The cache follows the ground: back on the slow square it is timed again.
    EXPECT_EQ(walker->getStepDuration(true, Qrv::East), 1000);
}

TEST_F(CreatureWalkingTest, StepDirectionComesFromTheTwoSquares)
{
    struct Case
    {
        Position to;
        Qrv::Direction step;
        uint8_t drawn;
    };
    const Case cases[] = {
        { moved(0, -1), Qrv::North, Qrv::North },
        { moved(1, 0), Qrv::East, Qrv::East },
        { moved(0, 1), Qrv::South, Qrv::South },
        { moved(-1, 0), Qrv::West, Qrv::West },
        { moved(1, -1), Qrv::NorthEast, Qrv::East },
        { moved(1, 1), Qrv::SouthEast, Qrv::East },
        { moved(-1, 1), Qrv::SouthWest, Qrv::West },
        { moved(-1, -1), Qrv::NorthWest, Qrv::West },
        // Only the floor changes: East.
        { Position(Start.x, Start.y, 6), Qrv::East, Qrv::East },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x << ":" << c.to.y << ":" << int(c.to.z));
        const auto walker = creature(220);
        walker->walk(Start, c.to);
        EXPECT_TRUE(walker->isWalking());
        EXPECT_EQ(walker->getLastStepDirection(), c.step);
        EXPECT_EQ(walker->getDirection(), c.step);
        EXPECT_EQ(walker->getPatternX(), c.drawn);
        EXPECT_EQ(walker->getLastStepFromPosition(), Start);
        EXPECT_EQ(walker->getLastStepToPosition(), c.to);
    }

    const auto still = creature(220);
    still->walk(Start, Start);
    EXPECT_FALSE(still->isWalking());
    EXPECT_EQ(still->getLastStepDirection(), Qrv::InvalidDirection);
}

TEST_F(CreatureWalkingTest, AStepSlidesOntoTheNewSquareAndEndsThere)
{
    g_gameFeatures.setClientVersion(1098);
    const auto walker = creature(220); // 700 ms, a pixel every 21.875 ms
    walker->setPosition(moved(1, 0));
    walker->walk(Start, moved(1, 0));
    EXPECT_EQ(walker->getWalkOffset(), Point(-32, 0));

    int lastPixels = 0;
    for (int64_t t = 1; t < 700; ++t) {
        pollAt(t);
        ASSERT_TRUE(walker->isWalking()) << t;
        ASSERT_GE(walker->getWalkedPixels(), lastPixels) << t;
        lastPixels = walker->getWalkedPixels();
        ASSERT_EQ(walker->getWalkOffset(), Point(lastPixels - 32, 0)) << t;
        // Updated once per interval: never ahead of the clock, at most one interval behind it.
        const int now = static_cast<int>(t / 21.875);
        ASSERT_LE(lastPixels, now) << t;
        ASSERT_GE(lastPixels, static_cast<int>((t - 16) / 21.875)) << t;
    }
    EXPECT_EQ(walker->getStepTicksLeft(), 1.0f);
    runUntil(700, 716);
    EXPECT_FALSE(walker->isWalking());
    EXPECT_EQ(walker->getWalkOffset(), Point(0, 0));
    EXPECT_EQ(walker->getWalkedPixels(), 0);
    EXPECT_EQ(walker->getWalkingTile(), nullptr);
}

TEST_F(CreatureWalkingTest, ACreatureWithoutSpeedStaysOneSquareBackUntilStopped)
{
    const auto walker = creature(0);
    walker->setPosition(moved(0, 1));
    walker->walk(Start, moved(0, 1));
    runUntil(1, 200);
    pollAt(5000);
    EXPECT_TRUE(walker->isWalking());
    EXPECT_EQ(walker->getWalkedPixels(), 0);
    EXPECT_EQ(walker->getWalkOffset(), Point(0, -32));
    walker->stopWalk();
    EXPECT_FALSE(walker->isWalking());
    EXPECT_EQ(walker->getWalkOffset(), Point(0, 0));
}

TEST_F(CreatureWalkingTest, WalkedPixelsNeverDropWhenTheSpeedChangesMidStep)
{
    g_gameFeatures.setClientVersion(1098);
    const auto walker = creature(100); // 1500 ms
    walker->setPosition(moved(1, 0));
    walker->walk(Start, moved(1, 0));
    runUntil(1, 750);
    const int half = walker->getWalkedPixels();
    EXPECT_GE(half, 15);

    // Slower: the same elapsed time is fewer pixels of the longer step, but the creature holds.
    walker->setSpeed(50);
    EXPECT_EQ(walker->getWalkedPixels(), half);
    runUntil(751, 900);
    EXPECT_EQ(walker->getWalkedPixels(), half);

    // Faster: the step is timed again at once and finishes.
    walker->setSpeed(1000);
    EXPECT_FALSE(walker->isWalking());
}

TEST_F(CreatureWalkingTest, TheFollowedCreatureMovesEveryPassOthersEveryInterval)
{
    g_gameFeatures.setClientVersion(1098);
    const auto followed = creature(220);
    const auto other = creature(220);
    followed->setCameraFollowing(true);
    for (const auto& walker : { followed, other }) {
        walker->setPosition(moved(1, 0));
        walker->walk(Start, moved(1, 0));
    }
    // The first pixel is due at 21.875 ms; the other creature's next update is at 32.
    runUntil(1, 23);
    EXPECT_EQ(followed->getWalkedPixels(), 1);
    EXPECT_EQ(other->getWalkedPixels(), 0);
    // Only the followed creature moves the camera, once per changed offset.
    ASSERT_FALSE(m_map.cameraMoves.empty());
    EXPECT_EQ(m_map.cameraMoves.back(), Point(-31, 0));
}

TEST_F(CreatureWalkingTest, TheWalkingTileFollowsTheCellAndTheHalfStepExceptions)
{
    g_gameFeatures.setClientVersion(1098);
    struct Case
    {
        Qrv::Direction direction;
        int dx;
        int dy;
        Position atStart; // walked 0
        Position early; // a few pixels in
        Position late; // past half
    };
    const Case cases[] = {
        { Qrv::East, 1, 0, moved(0, 0), moved(1, 0), moved(1, 0) },
        // The old square until half way: the one north-west of the new one, when it exists.
        { Qrv::SouthEast, 1, 1, moved(0, 0), moved(0, 0), moved(1, 1) },
        // The tile it is drawn on until half way, its own at first; then the cell's, the square it
        // comes from.
        { Qrv::NorthWest, -1, -1, moved(-1, -1), moved(-1, -1), moved(0, 0) },
        { Qrv::South, 0, 1, moved(0, 0), moved(0, 1), moved(0, 1) },
    };
    int64_t t = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.direction));
        // As on the map: the creature stands on its tile, and the square it comes from is there.
        const Position to = moved(c.dx, c.dy);
        m_map.getOrCreateTile(Start);
        m_map.getOrCreateTile(to);
        const auto walker = creature(220);
        walker->setPosition(to);
        walker->setCameraFollowing(true);
        m_map.tileUpdates.clear();
        const int64_t start = t;
        setMillis(start);
        walker->walk(Start, to);
        ASSERT_NE(walker->getWalkingTile(), nullptr);
        EXPECT_EQ(walker->getWalkingTile()->getPosition(), c.atStart);
        EXPECT_EQ(m_map.tile(c.atStart)->walking.size(), 1u);

        runUntil(start + 1, start + 100); // 4 pixels
        ASSERT_NE(walker->getWalkingTile(), nullptr);
        EXPECT_EQ(walker->getWalkingTile()->getPosition(), c.early);
        runUntil(start + 101, start + 500); // 22 pixels
        ASSERT_NE(walker->getWalkingTile(), nullptr);
        EXPECT_EQ(walker->getWalkingTile()->getPosition(), c.late);
        // Drawn on one tile at a time, and each change of tile told to the map.
        EXPECT_EQ(m_map.tile(c.late)->walking, std::vector<const Creature*> { walker.get() });
        EXPECT_EQ(m_map.tileUpdates.back(), c.late);

        runUntil(start + 501, start + 720);
        EXPECT_FALSE(walker->isWalking());
        EXPECT_TRUE(m_map.tile(c.late)->walking.empty());
        t = start + 1000;
    }
}

TEST_F(CreatureWalkingTest, AStepTakenWithinOneBeatKeepsTheStride)
{
    g_gameFeatures.setClientVersion(1098);
    const auto walker = creature(220, WalkingOutfit);
    walker->setPosition(moved(1, 0));
    walker->walk(Start, moved(1, 0));
    runUntil(1, 716);
    ASSERT_FALSE(walker->isWalking());
    EXPECT_NE(walker->getWalkAnimationPhase(), 0);

    // On again 40 ms after the end, within the beat of 50: no standing frame in between.
    runUntil(717, 740);
    walker->setPosition(moved(2, 0));
    walker->walk(moved(1, 0), moved(2, 0));
    for (int64_t t = 741; t <= 1400; ++t) {
        pollAt(t);
        ASSERT_NE(walker->getWalkAnimationPhase(), 0) << t;
    }
    // A creature that stops stands one beat after its last step.
    runUntil(1401, 1500);
    ASSERT_FALSE(walker->isWalking());
    EXPECT_EQ(walker->getWalkAnimationPhase(), 0);
}

TEST_F(CreatureWalkingTest, ATurnDuringAStepWaitsForItsEnd)
{
    g_gameFeatures.setClientVersion(1098);
    const auto walker = creature(220);
    walker->setPosition(moved(1, 0));
    walker->walk(Start, moved(1, 0));
    walker->turn(Qrv::South);
    EXPECT_EQ(walker->getDirection(), Qrv::East);
    runUntil(1, 720);
    EXPECT_EQ(walker->getDirection(), Qrv::South);
    walker->turn(Qrv::West);
    EXPECT_EQ(walker->getDirection(), Qrv::West);
    walker->turn(Qrv::InvalidDirection);
    EXPECT_EQ(walker->getDirection(), Qrv::West);
}

TEST_F(CreatureWalkingTest, StaticWalkingCyclesFramesUntilStoppedOrForgotten)
{
    const auto walker = creature(220, WalkingOutfit);
    walker->setStaticWalking(400);
    std::vector<int> seen;
    for (int64_t t = 1; t <= 700; ++t) {
        pollAt(t);
        if (seen.empty() || seen.back() != walker->getWalkAnimationPhase())
            seen.push_back(walker->getWalkAnimationPhase());
    }
    EXPECT_FALSE(walker->isWalking());
    // Walking frames of 200 ms each (half the duration over two frames), after the standing one.
    EXPECT_EQ(seen, (std::vector<int> { 0, 1, 2, 1 }));

    walker->setStaticWalking(0);
    EXPECT_EQ(walker->getWalkAnimationPhase(), 0);
    runUntil(701, 1000);
    EXPECT_EQ(walker->getWalkAnimationPhase(), 0);

    // A creature that nothing else holds any more ends its cycle and goes.
    auto forgotten = std::make_shared<Creature>();
    forgotten->setId(99);
    Outfit look;
    look.setCategory(ThingCategoryCreature);
    look.setId(WalkingOutfit);
    forgotten->setOutfit(look, false);
    forgotten->setStaticWalking(100);
    const std::weak_ptr<Creature> watch = forgotten;
    forgotten = nullptr;
    ASSERT_FALSE(watch.expired());
    runUntil(1001, 1020);
    EXPECT_TRUE(watch.expired());
}

TEST_F(CreatureWalkingTest, AJumpRisesAndLandsAndASecondOneWaits)
{
    const auto jumper = creature(220);
    jumper->jump(0, 500);
    jumper->jump(10, 0);
    jumper->jump(-5, 500);
    runUntil(1, 100);
    EXPECT_EQ(jumper->getJumpOffset(), PointF(0, 0));

    setMillis(1000);
    jumper->jump(10, 500);
    float peak = 0;
    for (int64_t t = 1001; t <= 1600; ++t) {
        pollAt(t);
        if (t == 1250) {
            // Half way the lift is the height; a second jump now is ignored.
            EXPECT_NEAR(jumper->getJumpOffset().x, 10.0f, 0.2f);
            jumper->jump(40, 2000);
        }
        peak = std::max(peak, jumper->getJumpOffset().y);
        EXPECT_EQ(jumper->getJumpOffset().x, jumper->getJumpOffset().y);
    }
    EXPECT_LE(peak, 10.01f);
    EXPECT_GE(peak, 9.5f);
    EXPECT_EQ(jumper->getJumpOffset(), PointF(0, 0));
}

TEST_F(CreatureWalkingTest, AMoveWithinOnePassPlaysAStepAndAFarMoveEndsIt)
{
    g_gameFeatures.setClientVersion(1098);
    const auto walker = creature(220);
    walker->onAppear();
    pollAt(1);
    walker->onDisappear();
    walker->walkOnNextAppear();
    walker->setPosition(moved(1, 0));
    walker->onAppear();
    EXPECT_TRUE(walker->isWalking());
    EXPECT_EQ(walker->getLastStepDirection(), Qrv::East);

    walker->onDisappear();
    walker->setPosition(moved(5, 0));
    walker->onAppear();
    EXPECT_FALSE(walker->isWalking());
}

TEST_F(CreatureWalkingTest, ScriptsReadTheStepAndStartJumpsAndStaticWalking)
{
    g_gameFeatures.setClientVersion(1098);
    const auto player = creature<LocalPlayer>(220, WalkingOutfit);
    player->setPosition(moved(1, 0));
    player->walk(Start, moved(1, 0));
    pollAt(350);
    push_luavalue(CreaturePtr(player));
    g_lua.setGlobal("P");
    run(R"lua(
assert(P:isWalking())
assert(P:getStepDuration() == 700, P:getStepDuration())
assert(P:getStepDuration(true, 2) == 700)
assert(P:getWalkTicksElapsed() == 350)
assert(math.abs(P:getStepProgress() - 0.5) < 1e-6)
assert(P:getStepTicksLeft() == 350)
P:jump(8, 400)
P:setStaticWalking(0)
P = nil
)lua");
    pollAt(550);
    EXPECT_NEAR(player->getJumpOffset().y, 8.0f, 0.2f);
}

} // namespace
