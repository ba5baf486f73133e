/*
 * Walks the chunks of a PNG once, checks them and sorts their contents into the header, the chunks
 * that frames share, and the compressed data of the default picture and of each frame. Once the
 * end chunk is found, each picture is rebuilt as a small PNG in memory and decoded by libpng. The
 * frames are then drawn in file order onto one canvas, since each builds on what the frame before
 * it left, and the canvas is copied out after each. decodeFrames runs the same path, accepts an
 * animation with frames missing at its end and joins the pictures into one buffer.
 */
#include "apngdecoder.h"

#include <algorithm>
#include <cstring>

#include <png.h>
#include <zlib.h>

#include <framework/graphics/image.h>

namespace {

constexpr std::string_view PngSignature("\x89PNG\r\n\x1a\n", 8);

// Packs the four letters with the first in the top byte, the order readU32 gives for a type read
// from the file, so types compare as plain integers: "IHDR" becomes 0x49484452. The array of five
// is four letters and the terminator, so a name of another length does not compile.
constexpr uint32_t chunkType(const char (&name)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24)
        | (static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8)
        | static_cast<uint32_t>(static_cast<uint8_t>(name[3]));
}

constexpr uint32_t IHDR = chunkType("IHDR");
constexpr uint32_t IDAT = chunkType("IDAT");
constexpr uint32_t IEND = chunkType("IEND");
constexpr uint32_t PLTE = chunkType("PLTE");
constexpr uint32_t acTL = chunkType("acTL");
constexpr uint32_t fcTL = chunkType("fcTL");
constexpr uint32_t fdAT = chunkType("fdAT");

// The values are those stored in byte 24 of a frame control chunk. The range check in decode needs
// DisposePrevious to stay the largest.
enum DisposeOp : uint8_t
{
    DisposeNone = 0,
    DisposeBackground = 1,
    DisposePrevious = 2,
};

// Stored in byte 25 of a frame control chunk; decode refuses values above BlendOver.
enum BlendOp : uint8_t
{
    BlendSource = 0,
    BlendOver = 1,
};

// Big-endian. The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended over the
// others. There is no bounds check: the caller makes sure that four bytes exist from pos on.
uint32_t readU32(const std::string_view data, const size_t pos)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(data[pos])) << 24)
        | (static_cast<uint32_t>(static_cast<uint8_t>(data[pos + 1])) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(data[pos + 2])) << 8)
        | static_cast<uint32_t>(static_cast<uint8_t>(data[pos + 3]));
}

uint16_t readU16(const std::string_view data, const size_t pos)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(data[pos]) << 8) | static_cast<uint8_t>(data[pos + 1]));
}

void appendU32(std::string& out, const uint32_t value)
{
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

// Writes length, type, data and checksum. The checksum covers the type and the data but not the
// length, hence typePos is taken after the length is written.
void appendChunk(std::string& out, const uint32_t type, const std::string_view data)
{
    appendU32(out, static_cast<uint32_t>(data.size()));
    const size_t typePos = out.size();
    appendU32(out, type);
    out.append(data);
    // Taken after the last append before the checksum, because growing the string may move its
    // bytes.
    const auto* start = reinterpret_cast<const Bytef*>(out.data() + typePos);
    appendU32(out, static_cast<uint32_t>(crc32(0, start, static_cast<uInt>(out.size() - typePos))));
}

// The type comes from the file and may hold any bytes, so those that are not letters turn into '?'
// before the name goes into an error message.
std::string chunkName(const uint32_t type)
{
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>(type >> shift);
        name += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? c : '?';
    }
    return name;
}

// One frame control chunk together with the compressed data that follows it. The data is the
// joined contents of the frame's chunks, with the sequence numbers of fdAT already cut off.
struct FrameControl
{
    uint32_t width { 0 };
    uint32_t height { 0 };
    uint32_t x { 0 };
    uint32_t y { 0 };
    uint16_t delayNum { 0 };
    uint16_t delayDen { 0 };
    uint8_t dispose { DisposeNone };
    uint8_t blend { BlendSource };
    std::string data;
};

