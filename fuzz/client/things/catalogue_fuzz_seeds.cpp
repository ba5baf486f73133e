// Starting corpus: the content catalogue the fixture maker writes for its standard asset folder,
// with the names the target's folder holds.
#include <tools/fixturemaker/assetwriter.h>

#include <fuzz/fuzzsupport.h>

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        const auto folder = fuzz::ScratchFolder::get().path() / "standard";
        fixtures::AssetFolderSpec spec = fixtures::standardAssetFolder();
        spec.appearancesFile = "appearances.dat";
        spec.staticDataFile = "staticdata.dat";
        spec.proficienciesFile = "proficiencies.json";
        spec.extraEntries.push_back(nlohmann::json { { "type", "map" }, { "file", "world.qvmap" } });
        write("standard.json", fixtures::writeAssetFolder(folder, spec).dump(2));
    });
}
