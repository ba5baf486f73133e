// quarvel_fixtures: writes game data fixtures.
//   quarvel_fixtures <folder>                      the shared set under <folder>/data/things/ (<version>/ and assets/)
//   quarvel_fixtures <folder> <name> <description> one set <folder>/<name>.dat/.spr from a JSON description
//   quarvel_fixtures --sample <folder> <font.ttf>  the generated assets of the sample work directory
#include <exception>
#include <fstream>
#include <iostream>
#include <string_view>

#include "fixtureset.h"
#include "sampleassets.h"

int main(int argc, char** argv)
{
    if (argc == 4 && std::string_view(argv[1]) == "--sample") {
        try {
            fixtures::writeSampleAssets(argv[2], argv[3]);
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "error: " << e.what() << '\n';
            return 1;
        }
    }
    if (argc != 2 && argc != 4) {
        std::cerr << "usage: " << argv[0] << " <folder> [<name> <description.json>] | --sample <folder> <font.ttf>\n";
        return 2;
    }
    try {
        if (argc == 2) {
            fixtures::writeStandardSet(argv[1]);
            return 0;
        }
        std::ifstream in(argv[3]);
        if (!in) {
            std::cerr << "unable to read " << argv[3] << '\n';
            return 1;
        }
        const auto files
            = fixtures::writeFixtureSet(argv[1], argv[2], fixtures::datSpecFromJson(nlohmann::json::parse(in)));
        std::cout << files.dat.string() << '\n' << files.spr.string() << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << '\n';
        return 1;
    }
}
