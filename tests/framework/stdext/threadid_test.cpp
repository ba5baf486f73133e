/*
 * Runs eight threads and checks that stdext::getThreadId() gives each a number that stays the same
 * on a second call and differs from the other threads' and the main thread's.
 */
#include <framework/stdext/threadid.h>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

TEST(ThreadIdTest, EachThreadKeepsItsOwnDistinctNumber)
{
    // The cases run on the thread of the static initialisation.
    EXPECT_TRUE(stdext::isMainThread());

    std::vector<int16_t> ids(8);
    // Starts at 1 so that a slot no thread wrote fails the last check. It holds char because
    // vector<bool> packs its elements into shared bytes, which threads could not write without a
    // race.
    std::vector<char> onMain(ids.size(), 1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < ids.size(); ++i)
        threads.emplace_back([&ids, &onMain, i] {
            ids[i] = stdext::getThreadId();
            EXPECT_EQ(stdext::getThreadId(), ids[i]);
            onMain[i] = stdext::isMainThread();
        });
    for (auto& thread : threads)
        thread.join();
    std::set<int16_t> distinct(ids.begin(), ids.end());
    distinct.insert(stdext::getThreadId());
    EXPECT_EQ(distinct.size(), ids.size() + 1);
    EXPECT_EQ(onMain, std::vector<char>(ids.size(), 0));
}

} // namespace
