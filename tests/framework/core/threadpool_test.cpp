#include <framework/core/threadpool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <vector>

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
    for (const auto& c : cases)
        EXPECT_EQ(ThreadPool::threadCountFor(c.processors), c.threads) << c.processors;
    EXPECT_EQ(g_threadPool.get_thread_count(), ThreadPool::threadCountFor(std::thread::hardware_concurrency()));
}

TEST(ThreadPoolTest, TasksRunInQueueOrderAndFuturesCarryResultsAndExceptions)
{
    ThreadPool pool(1);
    std::vector<int> order;
    for (int i = 0; i < 50; ++i)
        pool.detach_task([&order, i] { order.push_back(i); });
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
        pool.detach_task([&done] {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            ++done;
        });
    pool.detach_task([] { throw std::runtime_error("dropped"); });
    pool.terminate();
    EXPECT_EQ(done.load(), 30);

    auto refused = pool.submit_task([] { return 1; });
    EXPECT_THROW(refused.get(), stdext::exception);
    pool.detach_task([&done] { ++done; });
    EXPECT_EQ(done.load(), 30);
}

TEST(ThreadPoolTest, TerminateFromInsideATaskDoesNotJoinItsOwnThread)
{
    auto pool = std::make_unique<ThreadPool>(2);
    auto result = pool->submit_task([&pool] {
        pool->terminate();
        return pool->isWorkerThread();
    });
    EXPECT_FALSE(result.get());
}

} // namespace
