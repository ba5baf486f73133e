/*
 * Turns the bytes of a picture file into an Image and carries out the pixel work on it. Every load
 * path ends in loadFromMemory, which picks a decoder by the leading bytes and reports failure as a
 * logged null; load turns that null into an exception, and loadWindowImage turns the exception
 * back into a logged null. Pixels sit in one array without padding between rows, addressed through
 * offsetOf. Operations on packed colours or alpha need 4 bytes per pixel and otherwise do nothing
 * or give 0. Editing pixels leaves the animation frames and the transparent-pixel flag as they
 * were.
 */
#include "image.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <png.h>
#include <stb_image.h>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/apngdecoder.h>
#include <framework/graphics/gifdecoder.h>
#include <framework/graphics/jpegdecoder.h>
#include <framework/stdext/exception.h>

namespace {

bool startsWith(const std::string_view bytes, const std::string_view prefix)
{
    return bytes.size() >= prefix.size() && bytes.substr(0, prefix.size()) == prefix;
}

// Built by shifts, so red is the lowest byte on any machine: the bytes 11 22 33 FF (hex) give
// 0xFF332211. Alpha is widened first because 0xFF shifted left by 24 does not fit a signed int.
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

// The sides are tested before the product, which bounds it well inside 64 bits. Both tests matter:
// 16384 x 8192 at 4 bytes is exactly the 512 MiB allowed, while 16384 x 16384 passes the side
// limit but needs 1 GiB and is refused.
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
    // The default image becomes the still picture; the animation frames are kept apart from it,
    // since the two may differ.
    auto image = std::make_shared<Image>(size, 4, decoded.defaultImage.data());
    if (decoded.animated) {
        std::vector<ImagePtr> frames;
        frames.reserve(decoded.frames.size());
        for (const auto& frame : decoded.frames)
            frames.push_back(std::make_shared<Image>(size, 4, frame.data()));
        // The play count is clamped, not cut to 16 bits: 70000 becomes 65535, where a bare cast
        // would give 4464.
        image->setAnimation(std::move(frames), std::move(decoded.delays),
            static_cast<uint16_t>(std::min<uint32_t>(decoded.plays, 0xFFFF)));
    }
    return image;
}

ImagePtr loadGif(const std::string_view bytes, const std::string& name)
{
    GifDecoder::Result decoded;
    std::string error;
    if (!GifDecoder::decode(bytes, decoded, error)) {
        g_logger.error("unable to load image '{}': {}", name, error);
        return nullptr;
    }

    const Size size(decoded.width, decoded.height);
    // A GIF with a single frame becomes a plain still image, so its getFrameCount is 0 and its
    // delay is dropped.
    if (decoded.frames.size() == 1)
        return std::make_shared<Image>(size, std::move(decoded.frames.front()));
    // The first frame is copied here because the loop below moves the same buffer into the frame
    // list. Moving it here already would leave that frame empty, and the Image constructor would
    // throw on the size mismatch.
    auto image = std::make_shared<Image>(size, 4, decoded.frames.front().data());
    std::vector<ImagePtr> frames;
    frames.reserve(decoded.frames.size());
    for (auto& frame : decoded.frames)
        frames.push_back(std::make_shared<Image>(size, std::move(frame)));
    image->setAnimation(std::move(frames), std::move(decoded.delays), decoded.loops);
    return image;
}

ImagePtr loadJpeg(const std::string_view bytes, const std::string& name)
{
    JpegDecoder::Result decoded;
    std::string error;
    if (!JpegDecoder::decode(bytes, decoded, error)) {
        g_logger.error("unable to load image '{}': {}", name, error);
        return nullptr;
    }
    return std::make_shared<Image>(Size(decoded.width, decoded.height), std::move(decoded.pixels));
}

