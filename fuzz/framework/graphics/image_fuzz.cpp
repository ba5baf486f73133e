// Every picture format the program reads, as a server, a download, a sprite container or the
// window icon hands it over: the format is chosen by the file's own signature. A decoded picture
// must have the size it reports, within the limits, and frames of the same size with one delay each.
#include <framework/graphics/image.h>

#include <fuzz/fuzzsupport.h>

namespace {

void checkImage(const Image& image)
{
    fuzz::check(image.getWidth() > 0 && image.getHeight() > 0 && image.getWidth() <= Image::MaxDimension
        && image.getHeight() <= Image::MaxDimension);
    fuzz::check(image.getPixels().size()
        == static_cast<size_t>(image.getWidth()) * image.getHeight() * static_cast<size_t>(image.getBpp()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    fuzz::quietLogs();

    const ImagePtr image = Image::loadFromMemory(fuzz::asText(data, size), "fuzz.img");
    if (!image)
        return 0;
    checkImage(*image);
    fuzz::check(image->getFrameCount() <= Image::MaxFrames && image->getFrameDelays().size() == image->getFrameCount());
    for (const ImagePtr& frame : image->getFrames()) {
        fuzz::check(frame && frame->getSize() == image->getSize());
        checkImage(*frame);
    }
    return 0;
}
