// Writes sprite sheet files: a 384 x 384 picture as a BMP, packed with LZMA behind zero padding, a
// five-byte prefix and a variable-length integer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fixtures {

constexpr int SheetSide = 384;

struct SheetSpec
{
    std::vector<uint8_t> rgba; // 384 x 384 RGBA, top row first
    uint32_t pixelOffsetField { 122 };
    size_t bmpBytes { 0 }; // when not 0, only that many bytes of the BMP are packed (a short sheet)
    size_t fileBytes { 0 }; // when not 0, the file is cut to that many bytes (a truncated stream)
    size_t zeroPadding { 3 };
    uint32_t dictionarySize { 0 }; // when not 0, the dictionary size the header announces
};

std::vector<uint8_t> writeSheet(const SheetSpec& spec);

// Width and height of the sprites of a sprite type (a type outside 0..35 is type 0).
std::array<int, 2> sheetSpriteSize(int spriteType);
int spritesPerSheet(int spriteType);

// A canvas whose sprite k carries spriteColor(firstId + k), except for its first k mod 8 pixels,
// which are transparent, and its last pixel, which is magenta.
std::vector<uint8_t> sheetCanvas(int spriteType, uint32_t firstId);
// The pixel (RGBA) that sheetCanvas gives sprite k at (x, y) of the sprite, as a reader must
// return it: magenta keyed out to transparent black.
std::array<uint8_t, 4> sheetSpritePixel(int spriteType, uint32_t firstId, int k, int x, int y);

} // namespace fixtures
