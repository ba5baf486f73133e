// Starting corpus: sprite files and JQZ containers written by the fixture maker, each behind the
// byte that tells the target how to read it.
#include <tools/fixturemaker/imagewriter.h>
#include <tools/fixturemaker/jqzwriter.h>
#include <tools/fixturemaker/sprwriter.h>

#include <fuzz/fuzzsupport.h>

namespace {

// The target's first byte: bit 0 JQZ, bit 1 alpha, bit 2 64-pixel sprites, then the game set-up
// (6: 32-bit sprite ids).
char mode(const bool jqz, const bool alpha, const bool big, const int setup)
{
    return static_cast<char>((jqz ? 1 : 0) | (alpha ? 2 : 0) | (big ? 4 : 0) | setup << 3);
}

std::string seed(const char selector, const std::vector<uint8_t>& bytes)
{
    return std::string(1, selector) + std::string(fuzz::asText(bytes));
}

std::vector<uint8_t> picture(const int side, const uint8_t shade)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4, shade);
    for (size_t i = 3; i < rgba.size(); i += 16)
        rgba[i] = 0; // some transparent pixels
    return rgba;
}

} // namespace

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        write("plain.spr", seed(mode(false, false, false, 6), fixtures::writeSpr({ 0x1234, 6, true, false, 32 })));
        write("alpha.spr", seed(mode(false, true, true, 6), fixtures::writeSpr({ 0x1234, 4, true, true, 64 })));
        write("u16.spr", seed(mode(false, false, false, 1), fixtures::writeSpr({ 0x1234, 3, false, false, 32 })));

        fixtures::SprImagesSpec runs;
        runs.sprites = { picture(32, 0x80), {}, picture(32, 0x20) };
        runs.rawRecords = { { 2, { 0x10, 0x00, 0xFF, 0xFF, 0x01, 0x00 } } };
        write("runs.spr", seed(mode(false, false, false, 6), fixtures::writeSprImages(runs)));

        fixtures::JqzSpec container;
        container.spriteCount = 3;
        container.entries = { { "1", fixtures::encodePng(64, 64, picture(64, 0x40)), {} },
            { "3", fixtures::encodePng(4, 4, picture(4, 0x90)), {} } };
        write("container.jqz", seed(mode(true, false, true, 6), fixtures::writeJqz(container)));
    });
}
