// Small per-thread numbers of the framework. Each thread takes the next number of one process-wide
// 16-bit counter on its first need and keeps it; the dispatchers pick their queue by it and the Lua
// thread check compares it.
#pragma once

#include <cstdint>

namespace stdext {

// The calling thread's number: 0 for the first thread that asks, then 1, 2, ...
int16_t getThreadId();

// The number of the thread that ran the static initialisation: the main (render) thread.
int16_t getMainThreadId();

// The number of the thread that runs the logic task, or -1 while no logic task runs.
int16_t getLogicThreadId();
void setLogicThreadId(int16_t id);

} // namespace stdext
