// Builders of small image files for the image tests and the fuzz seeds: animated PNGs assembled
// from libpng output, and GIFs written by hand with uncompressed LZW codes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace imagefixtures {

// One frame for buildApng. Tests fill it by position, so the order of the fields matters. The
// pixels need width * height * 4 bytes. By default a frame sits at the origin, lasts 10/100 of a
// second, stays on the canvas and replaces what it covers. The first frame also sets the canvas
// size.
struct RgbaFrame
{
    uint32_t width;
    uint32_t height;
    std::vector<uint8_t> pixels; // RGBA
    uint32_t x { 0 };
    uint32_t y { 0 };
    uint16_t delayNum { 10 };
    uint16_t delayDen { 100 };
    // 0 leaves the frame, 1 clears its area to transparent, 2 restores what was there before.
    uint8_t dispose { 0 };
    // 0 replaces the covered pixels, alpha included; 1 blends over them.
    uint8_t blend { 0 };
};

// Writes the lowest byte first, so 0xFF0000FF becomes FF 00 00 FF: opaque red.
inline std::vector<uint8_t> solid(const uint32_t width, const uint32_t height, const uint32_t rgba)
{
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < width * height; ++i) {
        pixels.push_back(static_cast<uint8_t>(rgba));
        pixels.push_back(static_cast<uint8_t>(rgba >> 8));
        pixels.push_back(static_cast<uint8_t>(rgba >> 16));
        pixels.push_back(static_cast<uint8_t>(rgba >> 24));
    }
    return pixels;
}

inline std::string encodePng(const uint32_t width, const uint32_t height, const std::vector<uint8_t>& rgba)
{
    png_image image {};
    // The simplified libpng interface needs the structure zeroed and its version set before any
    // call.
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the size needed. The row stride of 0 means rows
    // without padding.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error("png encoding failed");
    // The second call sets size to the bytes really written, so the string is trimmed to the file.
    out.resize(size);
    return out;
}

inline uint32_t readU32(const std::string_view data, const size_t pos)
{
    // Highest byte first. The cast to uint8_t comes before widening because char may be signed,
    // and 0xFF would otherwise spread ones over the higher bits. Four bytes must be available from
    // pos.
    return (static_cast<uint32_t>(static_cast<uint8_t>(data[pos])) << 24)
        | (static_cast<uint32_t>(static_cast<uint8_t>(data[pos + 1])) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(data[pos + 2])) << 8) | static_cast<uint8_t>(data[pos + 3]);
}

inline void appendU32(std::string& out, const uint32_t value)
{
    // The counter is signed so that it can drop below 0 and end the loop.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(value >> shift);
}

