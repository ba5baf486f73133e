// Starting corpus: the system's DejaVu Sans (from the fonts-dejavu-core package) at a few sizes, with
// and without an outline, and a cut-off copy of it.
#include <fstream>
#include <iterator>
#include <string>

#include <fuzz/fuzzsupport.h>

int main(const int argc, char** argv)
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::string font { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    return fuzz::writeSeeds(argc, argv, [&](const fuzz::SeedSink& write) {
        write("plain", std::string(1, '\x0B') + font);
        write("outlined", std::string(1, '\x2D') + font);
        write("cut", std::string(1, '\x4F') + font.substr(0, font.size() / 3));
    });
}
