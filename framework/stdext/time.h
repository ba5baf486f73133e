// The program's time base: steady-clock counts from a start point taken while static objects
// are built, before main runs. Both counts are signed 64-bit.
#pragma once

#include <cstdint>
#include <ctime>

namespace stdext {

using millis_t = int64_t;
using micros_t = int64_t;

std::time_t time();
millis_t millis();
micros_t micros();

// Sleep the calling thread; zero or a negative value returns at once.
void millisleep(int64_t ms);
void microsleep(int64_t us);

} // namespace stdext
