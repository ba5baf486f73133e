// Starting corpus: one small file of every format the program reads, made by the tests' builders,
// libpng, libjpeg-turbo and stb's writer.
#include <stb_image_write.h>
#include <turbojpeg.h>

#include <framework/graphics/imagefixtures.h>

#include <fuzz/fuzzsupport.h>

namespace {

// The fixture builders, the JPEG helper and stb's writer each yield a complete file as a byte
// string, written with no mode byte because the target recognises a format by its signature. This
// callback collects stb's output, which arrives in several pieces, so it must append and not
// assign.
void appendTo(void* context, void* data, const int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

std::string jpeg(const int width, const int height, const int subsampling, const int flags)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    // The product wraps modulo 256, so neighbouring bytes differ (0, 37, 74, and 3 at index 7) and
    // the encoder gets more than a flat colour.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 37);
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::string bytes;
    // With out null, the library allocates the buffer itself, so the bytes are copied before
    // tjFree releases it. A pitch of 0 means tightly packed rows. On failure the returned string
    // stays empty.
    if (tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, subsampling, 80, flags) == 0)
        bytes.assign(reinterpret_cast<const char*>(out), size);
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

} // namespace

int main(const int argc, char** argv)
{
    using namespace imagefixtures;
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        write("still.png", encodePng(3, 2, solid(3, 2, 0xFF0000FF)));
        write("anim.png",
            buildApng({ { 4, 4, solid(4, 4, 0xFF0000FF) }, { 2, 2, solid(2, 2, 0x8000FF00), 1, 1, 5, 0, 1, 1 } }, 0));
        const std::vector<uint32_t> palette = { 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF };
        write("anim.gif",
            buildGifFrames(3, 2, palette,
                { { 0, 0, 3, 2, { 0, 1, 2, 3, 0, 1 }, 5 }, { 1, 0, 2, 2, { 1, 2, 3, 0 }, 1, 3, 3, true } }, 2));
        write("baseline.jpg", jpeg(16, 8, TJSAMP_420, 0));
        // 9 by 9 is one pixel more than an 8 by 8 block each way, so the picture needs partly
        // filled blocks at its right and bottom edges.
        write("progressive.jpg", jpeg(9, 9, TJSAMP_444, TJFLAG_PROGRESSIVE));
        // Twelve bytes: 2 by 2 pixels of 3 channels, matching the sizes passed below.
        const std::vector<uint8_t> rgb = { 200, 60, 30, 10, 20, 30, 40, 50, 60, 70, 80, 90 };
        std::string bmp;
        stbi_write_bmp_to_func(appendTo, &bmp, 2, 2, 3, rgb.data());
        write("small.bmp", bmp);
    });
}
