// Starting corpus: small chunk files of each BMP layout the reader takes (24 bits bottom-up,
// 32 bits top-down, 32-bit bit fields), one picture left unpacked, and a stream cut short.
#include <fuzz/fuzzsupport.h>

#include "client/map/satellitechunks.h"

int main(const int argc, char** argv)
{
    using namespace satellitetest;
    const auto pattern = [](const int x, const int y) { return rgba(x * 9, y * 5, (x ^ y) * 3, 200); };
    return fuzz::writeSeeds(argc, argv, [&](const fuzz::SeedSink& write) {
        write("bottomup24.bmp.lzma", chunkOf(makeBmp({ 7, 5, 24, false, 0 }, pattern)));
        write("topdown32.bmp.lzma", chunkOf(makeBmp({ 8, 4, 32, true, 0 }, pattern)));
        write("bitfields32.bmp.lzma", chunkOf(makeBmp({ 5, 6, 32, false, 3 }, pattern)));
        const std::vector<uint8_t> plain = makeBmp({ 6, 3, 24, true, 0 }, pattern);
        write("plain.bmp", fuzz::asText(plain));
        const std::string cut = chunkOf(plain);
        write("cut.bmp.lzma", cut.substr(0, cut.size() - 9));
    });
}
