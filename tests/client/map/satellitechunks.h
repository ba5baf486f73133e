// Satellite chunk files made in memory: BMP pictures of a chosen depth, row order and compression,
// packed into the LZMA-alone format by liblzma itself, behind the 32 bytes a chunk file starts with.
// Shared by the tests, the decoder's fuzz seeds and its benchmark.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <lzma.h>

namespace satellitetest {

// RGBA of the picture's pixel at (x, y), y counted from the top.
using PixelSource = std::function<uint32_t(int x, int y)>;

inline uint32_t rgba(const uint8_t r, const uint8_t g, const uint8_t b, const uint8_t a = 255)
{
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16
        | static_cast<uint32_t>(a) << 24;
}

inline void putU16(std::vector<uint8_t>& bytes, const size_t at, const uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void putU32(std::vector<uint8_t>& bytes, const size_t at, const uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct BmpSpec
{
    int width { 512 };
    int height { 512 };
    int bitsPerPixel { 24 };
    bool topDown { false };
    // 0 plain, 3 bit fields (masks red 0x00ff0000, green 0x0000ff00, blue 0x000000ff).
    uint32_t compression { 0 };
};

inline std::vector<uint8_t> makeBmp(const BmpSpec& spec, const PixelSource& pixel)
{
    const bool masks = spec.compression == 3;
    const size_t header = masks ? 66 : 54;
    const size_t pixelBytes = static_cast<size_t>(spec.bitsPerPixel / 8);
    const size_t rowBytes = (spec.width * pixelBytes + 3) & ~size_t { 3 };
    std::vector<uint8_t> bytes(header + rowBytes * spec.height, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    putU32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    putU32(bytes, 10, static_cast<uint32_t>(header));
    putU32(bytes, 14, 40);
    putU32(bytes, 18, static_cast<uint32_t>(spec.width));
    putU32(bytes, 22, static_cast<uint32_t>(spec.topDown ? -spec.height : spec.height));
    putU16(bytes, 26, 1);
    putU16(bytes, 28, static_cast<uint16_t>(spec.bitsPerPixel));
    putU32(bytes, 30, spec.compression);
    if (masks) {
        putU32(bytes, 54, 0x00ff0000);
        putU32(bytes, 58, 0x0000ff00);
        putU32(bytes, 62, 0x000000ff);
    }
    for (int row = 0; row < spec.height; ++row) {
        const int y = spec.topDown ? row : spec.height - 1 - row;
        uint8_t* out = bytes.data() + header + row * rowBytes;
        for (int x = 0; x < spec.width; ++x, out += pixelBytes) {
            const uint32_t c = pixel(x, y);
            out[0] = static_cast<uint8_t>(c >> 16);
            out[1] = static_cast<uint8_t>(c >> 8);
            out[2] = static_cast<uint8_t>(c);
            if (pixelBytes == 4)
                out[3] = static_cast<uint8_t>(c >> 24);
        }
    }
    return bytes;
}

// The LZMA-alone stream of the bytes, with the given dictionary size.
inline std::vector<uint8_t> lzmaAlone(const std::vector<uint8_t>& data, const uint32_t dictionary = 1u << 20)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 1))
        throw std::runtime_error("no LZMA preset");
    options.dict_size = dictionary;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        throw std::runtime_error("no LZMA encoder");
    std::vector<uint8_t> out(data.size() / 2 + 65536);
    stream.next_in = data.data();
    stream.avail_in = data.size();
    size_t produced = 0;
    while (true) {
        if (produced == out.size())
            out.resize(out.size() * 2);
        stream.next_out = out.data() + produced;
        stream.avail_out = out.size() - produced;
        const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
        produced = out.size() - stream.avail_out;
        if (result == LZMA_STREAM_END)
            break;
        if (result != LZMA_OK) {
            lzma_end(&stream);
            throw std::runtime_error("LZMA encoding failed");
        }
    }
    lzma_end(&stream);
    out.resize(produced);
    return out;
}

// A chunk file: the 32 bytes the reader skips, then the stream.
inline std::string chunkFile(const std::vector<uint8_t>& stream)
{
    std::string bytes(32, 'H');
    bytes.append(reinterpret_cast<const char*>(stream.data()), stream.size());
    return bytes;
}

inline std::string chunkOf(const std::vector<uint8_t>& bmp)
{
    return chunkFile(lzmaAlone(bmp));
}

inline std::string solidChunk(const uint32_t colour)
{
    return chunkOf(makeBmp({}, [colour](int, int) { return colour; }));
}

} // namespace satellitetest

namespace satellitetest {

// An LZMA-alone stream of that many zero bytes, made a piece at a time: a file that unpacks to far
// more than any picture.
inline std::vector<uint8_t> lzmaZeros(const size_t total)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 0))
        throw std::runtime_error("no LZMA preset");
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        throw std::runtime_error("no LZMA encoder");
    const std::vector<uint8_t> zeros(1 << 20, 0);
    std::vector<uint8_t> out(1 << 20);
    size_t produced = 0;
    size_t fed = 0;
    while (true) {
        if (stream.avail_in == 0 && fed < total) {
            const size_t piece = std::min(zeros.size(), total - fed);
            stream.next_in = zeros.data();
            stream.avail_in = piece;
            fed += piece;
        }
        if (produced == out.size())
            out.resize(out.size() * 2);
        stream.next_out = out.data() + produced;
        stream.avail_out = out.size() - produced;
        const lzma_ret result = lzma_code(&stream, fed == total && stream.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
        produced = out.size() - stream.avail_out;
        if (result == LZMA_STREAM_END)
            break;
        if (result != LZMA_OK) {
            lzma_end(&stream);
            throw std::runtime_error("LZMA encoding failed");
        }
    }
    lzma_end(&stream);
    out.resize(produced);
    return out;
}

} // namespace satellitetest
