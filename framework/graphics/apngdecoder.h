// Reader of PNG files with the animation chunks (acTL, fcTL, fdAT) that libpng itself skips: each
// frame is handed to libpng as a PNG of its own and composed onto the canvas by its dispose and
// blend rules. Every chunk length, checksum, sequence number, frame rectangle and count is checked
// before anything is allocated for it. No shared state: any thread may decode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ApngDecoder
{
public:
    struct Result
    {
        int width { 0 };
        int height { 0 };
        // The picture a viewer without animation shows, RGBA.
        std::vector<uint8_t> defaultImage;
        // Whether the file carries animation control; a plain PNG does not.
        bool animated { false };
        // Whether the default picture is the animation's first frame (else it is shown only by
        // viewers without animation).
        bool defaultIsFirstFrame { false };
        // Each animation frame as the whole composed canvas, RGBA, with its delay in milliseconds.
        std::vector<std::vector<uint8_t>> frames;
        std::vector<uint16_t> delays;
        // 0 plays without end.
        uint32_t plays { 0 };
    };

    // Decodes the file; on failure returns false with a short reason in error.
    static bool decode(std::string_view bytes, Result& result, std::string& error);

    static bool hasPngSignature(std::string_view bytes);
};
