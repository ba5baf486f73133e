/*
 * Draws the emblem and the particle dot, rasterises a TrueType font into a glyph sheet with
 * FreeType, synthesises a click and serialises a sound bank, then pairs each result with its path.
 * The generators return their files as byte strings, so nothing is written to disk until the last
 * function walks the list. Names have to agree between them: the bank refers to the click by path,
 * the catalogue to the bank by file name, and the font markup to its sheet by the font's name plus
 * .png.
 */
#include "sampleassets.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fontwriter.h"
#include "imagewriter.h"
#include "oggwriter.h"
#include "sounds.pb.h"

namespace fixtures {

namespace {

std::string asBytes(const std::vector<uint8_t>& data)
{
    return { data.begin(), data.end() };
}

// Stores the lowest byte of the colour first, so 0xFF3C3CDC becomes DC 3C 3C FF in red, green,
// blue, alpha order. The caller keeps x and y inside the picture.
void putPixel(std::vector<uint8_t>& rgba, const int width, const int x, const int y, const uint32_t color)
{
    uint8_t* pixel = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    for (int channel = 0; channel < 4; ++channel)
        pixel[channel] = static_cast<uint8_t>(color >> (8 * channel));
}

std::string emblemPng()
{
    std::vector<uint8_t> rgba(static_cast<size_t>(EmblemSize) * EmblemSize * 4);
    constexpr int Half = EmblemSize / 2;
    for (int y = 0; y < EmblemSize; ++y) {
        for (int x = 0; x < EmblemSize; ++x) {
            uint32_t color = y < Half ? (x < Half ? EmblemColors::TopLeft : EmblemColors::TopRight)
                                      : (x < Half ? EmblemColors::BottomLeft : EmblemColors::BottomRight);
            // Tested after the quarter is chosen, so the frame wins on the outermost pixels.
            if (x == 0 || y == 0 || x == EmblemSize - 1 || y == EmblemSize - 1)
                color = EmblemColors::Frame;
            putPixel(rgba, EmblemSize, x, y, color);
        }
    }
    return asBytes(encodePng(EmblemSize, EmblemSize, rgba));
}

// A soft white dot for the particles: opaque in the middle, fading to nothing at the rim.
std::string sparkPng()
{
    constexpr int Size = 16;
    std::vector<uint8_t> rgba(static_cast<size_t>(Size) * Size * 4);
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            // The added half measures from the centre of the pixel, which keeps the dot symmetric:
            // columns 7 and 8 lie at -0.5 and 0.5 from the middle.
            const double dx = x + 0.5 - Size / 2.0;
            const double dy = y + 0.5 - Size / 2.0;
            // Falls from 1 at the middle to 0 at a distance of 8; the clamp stops the corners,
            // about 10.6 away, from going negative. Squaring softens the rim: the four innermost
            // pixels have a fade of about 0.91 and an alpha of 212.
            const double fade = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy) / (Size / 2.0), 0.0, 1.0);
            const auto alpha = static_cast<uint32_t>(std::lround(255 * fade * fade));
            putPixel(rgba, Size, x, y, alpha << 24 | 0xFFFFFFu);
        }
    }
    return asBytes(encodePng(Size, Size, rgba));
}

// The glyphs of the bytes 32 to 255 (read as the code points of the same numbers) rasterised from
// the TrueType font in white with their coverage as alpha, each at the left edge of its cell on
// one baseline; the bitmap font measures each glyph by its ink.
struct RasterisedFont
{
    std::string sheetPng;
    std::string markup;
};

