// A benchmark's path and its reference timed in turns inside one benchmark: a loaded machine slows
// both alike, and the side that goes first changes every round, so neither always finds the caches
// (and the allocator's free lists) the other left. Main thread of the benchmark binary.
#pragma once

#include <chrono>
#include <type_traits>

#include <benchmark/benchmark.h>

namespace bench {

// The time of one call of work, in seconds.
template <typename Work> double secondsOf(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class AlternatingPair
{
public:
    // Runs each side once and adds its time to its total. A side that returns a double has timed
    // itself (it keeps set-up or clean-up outside its span) and that is its time, in seconds.
    template <typename Measured, typename Reference> void round(Measured&& measured, Reference&& reference)
    {
        if (m_measuredFirst) {
            m_measured += timeOf(measured);
            m_reference += timeOf(reference);
        } else {
            m_reference += timeOf(reference);
            m_measured += timeOf(measured);
        }
        m_measuredFirst = !m_measuredFirst;
        ++m_rounds;
    }

    // Totals in seconds over every round so far.
    double measured() const { return m_measured; }
    double reference() const { return m_reference; }
    double ratio() const { return m_reference > 0 ? m_measured / m_reference : 0; }
    long rounds() const { return m_rounds; }

    // Both totals per unit of work under their counters' names, scaled from seconds (1e3 for
    // milliseconds, 1e6 for microseconds, 1e9 for nanoseconds), and their ratio.
    void report(benchmark::State& state, const char* measuredName, const char* referenceName, const double scale,
        const double units) const
    {
        state.counters[measuredName] = units > 0 ? m_measured * scale / units : 0;
        state.counters[referenceName] = units > 0 ? m_reference * scale / units : 0;
        state.counters["ratio"] = ratio();
    }

private:
    template <typename Side> static double timeOf(Side& side)
    {
        if constexpr (std::is_same_v<std::invoke_result_t<Side&>, double>)
            return side();
        else
            return secondsOf(side);
    }

    double m_measured = 0;
    double m_reference = 0;
    long m_rounds = 0;
    bool m_measuredFirst = true;
};

} // namespace bench
