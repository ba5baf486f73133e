// XTEA as the game's frames use it: 32 cycles, every 8-byte block two little-endian words enciphered on
// its own under the same key. The stand-in's own copy, so that its frames check the client's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gameserver::xtea {

using Key = std::array<uint32_t, 4>;

// size must be a multiple of 8.
void encrypt(uint8_t* data, size_t size, const Key& key);
void decrypt(uint8_t* data, size_t size, const Key& key);

} // namespace gameserver::xtea
