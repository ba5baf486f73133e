// Feeds arbitrary bytes to the GIF reader, whose frame composition (disposal, transparency,
// interlace, clipping to the canvas) is our own: every frame must be the whole canvas, with one
// delay each, and all frames together within the image limits.
#include <framework/graphics/gifdecoder.h>
#include <framework/graphics/image.h>

#include <fuzz/fuzzsupport.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    GifDecoder::Result result;
    std::string error;
    if (!GifDecoder::decode(fuzz::asText(data, size), result, error)) {
        fuzz::check(!error.empty() && result.frames.empty());
        return 0;
    }
    const size_t canvas = static_cast<size_t>(result.width) * result.height * 4;
    fuzz::check(!result.frames.empty() && result.frames.size() <= Image::MaxFrames
        && result.frames.size() == result.delays.size() && canvas * result.frames.size() <= Image::MaxTotalBytes);
    for (const auto& frame : result.frames)
        fuzz::check(frame.size() == canvas);
    return 0;
}
