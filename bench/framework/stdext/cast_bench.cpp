/*
 * Times stdext::cast from a fixed text to a double and to an int. Both the result and the written
 * value go through DoNotOptimize, so the compiler cannot drop the conversion.
 */
#include <framework/stdext/cast.h>

#include <benchmark/benchmark.h>

static void BM_CastDouble(benchmark::State& state)
{
    double value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stdext::cast(std::string_view("-1234.5678"), value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_CastDouble);

static void BM_CastInt(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(stdext::cast(std::string_view("123456"), value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_CastInt);
