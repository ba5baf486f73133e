#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <client/things/animator.h>
#include <tools/fixturemaker/bytewriter.h>

#include <framework/core/filestream.h>
#include <framework/stdext/exception.h>

namespace {

// An animator read from the thing-type file layout.
Animator makeAnimator(const bool async, const int32_t loopCount, const int8_t startPhase,
    const std::vector<std::pair<uint32_t, uint32_t>>& durations)
{
    fixtures::ByteWriter out;
    out.addU8(async ? 0 : 1);
    out.add32(loopCount);
    out.add8(startPhase);
    for (const auto& [minimum, maximum] : durations) {
        out.addU32(minimum);
        out.addU32(maximum);
    }
    const auto& bytes = out.bytes();
    FileStream in("animator", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    Animator animator;
    animator.unserialize(static_cast<int>(durations.size()), in);
    return animator;
}

// The phases seen when the clock advances by step each time, starting at start.
std::vector<int> phasesOver(Animator& animator, const int64_t start, const int64_t step, const int count)
{
    std::vector<int> phases;
    for (int i = 0; i < count; ++i)
        phases.push_back(animator.getPhase(start + step * i));
    return phases;
}

} // namespace

TEST(Animator, ReadsTheFileLayout)
{
    Animator animator = makeAnimator(false, 0x102, 1, { { 0, 0 }, { 300, 400 }, { 200, 200 } });
    EXPECT_FALSE(animator.isAsync());
    EXPECT_EQ(animator.getLoopCount(), 2); // kept in 8 bits
    EXPECT_EQ(animator.getAnimationPhases(), 3);
    EXPECT_EQ(animator.getMinDuration(), 200); // a stored 0 counts as unset
    EXPECT_EQ(animator.getStartPhase(), 1);

    // Written back, the layout reads the same.
    fixtures::ByteWriter out;
    animator.serialize(out);
    EXPECT_EQ(out.size(), 1u + 4 + 1 + 3 * 8);
    EXPECT_EQ(out.bytes()[0], 1);
    EXPECT_EQ(out.bytes()[1], 2);
}

TEST(Animator, StartPhaseAboveSignedRangeIsRandom)
{
    std::set<int> starts;
    for (int i = 0; i < 200; ++i) {
        const Animator animator
            = makeAnimator(true, 0, static_cast<int8_t>(200), { { 10, 10 }, { 10, 10 }, { 10, 10 } });
        const int start = animator.getStartPhase();
        ASSERT_GE(start, 0);
        ASSERT_LT(start, 3);
        starts.insert(start);
    }
    EXPECT_GT(starts.size(), 1u);
}

// A start past the last phase names a phase the type has no sprites for: it is held to the last.
TEST(Animator, StartPhaseIsHeldToThePhaseCount)
{
    Animator animator = makeAnimator(true, 0, 5, { { 10, 10 }, { 10, 10 }, { 10, 10 } });
    EXPECT_EQ(animator.getStartPhase(), 2);
    EXPECT_EQ(animator.getPhase(0), 2);
    animator.resetAnimation(1000);
    EXPECT_EQ(animator.getPhase(1000), 2);
}

TEST(Animator, SetPhaseOnAnAsynchronousAnimator)
{
    Animator animator = makeAnimator(true, 0, 0, { { 100, 100 }, { 100, 100 }, { 100, 100 }, { 100, 100 } });
    animator.setPhase(2, 1000);
    EXPECT_EQ(animator.getPhase(1000), 2);

    // The current phase again changes nothing, not even the timing: 99 ms later it is still phase 2
    // and one more millisecond moves it on.
    animator.setPhase(2, 1050);
    EXPECT_EQ(animator.getPhase(1099), 2);
    EXPECT_EQ(animator.getPhase(1100), 3);

    animator.setPhase(255, 2000);
    EXPECT_EQ(animator.getPhase(2000), 0);

    std::set<int> seen;
    for (int i = 0; i < 100; ++i) {
        animator.setPhase(0, 3000);
        animator.setPhase(254, 3000);
        seen.insert(animator.getPhase(3000));
    }
    EXPECT_GT(seen.size(), 1u);
    EXPECT_LE(*seen.rbegin(), 3);

    animator.setPhase(77, 4000); // out of range: the start phase
    EXPECT_EQ(animator.getPhase(4000), 0);
}

TEST(Animator, LoopModes)
{
    // Counted once: 0, 1, 2 and then it stays on 2, complete.
    Animator counted = makeAnimator(true, 1, 0, { { 100, 100 }, { 100, 100 }, { 100, 100 } });
    counted.resetAnimation(0);
    EXPECT_EQ(phasesOver(counted, 0, 100, 6), (std::vector<int> { 0, 1, 2, 2, 2, 2 }));
    EXPECT_TRUE(counted.isComplete());

    // Ping-pong: 0, 1, 2, 1, 0, 1, ...
    Animator pingPong = makeAnimator(true, -1, 0, { { 100, 100 }, { 100, 100 }, { 100, 100 } });
    pingPong.resetAnimation(0);
    EXPECT_EQ(phasesOver(pingPong, 0, 100, 8), (std::vector<int> { 0, 1, 2, 1, 0, 1, 2, 1 }));

    // Endless: wraps to 0 for ever.
    Animator endless = makeAnimator(true, 0, 0, { { 100, 100 }, { 100, 100 } });
    endless.resetAnimation(0);
    EXPECT_EQ(phasesOver(endless, 0, 100, 5), (std::vector<int> { 0, 1, 0, 1, 0 }));
    EXPECT_FALSE(endless.isComplete());

    // An asynchronous animation moves at most one phase per call, however late the call.
    Animator late = makeAnimator(true, 0, 0, { { 100, 100 }, { 100, 100 }, { 100, 100 } });
    late.resetAnimation(0);
    EXPECT_EQ(late.getPhase(10000), 1);
}

TEST(Animator, SynchronousAnimatorsAgreeOnTheClock)
{
    const std::vector<std::pair<uint32_t, uint32_t>> durations = { { 100, 100 }, { 250, 250 }, { 50, 50 } };
    Animator first = makeAnimator(false, 0, 0, durations);
    Animator second = makeAnimator(false, 0, 0, durations);
    first.resetAnimation(1000);
    second.resetAnimation(1234);
    for (const int64_t now : { 1400, 1450, 1700, 1799, 1800, 2000, 5555 }) {
        EXPECT_EQ(first.getPhase(now), second.getPhase(now)) << now;
    }
    // 400 ms in all: position 150 of 400 lies in phase 1.
    Animator third = makeAnimator(false, 0, 0, durations);
    third.resetAnimation(4150);
    EXPECT_EQ(third.getPhase(4150), 1);
}

TEST(Animator, PhaseAtAndTotalDuration)
{
    const Animator animator = makeAnimator(true, 3, 0, { { 50, 100 }, { 100, 200 } });
    EXPECT_EQ(animator.getTotalDuration(), 900);
    EXPECT_EQ(makeAnimator(true, -1, 0, { { 50, 100 }, { 100, 200 } }).getTotalDuration(), 300);
    EXPECT_EQ(makeAnimator(true, 1, 0, { { 50, 100 }, { 100, 200 } }).getTotalDuration(), 300);

    EXPECT_EQ(animator.getPhaseAt(int64_t { 0 }, 1.0f), 0);
    EXPECT_EQ(animator.getPhaseAt(int64_t { 99 }, 1.0f), 0);
    EXPECT_EQ(animator.getPhaseAt(int64_t { 100 }, 1.0f), 1);
    EXPECT_EQ(animator.getPhaseAt(int64_t { 149 }, 2.0f), 1);
    EXPECT_EQ(animator.getPhaseAt(int64_t { 300 }, 1.0f), -1); // past the end: the caller restarts
    // A speed of zero or less holds the first phase instead of dividing by it.
    EXPECT_EQ(animator.getPhaseAt(int64_t { 5000 }, 0.0f), 0);
    EXPECT_EQ(animator.getPhaseAt(int64_t { 5000 }, -1.0f), 0);

    struct FakeTimer
    {
        int64_t elapsed;
        int restarts { 0 };
        int64_t ticksElapsed() const { return elapsed; }
        void restart()
        {
            ++restarts;
            elapsed = 0;
        }
    } timer { 1000 };
    EXPECT_EQ(animator.getPhaseAt(timer, 1.0f), 1);
    EXPECT_EQ(timer.restarts, 1);
}

TEST(Animator, AnimationWithoutLengthIsRefused)
{
    for (const bool async : { false, true }) {
        EXPECT_THROW(makeAnimator(async, 0, 0, { { 0, 0 }, { 0, 0 }, { 0, 0 } }), stdext::exception);
    }
    // One phase of zero length among others is a fine, if odd, animation.
    EXPECT_NO_THROW(makeAnimator(false, 0, 0, { { 0, 0 }, { 100, 100 } }));
}
