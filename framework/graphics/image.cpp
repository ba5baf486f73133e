#include "image.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <png.h>
#include <stb_image.h>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/apngdecoder.h>
#include <framework/stdext/exception.h>

namespace {

bool startsWith(const std::string_view bytes, const std::string_view prefix)
{
    return bytes.size() >= prefix.size() && bytes.substr(0, prefix.size()) == prefix;
}

uint32_t packRgba(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void unpackRgba(uint8_t* p, const uint32_t rgba)
{
    p[0] = static_cast<uint8_t>(rgba);
    p[1] = static_cast<uint8_t>(rgba >> 8);
    p[2] = static_cast<uint8_t>(rgba >> 16);
    p[3] = static_cast<uint8_t>(rgba >> 24);
}

bool fitsLimits(const int width, const int height, const uint64_t frames)
{
    return width > 0 && height > 0 && width <= Image::MaxDimension && height <= Image::MaxDimension
        && static_cast<uint64_t>(width) * height * 4 * frames <= Image::MaxTotalBytes;
}

ImagePtr loadPng(const std::string_view bytes, const std::string& name)
{
    ApngDecoder::Result decoded;
    std::string error;
    if (!ApngDecoder::decode(bytes, decoded, error)) {
        g_logger.error("unable to load image '{}': {}", name, error);
        return nullptr;
    }

    const Size size(decoded.width, decoded.height);
    auto image = std::make_shared<Image>(size, 4, decoded.defaultImage.data());
    if (decoded.animated) {
        std::vector<ImagePtr> frames;
        frames.reserve(decoded.frames.size());
        for (const auto& frame : decoded.frames)
            frames.push_back(std::make_shared<Image>(size, 4, frame.data()));
        image->setAnimation(std::move(frames), std::move(decoded.delays),
            static_cast<uint16_t>(std::min<uint32_t>(decoded.plays, 0xFFFF)));
    }
    return image;
}

// The loop count of an animated GIF sits in the application extension that stb skips.
uint16_t gifLoopCount(const std::string_view bytes)
{
    static constexpr std::string_view Marker("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    const size_t pos = bytes.find(Marker);
    if (pos == std::string_view::npos || bytes.size() - pos < Marker.size() + 2)
        return 0;
    const size_t at = pos + Marker.size();
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

// Walks the GIF's blocks to count its frames without decoding them; -1 when the structure is
// broken. stb decodes every frame into one buffer, so the count must be known first.
int64_t countGifFrames(const std::string_view bytes)
{
    if (bytes.size() < 13)
        return -1;
    size_t pos = 13;
    const auto flags = static_cast<uint8_t>(bytes[10]);
    if (flags & 0x80)
        pos += 3u << ((flags & 0x07) + 1);

    auto skipSubBlocks = [&bytes, &pos]() {
        while (pos < bytes.size()) {
            const auto length = static_cast<uint8_t>(bytes[pos++]);
            if (length == 0)
                return true;
            pos += length;
        }
        return false;
    };

    int64_t frames = 0;
    while (pos < bytes.size()) {
        const auto block = static_cast<uint8_t>(bytes[pos++]);
        if (block == 0x3B)
            return frames;
        if (block == 0x21) {
            if (pos >= bytes.size())
                return -1;
            ++pos; // label
            if (!skipSubBlocks())
                return -1;
        } else if (block == 0x2C) {
            if (bytes.size() - pos < 10)
                return -1;
            const auto imageFlags = static_cast<uint8_t>(bytes[pos + 8]);
            pos += 9;
            if (imageFlags & 0x80)
                pos += 3u << ((imageFlags & 0x07) + 1);
            ++pos; // LZW minimum code size
            if (pos > bytes.size() || !skipSubBlocks())
                return -1;
            ++frames;
        } else {
            return -1;
        }
    }
    // A file cut after its last frame still shows; stb reads it the same way.
    return frames;
}

// Reads the size from the file's header and checks it before stb allocates anything for it.
bool readStbHeader(const std::string_view bytes, const std::string& name, int& width, int& height)
{
    int channels = 0;
    if (!stbi_info_from_memory(
            reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &width, &height, &channels)
        || !fitsLimits(width, height, 1)) {
        g_logger.error(
            "unable to load image '{}': {}", name, stbi_failure_reason() ? stbi_failure_reason() : "bad size");
        return false;
    }
    return true;
}

// GIF frames are decoded all at once, so the canvas size is checked before and the total after.
ImagePtr loadGif(const std::string_view bytes, const std::string& name)
{
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!readStbHeader(bytes, name, width, height))
        return nullptr;

    const int64_t announced = countGifFrames(bytes);
    if (announced <= 0 || static_cast<uint64_t>(announced) > Image::MaxFrames
        || !fitsLimits(width, height, static_cast<uint64_t>(announced))) {
        g_logger.error(
            "unable to load image '{}': {}", name, announced <= 0 ? "broken GIF structure" : "too many frames");
        return nullptr;
    }

    int* delays = nullptr;
    int frameCount = 0;
    stbi_uc* pixels = stbi_load_gif_from_memory(data, length, &delays, &width, &height, &frameCount, &channels, 4);
    if (!pixels || frameCount <= 0 || !fitsLimits(width, height, static_cast<uint64_t>(frameCount))
        || static_cast<size_t>(frameCount) > Image::MaxFrames) {
        g_logger.error("unable to load image '{}': {}", name, pixels ? "too many frames" : stbi_failure_reason());
        stbi_image_free(pixels);
        stbi_image_free(delays);
        return nullptr;
    }

    const Size size(width, height);
    const size_t frameBytes = static_cast<size_t>(width) * height * 4;
    auto image = std::make_shared<Image>(size, 4, pixels);
    if (frameCount > 1) {
        std::vector<ImagePtr> frames;
        std::vector<uint16_t> frameDelays;
        for (int i = 0; i < frameCount; ++i) {
            frames.push_back(std::make_shared<Image>(size, 4, pixels + frameBytes * static_cast<size_t>(i)));
            const int delay = delays ? delays[i] : 0;
            frameDelays.push_back(static_cast<uint16_t>(std::clamp(delay, 0, 0xFFFF)));
        }
        image->setAnimation(std::move(frames), std::move(frameDelays), gifLoopCount(bytes));
    }
    stbi_image_free(pixels);
    stbi_image_free(delays);
    return image;
}

ImagePtr loadWithStb(const std::string_view bytes, const std::string& name)
{
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!readStbHeader(bytes, name, width, height))
        return nullptr;
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!pixels) {
        g_logger.error("unable to load image '{}': {}", name, stbi_failure_reason());
        return nullptr;
    }
    auto image = std::make_shared<Image>(Size(width, height), 4, pixels);
    stbi_image_free(pixels);
    return image;
}

} // namespace

