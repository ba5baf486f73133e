// Writes the pictures the texture loader starts from: still and animated PNGs (one that announces
// more frames than it carries), an animated GIF and a file that is neither.
#include <string>

#include <zlib.h>

#include <framework/graphics/imagefixtures.h>

#include <fuzz/fuzzsupport.h>

namespace {

// The animation announces more frames than the file carries, as a file cut short does.
std::string announcingMore(std::string png, const uint32_t frames)
{
    const size_t type = png.find("acTL");
    if (type == std::string::npos)
        return png;
    for (int i = 0; i < 4; ++i)
        png[type + 4 + i] = static_cast<char>(frames >> (24 - 8 * i));
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + type), 4 + 8));
    for (int i = 0; i < 4; ++i)
        png[type + 12 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

} // namespace

int main(const int argc, char** argv)
{
    using namespace imagefixtures;
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        write("still.png", encodePng(3, 2, solid(3, 2, 0xFF0000FF)));
        const std::string moving = buildApng(
            { { 2, 2, solid(2, 2, 0xFF0000FF), 0, 0, 100, 1000 }, { 2, 2, solid(2, 2, 0xFF00FF00), 0, 0, 200, 1000 } },
            2);
        write("moving.png", moving);
        write("cut.png", announcingMore(moving, 5));
        write("moving.gif", buildGif(2, 2, { 0x0000FF, 0x00FF00 }, { { 0, 0, 0, 0 }, { 1, 1, 1, 1 } }, { 10, 20 }, 3));
        write("neither.png", "\x89PNG\r\n\x1a\n not really");
    });
}
