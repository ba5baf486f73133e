#include "time.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace stdext {

namespace {

using steady = std::chrono::steady_clock;

// Taken during static initialisation so that every count starts at the program's start.
const steady::time_point startTime = steady::now();

template <typename Duration> void sleepFor(int64_t count)
{
    if (count <= 0)
        return;
    // A huge request would overflow the clock's own tick count; cap it at the largest duration.
    constexpr auto maxCount = std::chrono::duration_cast<Duration>(steady::duration::max()).count() / 2;
    std::this_thread::sleep_for(Duration(std::min<int64_t>(count, maxCount)));
}

} // namespace

std::time_t time()
{
    return std::time(nullptr);
}

millis_t millis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - startTime).count();
}

micros_t micros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(steady::now() - startTime).count();
}

void millisleep(const int64_t ms)
{
    sleepFor<std::chrono::milliseconds>(ms);
}
void microsleep(const int64_t us)
{
    sleepFor<std::chrono::microseconds>(us);
}

} // namespace stdext
