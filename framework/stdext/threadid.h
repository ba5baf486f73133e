// Small per-thread numbers of the framework, and the main thread by identity. Each thread takes the
// next number of one process-wide 16-bit counter on its first need and keeps it; the dispatchers
// pick a queue by it. The counter wraps after 65,535 threads, so two running threads may share a
// number: whether a thread owns something is asked by its identity, never by its number.
#pragma once

#include <cstdint>

namespace stdext {

// The calling thread's number: 0 for the first thread that asks, then 1, 2, ...
int16_t getThreadId();

// Whether the calling thread is the one that ran the static initialisation: the main (render)
// thread.
bool isMainThread();

} // namespace stdext
