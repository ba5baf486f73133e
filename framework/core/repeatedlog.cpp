/*
 * Turns a stream of repeated messages into one full line per cause and an occasional count.
 * RepeatedLog::log decides under the lock whether a line is due and composes it, then passes it to
 * g_logger once the lock is released; an empty line means there is nothing to write.
 */
#include "repeatedlog.h"

#include <chrono>
#include <utility>

#include <framework/core/logger.h>

namespace {

int64_t steadyMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string repeatLine(const std::string_view text, const uint64_t repeats, const int64_t elapsedMs)
{
    // Rounds up to whole seconds: 5000 ms reads 5 s, 5001 ms reads 6 s and 1 ms still reads 1 s.
    return fmt::format("{} (repeated {} times in the last {} s)", text, repeats, (elapsedMs + 999) / 1000);
}

} // namespace

RepeatedLog::RepeatedLog(const Fw::LogLevel level, const int64_t intervalMs, const size_t maxCauses, Clock clock)
    : m_level(level)
    , m_intervalMs(intervalMs)
    , m_maxCauses(maxCauses)
    , m_clock(clock ? std::move(clock) : Clock(steadyMillis))
{ }

void RepeatedLog::log(const std::string_view cause, const std::function<std::string()>& text)
{
    std::string line;
    {
        const std::lock_guard lock(m_mutex);
        const int64_t now = m_clock();
        // Counts the repeats since the last written line, not that line itself. With an interval
        // of 5000 ms and a first line at 0, repeats at 1000, 2000 and 5000 ms give one line, at
        // 5000, saying 3 times.
        const auto repeat = [&](Cause& entry) {
            ++entry.repeats;
            if (now - entry.lastWritten < m_intervalMs)
                return;
            line = repeatLine(entry.text, entry.repeats, now - entry.lastWritten);
            entry.repeats = 0;
            entry.lastWritten = now;
        };
        if (const auto it = m_causes.find(absl::string_view(cause.data(), cause.size())); it != m_causes.end()) {
            repeat(it->second);
        } else if (m_causes.size() < m_maxCauses) {
            Cause& entry = m_causes.try_emplace(std::string(cause)).first->second;
            // The callback runs with the lock held, so it must not log through this same object.
            entry.text = text();
            entry.lastWritten = now;
            line = entry.text;
        } else if (m_overflowed) {
            repeat(m_overflow);
        } else {
            m_overflowed = true;
            m_overflow.text = fmt::format("{} (and more messages of other causes, counted here)", text());
            m_overflow.lastWritten = now;
            line = m_overflow.text;
        }
    }
    if (!line.empty())
        g_logger.log(m_level, line);
}

void RepeatedLog::clear()
{
    const std::lock_guard lock(m_mutex);
    m_causes.clear();
    m_overflowed = false;
    m_overflow = {};
}

void RepeatedLog::setInterval(const int64_t intervalMs)
{
    const std::lock_guard lock(m_mutex);
    m_intervalMs = intervalMs;
}
