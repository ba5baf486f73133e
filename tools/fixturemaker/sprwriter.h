// Writes sprite files whose every sprite is one solid colour derived from its id, so a reader's
// output can be checked pixel by pixel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace fixtures {

struct SprSpec
{
    uint32_t signature { 0x5A0B1C2D };
    uint32_t spriteCount { 0 };
    bool countU32 { true }; // 32-bit sprite count (the 32-bit sprite-id feature)
    bool alpha { false }; // four bytes per pixel
    uint8_t spriteSize { 32 };
};

// The colour (red, green, blue, alpha) of a sprite id in the files written here.
std::array<uint8_t, 4> spriteColor(uint32_t id);

std::vector<uint8_t> writeSpr(const SprSpec& spec);

} // namespace fixtures