inline void appendU16(std::string& out, const uint16_t value)
{
    // Highest byte first, as PNG wants it; the GIF builder below has its own helper for the
    // opposite order.
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

inline void appendChunk(std::string& out, const std::string_view type, const std::string_view data)
{
    // The length counts the data only, while the CRC runs over type and data together, hence the
    // joined body. An empty chunk such as IEND still takes 12 bytes.
    appendU32(out, static_cast<uint32_t>(data.size()));
    std::string body(type);
    body += data;
    out += body;
    appendU32(out,
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// The IDAT payload (all chunks joined) and the IHDR data of a PNG made by libpng.
inline void splitPng(const std::string& png, std::string& header, std::string& idat)
{
    // Skips the 8-byte signature. A chunk adds 12 bytes to its data for length, type and CRC, so
    // the loop needs at least that many left before it reads. Chunks of other types are dropped.
    // As idat is appended to, it has to be empty on entry.
    size_t pos = 8;
    while (pos + 12 <= png.size()) {
        const uint32_t length = readU32(png, pos);
        const std::string type = png.substr(pos + 4, 4);
        if (type == "IHDR")
            header = png.substr(pos + 8, length);
        else if (type == "IDAT")
            idat += png.substr(pos + 8, length);
        pos += 12 + length;
    }
}

// An animated PNG whose default image is the first frame; frames after the first may be smaller
// and placed anywhere on the canvas.
inline std::string buildApng(const std::vector<RgbaFrame>& frames, const uint32_t plays)
{
    std::string out("\x89PNG\r\n\x1a\n", 8);
    // One counter serves both fcTL and fdAT chunks, in file order, while IDAT carries no number.
    // Two frames give fcTL 0, fcTL 1, fdAT 2.
    uint32_t sequence = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const RgbaFrame& frame = frames[i];
        std::string header, idat;
        splitPng(encodePng(frame.width, frame.height, frame.pixels), header, idat);
        // The header comes from the first frame alone. It fits the later ones too because
        // encodePng uses the same pixel format for each. The acTL chunk has to precede the image
        // data; a play count of 0 means endless.
        if (i == 0) {
            appendChunk(out, "IHDR", header);
            std::string actl;
            appendU32(actl, static_cast<uint32_t>(frames.size()));
            appendU32(actl, plays);
            appendChunk(out, "acTL", actl);
        }
        // These 26 bytes follow the fixed fcTL layout; the tests of damaged files rely on the
        // offsets.
        std::string fctl;
        appendU32(fctl, sequence++);
        appendU32(fctl, frame.width);
        appendU32(fctl, frame.height);
        appendU32(fctl, frame.x);
        appendU32(fctl, frame.y);
        appendU16(fctl, frame.delayNum);
        appendU16(fctl, frame.delayDen);
        fctl += static_cast<char>(frame.dispose);
        fctl += static_cast<char>(frame.blend);
        appendChunk(out, "fcTL", fctl);
        // The fcTL written before IDAT is what makes the default image the first frame. Later
        // frames carry the same kind of compressed data in fdAT, behind a sequence number.
        if (i == 0) {
            appendChunk(out, "IDAT", idat);
        } else {
            std::string fdat;
            appendU32(fdat, sequence++);
            fdat += idat;
            appendChunk(out, "fdAT", fdat);
        }
    }
    appendChunk(out, "IEND", "");
    return out;
}

// One image of a GIF: a rectangle of palette indices, row after row in display order, with what
// its graphics control extension says.
struct GifFrame
{
    uint16_t left { 0 };
    uint16_t top { 0 };
    uint16_t width { 0 };
    uint16_t height { 0 };
    std::vector<uint8_t> indices;
    uint16_t delay { 0 }; // hundredths of a second
    uint8_t disposal { 0 }; // 0 unspecified, 1 keep, 2 background, 3 previous
    // -1 for none, otherwise the palette index that lets the canvas show.
    int transparent { -1 };
    bool interlaced { false }; // rows stored in the four interlace passes
};

// A GIF with a 4-colour palette. Codes stay 3 bits wide: a clear code precedes every two pixels.
inline std::string buildGifFrames(const uint16_t width, const uint16_t height, const std::vector<uint32_t>& palette,
    const std::vector<GifFrame>& frames, const uint16_t loops)
{
    std::string out("GIF89a");
    // GIF stores numbers lowest byte first: 300 is written as 2C 01.
    auto u16 = [&out](const uint16_t value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>(value >> 8);
    };
    u16(width);
    u16(height);
    out += static_cast<char>(0xF1); // global colour table of 4 entries
    out += '\0';
    out += '\0';
    // The header promises four entries, so a shorter palette is filled up with black and a longer
    // one is cut. Entries are 0xBBGGRR, written red first.
    for (size_t i = 0; i < 4; ++i) {
        const uint32_t rgb = i < palette.size() ? palette[i] : 0;
        out += static_cast<char>(rgb & 0xFF);
        out += static_cast<char>((rgb >> 8) & 0xFF);
        out += static_cast<char>((rgb >> 16) & 0xFF);
    }
    // The loop extension; its data block holds 3 bytes, an id of 1 and the count. A count of 0
    // means endless.
    out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    u16(loops);
    out += '\0';

    for (const GifFrame& frame : frames) {
        out += std::string("\x21\xF9\x04", 3);
        // Disposal starts at bit 2, and bit 0 says that the transparent index counts: disposal 3
        // with one gives 0x0D.
        out += static_cast<char>((frame.disposal << 2) | (frame.transparent >= 0 ? 1 : 0));
        u16(frame.delay);
        out += static_cast<char>(frame.transparent >= 0 ? frame.transparent : 0);
        out += '\0';
        out += '\x2C';
        u16(frame.left);
        u16(frame.top);
        u16(frame.width);
        u16(frame.height);
        out += frame.interlaced ? '\x40' : '\0';
        out += '\x02'; // minimum code size

        std::vector<uint8_t> pixels;
        if (frame.interlaced) {
            static constexpr int Starts[] = { 0, 4, 2, 1 };
            static constexpr int Steps[] = { 8, 8, 4, 2 };
            // Ten rows would go out as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. The indices
            // must cover width * height, as whole rows are copied unchecked.
            for (int pass = 0; pass < 4; ++pass) {
                for (int y = Starts[pass]; y < frame.height; y += Steps[pass])
                    pixels.insert(pixels.end(), frame.indices.begin() + y * frame.width,
                        frame.indices.begin() + (y + 1) * frame.width);
            }
        } else {
            pixels = frame.indices;
        }

        std::string codes;
        uint32_t bitBuffer = 0;
        int bitCount = 0;
        // Packs codes from the lowest bit up. Codes 4, 1, 1 give 4 + (1 << 3) + (1 << 6) = 76, so
        // the byte 0x4C goes out and one bit waits. Indices must stay below 4, because 4 and 5 are
        // the clear and end codes.
        auto emit = [&](const uint32_t code) {
            bitBuffer |= code << bitCount;
            bitCount += 3;
            while (bitCount >= 8) {
                codes += static_cast<char>(bitBuffer & 0xFF);
                bitBuffer >>= 8;
                bitCount -= 8;
            }
        };
        // After a clear, the second pixel makes the decoder add entry 6. Clearing again before the
        // next pixel keeps the table below 8 entries, where codes would grow to 4 bits.
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (i % 2 == 0)
                emit(4);
            emit(pixels[i]);
        }
        emit(5);
        if (bitCount > 0)
            codes += static_cast<char>(bitBuffer & 0xFF);
        // A data block's length is a single byte, so the codes are cut into runs of at most 255; a
        // zero length ends the list.
        for (size_t pos = 0; pos < codes.size(); pos += 255) {
            const std::string block = codes.substr(pos, 255);
            out += static_cast<char>(block.size());
            out += block;
        }
        out += '\0';
    }
    out += '\x3B';
    return out;
}

// A GIF whose frames all cover the whole canvas, each with its delay.
inline std::string buildGif(const uint16_t width, const uint16_t height, const std::vector<uint32_t>& palette,
    const std::vector<std::vector<uint8_t>>& frames, const std::vector<uint16_t>& delays, const uint16_t loops)
{
    // Delays are read by frame index, so there must be at least one for each frame. Disposal stays
    // unspecified and no index is transparent.
    std::vector<GifFrame> specs;
    for (size_t f = 0; f < frames.size(); ++f)
        specs.push_back({ 0, 0, width, height, frames[f], delays[f] });
    return buildGifFrames(width, height, palette, specs, loops);
}

} // namespace imagefixtures
