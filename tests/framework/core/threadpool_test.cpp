/*
 * Checks the thread pool's size rule, task order, exception handling, shutdown and the separation
 * of frame work from background work. Most cases build a pool of their own, post tasks and call
 * terminate, which runs what is queued and joins the workers, so results can be read afterwards
 * without a lock. Where tasks must overlap, atomics and a promise hold them at known points
 * instead of relying on timing.
 */
#include <framework/core/threadpool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <vector>

#include "testsupport.h"

namespace {

TEST(ThreadPoolTest, SizeFollowsTheProcessorCount)
{
    const struct
    {
        unsigned processors;
        size_t threads;
    } cases[] = {
        { 0, 2 }, { 1, 2 }, { 3, 2 }, { 4, 3 }, { 8, 7 }, { 13, 12 }, { 15, 12 }, { 64, 12 }, { 128, 12 }, { 129, 2 },
        { 255, 2 }, { 256, 2 }, { 260, 3 }, // taken as 8 bits
    };
    // The rows fit this rule: subtract one, keep the low 8 bits as a signed number, then clamp to
    // 2..12. So 128 gives 127 and then 12, 129 gives -128 and then 2, and 260 gives 3.
    for (const auto& c : cases)
        EXPECT_EQ(ThreadPool::threadCountFor(c.processors), c.threads) << c.processors;
    EXPECT_EQ(g_threadPool.get_thread_count(), ThreadPool::threadCountFor(std::thread::hardware_concurrency()));

    // Nothing runs before the pool is started, and a stopped pool starts again.
    ThreadPool pool;
    EXPECT_FALSE(pool.isRunning());
    // A pool that isn't running must answer with an exception; a future that never became ready
    // would block get for ever.
    EXPECT_THROW(pool.submit_task([] { return 1; }).get(), stdext::exception);
    pool.start(2);
    EXPECT_EQ(pool.get_thread_count(), 2u);
    EXPECT_EQ(pool.submit_task([] { return 2; }).get(), 2);
    pool.terminate();
    EXPECT_FALSE(pool.isRunning());
    pool.start(1);
    EXPECT_EQ(pool.submit_frame_task([] { return 3; }).get(), 3);
}

TEST(ThreadPoolTest, TasksRunInQueueOrderAndFuturesCarryResultsAndExceptions)
{
    // With a single worker, tasks run one after another, so order needs no lock and must match the
    // posting order.
    ThreadPool pool(1);
    std::vector<int> order;
    for (int i = 0; i < 50; ++i)
        pool.detach_task("Ordered", [&order, i] { order.push_back(i); });
    auto value = pool.submit_task([] { return 42; });
    auto failure = pool.submit_task([]() -> int { throw std::runtime_error("task failed"); });
    EXPECT_EQ(value.get(), 42);
    // The worker is joined before the exception is read: the reference count of an exception object
    // lives in the uninstrumented runtime, which the thread checker would take for a race.
    pool.terminate();
    EXPECT_THROW(
        {
            try {
                failure.get();
            } catch (const std::runtime_error& e) {
                // The text is checked here, then the exception is thrown on so that EXPECT_THROW
                // can check its type.
                EXPECT_STREQ(e.what(), "task failed");
                throw;
            }
        },
        std::runtime_error);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(ThreadPoolTest, TerminateFinishesQueuedTasksThenRefusesNewOnes)
{
    ThreadPool pool(3);
    std::atomic<int> done { 0 };
    for (int i = 0; i < 30; ++i)
        pool.detach_task("Sleeper", [&done] {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            ++done;
        });
    pool.terminate();
    EXPECT_EQ(done.load(), 30);

    // The refusal travels in the future: submit_task itself returns normally.
    auto refused = pool.submit_task([] { return 1; });
    EXPECT_THROW(refused.get(), stdext::exception);
    EXPECT_THROW(pool.submit_frame_task([] { return 1; }).get(), stdext::exception);
    EXPECT_THROW(pool.submit_long_task([] {}).get(), stdext::exception);
    // A detached task has no future to report through, so the unchanged count is the sign that it
    // didn't run.
    pool.detach_task("Refused", [&done] { ++done; });
    EXPECT_EQ(done.load(), 30);
}

TEST(ThreadPoolTest, ADetachedTasksExceptionIsLoggedWithItsName)
{
    const LogCapture log;
    ThreadPool pool(1);
    pool.detach_task("Screenshot", [] { throw std::runtime_error("disk full"); });
    // An int carries no message, so the log line ends after "failed".
    pool.detach_task("Unnamed kind", [] { throw 7; });
    pool.terminate();
    EXPECT_TRUE(log.contains("Task 'Screenshot' of the thread pool failed: disk full", Fw::LogError));
    EXPECT_TRUE(log.contains("Task 'Unnamed kind' of the thread pool failed", Fw::LogError));
}

TEST(ThreadPoolTest, FrameWorkRunsWhileEveryBackgroundWorkerIsBlocked)
{
    ThreadPool pool(2);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> blocked { 0 };
    // More background jobs than workers: all of them busy and more waiting behind.
    for (int i = 0; i < 4; ++i)
        pool.detach_task("Blocker", [released, &blocked] {
            ++blocked;
            released.wait();
        });
    while (blocked.load() < 2)
        std::this_thread::yield();

    // As many frame parts as a pass hands out, all in flight at once, plus a long task.
    std::atomic<int> arrived { 0 };
    std::vector<std::future<int>> parts;
    // Each part spins until all have arrived, so they can finish only if every one has a thread at
    // the same moment. With fewer frame threads, get below would hang.
    for (int i = 0; i < int(ThreadPool::FrameWorkerCount); ++i)
        parts.push_back(pool.submit_frame_task([i, &arrived] {
            ++arrived;
            while (arrived.load() < int(ThreadPool::FrameWorkerCount))
                std::this_thread::yield();
            return i;
        }));
    auto logic = pool.submit_long_task([] {});
    for (int i = 0; i < int(parts.size()); ++i)
        EXPECT_EQ(parts[i].get(), i);
    logic.get();
    EXPECT_EQ(blocked.load(), 2) << "frame work took a background worker";

    // This must come before terminate, which waits for the blocked tasks and the two still queued.
    release.set_value();
    pool.terminate();
    EXPECT_EQ(blocked.load(), 4);
}

TEST(ThreadPoolTest, TerminateFromInsideATaskDoesNotJoinItsOwnThread)
{
    auto pool = std::make_unique<ThreadPool>(2);
    auto result = pool->submit_task([&pool] {
        // The calling worker can't be joined by itself. Once terminate has returned, the pool no
        // longer counts this thread as one of its workers, hence the false.
        pool->terminate();
        return pool->isWorkerThread();
    });
    EXPECT_FALSE(result.get());
}

} // namespace
