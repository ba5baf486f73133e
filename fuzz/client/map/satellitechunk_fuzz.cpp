// Reads the input as a satellite chunk file and, on its own, as a BMP picture: whatever the bytes,
// the readers answer with a picture or nothing, a picture holds exactly its pixels, and nothing
// unpacks past the size limit.
#include <client/map/satellitemap.h>
#include <framework/graphics/image.h>

#include <fuzz/fuzzsupport.h>

namespace {

void checkPicture(const ImagePtr& image)
{
    if (!image)
        return;
    fuzz::check(image->getWidth() >= 1 && image->getWidth() <= SatelliteMap::MaxBmpSide);
    fuzz::check(image->getHeight() >= 1 && image->getHeight() <= SatelliteMap::MaxBmpSide);
    fuzz::check(image->getBpp() == 4);
    // Read the last pixel: under the address sanitizer a picture that owns fewer bytes than its
    // size stops here.
    const uint8_t* pixels = image->getPixelData();
    const size_t last = static_cast<size_t>(image->getWidth()) * image->getHeight() * 4 - 1;
    [[maybe_unused]] const volatile uint8_t touched = pixels[last];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = [] {
        fuzz::quietLogs();
        return true;
    }();
    (void)ready;

    const std::string_view bytes = fuzz::asText(data, size);
    const std::vector<uint8_t> unpacked = SatelliteMap::decompressLzma(bytes);
    fuzz::check(unpacked.size() <= SatelliteMap::MaxDecompressedSize);
    if (!unpacked.empty())
        checkPicture(SatelliteMap::decodeBmp(unpacked));
    checkPicture(SatelliteMap::decodeBmp(std::vector<uint8_t>(data, data + size)));
    return 0;
}
