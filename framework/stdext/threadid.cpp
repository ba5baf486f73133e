#include "threadid.h"

#include <atomic>
#include <thread>

namespace stdext {

namespace {

std::atomic<int16_t> threadCounter { -1 };
thread_local int16_t currentThreadId = -1;

// Static initialisation runs on the main thread.
const std::thread::id mainThread = std::this_thread::get_id();

} // namespace

int16_t getThreadId()
{
    // -1 means "not assigned", so it is never handed out, also after the counter wraps.
    while (currentThreadId == -1)
        currentThreadId = static_cast<int16_t>(threadCounter.fetch_add(1, std::memory_order_relaxed) + 1);
    return currentThreadId;
}

bool isMainThread()
{
    return std::this_thread::get_id() == mainThread;
}

} // namespace stdext
