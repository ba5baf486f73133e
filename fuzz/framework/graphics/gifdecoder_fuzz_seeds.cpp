// Starting corpus: GIFs from the tests' builder with frames that keep, clear and restore what they
// cover, transparent and interlaced frames, and frames reaching past the canvas.
#include <framework/graphics/imagefixtures.h>

#include <fuzz/fuzzsupport.h>

int main(const int argc, char** argv)
{
    using imagefixtures::GifFrame;
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        const std::vector<uint32_t> palette = { 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF };
        write("dispose.gif",
            imagefixtures::buildGifFrames(3, 2, palette,
                { { 0, 0, 3, 2, { 0, 0, 0, 0, 0, 0 }, 5 }, { 1, 0, 1, 1, { 1 }, 1, 3 },
                    { 2, 1, 2, 2, { 2, 2, 2, 2 }, 1, 2 }, { 0, 0, 3, 2, { 3, 1, 3, 3, 3, 3 }, 0, 1, 3 } },
                0));
        GifFrame interlaced { 0, 0, 2, 9, std::vector<uint8_t>(18, 1) };
        interlaced.interlaced = true;
        for (size_t i = 0; i < interlaced.indices.size(); i += 3)
            interlaced.indices[i] = 2;
        write("interlaced.gif", imagefixtures::buildGifFrames(2, 9, palette, { interlaced }, 3));
        write("still.gif", imagefixtures::buildGif(2, 2, palette, { { 0, 1, 2, 3 } }, { 0 }, 0));
    });
}
