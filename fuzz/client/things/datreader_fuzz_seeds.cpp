// Starting corpus: thing-type files written by the fixture maker for every game set-up of the
// target, each behind the byte that picks its set-up.
#include <tools/fixturemaker/datwriter.h>

#include <fuzz/client/things/thingsfuzz.h>
#include <fuzz/fuzzsupport.h>

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        for (size_t i = 0; i < fuzz::GameSetupCount; ++i) {
            const fuzz::GameSetup& setup = fuzz::GameSetups[i];
            fixtures::DatSpec spec = fixtures::makeBulkDat(setup.clientVersion, 6, 3, 2, 2);
            spec.format = { setup.clientVersion, setup.spritesU32, setup.enhancedAnimations, setup.idleAnimations,
                setup.negativeOffset };
            const auto bytes = fixtures::writeDat(spec).bytes;
            write("v" + std::to_string(setup.clientVersion) + "-" + std::to_string(i) + ".dat",
                std::string(1, static_cast<char>(i)) + std::string(fuzz::asText(bytes)));
        }
    });
}
