// Starting corpus: the static data of the fixture maker's standard asset folder.
#include <tools/fixturemaker/assetwriter.h>

#include <fuzz/fuzzsupport.h>

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        write("standard.dat", fixtures::standardAssetFolder().staticData.SerializeAsString());
    });
}
