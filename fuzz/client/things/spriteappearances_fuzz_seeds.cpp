// Starting corpus: sheets written by the fixture maker for a few sprite types, one announcing a
// dictionary far larger than a sheet and one ending its picture early.
#include <tools/fixturemaker/sheetwriter.h>

#include <fuzz/fuzzsupport.h>

namespace {

std::string seed(const int spriteType, const fixtures::SheetSpec& spec)
{
    return std::string(1, static_cast<char>(spriteType)) + std::string(fuzz::asText(fixtures::writeSheet(spec)));
}

} // namespace

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        for (const int type : { 0, 3, 24, 35 })
            write("type" + std::to_string(type) + ".lzma", seed(type, { fixtures::sheetCanvas(type, 1) }));
        fixtures::SheetSpec announced { fixtures::sheetCanvas(0, 1) };
        announced.dictionarySize = 0xFFFFFFFF;
        write("dictionary.lzma", seed(0, announced));
        fixtures::SheetSpec shortPicture { fixtures::sheetCanvas(0, 1) };
        shortPicture.bmpBytes = 2000;
        write("short.lzma", seed(0, shortPicture));
    });
}
