#include <benchmark/benchmark.h>

#include <framework/core/threadpool.h>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // As the application's start-up does: background jobs and frame work need running workers.
    g_threadPool.start();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_threadPool.terminate();
    return 0;
}
