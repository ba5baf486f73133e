// The local player's walking on a settable clock, with a session that records what the player asks of
// it: the pre-walk queue against the walk limit and the step time, the server's confirmation, the
// timeout that drops unconfirmed steps, the walk lock, refused steps with the auto-walk's retries, the
// path search in portions, and a creature that blocks the square walked to.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <client/core/gamefeatures.h>
#include <client/core/luavaluecasts.h>
#include <client/objects/localplayer.h>
#include <framework/events/eventdispatcher.h>
#include <framework/luaengine/luavaluecasts.h>

#include "objectsfixture.h"
#include "walkingmap.h"

using namespace objectstest;

namespace {

constexpr Position Start(100, 100, 7);
// Speed 220 on plain ground at version 1098: 700 ms a step, ended by the next update after it.
constexpr int64_t StepTime = 700;
constexpr int64_t StepEnded = 720;
constexpr uint8_t NoWay = 4;

Position moved(const int dx, const int dy)
{
    return Position(Start.x + dx, Start.y + dy, Start.z);
}

// The session as the player sees it: limits to set, and the requests written down. Path searches are
// answered by `answer` at the next dispatcher pass, as the real search answers from the thread pool.
class RecordingSession : public WalkingSession
{
public:
    RecordingSession()
        : m_previous(WalkingSession::get())
    {
        WalkingSession::set(this);
    }
    ~RecordingSession() override { WalkingSession::set(m_previous); }

    uint8_t getWalkMaxSteps() const override { return maxSteps; }
    int64_t getPing() const override { return ping; }
    void stopWalking() override { ++stops; }
    void sendAutoWalk(const std::vector<Qrv::Direction>& path, const Position& start) override
    {
        sent.emplace_back(path, start);
    }
    void findPath(const Position& start, const Position& goal, PathSearchDone done) override
    {
        searches.emplace_back(start, goal);
        if (!answer)
            return;
        const PathSearch result = answer(start, goal);
        g_dispatcher.addEvent([done = std::move(done), result] { done(result); });
    }
    bool isStepBlocked(const Position& position, const Creature&) const override
    {
        return std::find(blocked.begin(), blocked.end(), position) != blocked.end();
    }

