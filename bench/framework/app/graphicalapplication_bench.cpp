// What every logic pass and every frame pays before any drawing: the periodic-job timers, the
// unlimited frame counter and the busy test of the five draw pools.
#include <framework/app/framecounter.h>
#include <framework/app/periodicjobs.h>
#include <framework/core/clock.h>
#include <framework/graphics/drawpoolmanager.h>

#include <benchmark/benchmark.h>

namespace {

void BM_PeriodicJobsWithNothingDue(benchmark::State& state)
{
    PeriodicJobs jobs;
    int runs = 0;
    jobs.setTextureSweep([&] { ++runs; });
    jobs.setTextureCacheRelease([&] { ++runs; });
    jobs.setLuaGarbageCollection([&] { ++runs; });
    g_clock.update();
    jobs.restart();
    for (auto _ : state)
        jobs.run();
    benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_PeriodicJobsWithNothingDue);

void BM_UnlimitedFrameCounter(benchmark::State& state)
{
    FrameCounter counter;
    counter.setTargetFps(0);
    counter.setMaxFps(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(counter.update());
}
BENCHMARK(BM_UnlimitedFrameCounter);

void BM_DrawPoolBusyTest(benchmark::State& state)
{
    for (auto _ : state) {
        bool busy = false;
        for (const DrawPoolType type : { MAP, LIGHT, FOREGROUND_MAP, CREATURE_INFORMATION, FOREGROUND })
            busy = busy || g_drawPool.isBusy(type);
        benchmark::DoNotOptimize(busy);
    }
}
BENCHMARK(BM_DrawPoolBusyTest);

} // namespace
