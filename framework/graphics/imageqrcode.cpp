// The picture of a QR code, made from the text with the QR encoder library. Any thread.
#include <cstdint>
#include <optional>
#include <vector>

#include <qrcodegen.hpp>

#include <framework/stdext/exception.h>

#include "image.h"

namespace {

constexpr uint32_t DarkModule = 0xFF000000;
constexpr uint32_t LightModule = 0xFFFFFFFF;

qrcodegen::QrCode encode(const std::string& code)
{
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;
    // The library reads a text up to its first NUL; such a text goes whole as bytes.
    if (code.find('\0') != std::string::npos)
        return QrCode::encodeSegments(
            { QrSegment::makeBytes(std::vector<uint8_t>(code.begin(), code.end())) }, QrCode::Ecc::MEDIUM);
    return QrCode::encodeSegments(QrSegment::makeSegments(code.c_str()), QrCode::Ecc::MEDIUM);
}

} // namespace

ImagePtr Image::fromQRCode(const std::string& code, const int border)
{
    const int quietZone = border < 0 ? 0 : border;
    std::optional<qrcodegen::QrCode> encoded;
    try {
        encoded.emplace(encode(code));
    } catch (const qrcodegen::data_too_long&) {
        throw stdext::exception("a text of {} bytes is too long for a QR code", code.size());
    }
    const qrcodegen::QrCode& qr = *encoded;
    const int modules = qr.getSize();
    // Checked before anything is allocated, so that a huge border cannot overflow the size.
    if (quietZone > (MaxDimension / QRModulePixels - modules) / 2)
        throw stdext::exception("a QR code border of {} modules makes the picture too large", border);
    const int side = (modules + 2 * quietZone) * QRModulePixels;
    auto image = std::make_shared<Image>(Size(side, side));
    for (int y = 0; y < side; ++y) {
        const int moduleY = y / QRModulePixels - quietZone;
        for (int x = 0; x < side; ++x) {
            const int moduleX = x / QRModulePixels - quietZone;
            const bool dark = moduleX >= 0 && moduleY >= 0 && moduleX < modules && moduleY < modules
                && qr.getModule(moduleX, moduleY);
            image->setPixel(x, y, dark ? DarkModule : LightModule);
        }
    }
    return image;
}
