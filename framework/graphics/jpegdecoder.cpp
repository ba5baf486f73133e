/*
 * Decodes a JPEG held in memory into RGBA rows, using a TurboJPEG instance that lives for one call
 * and is destroyed on every way out. decode clears the result first and fills it only after the
 * signature, the header's size and the whole picture have passed, so a failed call leaves it empty
 * and puts the reason in error.
 */
#include "jpegdecoder.h"

#include <memory>

#include <turbojpeg.h>

#include <framework/graphics/image.h>

namespace {

struct HandleCloser
{
    void operator()(void* handle) const { tjDestroy(handle); }
};
using HandlePtr = std::unique_ptr<void, HandleCloser>;

std::string libraryError(void* handle)
{
    const char* text = tjGetErrorStr2(handle);
    return text && *text ? text : "unknown JPEG error";
}

} // namespace

bool JpegDecoder::hasJpegSignature(const std::string_view bytes)
{
    return bytes.starts_with("\xFF\xD8\xFF");
}

bool JpegDecoder::decode(const std::string_view bytes, Result& result, std::string& error)
{
    result = {};
    if (!hasJpegSignature(bytes)) {
        error = "not a JPEG file";
        return false;
    }
    const HandlePtr handle(tjInitDecompress());
    if (!handle) {
        // No instance exists to ask here; a null handle fetches the error of the failed
        // tjInitDecompress.
        error = libraryError(nullptr);
        return false;
    }

    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colourspace) != 0) {
        error = libraryError(handle.get());
        return false;
    }
    if (width <= 0 || height <= 0 || width > Image::MaxDimension || height > Image::MaxDimension
        || static_cast<uint64_t>(width) * height * 4 > Image::MaxTotalBytes) {
        error = "image size out of range";
        return false;
    }

    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    // A progressive file may hold any number of scans, each a pass over the whole picture: the
    // library's own limit keeps a small file from taking minutes.
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    // The pitch of 0 means rows of width x 4 bytes without padding, which is what the buffer was
    // sized for.
    if (tjDecompress2(handle.get(), data, size, pixels.data(), width, 0, height, TJPF_RGBA, flags) != 0) {
        error = libraryError(handle.get());
        return false;
    }
    result.width = width;
    result.height = height;
    result.pixels = std::move(pixels);
    return true;
}
