#include "threadid.h"

#include <atomic>

namespace stdext {

namespace {

std::atomic<int16_t> threadCounter { -1 };
std::atomic<int16_t> logicThreadId { -1 };
thread_local int16_t currentThreadId = -1;

// Static initialisation runs on the main thread, so the number taken here is the render thread's.
const int16_t mainThreadId = getThreadId();

} // namespace

int16_t getThreadId()
{
    // After 65,535 threads the counter wraps; -1 means "not assigned", so it is never handed out.
    while (currentThreadId == -1)
        currentThreadId = static_cast<int16_t>(threadCounter.fetch_add(1, std::memory_order_relaxed) + 1);
    return currentThreadId;
}

int16_t getMainThreadId()
{
    return mainThreadId;
}

int16_t getLogicThreadId()
{
    return logicThreadId.load(std::memory_order_acquire);
}

void setLogicThreadId(const int16_t id)
{
    logicThreadId.store(id, std::memory_order_release);
}

} // namespace stdext