// Reads the size from the file's header and checks it before stb allocates anything for it. Only
// files that begin with "BM" come here, and none of stb's other formats accepts that start.
ImagePtr loadBmp(const std::string_view bytes, const std::string& name)
{
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels) || !fitsLimits(width, height, 1)) {
        g_logger.error(
            "unable to load image '{}': {}", name, stbi_failure_reason() ? stbi_failure_reason() : "bad size");
        return nullptr;
    }
    // The final 4 makes stb convert to RGBA whatever the file stores; channels receives the file's
    // own count and is not used.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!pixels) {
        g_logger.error("unable to load image '{}': {}", name, stbi_failure_reason());
        return nullptr;
    }
    // The constructor copies the pixels, so stb's buffer is still ours to free afterwards.
    auto image = std::make_shared<Image>(Size(width, height), 4, pixels);
    stbi_image_free(pixels);
    return image;
}

} // namespace

// Checks everything before allocating. A bpp of 1 to 4 is an invariant that encodePNG relies on
// when it indexes its format table. When pixels is not null it must point to at least width x
// height x bpp bytes, 24 for a 3 x 2 RGBA image, as nothing here can verify that.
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

Image::Image(const Size& size, std::vector<uint8_t>&& rgba)
    : m_size(size)
    , m_bpp(4)
{
    if (size.isEmpty() || size.width() > MaxDimension || size.height() > MaxDimension
        || rgba.size() != static_cast<size_t>(size.width()) * size.height() * 4)
        throw stdext::exception(
            "invalid image size {}x{} for {} bytes of pixels", size.width(), size.height(), rgba.size());
    // Moved only after the checks, so a buffer of the wrong length stays with the caller when the
    // constructor throws.
    m_pixels = std::move(rgba);
}

ImagePtr Image::loadFromMemory(const std::string_view bytes, const std::string& name)
{
    // stb takes an int length.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        g_logger.error("unable to load image '{}': file too large", name);
        return nullptr;
    }
    // What the decoders or the Image constructors throw, a failed allocation included, ends here
    // as a logged null, so callers have one kind of failure to handle.
    try {
        if (ApngDecoder::hasPngSignature(bytes))
            return loadPng(bytes, name);
        if (GifDecoder::hasGifSignature(bytes))
            return loadGif(bytes, name);
        if (JpegDecoder::hasJpegSignature(bytes))
            return loadJpeg(bytes, name);
        if (startsWith(bytes, "BM"))
            return loadBmp(bytes, name);
    } catch (const std::exception& e) {
        g_logger.error("unable to load image '{}': {}", name, e.what());
        return nullptr;
    }
    g_logger.error("unable to load image '{}': unknown image format", name);
    return nullptr;
}

ImagePtr Image::loadFromStream(std::istream& stream, const std::string& name)
{
    // The extra parentheses around the first iterator are needed: without them this line would
    // declare a function instead of a string.
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        g_logger.error("unable to load image '{}': read error", name);
        return nullptr;
    }
    return loadFromMemory(bytes, name);
}

