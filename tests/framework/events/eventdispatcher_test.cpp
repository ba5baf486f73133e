/*
 * Checks in which order, at which poll and on which thread an event dispatcher runs its callbacks,
 * and what it does with failing, canceled and refused ones. Events are posted as ready, scheduled,
 * cyclic or deferred, and one poll runs the ready ones, then the due scheduled ones, then the
 * deferred ones. Due times are read from the shared g_clock, so tests set the clock first and then
 * post or poll. The stress cases at the end post from many threads while one thread polls.
 */
#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/events/eventdispatcher.h>
#include <framework/stdext/threadid.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testsupport.h"

namespace {

// A dispatcher of its own per test, on a clock the test moves by hand.
class EventDispatcherTest : public testing::Test
{
protected:
    // The clock is process-wide and may hold another test's time, so it goes back to 0 and the due
    // times below can be read as plain delays.
    void SetUp() override
    {
        g_clock.set(0);
        dispatcher.init(4);
    }

    // g_clock counts microseconds, while delays and due times are in milliseconds.
    void setMillis(const int64_t millis) { g_clock.set(millis * 1000); }

    // This kind queues its events even on the thread that polls, so nothing runs before a poll.
    EventDispatcher dispatcher { EventDispatcher::Kind::Main };
    std::vector<std::string> ran;
};

TEST_F(EventDispatcherTest, ReadyEventsRunInPostingOrderAndThoseTheyPostWaitForTheNextPoll)
{
    dispatcher.addEvent([&] {
        ran.push_back("a");
        // Posted while the poll is running, so it is left for the next one; otherwise an event
        // that reposts itself could keep a poll from ending.
        dispatcher.addEvent([&] { ran.push_back("posted by a"); });
    });
    const EventPtr b = dispatcher.addEventEx("Named", [&] { ran.push_back("b"); });
    EXPECT_EQ(b->getName(), "Named");
    EXPECT_FALSE(b->isExecuted());

    dispatcher.poll();
    EXPECT_EQ(ran, (std::vector<std::string> { "a", "b" }));
    EXPECT_TRUE(b->isExecuted());
    dispatcher.poll();
    EXPECT_EQ(ran, (std::vector<std::string> { "a", "b", "posted by a" }));
}

TEST_F(EventDispatcherTest, DeferredEventsRunAfterEverythingElseAndTheirOwnDefersInTheSamePoll)
{
    // The deferred event is posted first and still runs last, which shows that the kind of event
    // decides here and not the posting order.
    dispatcher.deferEvent([&] {
        ran.push_back("defer 1");
        dispatcher.deferEvent([&] {
            ran.push_back("defer from defer");
            dispatcher.deferEvent([&] { ran.push_back("third level"); });
        });
        // Ready events have had their turn by the time deferred ones run, so this one waits for
        // the next poll.
        dispatcher.addEvent([&] { ran.push_back("ready from defer"); });
    });
    dispatcher.scheduleEvent([&] { ran.push_back("scheduled"); }, 0);
    dispatcher.addEvent([&] { ran.push_back("ready"); });

    dispatcher.poll();
    EXPECT_EQ(ran, (std::vector<std::string> { "ready", "scheduled", "defer 1", "defer from defer", "third level" }));
    dispatcher.poll();
    EXPECT_EQ(ran.back(), "ready from defer");
}

TEST_F(EventDispatcherTest, ScheduledEventsRunByDueTimeAndEqualDueTimesInMergeOrder)
{
    // Three events due at 10, posted at different times with different delays.
    dispatcher.scheduleEvent([&] { ran.push_back("late"); }, 30);
    // The due time is the clock at posting plus the delay: 0 + 10, then 5 + 5 and 8 + 2 below all
    // give 10, while "early" is due at 5 + 0.
    dispatcher.scheduleEvent([&] { ran.push_back("first of 10"); }, 10);
    setMillis(5);
    dispatcher.scheduleEvent([&] { ran.push_back("second of 10"); }, 5);
    dispatcher.scheduleEvent([&] { ran.push_back("early"); }, 0);
    setMillis(8);
    dispatcher.scheduleEvent([&] { ran.push_back("third of 10"); }, 2);

    setMillis(9);
    // This poll also takes the three events due at 10 into the schedule, ahead of the one posted
    // next.
    dispatcher.poll();
    EXPECT_EQ(ran, (std::vector<std::string> { "early" }));
    // One more due at 10, merged after the three.
    dispatcher.scheduleEvent([&] { ran.push_back("fourth of 10"); }, 1);
    setMillis(10);
    dispatcher.poll();
    EXPECT_EQ(
        ran, (std::vector<std::string> { "early", "first of 10", "second of 10", "third of 10", "fourth of 10" }));

    setMillis(29);
    dispatcher.poll();
    EXPECT_EQ(ran.size(), 5u);
    setMillis(30);
    dispatcher.poll();
    EXPECT_EQ(ran.back(), "late");
}

TEST_F(EventDispatcherTest, DueTimesPastTwoToThe31MillisecondsStayInOrder)
{
    // Around 24.8 days of run time the low 32 bits of the due time turn negative.
    const int64_t wrap = int64_t(1) << 31;
    // The due times are 2^31 + 10 and 2^31 - 10. Cut to 32 signed bits, the later one is negative,
    // so comparing ticks() directly would run "after" first.
    setMillis(wrap - 20);
    const auto afterWrap = dispatcher.scheduleEvent([&] { ran.push_back("after"); }, 30);
    const auto beforeWrap = dispatcher.scheduleEvent([&] { ran.push_back("before"); }, 10);
    EXPECT_LT(afterWrap->ticks(), 0);
    EXPECT_GT(beforeWrap->ticks(), 0);

    setMillis(wrap - 10);
    dispatcher.poll();
    EXPECT_EQ(ran, (std::vector<std::string> { "before" }));
    // The distance survives the wrap: (2^31 + 10) - (2^31 - 10) = 20.
    EXPECT_EQ(afterWrap->remainingTicks(), 20);
    setMillis(wrap + 10);
    dispatcher.poll();
    EXPECT_EQ(ran, (std::vector<std::string> { "before", "after" }));
}

TEST_F(EventDispatcherTest, RemainingTicksIsBelowOneExactlyAtTheDueTime)
{
    setMillis(100);
    const auto event = dispatcher.scheduleEvent([] {}, 50);
    EXPECT_EQ(event->ticks(), 150);
    EXPECT_EQ(event->delay(), 50);
    setMillis(149);
    EXPECT_EQ(event->remainingTicks(), 1);
    // One millisecond early must not run the event; the poll at 150, with 0 left, must.
    dispatcher.poll();
    EXPECT_FALSE(event->isExecuted());
    setMillis(150);
    EXPECT_EQ(event->remainingTicks(), 0);
    dispatcher.poll();
    EXPECT_TRUE(event->isExecuted());
}

TEST_F(EventDispatcherTest, CyclicEventPolledThreeDelaysLateCatchesUpOneCyclePerPoll)
{
    int runs = 0;
    const auto event = dispatcher.cycleEvent([&] { ++runs; }, 10);
    // Zero stands for no limit on the number of cycles.
    EXPECT_EQ(event->maxCycles(), 0);
    setMillis(35);
    std::vector<int> ticks;
    for (int poll = 0; poll < 4; ++poll) {
        dispatcher.poll();
        // The next due time is the previous one plus the delay, not the current time plus the
        // delay. That is why the ticks step through 20, 30 and 40 with the clock still at 35.
        ticks.push_back(event->ticks());
    }
    // Runs at the polls that find it due (10, 20, 30 <= 35), then waits for 40.
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(event->cyclesExecuted(), 3);
    EXPECT_EQ(ticks, (std::vector<int> { 20, 30, 40, 40 }));
    setMillis(40);
    dispatcher.poll();
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(event->ticks(), 50);
}

TEST_F(EventDispatcherTest, OneShotEventReleasesItsCallbackAfterRunning)
{
    auto captured = std::make_shared<int>(7);
    const std::weak_ptr<int> watch = captured;
    // The pointer is moved in, so the callback is the sole owner and watch expires as soon as the
    // callback is released. The event itself is still held here, so its destruction can't be the
    // cause.
    const auto event = dispatcher.scheduleEvent([captured = std::move(captured)] {}, 0);
    EXPECT_EQ(event->maxCycles(), 1);
    dispatcher.poll();
    EXPECT_TRUE(event->isExecuted());
    EXPECT_EQ(event->cyclesExecuted(), 1);
    EXPECT_TRUE(watch.expired());
    // A one-shot event has used up its single cycle and has no next one.
    EXPECT_FALSE(event->nextCycle());
}

TEST_F(EventDispatcherTest, CanceledEventsStayQueuedButDoNothing)
{
    auto captured = std::make_shared<int>(1);
    const std::weak_ptr<int> watch = captured;
    int runs = 0;
    const EventPtr ready = dispatcher.addEvent([&runs, captured] { ++runs; });
    // The first callback holds a copy and this one takes the original, so watch expires only when
    // both cancels have released their callbacks.
    const auto scheduled = dispatcher.scheduleEvent([&runs, captured = std::move(captured)] { ++runs; }, 0);
    ready->cancel();
    scheduled->cancel();
    // Canceling releases the callback at once.
    EXPECT_TRUE(watch.expired());
    dispatcher.poll();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(ready->isCanceled());
    EXPECT_FALSE(ready->isExecuted());
    EXPECT_FALSE(scheduled->isExecuted());
    // A canceled scheduled event still counts its cycle.
    EXPECT_EQ(scheduled->cyclesExecuted(), 1);
}

TEST_F(EventDispatcherTest, CyclicEventMayCancelItselfFromItsCallback)
{
    int runs = 0;
    // Declared before the callback exists, because the callback reaches the event through a
    // reference to this variable.
    ScheduledEventPtr event;
    auto captured = std::make_shared<std::string>("held by the callback");
    event = dispatcher.cycleEvent(
        [&, captured] {
            ++runs;
            if (runs == 2)
                event->cancel();
            // The captured state must still be alive after the cancel.
            EXPECT_EQ(*captured, "held by the callback");
        },
        5);
    // From here on the callback holds the string alone, so the check inside it really depends on
    // the dispatcher.
    captured.reset();
    // The clock passes five due times, 5 to 25, but the cancel at 10 leaves the count at 2.
    for (int i = 1; i <= 5; ++i) {
        setMillis(i * 5);
        dispatcher.poll();
    }
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(event->isCanceled());
}

TEST_F(EventDispatcherTest, AnEventThatThrowsIsLoggedAndThePollGoesOn)
{
    dispatcher.addEventEx("Failing", [] { throw std::runtime_error("boom"); });
    const EventPtr next = dispatcher.addEvent([&] { ran.push_back("next"); });
    // A throw must not end a cyclic event: it is due at 1 and at 2, and both cycles run and fail.
    int cycles = 0;
    dispatcher.cycleEvent(
        [&] {
            ++cycles;
            throw std::runtime_error("cyclic boom");
        },
        1);
    // An int is no std::exception, so the log can give no message for it.
    dispatcher.deferEvent([] { throw 42; });
    dispatcher.deferEvent([&] { ran.push_back("deferred"); });

    for (int i = 1; i <= 2; ++i) {
        setMillis(i);
        dispatcher.poll();
    }
    EXPECT_EQ(ran, (std::vector<std::string> { "next", "deferred" }));
    EXPECT_EQ(cycles, 2);

    EXPECT_TRUE(logged("Event 'Failing' failed: boom"));
    // Events posted without a name are logged under the name of their kind.
    EXPECT_TRUE(logged("Event 'CycleEvent' failed: cyclic boom"));
    EXPECT_TRUE(logged("Event 'DeferEvent' failed with an unknown exception"));
}

TEST_F(EventDispatcherTest, ShutdownRunsReadyEventsDropsTheRestAndRefusesLaterPosts)
{
    auto captured = std::make_shared<int>(1);
    const std::weak_ptr<int> watch = captured;
    dispatcher.scheduleEvent([&, captured] { ran.push_back("scheduled"); }, 0);
    dispatcher.deferEvent([&, captured] { ran.push_back("deferred"); });
    // The two queued callbacks are now the only owners, so watch expires exactly when shutdown has
    // dropped both.
    captured.reset();
    dispatcher.addEvent([&] {
        ran.push_back("ready");
        // Ready events posted while shutdown runs the queue are still run, unlike those posted
        // after it returns.
        dispatcher.addEvent([&] { ran.push_back("posted during shutdown"); });
    });

    dispatcher.shutdown();
    EXPECT_EQ(ran, (std::vector<std::string> { "ready", "posted during shutdown" }));
    EXPECT_TRUE(watch.expired());

    // A refused post still returns an event object, so callers can query it without a null check.
    const EventPtr late = dispatcher.addEvent([&] { ran.push_back("late"); });
    const auto lateScheduled = dispatcher.scheduleEvent([&] { ran.push_back("late"); }, 0);
    dispatcher.deferEvent([&] { ran.push_back("late"); });
    // Posts from another thread must be refused too; the join makes sure this one was made before
    // the poll.
    std::thread([&] { dispatcher.addEvent([&] { ran.push_back("late"); }); }).join();
    dispatcher.poll();
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_FALSE(late->isExecuted());
    EXPECT_FALSE(lateScheduled->isExecuted());
}

TEST(EventDispatcherLifecycle, PostingBeforeInitIsRefusedSafely)
{
    EventDispatcher dispatcher(EventDispatcher::Kind::Map);
    bool ran = false;
    const EventPtr event = dispatcher.addEvent([&] { ran = true; });
    // With delay 0 this would be due at once, so a poll that ran it would show in the flag.
    dispatcher.cycleEvent([&] { ran = true; }, 0);
    dispatcher.deferEvent([&] { ran = true; });
    dispatcher.poll();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(event->isExecuted());

    dispatcher.init(2);
    dispatcher.addEvent([&] { ran = true; });
    dispatcher.poll();
    EXPECT_TRUE(ran);
}

TEST(EventDispatcherLifecycle, RenderDispatcherRunsAtOnceOnTheRenderThreadOnly)
{
    // GoogleTest runs the cases on the thread that ran the static initialisation.
    ASSERT_TRUE(stdext::isMainThread());
    EventDispatcher render(EventDispatcher::Kind::Render);
    render.init(2);

    int ran = 0;
    // On the render thread the callback runs inside addEvent. The returned event never went
    // through the queue and so doesn't count as executed.
    const EventPtr inline_ = render.addEvent([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(inline_->isExecuted());

    // From another thread the callback is queued and runs in poll below, on this thread; that is
    // why ran can be a plain int.
    std::thread([&] { render.addEvent([&] { ran += 10; }); }).join();
    EXPECT_EQ(ran, 1);
    render.poll();
    EXPECT_EQ(ran, 11);

    // Other dispatchers queue also on the render thread.
    EventDispatcher main(EventDispatcher::Kind::Main);
    main.init(2);
    main.addEvent([&] { ran += 100; });
    EXPECT_EQ(ran, 11);
}

// Many threads post all kinds of events while the owner polls: each event runs exactly once, and
// the events of one thread keep their order.
TEST(EventDispatcherStress, ManyThreadsPostingAtOnce)
{
    g_clock.set(0);
    EventDispatcher dispatcher(EventDispatcher::Kind::Main);
    dispatcher.init(5);

    constexpr int Threads = 16;
    constexpr int PerThread = 4000;
    // Plain containers are enough: callbacks run on the polling thread alone, and the posters
    // touch only the dispatcher and finished.
    std::vector<std::vector<int>> seen(Threads);
    std::vector<int> deferredCount(Threads, 0);
    std::vector<int> scheduledCount(Threads, 0);
    std::atomic<int> finished { 0 };

    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i) {
                dispatcher.addEvent([&, t, i] { seen[t].push_back(i); });
                if (i % 8 == 0)
                    dispatcher.deferEvent([&, t] { ++deferredCount[t]; });
                if (i % 16 == 0)
                    dispatcher.scheduleEvent([&, t] { ++scheduledCount[t]; }, 0);
            }
            finished.fetch_add(1);
        });
    }
    // The atomic counter ends the loop once all posters are done; joining them first would leave
    // no polling during the posting.
    while (finished.load() < Threads)
        dispatcher.poll();
    for (auto& poster : posters)
        poster.join();
    // Picks up events posted after the last poll of the loop had begun.
    dispatcher.poll();

    for (int t = 0; t < Threads; ++t) {
        // Ends the test on a wrong size, so the indexing below stays in range.
        ASSERT_EQ(seen[t].size(), size_t(PerThread)) << "thread " << t;
        for (int i = 0; i < PerThread; ++i)
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
        // Every eighth i starting from 0 defers: 4000 / 8 = 500 per thread. Every sixteenth
        // schedules: 250.
        EXPECT_EQ(deferredCount[t], PerThread / 8);
        EXPECT_EQ(scheduledCount[t], PerThread / 16);
    }
}

} // namespace