Image::Image(const Size& size, const int bpp, const uint8_t* pixels)
    : m_size(size)
    , m_bpp(bpp)
{
    if (size.isEmpty() || size.width() > MaxDimension || size.height() > MaxDimension || bpp < 1 || bpp > 4)
        throw stdext::exception("invalid image size {}x{} with {} bytes per pixel", size.width(), size.height(), bpp);
    const size_t bytes = static_cast<size_t>(size.width()) * size.height() * static_cast<size_t>(bpp);
    if (pixels)
        m_pixels.assign(pixels, pixels + bytes);
    else
        m_pixels.assign(bytes, 0);
}

ImagePtr Image::loadFromMemory(const std::string_view bytes, const std::string& name)
{
    // stb takes an int length.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        g_logger.error("unable to load image '{}': file too large", name);
        return nullptr;
    }
    try {
        if (ApngDecoder::hasPngSignature(bytes))
            return loadPng(bytes, name);
        if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a"))
            return loadGif(bytes, name);
        if (startsWith(bytes, "\xFF\xD8\xFF") || startsWith(bytes, "BM"))
            return loadWithStb(bytes, name);
    } catch (const std::exception& e) {
        g_logger.error("unable to load image '{}': {}", name, e.what());
        return nullptr;
    }
    g_logger.error("unable to load image '{}': unknown image format", name);
    return nullptr;
}

ImagePtr Image::loadFromStream(std::istream& stream, const std::string& name)
{
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        g_logger.error("unable to load image '{}': read error", name);
        return nullptr;
    }
    return loadFromMemory(bytes, name);
}

std::string Image::encodePNG() const
{
    static constexpr png_uint_32 Formats[] = { PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA };
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(m_size.width());
    image.height = static_cast<png_uint_32>(m_size.height());
    image.format = Formats[m_bpp - 1];

    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, m_pixels.data(), 0, nullptr))
        throw stdext::exception("unable to encode PNG: {}", image.message);
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, m_pixels.data(), 0, nullptr))
        throw stdext::exception("unable to encode PNG: {}", image.message);
    out.resize(size);
    return out;
}

