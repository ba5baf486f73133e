/*
 * Turns raw RGBA pixels into complete picture files in memory, one encoder for PNG and one for the
 * 384 x 384 bitmap of a sprite sheet. Both compare the pixel count with the picture size first and
 * throw std::invalid_argument on a mismatch, because the loops after that index the pixels without
 * checks. The PNG path packs all rows in one zlib call and wraps the result in checksummed chunks;
 * the BMP path writes its header field by field and then the rows.
 */
#include "imagewriter.h"

#include <stdexcept>
#include <string_view>

#include <zlib.h>

#include "bytewriter.h"

namespace fixtures {

namespace {

// PNG stores integers with the highest byte first: 0x00000102 goes out as 00 00 01 02.
void addBigEndian(std::vector<uint8_t>& out, const uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void addChunk(std::vector<uint8_t>& out, const std::string_view type, const std::vector<uint8_t>& data)
{
    addBigEndian(out, static_cast<uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so these two are joined in a
    // buffer of their own.
    std::vector<uint8_t> body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    addBigEndian(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

} // namespace

std::vector<uint8_t> encodePng(const int width, const int height, const std::vector<uint8_t>& rgba)
{
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
        throw std::invalid_argument("picture size does not match its pixels");

    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + width * 4));
    for (int y = 0; y < height; ++y) {
        // PNG expects a filter byte in front of each row, which is why a row takes 1 + width * 4
        // bytes.
        raw.push_back(0); // no filter
        raw.insert(raw.end(), rgba.begin() + static_cast<ptrdiff_t>(y) * width * 4,
            rgba.begin() + static_cast<ptrdiff_t>(y + 1) * width * 4);
    }
    // compressBound gives the worst case, so the buffer is large enough; compress then sets
    // packedSize to the bytes it used, and the buffer is cut to that.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK)
        throw std::runtime_error("unable to compress the picture");
    packed.resize(packedSize);

    std::vector<uint8_t> out = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    std::vector<uint8_t> header;
    addBigEndian(header, static_cast<uint32_t>(width));
    addBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), { 8, 6, 0, 0, 0 }); // 8-bit RGBA, deflate, no filter, no interlace
    addChunk(out, "IHDR", header);
    addChunk(out, "IDAT", packed);
    addChunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> encodeSheetBmp(const std::vector<uint8_t>& rgba, const uint32_t pixelOffsetField)
{
    constexpr int Side = 384;
    constexpr uint32_t HeaderSize = 122;
    if (rgba.size() != static_cast<size_t>(Side) * Side * 4)
        throw std::invalid_argument("a sheet is 384 x 384 RGBA pixels");

    ByteWriter out;
    out.addU8('B');
    out.addU8('M');
    out.addU32(HeaderSize + Side * Side * 4);
    out.addU32(0);
    out.addU32(pixelOffsetField);
    out.addU32(108); // version 4 info header
    out.add32(Side);
    out.add32(Side);
    out.addU16(1);
    out.addU16(32);
    out.addU32(3); // bit fields
    out.addU32(Side * Side * 4);
    out.addU32(2835);
    out.addU32(2835);
    out.addU32(0);
    out.addU32(0);
    out.addU32(0x00FF0000);
    out.addU32(0x0000FF00);
    out.addU32(0x000000FF);
    out.addU32(0xFF000000);
    // The fields so far take 70 bytes; zeros fill the rest of the header.
    while (out.size() < HeaderSize)
        out.addU8(0);

    // The positive height above declares the bottom row first, so rows run from 383 down to 0.
    for (int row = Side - 1; row >= 0; --row) {
        for (int x = 0; x < Side; ++x) {
            const uint8_t* pixel = &rgba[(static_cast<size_t>(row) * Side + x) * 4];
            out.addU8(pixel[2]);
            out.addU8(pixel[1]);
            out.addU8(pixel[0]);
            out.addU8(pixel[3]);
        }
    }
    return out.take();
}

} // namespace fixtures
