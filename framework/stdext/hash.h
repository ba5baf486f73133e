// Hash steps of the drawing state: the combine step that matrices and the draw pools' state hashes
// share, the value a float contributes, and the mix that turns a GL object name into a hash. Plain
// functions, used on any thread.
#pragma once

#include <bit>
#include <cstdint>

namespace stdext {

// Folds value into seed (the golden-ratio combine, on 64 bits).
constexpr uint64_t hash_combine(const uint64_t seed, const uint64_t value)
{
    return seed ^ (value + 0x9E3779B9ull + (seed << 6) + (seed >> 2));
}

// A float's bit pattern, with +0 and -0 alike, so that equal values hash equally.
constexpr uint64_t hash_float(const float value)
{
    return value == 0.0f ? 0 : std::bit_cast<uint32_t>(value);
}

// Spreads the bits of a small number (a GL name, a counter) over the whole word.
constexpr uint64_t hash_mix(const uint64_t value)
{
    const uint64_t m = value * 0xff51afd7ed558ccdull;
    return m ^ (m >> 33);
}

} // namespace stdext
