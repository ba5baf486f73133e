// The clean-up jobs of the logic task against a settable clock: each runs at its threshold and
// not a millisecond before, and waits a whole period again after it ran.
#include <gtest/gtest.h>

#include <framework/app/periodicjobs.h>
#include <framework/core/clock.h>

namespace {

class PeriodicJobsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_clock.set(Start * 1000);
        jobs.setTextureSweep([this] { ++sweeps; });
        jobs.setTextureCacheRelease([this] { ++cacheReleases; });
        jobs.setLuaGarbageCollection([this] { ++collections; });
        jobs.restart();
    }
    void TearDown() override { g_clock.update(); }

    void runAt(const int64_t millisAfterStart)
    {
        g_clock.set((Start + millisAfterStart) * 1000);
        jobs.run();
    }

    static constexpr int64_t Start = 5'000'000;
    PeriodicJobs jobs;
    int sweeps { 0 };
    int cacheReleases { 0 };
    int collections { 0 };
};

TEST_F(PeriodicJobsTest, EachJobRunsFromItsThreshold)
{
    struct Step
    {
        int64_t at;
        int sweeps;
        int cacheReleases;
        int collections;
    };
    // Thresholds: sweep at 2000 ms or more, garbage above 899,999 ms, cache above 1,799,999 ms.
    const Step steps[] = {
        { 1999, 0, 0, 0 },
        { 2000, 1, 0, 0 },
        { 2001, 1, 0, 0 },
        { 3999, 1, 0, 0 },
        { 4000, 2, 0, 0 },
        { 899'999, 3, 0, 0 },
        { 900'000, 3, 0, 1 },
        { 1'799'999, 4, 0, 1 },
        { 1'800'000, 4, 1, 2 },
        { 1'800'001, 4, 1, 2 },
    };
    for (const auto& step : steps) {
        runAt(step.at);
        EXPECT_EQ(sweeps, step.sweeps) << step.at;
        EXPECT_EQ(cacheReleases, step.cacheReleases) << step.at;
        EXPECT_EQ(collections, step.collections) << step.at;
    }
}

TEST_F(PeriodicJobsTest, AMissingJobKeepsItsRhythm)
{
    PeriodicJobs bare;
    bare.restart();
    g_clock.set((Start + 10'000'000) * 1000);
    EXPECT_NO_THROW(bare.run());
}

} // namespace
