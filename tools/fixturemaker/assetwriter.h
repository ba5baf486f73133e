// Writes an asset folder of the newer game data: the content catalogue "catalog-content.json",
// the hash file "assets.json.sha256", the appearances and static-data catalogues (serialized
// with the generated classes) and the sprite sheets the catalogue names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "appearances.pb.h"
#include "sheetwriter.h"
#include "staticdata.pb.h"

namespace fixtures {

struct SheetEntrySpec
{
    std::string file;
    int64_t spriteType { 0 };
    int64_t firstId { 1 };
    int64_t lastId { 1 };
    bool writeFile { true }; // false: listed in the catalogue only
    SheetSpec sheet; // an empty canvas becomes sheetCanvas(spriteType, firstId)
};

struct AssetFolderSpec
{
    quarvel::protobuf::appearances::Appearances appearances;
    quarvel::protobuf::staticdata::Staticdata staticData;
    std::string appearancesFile { "appearances-0001.dat" };
    std::string staticDataFile { "staticdata-0001.dat" };
    std::vector<SheetEntrySpec> sheets;
    std::optional<std::string> hash { "5d41402abc4b2a76b9719d911017c592  assets.json\n" };
    std::optional<std::string> proficienciesFile;
    std::vector<nlohmann::json> extraEntries; // other catalogue entries, written first
    // Bytes written instead of the serialized catalogues (a corrupt catalogue).
    std::optional<std::string> appearancesBytes;
    std::optional<std::string> staticDataBytes;
};

// Writes the folder (created when missing) and returns the catalogue it wrote.
nlohmann::json writeAssetFolder(const std::filesystem::path& folder, const AssetFolderSpec& spec);

// A small consistent folder: items, an outfit of two frame groups, an effect and a missile over
// two sheets, with monsters and a boss in the static data.
AssetFolderSpec standardAssetFolder();

} // namespace fixtures
