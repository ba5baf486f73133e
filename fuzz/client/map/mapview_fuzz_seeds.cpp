// Writes the stand-in's sessions as the starting corpus of the map view's target, each under views of
// a few shapes and floor modes.
#include <fuzz/client/game/sessionseeds.h>

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        for (const uint8_t shape : { 0x36, 0x9B }) {
            serverstream::writeSessions(
                [&](const std::string& name, const std::string_view bytes) {
                    write(std::to_string(shape) + "-" + name, bytes);
                },
                std::string(1, static_cast<char>(shape)));
        }
    });
}
