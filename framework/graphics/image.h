// A decoded picture in memory: width, height, bytes per pixel and the pixel rows top to bottom,
// with the frames and delays of an animated file. Decoders always give 4 bytes a pixel (RGBA).
// An image is built on one thread and then handed over whole (to a texture on the render thread).
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include <framework/graphics/declarations.h>
#include <framework/platform/windowimage.h>
#include <framework/util/point.h>
#include <framework/util/size.h>

class Image
{
public:
    // Limits on what a file may ask for, so that a damaged or hostile file cannot make us allocate
    // without end: the side of the largest texture, and the bytes of all frames together.
    static constexpr int MaxDimension = 16384;
    static constexpr uint64_t MaxTotalBytes = 512ull << 20;
    static constexpr size_t MaxFrames = 4096;

    // Transparent black pixels, or a copy of the given bytes (width x height x bpp of them).
    explicit Image(const Size& size, int bpp = 4, const uint8_t* pixels = nullptr);
    // Takes over width x height RGBA pixels.
    Image(const Size& size, std::vector<uint8_t>&& rgba);

    // A picture file read through the resource manager; throws when it cannot be read or decoded.
    static ImagePtr load(const std::string& fileName);
    // Decodes PNG, animated PNG, GIF (with its frames), JPEG or BMP held in memory into an RGBA
    // image. A file that cannot be decoded logs an error naming it and gives null.
    static ImagePtr loadFromMemory(std::string_view bytes, const std::string& name);
    static ImagePtr loadFromStream(std::istream& stream, const std::string& name);

    // Side in pixels of one QR module: large enough for a phone camera at the image's own size.
    static constexpr int QRModulePixels = 4;
    // The QR code of the text's bytes (UTF-8 stays UTF-8), at medium error correction or better, as
    // opaque black modules on opaque white with a quiet zone of border modules on every side (a
    // negative border counts as none). Throws stdext::exception when no QR code holds the text or
    // the picture would pass the image limits.
    static ImagePtr fromQRCode(const std::string& code, int border);

    // PNG bytes of the image; throws stdext::exception when it cannot be encoded.
    std::string encodePNG() const;
    // Writes the PNG to a file; throws "failed to open file '{}' for write" when it cannot.
    void savePNG(const std::string& fileName) const;

    void flipVertically();
    void setAlpha(uint8_t alpha);
    // Copies the other image's pixels that are not fully transparent, clipped to this image.
    void blit(const Point& dest, const Image& other);
    // Pixels equal to maskColor become insideColor, all others outsideColor (packed RGBA, red in
    // the lowest byte).
    void overwriteMask(uint32_t maskColor, uint32_t insideColor, uint32_t outsideColor);
    // Halves the image with a box filter; false when it is 1 x 1 already.
    bool nextMipmap();

    uint32_t getPixel(int x, int y) const;
    void setPixel(int x, int y, uint32_t rgba);

    Size getSize() const { return m_size; }
    int getWidth() const { return m_size.width(); }
    int getHeight() const { return m_size.height(); }
    int getBpp() const { return m_bpp; }
    const uint8_t* getPixelData() const { return m_pixels.data(); }
    uint8_t* getPixelData() { return m_pixels.data(); }
    const std::vector<uint8_t>& getPixels() const { return m_pixels; }
    bool isEmpty() const { return m_pixels.empty(); }

    bool hasTransparentPixel() const { return m_transparentPixel; }
    void setTransparentPixel(const bool transparent) { m_transparentPixel = transparent; }

    // Animation: the frames in order, each with its delay in milliseconds; none for a still image.
    size_t getFrameCount() const { return m_frames.size(); }
    const ImagePtr& getFrame(size_t index) const { return m_frames.at(index); }
    uint16_t getFrameDelay(size_t index) const { return m_frameDelays.at(index); }
    const std::vector<ImagePtr>& getFrames() const { return m_frames; }
    const std::vector<uint16_t>& getFrameDelays() const { return m_frameDelays; }
    // How often the animation plays; 0 plays it without end.
    uint16_t getLoopCount() const { return m_loopCount; }
    void setAnimation(std::vector<ImagePtr> frames, std::vector<uint16_t> delays, uint16_t loopCount);

    // The picture as the window takes it for an icon or a cursor, frames and delays included.
    WindowImagePtr toWindowImage() const;
    // A picture file read through the resource manager in the window's form; null, with the
    // reason logged, when it cannot be read or decoded.
    static WindowImagePtr loadWindowImage(const std::string& fileName);

private:
    size_t offsetOf(int x, int y) const;

    Size m_size;
    int m_bpp { 4 };
    std::vector<uint8_t> m_pixels;
    bool m_transparentPixel { false };
    std::vector<ImagePtr> m_frames;
    std::vector<uint16_t> m_frameDelays;
    uint16_t m_loopCount { 0 };
};
