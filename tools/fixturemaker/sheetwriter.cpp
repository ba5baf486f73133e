/*
 * Draws test canvases full of sprites and packs a canvas into a sheet file, going from BMP to LZMA
 * and then adding padding, prefix and length in front. The canvas takes its pixels from
 * sheetSpritePixel, so a test can compare what a reader returns with that same function. The
 * optional fields of the spec act at different stages: the BMP is cut before packing, the
 * dictionary size is changed after it, and the file is cut last.
 */
#include "sheetwriter.h"

#include <stdexcept>

#include <lzma.h>

#include "imagewriter.h"
#include "sprwriter.h"

namespace fixtures {

namespace {

// Written out again here rather than taken from the client: fixtures follow the file format on
// their own, so a wrong table in the reader shows up as a failing test instead of agreeing with it.
constexpr std::array<std::array<int, 2>, 36> SpriteSizes = { {
    { 32, 32 },
    { 32, 64 },
    { 64, 32 },
    { 64, 64 },
    { 32, 96 },
    { 32, 128 },
    { 32, 192 },
    { 32, 384 },
    { 64, 96 },
    { 64, 128 },
    { 64, 192 },
    { 64, 384 },
    { 96, 32 },
    { 96, 64 },
    { 96, 96 },
    { 96, 128 },
    { 96, 192 },
    { 96, 384 },
    { 128, 32 },
    { 128, 64 },
    { 128, 96 },
    { 128, 128 },
    { 128, 192 },
    { 128, 384 },
    { 192, 32 },
    { 192, 64 },
    { 192, 96 },
    { 192, 128 },
    { 192, 192 },
    { 192, 384 },
    { 384, 32 },
    { 384, 64 },
    { 384, 96 },
    { 384, 128 },
    { 384, 192 },
    { 384, 384 },
} };

// Packs into the older .lzma container with a single lzma_code call, which needs room for the
// whole result: one and a half times the input plus 1024 bytes. If that did not suffice, the
// result would not be LZMA_STREAM_END and the function would throw, after the encoder is released.
std::vector<uint8_t> packLzma(const std::vector<uint8_t>& input)
{
    lzma_options_lzma options;
    // This call returns true on failure.
    if (lzma_lzma_preset(&options, 1))
        throw std::runtime_error("lzma preset refused");
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        throw std::runtime_error("lzma encoder refused");
    std::vector<uint8_t> out(input.size() + input.size() / 2 + 1024);
    stream.next_in = input.data();
    stream.avail_in = input.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    // avail_out is the room left over, so the difference is the packed size.
    out.resize(out.size() - stream.avail_out);
    lzma_end(&stream);
    if (result != LZMA_STREAM_END)
        throw std::runtime_error("lzma encoding failed");
    return out;
}

} // namespace

std::array<int, 2> sheetSpriteSize(const int spriteType)
{
    return SpriteSizes[spriteType >= 0 && spriteType < 36 ? spriteType : 0];
}

// The sides in the table all divide 384, so the sprites fill the sheet with nothing left over: 12
// x 12 = 144 for type 0, one for type 35.
int spritesPerSheet(const int spriteType)
{
    const auto [width, height] = sheetSpriteSize(spriteType);
    return (SheetSide / width) * (SheetSide / height);
}

std::array<uint8_t, 4> sheetSpritePixel(
    const int spriteType, const uint32_t firstId, const int k, const int x, const int y)
{
    const auto [width, height] = sheetSpriteSize(spriteType);
    // Sprite 10 starts with 10 % 8 = 2 transparent pixels in its top row, so neighbouring sprites
    // differ in shape as well as in colour.
    if (y == 0 && x < k % 8)
        return { 0, 0, 0, 0 };
    if (x == width - 1 && y == height - 1)
        return { 0, 0, 0, 0 }; // magenta in the file
    return spriteColor(firstId + static_cast<uint32_t>(k));
}

std::vector<uint8_t> sheetCanvas(const int spriteType, const uint32_t firstId)
{
    const auto [width, height] = sheetSpriteSize(spriteType);
    const int columns = SheetSide / width;
    std::vector<uint8_t> rgba(static_cast<size_t>(SheetSide) * SheetSide * 4);
    for (int k = 0; k < spritesPerSheet(spriteType); ++k) {
        // Sprites run left to right, then down: with the 12 columns of type 0, sprite 13 starts at
        // (32, 32).
        const int originX = (k % columns) * width;
        const int originY = (k / columns) * height;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::array<uint8_t, 4> pixel = sheetSpritePixel(spriteType, firstId, k, x, y);
                // sheetSpritePixel returns the keyed-out result here, so the magenta that the file
                // has to hold is put back.
                if (x == width - 1 && y == height - 1)
                    pixel = { 255, 0, 255, 255 };
                const size_t at = (static_cast<size_t>(originY + y) * SheetSide + originX + x) * 4;
                for (int c = 0; c < 4; ++c)
                    rgba[at + c] = pixel[c];
            }
        }
    }
    return rgba;
}

std::vector<uint8_t> writeSheet(const SheetSpec& spec)
{
    std::vector<uint8_t> bmp = encodeSheetBmp(spec.rgba, spec.pixelOffsetField);
    // Cut before packing, so the LZMA stream itself stays whole and only its content is short.
    if (spec.bmpBytes != 0 && spec.bmpBytes < bmp.size())
        bmp.resize(spec.bmpBytes);
    std::vector<uint8_t> packed = packLzma(bmp); // 13 header bytes, then the stream
    // Byte 0 of the header holds the coder properties and bytes 1 to 4 the dictionary size, lowest
    // byte first. The stream behind it is left as encoded.
    if (spec.dictionarySize != 0) {
        for (int i = 0; i < 4; ++i)
            packed[1 + i] = static_cast<uint8_t>(spec.dictionarySize >> (8 * i));
    }

    std::vector<uint8_t> out(spec.zeroPadding, 0);
    out.insert(out.end(), { 0x70, 0x0A, 0xFA, 0x80, 0x24 }); // prefix; the first byte is not zero
    // Writes seven bits at a time, lowest first, with the high bit set while more follow: a length
    // of 300 becomes AC 02.
    for (uint64_t length = packed.size();; length >>= 7) {
        const auto low = static_cast<uint8_t>(length & 0x7F);
        if (length < 0x80) {
            out.push_back(low);
            break;
        }
        out.push_back(low | 0x80);
    }
    out.insert(out.end(), packed.begin(), packed.end());
    // The length written above still states the full size, so a reader meets the end of the file
    // too early.
    if (spec.fileBytes != 0 && spec.fileBytes < out.size())
        out.resize(spec.fileBytes);
    return out;
}

} // namespace fixtures
