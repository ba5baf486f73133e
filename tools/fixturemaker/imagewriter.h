// Minimal image encoders for fixtures: PNG (stored through zlib) and the 32-bit BMP of a sprite
// sheet, written by our own code so fixtures do not depend on the reader under test.
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures {

// An RGBA picture, top row first.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgba);

// A BMP of a 122-byte header and BGRA pixels, bottom row first; the header's pixel data offset
// field holds pixelOffsetField while the pixels always start at byte 122.
std::vector<uint8_t> encodeSheetBmp(const std::vector<uint8_t>& rgba, uint32_t pixelOffsetField = 122);

} // namespace fixtures