// Decodes a complete PNG held in memory into RGBA of the expected size.
bool decodeWithLibpng(const std::string_view png, const uint32_t width, const uint32_t height,
    std::vector<uint8_t>& out, std::string& error)
{
    // Deflate expands at most about 1032 times, so data far too short for the picture is refused
    // before its buffer is allocated.
    static constexpr uint64_t MaxDeflateRatio = 1032;
    // The PNG is one built by this decoder, so the header fields have fixed places: 8 bytes of
    // signature, 8 of chunk length and type and 8 of width and height put the bit depth at 24 and
    // the colour type at 25.
    const auto bitDepth = static_cast<uint8_t>(png[24]);
    const auto colorType = static_cast<uint8_t>(png[25]);
    // Samples per pixel: RGB has 3, grey with alpha 2, RGBA 4, and grey or palette 1.
    const uint64_t channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
    // Bits rounded up to whole bytes, plus the filter byte that starts each row. A row of 10
    // one-bit pixels takes (10 + 7) / 8 + 1 = 3 bytes. A 100 x 100 picture in 8-bit RGBA has 401
    // bytes a row, 40100 in all, so a PNG of fewer than 39 bytes is refused.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * channels * bitDepth + 7) / 8 + 1;
    if (static_cast<uint64_t>(png.size()) * MaxDeflateRatio < rowBytes * height) {
        error = "image data too short for its size";
        return false;
    }

    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    // The output buffer is sized from the expected width and height while libpng writes by its
    // own, so the two must agree before the read.
    if (image.width != width || image.height != height) {
        png_image_free(&image);
        error = "frame size differs from its header";
        return false;
    }
    // Asks libpng to convert whatever the file stores, palette and 16-bit samples included, to
    // four 8-bit channels. The row stride of 0 passed below means rows without gaps.
    image.format = PNG_FORMAT_RGBA;
    out.assign(static_cast<size_t>(width) * height * 4, 0);
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

// Whole milliseconds, rounded down and capped at 65535: 1/30 gives 33, 7/0 gives 70, and 65535/1
// is capped. The largest product, 65535 * 1000, still fits 32 bits.
uint16_t delayMillis(const uint16_t numerator, const uint16_t denominator)
{
    // A zero denominator means hundredths of a second.
    const uint32_t den = denominator == 0 ? 100 : denominator;
    return static_cast<uint16_t>(std::min<uint32_t>(static_cast<uint32_t>(numerator) * 1000 / den, 0xFFFF));
}

// Draws one pixel over another, both with colour not multiplied by alpha. Source alpha 128 over an
// opaque pixel gives dstAlpha 127 and outAlpha 255, so a channel of 200 over 100 becomes (200 *
// 128 + 100 * 127) / 255 = 150. The early return for alpha 0 also keeps outAlpha from being zero
// in the division.
void blendOver(uint8_t* dst, const uint8_t* src)
{
    const uint32_t srcAlpha = src[3];
    if (srcAlpha == 255) {
        std::memcpy(dst, src, 4);
        return;
    }
    if (srcAlpha == 0)
        return;
    const uint32_t dstAlpha = dst[3] * (255 - srcAlpha) / 255;
    const uint32_t outAlpha = srcAlpha + dstAlpha;
    for (int c = 0; c < 3; ++c)
        dst[c] = static_cast<uint8_t>((src[c] * srcAlpha + dst[c] * dstAlpha) / outAlpha);
    dst[3] = static_cast<uint8_t>(outAlpha);
}

} // namespace

bool ApngDecoder::hasPngSignature(const std::string_view bytes)
{
    return bytes.size() >= PngSignature.size() && bytes.substr(0, PngSignature.size()) == PngSignature;
}

bool ApngDecoder::decode(const std::string_view bytes, Result& result, std::string& error)
{
    return decode(bytes, result, error, false);
}

// Passes keepMissingFrames, so an animation cut short still succeeds as long as one frame was
// found and the file itself is well formed up to its end chunk.
bool ApngDecoder::decodeFrames(const std::string_view bytes, Frames& frames, std::string& error)
{
    frames = Frames();
    Result result;
    if (!decode(bytes, result, error, true))
        return false;

    frames.width = result.width;
    frames.height = result.height;
    if (!result.animated) {
        // A plain PNG is reported as one picture with the range 0 to 1 and an empty list of
        // delays.
        frames.lastFrame = frames.frameCount = 1;
        frames.pixels = std::move(result.defaultImage);
        return true;
    }

    // A default picture that is not the first frame is shown only by viewers without animation.
    const bool hiddenDefault = !result.defaultIsFirstFrame;
    // With a hidden default picture, 4 frames announced and 3 found, firstFrame is 1, lastFrame 5
    // and frameCount 4. The buffer then ends before lastFrame, so readers must bound their access
    // by frameCount.
    frames.firstFrame = hiddenDefault ? 1 : 0;
    frames.lastFrame = frames.firstFrame + result.announcedFrames;
    frames.frameCount = frames.firstFrame + static_cast<uint32_t>(result.frames.size());
    frames.plays = result.plays;
    frames.delays = std::move(result.delays);
    const size_t pictureBytes = static_cast<size_t>(result.width) * result.height * 4;
    if (hiddenDefault)
        frames.pixels = std::move(result.defaultImage);
    // Reserved after the default picture was moved in, so the buffer grows at most once while the
    // frames are appended.
    frames.pixels.reserve(pictureBytes * frames.frameCount);
    for (const auto& frame : result.frames)
        frames.pixels.insert(frames.pixels.end(), frame.begin(), frame.end());
    return true;
}

