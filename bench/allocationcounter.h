// Counts the program's heap allocations through the global operator new, so a benchmark can show
// how many a hot path makes per call. Any thread; the count is only read between measurements.
#pragma once

#include <cstdint>

namespace bench {

// Allocations made through operator new (every form) since the program started.
uint64_t allocationCount();

} // namespace bench
