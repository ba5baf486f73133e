// Feeds arbitrary bytes to the QR picture maker: the first byte is the quiet zone (as a signed
// number, so negative borders come too), the rest the text, NULs and broken UTF-8 included. A text
// no code holds is refused with stdext::exception; any picture made is square, a whole number of
// modules wide and opens on the light quiet zone or a dark finder corner.
#include <cstdint>
#include <string>

#include <framework/graphics/image.h>
#include <framework/stdext/exception.h>

#include <fuzz/fuzzsupport.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    if (size == 0)
        return 0;
    const int border = static_cast<int8_t>(data[0]);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        const ImagePtr image = Image::fromQRCode(text, border);
        fuzz::check(image && image->getWidth() == image->getHeight());
        fuzz::check(image->getWidth() % Image::QRModulePixels == 0);
        const uint32_t corner = image->getPixel(0, 0);
        fuzz::check(corner == 0xFFFFFFFFu || (border <= 0 && corner == 0xFF000000u));
    } catch (const stdext::exception&) { }
    return 0;
}
