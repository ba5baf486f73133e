/*
 * Produces a test font: a glyph sheet with known ink widths, its pixels as RGBA or PNG, and the
 * markup that describes it. All the functions work from the same GlyphSheet, so image and markup
 * agree on cell size and first glyph. Ink colour depends only on the position in the sheet, which
 * lets a drawn pixel be traced back to its source texel.
 */
#include "fontwriter.h"

#include "imagewriter.h"

namespace fixtures {

GlyphSheet standardGlyphSheet()
{
    GlyphSheet sheet;
    // Widths cycle from 2 to 6: 'C' is 67, so 2 + 67 % 5 gives 4. The fixed widths below must come
    // after this loop, which would overwrite them.
    for (int glyph = sheet.firstGlyph; glyph < 256; ++glyph)
        sheet.inkWidths[glyph] = 2 + glyph % 5;
    sheet.inkWidths[' '] = 0;
    sheet.inkWidths['~'] = 0;
    sheet.inkWidths['A'] = 5;
    sheet.inkWidths['B'] = 6;
    sheet.inkWidths['D'] = 4;
    return sheet;
}

// Packed with red in the lowest byte: x = 3, y = 10 gives 0xFF800A06, stored as 06 0A 80 FF. Red
// repeats every 128 columns and green every 256 rows.
uint32_t glyphSheetTexel(const int x, const int y)
{
    return 0xFF000000u | 0x800000u | static_cast<uint32_t>(y & 0xFF) << 8 | static_cast<uint32_t>((x * 2) & 0xFF);
}

// Pixels outside the ink stay fully transparent. Ink widths must not exceed the cell width, or a
// glyph runs into its neighbour.
std::vector<uint8_t> glyphSheetPixels(const GlyphSheet& sheet)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(sheet.width()) * sheet.height() * 4, 0);
    for (int glyph = sheet.firstGlyph; glyph < 256; ++glyph) {
        const int index = glyph - sheet.firstGlyph;
        // With firstGlyph 32 and 16 columns, 'A' (65) has index 33 and lands in column 1 of row 2.
        const int left = (index % sheet.columns) * sheet.cellWidth;
        const int top = (index / sheet.columns) * sheet.cellHeight;
        // Rows only go down as the index grows, so once one glyph is below the sheet the rest are
        // too.
        if (top >= sheet.height())
            break;
        for (int y = top; y < top + sheet.cellHeight; ++y) {
            for (int x = left; x < left + sheet.inkWidths[glyph]; ++x) {
                const uint32_t texel = glyphSheetTexel(x, y);
                uint8_t* pixel = &rgba[(static_cast<size_t>(y) * sheet.width() + x) * 4];
                for (int channel = 0; channel < 4; ++channel)
                    pixel[channel] = static_cast<uint8_t>(texel >> (8 * channel));
            }
        }
    }
    return rgba;
}

std::vector<uint8_t> glyphSheetPng(const GlyphSheet& sheet)
{
    return encodePng(sheet.width(), sheet.height(), glyphSheetPixels(sheet));
}

std::string fontMarkup(const std::string& name, const std::string& textureFile, const GlyphSheet& sheet,
    const std::vector<std::string>& extraKeys)
{
    std::string text = "Font\n  name: " + name + "\n  texture: " + textureFile
        + "\n  glyph-size: " + std::to_string(sheet.cellWidth) + " " + std::to_string(sheet.cellHeight)
        + "\n  height: " + std::to_string(sheet.cellHeight) + "\n";
    // Written only when it differs from 32, so a sheet starting at the space character has no such
    // line.
    if (sheet.firstGlyph != 32)
        text += "  first-glyph: " + std::to_string(sheet.firstGlyph) + "\n";
    // Each entry is copied as it stands with the indent of the other keys, so it has to be a
    // complete key and value.
    for (const std::string& key : extraKeys)
        text += "  " + key + "\n";
    return text;
}

} // namespace fixtures
