// Writes small animated and still PNGs as the fuzzer's starting corpus.
#include <cstdio>
#include <fstream>
#include <string>

#include <framework/graphics/imagefixtures.h>

int main(const int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    using namespace imagefixtures;
    const std::string folder = argv[1];
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    };

    write("still.png", encodePng(3, 2, solid(3, 2, 0xFF0000FF)));
    write("two.png",
        buildApng({ { 4, 4, solid(4, 4, 0xFF0000FF) }, { 2, 2, solid(2, 2, 0x8000FF00), 1, 1, 5, 0, 1, 1 } }, 0));
    write("three.png",
        buildApng({ { 3, 3, solid(3, 3, 0xFFFFFFFF), 0, 0, 1, 10, 2, 0 },
                      { 1, 1, solid(1, 1, 0xFF00FF00), 2, 2, 3, 100, 2, 1 },
                      { 3, 1, solid(3, 1, 0x40FF0000), 0, 1, 0, 0, 0, 1 } },
            7));
    return 0;
}