ImagePtr Image::load(const std::string& fileName)
{
    const std::string path = g_resources.resolvePath(fileName);
    // Reading throws with the file's name when it cannot be opened; a broken picture is logged by
    // the decoder and gives null, which callers of load are told as an exception too.
    ImagePtr image = loadFromMemory(g_resources.readFileContents(path), path);
    if (!image)
        throw stdext::exception("unable to load image '{}'", path);
    return image;
}

void Image::savePNG(const std::string& fileName) const
{
    // Written through the resource manager, so the file lands in the write directory.
    const std::string bytes = encodePNG();
    if (!g_resources.writeFileContents(fileName, bytes))
        throw stdext::exception("failed to open file '{}' for write", fileName);
}

size_t Image::offsetOf(const int x, const int y) const
{
    return (static_cast<size_t>(y) * m_size.width() + static_cast<size_t>(x)) * static_cast<size_t>(m_bpp);
}

void Image::flipVertically()
{
    const size_t rowBytes = static_cast<size_t>(m_size.width()) * m_bpp;
    std::vector<uint8_t> row(rowBytes);
    for (int top = 0, bottom = m_size.height() - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = m_pixels.data() + static_cast<size_t>(top) * rowBytes;
        uint8_t* b = m_pixels.data() + static_cast<size_t>(bottom) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

void Image::setAlpha(const uint8_t alpha)
{
    if (m_bpp != 4)
        return;
    for (size_t i = 3; i < m_pixels.size(); i += 4)
        m_pixels[i] = alpha;
}

void Image::blit(const Point& dest, const Image& other)
{
    if (other.m_bpp != 4 || m_bpp != 4)
        return;
    for (int y = 0; y < other.getHeight(); ++y) {
        const int targetY = dest.y + y;
        if (targetY < 0 || targetY >= m_size.height())
            continue;
        for (int x = 0; x < other.getWidth(); ++x) {
            const int targetX = dest.x + x;
            if (targetX < 0 || targetX >= m_size.width())
                continue;
            const uint8_t* src = other.m_pixels.data() + other.offsetOf(x, y);
            if (src[3] != 0)
                std::memcpy(m_pixels.data() + offsetOf(targetX, targetY), src, 4);
        }
    }
}

void Image::overwriteMask(const uint32_t maskColor, const uint32_t insideColor, const uint32_t outsideColor)
{
    if (m_bpp != 4)
        return;
    for (size_t i = 0; i < m_pixels.size(); i += 4) {
        uint8_t* p = m_pixels.data() + i;
        unpackRgba(p, packRgba(p) == maskColor ? insideColor : outsideColor);
    }
}

bool Image::nextMipmap()
{
    const int width = m_size.width();
    const int height = m_size.height();
    if (width <= 1 && height <= 1)
        return false;

    const int newWidth = std::max(1, width / 2);
    const int newHeight = std::max(1, height / 2);
    std::vector<uint8_t> pixels(static_cast<size_t>(newWidth) * newHeight * m_bpp);
    for (int y = 0; y < newHeight; ++y) {
        for (int x = 0; x < newWidth; ++x) {
            const int x0 = std::min(x * 2, width - 1), x1 = std::min(x * 2 + 1, width - 1);
            const int y0 = std::min(y * 2, height - 1), y1 = std::min(y * 2 + 1, height - 1);
            for (int c = 0; c < m_bpp; ++c) {
                const unsigned sum = m_pixels[offsetOf(x0, y0) + c] + m_pixels[offsetOf(x1, y0) + c]
                    + m_pixels[offsetOf(x0, y1) + c] + m_pixels[offsetOf(x1, y1) + c];
                pixels[(static_cast<size_t>(y) * newWidth + x) * m_bpp + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    m_pixels = std::move(pixels);
    m_size = Size(newWidth, newHeight);
    return true;
}

uint32_t Image::getPixel(const int x, const int y) const
{
    if (x < 0 || y < 0 || x >= m_size.width() || y >= m_size.height() || m_bpp != 4)
        return 0;
    return packRgba(m_pixels.data() + offsetOf(x, y));
}

void Image::setPixel(const int x, const int y, const uint32_t rgba)
{
    if (x < 0 || y < 0 || x >= m_size.width() || y >= m_size.height() || m_bpp != 4)
        return;
    unpackRgba(m_pixels.data() + offsetOf(x, y), rgba);
}

void Image::setAnimation(std::vector<ImagePtr> frames, std::vector<uint16_t> delays, const uint16_t loopCount)
{
    delays.resize(frames.size(), 0);
    m_frames = std::move(frames);
    m_frameDelays = std::move(delays);
    m_loopCount = loopCount;
}
