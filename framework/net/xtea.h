// XTEA as the game protocol uses it: 32 cycles, each 8-byte block taken as two little-endian 32-bit words
// and enciphered on its own under the same key (no chaining). Pure functions, callable from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace xtea {

using Key = std::array<uint32_t, 4>;

// size must be a multiple of 8; the bytes are transformed in place.
void encrypt(uint8_t* data, size_t size, const Key& key);
void decrypt(uint8_t* data, size_t size, const Key& key);

} // namespace xtea
