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
        // The frame count of the animation control; more than the frames found when the file lost
        // some of its last frames (only decodeFrames keeps such a file).
        uint32_t announcedFrames { 0 };
    };

    // Every picture of the file laid out one after another in one buffer, as the textures read
    // them: the default picture first when it is not part of the animation, then the animation's
    // frames, each width x height x bpp bytes.
    struct Frames
    {
        int width { 0 };
        int height { 0 };
        int bpp { 4 };
        std::vector<uint8_t> pixels;
        // The animation is the pictures from firstFrame to lastFrame (excluded) as the file announces
        // them; frameCount pictures are in the buffer, which may be fewer.
        uint32_t firstFrame { 0 };
        uint32_t lastFrame { 0 };
        uint32_t frameCount { 0 };
        uint32_t plays { 0 };
        // The delay of each animation frame found, in milliseconds.
        std::vector<uint16_t> delays;
    };

    // Decodes the file; on failure returns false with a short reason in error.
    static bool decode(std::string_view bytes, Result& result, std::string& error);
    // The same into one buffer of pictures. An animation that ends before all the frames it
    // announced keeps the frames it has.
    static bool decodeFrames(std::string_view bytes, Frames& frames, std::string& error);

    static bool hasPngSignature(std::string_view bytes);

private:
    static bool decode(std::string_view bytes, Result& result, std::string& error, bool keepMissingFrames);
};
