#include <framework/stdext/threadid.h>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

TEST(ThreadIdTest, EachThreadKeepsItsOwnDistinctNumber)
{
    // The cases run on the thread of the static initialisation.
    EXPECT_EQ(stdext::getThreadId(), stdext::getMainThreadId());
    EXPECT_GE(stdext::getMainThreadId(), 0);

    std::vector<int16_t> ids(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < ids.size(); ++i)
        threads.emplace_back([&ids, i] {
            ids[i] = stdext::getThreadId();
            EXPECT_EQ(stdext::getThreadId(), ids[i]);
        });
    for (auto& thread : threads)
        thread.join();
    std::set<int16_t> distinct(ids.begin(), ids.end());
    distinct.insert(stdext::getThreadId());
    EXPECT_EQ(distinct.size(), ids.size() + 1);
    for (const int16_t id : ids)
        EXPECT_GT(id, stdext::getMainThreadId());
}

} // namespace
