// A message that can come once per frame or once per thing (a sprite that cannot be read, an image
// file that is missing) goes through a RepeatedLog: it is written the first time its cause is seen,
// and later repeats of that cause are only counted and reported as a count now and then, so that no
// input can make the log grow without bound. The number of causes remembered is capped as well.
// Any thread may log through one.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include <framework/const.h>

class RepeatedLog
{
public:
    // Milliseconds of a steady clock; tests give their own.
    using Clock = std::function<int64_t()>;

    static constexpr int64_t DefaultIntervalMs = 5000;
    static constexpr size_t DefaultMaxCauses = 1024;

    explicit RepeatedLog(Fw::LogLevel level, int64_t intervalMs = DefaultIntervalMs,
        size_t maxCauses = DefaultMaxCauses, Clock clock = {});

    // Writes the text the first time the cause is seen; a repeat writes "<text> (repeated N times
    // in the last S s)" when at least the interval has passed since that cause was last written.
    // The text is made only when it is written.
    void log(std::string_view cause, const std::function<std::string()>& text);
    template <typename... Args> void log(std::string_view cause, fmt::format_string<Args...> format, Args&&... args)
    {
        log(cause, [&] { return fmt::format(format, std::forward<Args>(args)...); });
    }

    // Forgets every cause, as when what the causes name is replaced (a new sprite file).
    void clear();
    void setInterval(int64_t intervalMs);

private:
    struct Cause
    {
        std::string text;
        uint64_t repeats { 0 };
        int64_t lastWritten { 0 };
    };

    const Fw::LogLevel m_level;
    int64_t m_intervalMs;
    const size_t m_maxCauses;
    const Clock m_clock;
    absl::flat_hash_map<std::string, Cause> m_causes;
    // Causes past the cap share one count, reported like a repeat.
    bool m_overflowed { false };
    Cause m_overflow;
    std::mutex m_mutex;
};
