// Starting corpus: the sample's setup file, which names every key, and one with values that are
// cut to their field's width, zero divisors and TrueType descriptors.
#include <fstream>
#include <iterator>

#include <fuzz/fuzzsupport.h>

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        std::ifstream in(std::filesystem::path(QUARVEL_SOURCE_DIR) / "sample/data/setup.qvml", std::ios::binary);
        write("sample.qvml", std::string { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() });
        write("edges.qvml",
            "game\n"
            "  sprite-size: 256\n"
            "  map\n"
            "    viewport: 10 7\n"
            "    max-z: 300\n"
            "  render\n"
            "    item-ticks-per-frame: 65536\n"
            "    animated-text-duration: 0\n"
            "font\n"
            "  widget: x.ttf|12|2|#ff0000\n"
            "  static-text: x.ttf|0\n"
            "  creature-text: x.ttf|big\n"
            "  item-count: x.ttf|9|-3|nocolour\n");
    });
}
