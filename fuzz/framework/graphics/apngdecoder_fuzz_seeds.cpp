// Writes small animated and still PNGs as the fuzzer's starting corpus.
#include <framework/graphics/imagefixtures.h>

#include <fuzz/fuzzsupport.h>

// Builds one still and two animated pictures in memory and writes them without a mode byte, since
// the target decodes its whole input. The target looks at the last byte instead: a PNG ending in
// the standard IEND checksum ends in 0x82, which is even, so its checksums are left as written.
int main(const int argc, char** argv)
{
    using namespace imagefixtures;
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        write("still.png", encodePng(3, 2, solid(3, 2, 0xFF0000FF)));
        write("two.png",
            buildApng({ { 4, 4, solid(4, 4, 0xFF0000FF) }, { 2, 2, solid(2, 2, 0x8000FF00), 1, 1, 5, 0, 1, 1 } }, 0));
        write("three.png",
            buildApng({ { 3, 3, solid(3, 3, 0xFFFFFFFF), 0, 0, 1, 10, 2, 0 },
                          { 1, 1, solid(1, 1, 0xFF00FF00), 2, 2, 3, 100, 2, 1 },
                          { 3, 1, solid(3, 1, 0x40FF0000), 0, 1, 0, 0, 0, 1 } },
                7));
    });
}
