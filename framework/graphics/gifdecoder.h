// Reader of GIF files through giflib's record interface: every frame is decoded line by line and
// composed onto the canvas by its disposal rule (none, background, previous) and transparent index.
// A first pass over the records, without decoding, checks the canvas size, the frame count and the
// bytes of all frames together against the image limits before any frame is decoded. No shared
// state: any thread may decode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class GifDecoder
{
public:
    struct Result
    {
        int width { 0 };
        int height { 0 };
        // Each frame as the whole composed canvas, RGBA, with its delay in milliseconds.
        std::vector<std::vector<uint8_t>> frames;
        std::vector<uint16_t> delays;
        // The loop count of the file's looping extension; 0 plays without end.
        uint16_t loops { 0 };
    };

    // Decodes the file; on failure returns false with a short reason in error.
    static bool decode(std::string_view bytes, Result& result, std::string& error);

    static bool hasGifSignature(std::string_view bytes);
};
