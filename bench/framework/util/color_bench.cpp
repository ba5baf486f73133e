// Colour parsing cost per call, as style and markup loading pay it for every colour value.
#include <framework/stdext/cast.h>
#include <framework/util/color.h>

#include <sstream>

#include <benchmark/benchmark.h>

namespace {

// The result of the cast is kept from being optimised away but not checked, so a text that fails
// to parse is timed like any other.
void castColor(benchmark::State& state, const char* text)
{
    Color color;
    for (auto _ : state) {
        bool ok = stdext::cast(text, color);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(color);
    }
}

// One capture for each way of writing a colour, so that a slower notation shows up by its own
// name.
BENCHMARK_CAPTURE(castColor, hex6, "#ff8c00");
BENCHMARK_CAPTURE(castColor, hex8, "#ff8c0080");
BENCHMARK_CAPTURE(castColor, hex3, "#f80");
BENCHMARK_CAPTURE(castColor, builtinName, "lightGray");
BENCHMARK_CAPTURE(castColor, cssName, "mediumspringgreen");
BENCHMARK_CAPTURE(castColor, rgb, "rgb(255, 140, 0)");
BENCHMARK_CAPTURE(castColor, rgba, "rgba(255,140,0,0.5)");
BENCHMARK_CAPTURE(castColor, hsl, "hsl(33, 100%, 50%)");
BENCHMARK_CAPTURE(castColor, unknownName, "notacolour");

void writeColor(benchmark::State& state)
{
    std::ostringstream out;
    for (auto _ : state) {
        // Empties the stream each time; otherwise the text would grow with every iteration. The
        // stream itself is made once, outside the timing.
        out.str({});
        out << Color::orange;
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(writeColor);

} // namespace
