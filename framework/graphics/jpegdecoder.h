// Reader of JPEG files through libjpeg-turbo's TurboJPEG interface. The size in the header is
// checked against the image limits before the pixels are decoded, and a file the library has to
// guess about (a warning: cut short, corrupt data) is refused rather than shown in part.
// No shared state: any thread may decode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class JpegDecoder
{
public:
    struct Result
    {
        int width { 0 };
        int height { 0 };
        // RGBA, top row first.
        std::vector<uint8_t> pixels;
    };

    // Decodes the file; on failure returns false with the library's reason in error.
    static bool decode(std::string_view bytes, Result& result, std::string& error);

    static bool hasJpegSignature(std::string_view bytes);
};