std::string Image::encodePNG() const
{
    // Indexed by bytes per pixel minus one, so 2 bytes mean grey with alpha and 3 mean RGB.
    static constexpr png_uint_32 Formats[] = { PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA };
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(m_size.width());
    image.height = static_cast<png_uint_32>(m_size.height());
    image.format = Formats[m_bpp - 1];

    png_alloc_size_t size = 0;
    // With no output buffer libpng only reports the size needed. The second call writes into a
    // string of that size and sets size to the bytes really written, which the resize then
    // applies. A row stride of 0 tells libpng that the rows are packed without gaps.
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

WindowImagePtr Image::loadWindowImage(const std::string& fileName)
{
    try {
        // load throws rather than return null, so its result can be used directly.
        return load(fileName)->toWindowImage();
    } catch (const std::exception& e) {
        g_logger.error("{}", e.what());
        return nullptr;
    }
}

void Image::savePNG(const std::string& fileName) const
{
    // Written through the resource manager, so the file lands in the write directory.
    const std::string bytes = encodePNG();
    if (!g_resources.writeFileContents(fileName, bytes))
        throw stdext::exception("failed to open file '{}' for write", fileName);
}

// Does no range check; callers test or clamp the coordinates first. In an RGBA image 10 pixels
// wide, (3, 2) is at (2 x 10 + 3) x 4 = 92.
size_t Image::offsetOf(const int x, const int y) const
{
    return (static_cast<size_t>(y) * m_size.width() + static_cast<size_t>(x)) * static_cast<size_t>(m_bpp);
}

void Image::flipVertically()
{
    const size_t rowBytes = static_cast<size_t>(m_size.width()) * m_bpp;
    std::vector<uint8_t> row(rowBytes);
    // The indices meet in the middle: with 5 rows, 0 swaps with 4 and 1 with 3, and row 2 stays
    // where it is.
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
        // dest may be negative or reach past the edge: with dest.x at -2 the source columns 0 and
        // 1 are skipped and column 2 lands on column 0.
        const int targetY = dest.y + y;
        if (targetY < 0 || targetY >= m_size.height())
            continue;
        for (int x = 0; x < other.getWidth(); ++x) {
            const int targetX = dest.x + x;
            if (targetX < 0 || targetX >= m_size.width())
                continue;
            const uint8_t* src = other.m_pixels.data() + other.offsetOf(x, y);
            // There is no blending: a source pixel with alpha 1 replaces all four bytes of an
            // opaque target.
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
        // Alpha takes part in the comparison, so a mask colour of 0xFF0000FF matches opaque red
        // only.
        unpackRgba(p, packRgba(p) == maskColor ? insideColor : outsideColor);
    }
}

bool Image::nextMipmap()
{
    const int width = m_size.width();
    const int height = m_size.height();
    if (width <= 1 && height <= 1)
        return false;

    // Sides round down but stop at 1, so 5 x 3 goes to 2 x 1 and then to 1 x 1.
    const int newWidth = std::max(1, width / 2);
    const int newHeight = std::max(1, height / 2);
    std::vector<uint8_t> pixels(static_cast<size_t>(newWidth) * newHeight * m_bpp);
    for (int y = 0; y < newHeight; ++y) {
        for (int x = 0; x < newWidth; ++x) {
            // The clamp matters once a side is down to 1: in a 4 x 1 image y0 and y1 are both row
            // 0, so each sample counts twice and the average still holds.
            const int x0 = std::min(x * 2, width - 1), x1 = std::min(x * 2 + 1, width - 1);
            const int y0 = std::min(y * 2, height - 1), y1 = std::min(y * 2 + 1, height - 1);
            for (int c = 0; c < m_bpp; ++c) {
                const unsigned sum = m_pixels[offsetOf(x0, y0) + c] + m_pixels[offsetOf(x1, y0) + c]
                    + m_pixels[offsetOf(x0, y1) + c] + m_pixels[offsetOf(x1, y1) + c];
                // Adding 2 rounds to the nearest value: 1, 2, 2 and 2 sum to 7 and give 2, not 1.
                pixels[(static_cast<size_t>(y) * newWidth + x) * m_bpp + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    // The size changes only now, because offsetOf needed the old width throughout the loops.
    m_pixels = std::move(pixels);
    m_size = Size(newWidth, newHeight);
    return true;
}

// Gives 0 outside the image, which cannot be told from a transparent black pixel.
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
    // Keeps one delay per frame, so an index valid for getFrame is valid for getFrameDelay: three
    // frames with two delays get a third of 0, and surplus delays are cut. It has to come before
    // frames is moved from.
    delays.resize(frames.size(), 0);
    m_frames = std::move(frames);
    m_frameDelays = std::move(delays);
    m_loopCount = loopCount;
}

WindowImagePtr Image::toWindowImage() const
{
    const auto still = [](const Image& image) {
        WindowImage picture;
        picture.size = image.m_size;
        picture.bpp = image.m_bpp;
        picture.pixels = image.m_pixels;
        return picture;
    };
    auto picture = std::make_shared<WindowImage>(still(*this));
    for (size_t i = 0; i < m_frames.size(); ++i) {
        // A null frame is skipped together with its delay, which keeps the two lists in step.
        if (!m_frames[i])
            continue;
        picture->frames.push_back(still(*m_frames[i]));
        picture->frameDelays.push_back(i < m_frameDelays.size() ? m_frameDelays[i] : 0);
    }
    return picture;
}