    uint8_t maxSteps { 1 };
    int64_t ping { -1 };
    int stops { 0 };
    std::vector<std::pair<std::vector<Qrv::Direction>, Position>> sent;
    std::vector<std::pair<Position, Position>> searches;
    std::function<PathSearch(const Position&, const Position&)> answer;
    std::vector<Position> blocked;

private:
    WalkingSession* m_previous;
};

// A straight path east of the given length.
WalkingSession::PathSearch eastPath(const Position& start, const Position& goal, const size_t steps)
{
    return { 0, std::vector<Qrv::Direction>(steps, Qrv::East), start, goal };
}

class LocalPlayerWalkingTest : public ObjectsTest
{
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        m_features = g_gameFeatures;
        g_gameFeatures.setClientVersion(1098);
        g_gameFeatures.setServerBeat(50);
        m_player = std::make_shared<LocalPlayer>();
        m_player->setId(1);
        Outfit look;
        look.setCategory(ThingCategoryCreature);
        look.setId(PlainOutfit);
        m_player->setOutfit(look, false);
        m_player->setSpeed(220);
        m_player->setPosition(Start);
        push_luavalue(m_player);
        g_lua.setGlobal("P");
        run(R"lua(
EVENTS = {}
for _, name in ipairs({ 'onCancelWalk', 'onAutoWalkFail', 'onWalkFinish' }) do
  P[name] = function(self, ...)
    local parts = { name }
    for _, v in ipairs({ ... }) do parts[#parts + 1] = tostring(v) end
    EVENTS[#EVENTS + 1] = table.concat(parts, ' ')
  end
end
)lua");
        // The step timer starts with the player: the first step may go once a step time has passed.
        m_now = 1000;
        pollAt(m_now);
    }
    void TearDown() override
    {
        m_player->stopAutoWalk();
        m_player->stopWalk();
        run("P = nil EVENTS = nil collectgarbage()");
        m_player = nullptr;
        for (int i = 0; i < 3; ++i)
            pollAt(m_now + 100000 + i * 10000);
        g_gameFeatures = m_features;
        ObjectsTest::TearDown();
    }

    // Moves the clock on by ms, running every millisecond as a fast frame loop would.
    void advance(const int64_t ms)
    {
        for (int64_t i = 0; i < ms; ++i)
            pollAt(++m_now);
    }

    WalkingMap m_map;
    RecordingSession m_session;
    GameFeatures m_features;
    std::shared_ptr<LocalPlayer> m_player;
    int64_t m_now { 0 };
};

TEST_F(LocalPlayerWalkingTest, AStepMayStartWithinTheLimitOnceTheLastStepEnded)
{
    EXPECT_TRUE(m_player->canWalk());
    m_player->preWalk(Qrv::North);
    EXPECT_TRUE(m_player->isPreWalking());
    EXPECT_EQ(m_player->getPosition(), moved(0, -1));
    EXPECT_EQ(m_player->getMapPosition(), Start);
    // One unconfirmed step is within a limit of one, but not while it still plays.
    EXPECT_FALSE(m_player->canWalk());
    advance(StepEnded);
    EXPECT_FALSE(m_player->isWalking());
    EXPECT_TRUE(m_player->canWalk());

    m_player->preWalk(Qrv::North);
    EXPECT_EQ(m_player->getPosition(), moved(0, -2));
    EXPECT_FALSE(m_player->canWalk());
    advance(StepEnded);
    // Two unconfirmed steps are above the limit, the step ended or not.
    EXPECT_TRUE(m_player->isPreWalking());
    EXPECT_FALSE(m_player->canWalk());
    m_session.maxSteps = 2;
    EXPECT_TRUE(m_player->canWalk());
}

TEST_F(LocalPlayerWalkingTest, AnAutoWalkSkipsTheStepTimeButNotTheLimit)
{
    m_player->autoWalk(moved(5, 0));
    m_player->preWalk(Qrv::East);
    EXPECT_TRUE(m_player->isWalking());
    // The auto-walk holds the next step back for a moment; ignoring the lock it may go on at once.
    EXPECT_FALSE(m_player->canWalk(false));
    EXPECT_TRUE(m_player->canWalk(true));
    m_player->preWalk(Qrv::East);
    EXPECT_FALSE(m_player->canWalk(true));
}

TEST_F(LocalPlayerWalkingTest, WithoutALimitNoStepStartsWhileOneIsUnconfirmed)
{
    m_session.maxSteps = 0;
    m_player->preWalk(Qrv::South);
    advance(StepEnded);
    EXPECT_FALSE(m_player->canWalk());
    // The server's move confirms it; once its time has passed the next may go.
    m_player->walk(Start, moved(0, 1));
    EXPECT_FALSE(m_player->isPreWalking());
    EXPECT_TRUE(m_player->canWalk());
}

TEST_F(LocalPlayerWalkingTest, DeathAndTheWalkLockHoldStepsBack)
{
    m_player->lockWalk(100);
    m_player->lockWalk(40); // an earlier end never shortens the lock
    EXPECT_TRUE(m_player->isWalkLocked());
    EXPECT_FALSE(m_player->canWalk());
    EXPECT_TRUE(m_player->canWalk(true));
    advance(99);
    EXPECT_TRUE(m_player->isWalkLocked());
    advance(1);
    EXPECT_FALSE(m_player->isWalkLocked());
    EXPECT_TRUE(m_player->canWalk());
    m_player->lockWalk(500);
    m_player->unlockWalk();
    EXPECT_TRUE(m_player->canWalk());
    m_player->setHealthPercent(0);
    EXPECT_FALSE(m_player->canWalk(true));
}

TEST_F(LocalPlayerWalkingTest, TheServerConfirmsTheOldestStepWithoutReplayingIt)
{
    m_session.maxSteps = 2;
    m_player->preWalk(Qrv::East);
    advance(300);
    m_player->preWalk(Qrv::East);
    advance(100);
    const uint8_t walked = m_player->getWalkedPixels();
    m_player->walk(Start, moved(1, 0));
    EXPECT_EQ(m_player->getPosition(), moved(2, 0));
    EXPECT_TRUE(m_player->isPreWalking());
    EXPECT_FALSE(m_player->isServerWalking());
    EXPECT_EQ(m_player->getLastStepToPosition(), moved(2, 0));
    EXPECT_EQ(m_player->getWalkedPixels(), walked);

    // A move the queue does not expect drops it: the server's own step plays.
    m_player->walk(moved(1, 0), moved(1, 1));
    EXPECT_FALSE(m_player->isPreWalking());
    EXPECT_TRUE(m_player->isServerWalking());
    EXPECT_EQ(m_player->getLastStepToPosition(), moved(1, 1));
    EXPECT_EQ(m_player->getWalkedPixels(), 0);
    m_player->stopWalk();
    EXPECT_FALSE(m_player->isServerWalking());
    EXPECT_EQ(events(), "onWalkFinish");
}

TEST_F(LocalPlayerWalkingTest, UnconfirmedStepsAreDroppedAfterTheStepTimeOrPingCappedAt900)
{
    struct Case
    {
        int64_t ping;
        int64_t wait;
    };
    const Case cases[] = { { -1, StepTime + 100 }, { 300, StepTime + 100 }, { 850, 950 }, { 1200, 1000 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ping);
        m_session.ping = c.ping;
        m_player->preWalk(Qrv::West);
        advance(c.wait - 1);
        EXPECT_TRUE(m_player->isPreWalking());
        advance(1);
        EXPECT_FALSE(m_player->isPreWalking());
        EXPECT_EQ(m_player->getPosition(), Start);
        advance(StepEnded);
    }
}

TEST_F(LocalPlayerWalkingTest, AnAutoWalkSendsPortionsOf127AndAsksForTheNextOnArrival)
{
    // Standing on the destination needs no search.
    EXPECT_TRUE(m_player->autoWalk(Start));
    EXPECT_TRUE(m_session.searches.empty());
    EXPECT_FALSE(m_player->isAutoWalking());

    const Position goal = moved(200, 0);
    m_session.answer = [&](const Position& from, const Position& to) {
        return eastPath(from, to, static_cast<size_t>(to.x - from.x));
    };
    EXPECT_TRUE(m_player->autoWalk(goal));
    EXPECT_TRUE(m_player->isAutoWalking());
    EXPECT_TRUE(m_player->isWalkLocked());
    advance(1);
    ASSERT_EQ(m_session.sent.size(), 1u);
    EXPECT_EQ(m_session.sent[0].first.size(), LocalPlayer::MaxAutoWalkSteps);
    EXPECT_EQ(m_session.sent[0].second, Start);

    // The session marks where the portion ends; arriving there searches on from it.
    const Position portionEnd = moved(127, 0);
    m_player->setLastAutoWalkPosition(portionEnd);
    m_player->setPosition(moved(60, 0));
    EXPECT_EQ(m_session.searches.size(), 1u);
    m_player->setPosition(portionEnd);
    ASSERT_EQ(m_session.searches.size(), 2u);
    EXPECT_EQ(m_session.searches[1], std::make_pair(portionEnd, goal));
    advance(1);
    ASSERT_EQ(m_session.sent.size(), 2u);
    EXPECT_EQ(m_session.sent[1].first.size(), 73u);
    m_player->setPosition(goal);
    EXPECT_FALSE(m_player->isAutoWalking());
    EXPECT_EQ(events(), "");
}

TEST_F(LocalPlayerWalkingTest, AnswersForAnotherDestinationAndEmptyPathsDoNotWalk)
{
    m_session.answer = [](const Position& from, const Position&) { return eastPath(from, moved(9, 9), 3); };
    m_player->autoWalk(moved(3, 0));
    advance(1);
    EXPECT_TRUE(m_session.sent.empty());
    EXPECT_TRUE(m_player->isAutoWalking());

    m_session.answer = [](const Position& from, const Position& to) { return eastPath(from, to, 0); };
    m_player->autoWalk(moved(3, 0));
    advance(1);
    EXPECT_TRUE(m_session.sent.empty());
    EXPECT_FALSE(m_player->isAutoWalking());
    EXPECT_EQ(events(), "onAutoWalkFail 0");
}

TEST_F(LocalPlayerWalkingTest, ARefusedStepTurnsThePlayerOrRetriesTheAutoWalkFourTimes)
{
    // Outside an auto-walk: the queue goes, walking locks, the player turns and hears of it.
    m_player->preWalk(Qrv::North);
    m_player->cancelWalk(Qrv::East);
    EXPECT_FALSE(m_player->isPreWalking());
    EXPECT_FALSE(m_player->isWalking());
    EXPECT_TRUE(m_player->isWalkLocked());
    EXPECT_EQ(m_player->getDirection(), Qrv::East);
    // A direction byte that names none turns nothing.
    m_player->cancelWalk(static_cast<Qrv::Direction>(200));
    EXPECT_EQ(m_player->getDirection(), Qrv::East);
    EXPECT_EQ(events(), "onWalkFinish,onCancelWalk 1,onCancelWalk 200");
    EXPECT_EQ(m_session.stops, 0);

    const Position goal = moved(0, 4);
    m_session.answer = [](const Position& from, const Position& to) { return eastPath(from, to, 4); };
    m_player->autoWalk(goal);
    advance(1);
    for (int refusal = 1; refusal <= 4; ++refusal) {
        SCOPED_TRACE(refusal);
        const size_t searched = m_session.searches.size();
        m_player->cancelWalk(Qrv::South);
        EXPECT_EQ(m_session.stops, refusal);
        EXPECT_EQ(m_player->getAutoWalkRetries(), refusal);
        EXPECT_EQ(events(), "");
        advance(199);
        EXPECT_EQ(m_session.searches.size(), searched);
        advance(1);
        EXPECT_EQ(m_session.searches.size(), searched + 1);
        advance(1);
        EXPECT_TRUE(m_player->isAutoWalking());
    }
    // The fifth refusal in a row gives up.
    m_player->cancelWalk(Qrv::South);
    EXPECT_EQ(m_session.stops, 5);
    EXPECT_FALSE(m_player->isAutoWalking());
    EXPECT_EQ(m_player->getDirection(), Qrv::South);
    EXPECT_EQ(events(), "onCancelWalk 2");

    // A confirmed step starts the count again.
    m_player->autoWalk(goal);
    advance(1);
    m_player->cancelWalk(Qrv::South);
    EXPECT_EQ(m_player->getAutoWalkRetries(), 1);
    m_player->walk(Start, moved(1, 0));
    EXPECT_EQ(m_player->getAutoWalkRetries(), 0);
}

TEST_F(LocalPlayerWalkingTest, AnUnreachableGoalEndsTheAutoWalkAfterFourRetries)
{
    const Position goal = moved(6, 0);
    m_session.answer = [](const Position& from, const Position& to) { return eastPath(from, to, 6); };
    m_player->autoWalk(goal);
    advance(1);
    m_session.answer = [](const Position& from, const Position& to) {
        return WalkingSession::PathSearch { NoWay, {}, from, to };
    };
    m_player->cancelWalk(Qrv::East);
    // The refusal's retry after 200 ms, then one after each failed search (answered at the next pass):
    // 300, 400 and 500 ms.
    size_t searched = m_session.searches.size();
    advance(199);
    EXPECT_EQ(m_session.searches.size(), searched);
    advance(1);
    EXPECT_EQ(m_session.searches.size(), ++searched);
    for (const int64_t delay : { 300, 400, 500 }) {
        SCOPED_TRACE(delay);
        advance(1);
        EXPECT_TRUE(m_player->isAutoWalking());
        advance(delay - 1);
        EXPECT_EQ(m_session.searches.size(), searched);
        advance(1);
        EXPECT_EQ(m_session.searches.size(), ++searched);
        EXPECT_EQ(events(), "");
    }
    advance(1);
    EXPECT_FALSE(m_player->isAutoWalking());
    EXPECT_EQ(events(), "onAutoWalkFail 4");
    advance(1000);
    EXPECT_EQ(m_session.searches.size(), 5u);

    // Without a refusal before it, a failed search ends the walk at once.
    m_player->autoWalk(goal);
    advance(1);
    EXPECT_EQ(events(), "onAutoWalkFail 4");
}

TEST_F(LocalPlayerWalkingTest, ACreatureOnTheSquareWalkedToCancelsTheStep)
{
    m_session.blocked.push_back(moved(-1, 0));
    m_player->preWalk(Qrv::West);
    EXPECT_FALSE(m_player->isPreWalking());
    EXPECT_FALSE(m_player->isWalking());
    EXPECT_EQ(m_player->getPosition(), Start);
    EXPECT_TRUE(m_player->isWalkLocked());
    ASSERT_FALSE(m_map.tileUpdates.empty());
    EXPECT_EQ(m_map.tileUpdates.back(), moved(-1, 0));
    EXPECT_EQ(events(), "onWalkFinish,onCancelWalk 8");
}

TEST_F(LocalPlayerWalkingTest, ScriptsWalkThePlayer)
{
    run(R"lua(
assert(P:canWalk(false))
P:preWalk(0)
assert(P:isPreWalking() and not P:isServerWalking())
local pos = P:getPosition()
assert(pos.x == 100 and pos.y == 99 and pos.z == 7)
P:lockWalk(50)
assert(P:isWalkLocked())
P:unlockWalk()
assert(not P:isWalkLocked())
assert(P:autoWalk({ x = 100, y = 100, z = 7 }, false))
assert(not P:isAutoWalking())
assert(P:autoWalk({ x = 104, y = 100, z = 7 }, false))
assert(P:isAutoWalking())
P:stopAutoWalk()
assert(not P:isAutoWalking())
)lua");
    // A direction that is no step is refused with a message.
    m_log.restart();
    run("P:preWalk(8)");
    EXPECT_TRUE(m_log.contains("invalid direction 8"));
    EXPECT_EQ(m_player->getPosition(), moved(0, -1));
}

} // namespace
