// Writes sprite files whose every sprite is one solid colour derived from its id, so a reader's
// output can be checked pixel by pixel.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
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

// A sprite file of given pictures. Each sprite is spriteSize x spriteSize RGBA pixels, coded as
// runs: alpha 0 is transparent, anything else coloured (its alpha kept only with four-byte
// pixels). An empty picture writes the address 0; a raw record replaces the coded one (the bytes
// after the three reserved ones: size and runs), so that corrupt records can be written.
struct SprImagesSpec
{
    uint32_t signature { 0x5A0B1C2D };
    bool countU32 { true };
    bool alpha { false };
    uint8_t spriteSize { 32 };
    std::vector<std::vector<uint8_t>> sprites; // sprite id n at index n - 1
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> rawRecords; // sprite id, record bytes
    std::vector<std::pair<uint32_t, uint32_t>> addressOverrides; // sprite id, address to write
    std::optional<uint32_t> countOverride; // a count that disagrees with the table
};

std::vector<uint8_t> writeSprImages(const SprImagesSpec& spec);
// The size field and runs of one record coding the picture.
std::vector<uint8_t> encodeSprRecord(const std::vector<uint8_t>& rgba, bool alpha);

} // namespace fixtures