namespace {

// Other services' threads may still post while the dispatcher shuts down: shutdown finishes,
// nothing they post later runs, and nothing crashes.
TEST(EventDispatcherStress, PostingWhileShuttingDown)
{
    EventDispatcher dispatcher(EventDispatcher::Kind::Main);
    dispatcher.init(3);
    std::atomic<bool> stop { false };
    std::atomic<int> ran { 0 };
    std::atomic<int> posted { 0 };
    std::vector<std::thread> posters;
    for (int t = 0; t < 8; ++t) {
        posters.emplace_back([&] {
            while (!stop.load()) {
                // Paced by the polling thread, which keeps up as it does in the program: a fixed pace
                // alone outruns it in a slow (sanitizer) build, and each poll then has more to run.
                if (posted.load() - ran.load() < 300) {
                    // Three callbacks come from one round: the ready one, the one it defers and
                    // the scheduled one. They are counted before posting, so ran can't get ahead
                    // of posted. Check and add are separate steps, so the gap may pass 300 a
                    // little. After shutdown ran stands still, the gap fills up and the threads
                    // stop posting.
                    posted.fetch_add(3);
                    dispatcher.addEvent([&] {
                        ran.fetch_add(1);
                        dispatcher.deferEvent([&] { ran.fetch_add(1); });
                    });
                    dispatcher.scheduleEvent([&] { ran.fetch_add(1); }, 0);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    }
    for (int i = 0; i < 50; ++i) {
        dispatcher.poll();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    dispatcher.shutdown();
    // Callbacks run on this thread, inside poll or shutdown, so the count can't change between
    // shutdown and this read.
    const int afterShutdown = ran.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The posters are still running here, so this poll meets posts made after shutdown; the last
    // one, after the joins, covers the rest.
    dispatcher.poll();
    stop.store(true);
    for (auto& poster : posters)
        poster.join();
    dispatcher.poll();
    EXPECT_EQ(ran.load(), afterShutdown);
}

} // namespace