// Goes over the glyphs twice. Pass 0 starts from a cell one pixel wide and only widens it to the
// widest glyph; pass 1 allocates the picture at its final size, draws, releases the face and the
// library and returns from inside the loop. Throws when FreeType does not start or the file cannot
// be opened as a font.
RasterisedFont rasteriseFont(const std::filesystem::path& ttfFile, const std::string& name, const int pixelSize)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        throw std::runtime_error("FreeType does not start");
    FT_Face face = nullptr;
    if (FT_New_Face(library, ttfFile.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        throw std::runtime_error("not a font: " + ttfFile.string());
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    // FreeType gives these metrics in 64ths of a pixel, and adding 63 before the shift rounds up:
    // 640 gives 10, 641 gives 11. The descender is negative below the baseline, hence the minus
    // sign in the next line.
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descender = static_cast<int>((-face->size->metrics.descender + 63) >> 6);

    GlyphSheet sheet;
    sheet.cellHeight = ascender + descender;
    sheet.cellWidth = 1;
    // The first pass finds the widest glyph, the second draws them.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<uint8_t> rgba(static_cast<size_t>(sheet.width()) * sheet.height() * 4, 0);
        for (int glyph = sheet.firstGlyph; glyph < 256; ++glyph) {
            const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(glyph));
            // Index 0 means the font has no glyph for this code point; its cell stays transparent,
            // as does that of a glyph that fails to load.
            if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
                continue;
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            // A glyph that starts left of its origin is moved to the cell's edge, or it would draw
            // into the cell before it.
            const int left = std::max(0, face->glyph->bitmap_left);
            if (pass == 0) {
                sheet.cellWidth = std::max(sheet.cellWidth, left + static_cast<int>(bitmap.width));
                continue;
            }
            // With 16 columns, 'A' (65) is cell 33 and lands in column 1 of row 2, both counted
            // from 0.
            const int cell = glyph - sheet.firstGlyph;
            const int cellX = (cell % sheet.columns) * sheet.cellWidth;
            const int cellY = (cell / sheet.columns) * sheet.cellHeight;
            // bitmap_top counts up from the baseline, which lies ascender rows below the top of
            // the cell, so this puts all glyphs on one baseline.
            const int top = ascender - face->glyph->bitmap_top;
            for (unsigned int row = 0; row < bitmap.rows; ++row) {
                const int y = top + static_cast<int>(row);
                // Rows outside the cell are dropped so that they do not spill into the glyph above
                // or below.
                if (y < 0 || y >= sheet.cellHeight)
                    continue;
                for (unsigned int column = 0; column < bitmap.width; ++column) {
                    const int x = left + static_cast<int>(column);
                    // Rows of the bitmap lie pitch bytes apart, which can be more than its width.
                    const uint8_t coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column];
                    if (coverage != 0 && x < sheet.cellWidth)
                        putPixel(rgba, sheet.width(), cellX + x, cellY + y, uint32_t { coverage } << 24 | 0xFFFFFFu);
                }
            }
        }
        if (pass == 1) {
            // A space has no ink to measure, so its advance, rounded up to whole pixels, goes into
            // the markup. It has to be read before the face is released.
            FT_Load_Char(face, ' ', FT_LOAD_DEFAULT);
            const long spaceWidth = (face->glyph->advance.x + 63) >> 6;
            FT_Done_Face(face);
            FT_Done_FreeType(library);
            return { asBytes(encodePng(sheet.width(), sheet.height(), rgba)),
                fontMarkup(name, name + ".png", sheet,
                    { "space-width: " + std::to_string(spaceWidth), "spacing: 1 0", "default: true" }) };
        }
    }
    return {};
}

// A short click: a 1.2 kHz tone dying away within a tenth of a second.
std::string clickOgg()
{
    constexpr int Rate = 44100;
    // 5512 frames, an eighth of a second. The decay below leaves about 5 percent of the loudness
    // after a tenth of a second and 2 percent at the end, so the cut is hard to hear.
    constexpr int Frames = Rate / 8;
    std::vector<int16_t> samples(Frames);
    for (int i = 0; i < Frames; ++i) {
        const double t = static_cast<double>(i) / Rate;
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(
            std::lround(0.6 * 32767 * std::exp(-t * 30) * std::sin(2 * std::numbers::pi * 1200 * t)));
    }
    return encodeOggVorbis(samples, 1, Rate);
}

std::string soundBank()
{
    quarvel::protobuf::sounds::Sounds bank;
    auto* sound = bank.add_sound();
    sound->set_id(1);
    sound->set_filename("/sounds/click.ogg");
    sound->set_is_stream(false);
    return bank.SerializeAsString();
}

} // namespace

std::vector<SampleFile> sampleAssets(const std::filesystem::path& ttfFile)
{
    // Rasterised once up front, since both the sheet and the markup in the list come from it.
    const RasterisedFont font = rasteriseFont(ttfFile, "sample-11px", 11);
    return {
        { "data/images/sample/emblem.png", emblemPng() },
        { "data/images/sample/spark.png", sparkPng() },
        { "data/fonts/sample-11px.png", font.sheetPng },
        { "data/fonts/sample-11px.qvfont", font.markup },
        { "sounds/click.ogg", clickOgg() },
        { "sounds/sample-sounds.dat", soundBank() },
        { "sounds/catalog-sound.json",
            R"([{ "type": "sounds", "file": "sample-sounds.dat" }])"
            "\n" },
    };
}

void writeSampleAssets(const std::filesystem::path& root, const std::filesystem::path& ttfFile)
{
    for (const SampleFile& file : sampleAssets(ttfFile)) {
        // Folders that already exist are accepted, so the sample can be written again over an
        // earlier one.
        std::filesystem::create_directories((root / file.path).parent_path());
        std::ofstream out(root / file.path, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
        // A stream that failed to open stays failed, so this one check covers the opening as well
        // as the write. Files written before the failure remain.
        if (!out)
            throw std::runtime_error("unable to write " + (root / file.path).string());
    }
}

} // namespace fixtures
