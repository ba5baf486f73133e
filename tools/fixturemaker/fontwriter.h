// Bitmap font fixtures: a glyph sheet (a grid of cells, one per byte value from the first glyph on)
// and the font file that describes it, so tests and benchmarks never need a font from elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct GlyphSheet
{
    int cellWidth { 8 };
    int cellHeight { 10 };
    int columns { 16 };
    int rows { 14 };
    int firstGlyph { 32 };
    // Opaque columns of each glyph's cell, counted from its left edge; 0 leaves the cell
    // transparent. Entries below the first glyph are not drawn.
    std::array<int, 256> inkWidths {};

    int width() const { return cellWidth * columns; }
    int height() const { return cellHeight * rows; }
};

// Cells of 8 x 10 in 16 columns for the bytes 32 to 255: the space and '~' transparent, 'A' 5,
// 'B' 6, 'D' 4 columns of ink, every other glyph 2 to 6 columns by its byte value.
GlyphSheet standardGlyphSheet();

// The sheet's RGBA pixels, top row first. Every opaque texel has a colour of its own, made of its
// place in the sheet, so a glyph drawn one texel off shows in the pixels.
std::vector<uint8_t> glyphSheetPixels(const GlyphSheet& sheet);
// The colour a texel of the sheet has when it holds ink (RGBA, red in the lowest byte).
uint32_t glyphSheetTexel(int x, int y);
std::vector<uint8_t> glyphSheetPng(const GlyphSheet& sheet);

// A font file with a Font node named name over the texture file, with the sheet's cell size and
// glyph height; extraKeys are further "key: value" lines of the Font node.
std::string fontMarkup(const std::string& name, const std::string& textureFile, const GlyphSheet& sheet,
    const std::vector<std::string>& extraKeys = {});

} // namespace fixtures