// First reads and checks all chunks, then decodes the default picture, then composes the frames.
// The result is cleared at the start, but a later failure can leave it partly filled, so the
// return value decides whether it may be used.
bool ApngDecoder::decode(const std::string_view bytes, Result& result, std::string& error, const bool keepMissingFrames)
{
    result = Result();
    if (!hasPngSignature(bytes)) {
        error = "not a PNG file";
        return false;
    }

    std::string headerChunk; // IHDR data
    std::string sharedChunks; // chunks every frame's PNG needs (palette, transparency, colour)
    std::string defaultData; // IDAT data
    std::vector<FrameControl> frames;
    bool haveAnimation = false;
    uint32_t announcedFrames = 0;
    uint32_t nextSequence = 0;
    bool seenIdat = false;
    bool idatEnded = false;
    bool seenEnd = false;
    bool defaultIsFrame = false;
    uint32_t width = 0, height = 0;

    size_t pos = PngSignature.size();
    bool first = true;
    while (pos < bytes.size() && !seenEnd) {
        // Length, type and checksum take 12 bytes even when a chunk has no data.
        if (bytes.size() - pos < 12) {
            error = "truncated chunk";
            return false;
        }
        const uint32_t length = readU32(bytes, pos);
        const uint32_t type = readU32(bytes, pos + 4);
        // The length is compared with what remains after those 12 bytes instead of being added to
        // pos, so a huge value cannot wrap around. The check above keeps the subtraction from
        // going below zero.
        if (length > 0x7FFFFFFFu || bytes.size() - pos - 12 < length) {
            error = "chunk runs past the end of the file";
            return false;
        }
        const std::string_view data = bytes.substr(pos + 8, length);
        const uint32_t storedCrc = readU32(bytes, pos + 8 + length);
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + pos + 4), length + 4);
        if (static_cast<uint32_t>(crc) != storedCrc) {
            error = "bad checksum in chunk " + chunkName(type);
            return false;
        }
        pos += 12 + static_cast<size_t>(length);

        if (first) {
            if (type != IHDR || length != 13) {
                error = "the file does not start with a header chunk";
                return false;
            }
            width = readU32(data, 0);
            height = readU32(data, 4);
            if (width == 0 || height == 0 || width > static_cast<uint32_t>(Image::MaxDimension)
                || height > static_cast<uint32_t>(Image::MaxDimension)) {
                error = "image size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
                return false;
            }
            if (static_cast<uint64_t>(width) * height * 4 > Image::MaxTotalBytes) {
                error = "image needs too much memory";
                return false;
            }
            // Kept as raw bytes, because the bit depth, colour type and interlacing in it hold for
            // each frame; only the width and height are replaced for a frame.
            headerChunk.assign(data);
            first = false;
            continue;
        }

        if (type == IHDR) {
            error = "second header chunk";
            return false;
        }
        // Any other chunk after image data closes the run, so a later IDAT is refused.
        if (seenIdat && type != IDAT)
            idatEnded = true;

        if (type == IDAT) {
            if (idatEnded) {
                error = "image data is not contiguous";
                return false;
            }
            seenIdat = true;
            defaultData.append(data);
            // With a frame control ahead of the image data, the default picture's bytes also count
            // as that frame's data. Its pixels are later taken from the decoded default picture,
            // not decoded again.
            if (defaultIsFrame)
                frames.back().data.append(data);
        } else if (type == acTL) {
            if (seenIdat || haveAnimation || length != 8) {
                error = "misplaced animation control chunk";
                return false;
            }
            announcedFrames = readU32(data, 0);
            result.plays = readU32(data, 4);
            if (announcedFrames == 0 || announcedFrames > Image::MaxFrames) {
                error = "animation frame count " + std::to_string(announcedFrames) + " is out of range";
                return false;
            }
            // Counts two canvases beyond the announced frames, as the decoder holds other pictures
            // besides them. Ten frames of 100 x 100 count as 12 * 40000 = 480000 bytes.
            const uint64_t total = (static_cast<uint64_t>(announcedFrames) + 2) * width * height * 4;
            if (total > Image::MaxTotalBytes) {
                error = "animation needs too much memory";
                return false;
            }
            haveAnimation = true;
        } else if (type == fcTL) {
            if (!haveAnimation || length != 26) {
                error = "frame control chunk without animation control";
                return false;
            }
            // Frame control and frame data chunks share one count from 0. An animation that begins
            // with the default picture runs fcTL 0, fcTL 1, fdAT 2, fcTL 3, fdAT 4.
            if (readU32(data, 0) != nextSequence++) {
                error = "animation chunks out of sequence";
                return false;
            }
            if (frames.size() >= announcedFrames) {
                error = "more frames than announced";
                return false;
            }
            FrameControl frame;
            frame.width = readU32(data, 4);
            frame.height = readU32(data, 8);
            frame.x = readU32(data, 12);
            frame.y = readU32(data, 16);
            frame.delayNum = readU16(data, 20);
            frame.delayDen = readU16(data, 22);
            frame.dispose = static_cast<uint8_t>(data[24]);
            frame.blend = static_cast<uint8_t>(data[25]);
            // The sums are made in 64 bits so that an offset near the 32-bit limit cannot wrap
            // into range. The row copies below rely on this check to stay inside the canvas.
            if (frame.width == 0 || frame.height == 0 || static_cast<uint64_t>(frame.x) + frame.width > width
                || static_cast<uint64_t>(frame.y) + frame.height > height) {
                error = "frame rectangle lies outside the image";
                return false;
            }
            if (frame.dispose > DisposePrevious || frame.blend > BlendOver) {
                error = "unknown frame dispose or blend operation";
                return false;
            }
            if (!seenIdat) {
                // The default picture is the first frame, so it must cover the whole canvas.
                if (frame.width != width || frame.height != height || frame.x != 0 || frame.y != 0) {
                    error = "first frame does not cover the image";
                    return false;
                }
                defaultIsFrame = true;
            } else if (!idatEnded) {
                error = "frame control inside the image data";
                return false;
            }
            frames.push_back(std::move(frame));
        } else if (type == fdAT) {
            // Frame data must follow a frame control that came after the image data. The first
            // frame takes none when it is the default picture, since its data came in IDAT.
            if (!haveAnimation || !idatEnded || frames.empty() || (defaultIsFrame && frames.size() == 1)
                || length < 4) {
                error = "misplaced frame data chunk";
                return false;
            }
            if (readU32(data, 0) != nextSequence++) {
                error = "animation chunks out of sequence";
                return false;
            }
            // Skips the sequence number; what is left is a piece of the frame's compressed stream,
            // to be joined with the others.
            frames.back().data.append(data.substr(4));
        } else if (type == IEND) {
            seenEnd = true;
        } else if (!seenIdat) {
            // Palette, transparency and colour chunks apply to every frame.
            if (type == PLTE || (type >> 29 & 1) != 0)
                appendChunk(sharedChunks, type, data);
            else {
                error = "unknown critical chunk " + chunkName(type);
                return false;
            }
        } else if ((type >> 29 & 1) == 0) {
            // Bit 29 is the 0x20 bit of the type's first letter, set in lower case, which marks a
            // chunk that a reader may ignore. After the image data a tEXt chunk is passed over,
            // while an unknown type with an upper-case first letter ends the decoding.
            error = "unknown critical chunk " + chunkName(type);
            return false;
        }
    }

    if (first || !seenIdat) {
        error = "no image data";
        return false;
    }
    // Reading stops at the end chunk, so bytes after it are ignored, but a file without one is
    // refused even if all its pictures were read.
    if (!seenEnd) {
        error = "missing end chunk";
        return false;
    }

    // The rebuilt file has no animation chunks, and its image data is joined into a single IDAT
    // with a new checksum. The shared chunks go between header and data, where a palette has to
    // stand.
    std::string defaultPng(PngSignature);
    appendChunk(defaultPng, IHDR, headerChunk);
    defaultPng += sharedChunks;
    appendChunk(defaultPng, IDAT, defaultData);
    appendChunk(defaultPng, IEND, {});
    if (!decodeWithLibpng(defaultPng, width, height, result.defaultImage, error))
        return false;

    result.width = static_cast<int>(width);
    result.height = static_cast<int>(height);
    if (!haveAnimation)
        return true;

    result.announcedFrames = announcedFrames;
    // More frames than announced were refused while reading, so a difference here means too few.
    // Three of five pass for decodeFrames and fail for the public decode.
    if (frames.size() != announcedFrames && !(keepMissingFrames && !frames.empty())) {
        error = "found " + std::to_string(frames.size()) + " frames of the " + std::to_string(announcedFrames)
            + " announced";
        return false;
    }

    result.animated = true;
    result.defaultIsFirstFrame = defaultIsFrame;
    const size_t canvasBytes = static_cast<size_t>(width) * height * 4;
    // The animation starts on a fully transparent canvas.
    std::vector<uint8_t> canvas(canvasBytes, 0);
    std::vector<uint8_t> saved;
    std::vector<uint8_t> pixels;
    result.frames.reserve(frames.size());
    result.delays.reserve(frames.size());

    for (size_t index = 0; index < frames.size(); ++index) {
        const FrameControl& frame = frames[index];
        // Also catches two frame controls ahead of the image data: the data goes to the second,
        // and the first stays empty.
        if (frame.data.empty()) {
            error = "frame " + std::to_string(index) + " has no data";
            return false;
        }
        if (index == 0 && defaultIsFrame) {
            // Already decoded, and its frame was checked to cover the whole canvas, so the sizes
            // match.
            pixels = result.defaultImage;
        } else {
            std::string framePng(PngSignature);
            std::string frameHeader = headerChunk;
            // Overwrites the first eight header bytes with the frame's size, big-endian: a width
            // of 300 is written as 0, 0, 1, 44.
            for (int i = 0; i < 4; ++i) {
                frameHeader[i] = static_cast<char>(frame.width >> (24 - 8 * i));
                frameHeader[4 + i] = static_cast<char>(frame.height >> (24 - 8 * i));
            }
            appendChunk(framePng, IHDR, frameHeader);
            framePng += sharedChunks;
            appendChunk(framePng, IDAT, frame.data);
            appendChunk(framePng, IEND, {});
            if (!decodeWithLibpng(framePng, frame.width, frame.height, pixels, error)) {
                error = "frame " + std::to_string(index) + ": " + error;
                return false;
            }
        }

        // The first frame has nothing before it to go back to.
        const uint8_t dispose
            = index == 0 && frame.dispose == DisposePrevious ? static_cast<uint8_t>(DisposeBackground) : frame.dispose;
        // The copy must be made before the frame is drawn, as it is what the next frame starts
        // from.
        if (dispose == DisposePrevious)
            saved = canvas;

        for (uint32_t row = 0; row < frame.height; ++row) {
            // Frame rows are packed, canvas rows are not: on a canvas 100 wide, row 2 of a frame
            // at x 10, y 5 starts at byte ((5 + 2) * 100 + 10) * 4 = 2840.
            uint8_t* dst = canvas.data() + ((static_cast<size_t>(frame.y) + row) * width + frame.x) * 4;
            const uint8_t* src = pixels.data() + static_cast<size_t>(row) * frame.width * 4;
            if (frame.blend == BlendSource) {
                // Replaces the canvas pixels with alpha included, so transparent source pixels
                // make holes.
                std::memcpy(dst, src, static_cast<size_t>(frame.width) * 4);
            } else {
                for (uint32_t column = 0; column < frame.width; ++column)
                    blendOver(dst + column * 4, src + column * 4);
            }
        }

        // Stored before the disposal below, which changes only what later frames are drawn on.
        result.frames.push_back(canvas);
        result.delays.push_back(delayMillis(frame.delayNum, frame.delayDen));

        if (dispose == DisposeBackground) {
            // Clears the frame's own rectangle to transparent; the rest of the canvas stays.
            for (uint32_t row = 0; row < frame.height; ++row) {
                uint8_t* dst = canvas.data() + ((static_cast<size_t>(frame.y) + row) * width + frame.x) * 4;
                std::memset(dst, 0, static_cast<size_t>(frame.width) * 4);
            }
        } else if (dispose == DisposePrevious) {
            // A swap avoids a second copy. The drawn canvas left in saved is overwritten before it
            // is needed again.
            canvas.swap(saved);
        }
    }
    return true;
}
