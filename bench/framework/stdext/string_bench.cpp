// Splitting and replacing on long texts, as the markup and style loaders do.
#include <framework/stdext/string.h>

#include <benchmark/benchmark.h>

namespace {

std::string longText(const size_t words)
{
    std::string text;
    for (size_t i = 0; i < words; ++i)
        text += "word" + std::to_string(i % 97) + (i % 5 == 0 ? ",, " : ", ");
    return text;
}

void splitLongText(benchmark::State& state)
{
    const std::string text = longText(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(stdext::split(text, ", "));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(splitLongText)->Arg(100)->Arg(10000);

void replaceAllLongText(benchmark::State& state)
{
    const std::string text = longText(size_t(state.range(0)));
    for (auto _ : state) {
        std::string copy = text;
        stdext::replace_all(copy, ", ", state.range(1) ? ";" : "; ");
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
// The second argument makes the replacement shorter than the search, so the text changes length.
BENCHMARK(replaceAllLongText)->Args({ 100, 0 })->Args({ 10000, 0 })->Args({ 10000, 1 });

} // namespace
