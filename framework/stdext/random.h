// Random numbers for game logic and effects, never for keys. Each thread has its own engine, so no
// call needs a lock.
#pragma once

namespace stdext {

// Uniform in [min(a, b), max(a, b)].
int random_range(int a, int b);
// Uniform from min(a, b) to max(a, b).
float random_range(float a, float b);
// True with probability p; p outside 0..1 throws std::invalid_argument.
bool random_bool(double probability = 0.5);
// Normally distributed around the middle of the range (standard deviation a quarter of it), never
// outside it, rounded to the nearest integer.
int random_range_normal(int a, int b);

} // namespace stdext
