// A fixture set on disk: a thing-type file with its matching sprite file under one name.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "datwriter.h"

namespace fixtures {

struct FixtureFiles
{
    std::filesystem::path dat;
    std::filesystem::path spr;
    uint32_t spriteCount { 0 };
};

// Writes <folder>/<name>.dat and <folder>/<name>.spr, creating the folder.
FixtureFiles writeFixtureSet(const std::filesystem::path& folder, const std::string& name, const DatSpec& spec);

// Reads a description: a JSON object with "clientVersion", optional "signature", the optional
// feature switches "spritesU32", "enhancedAnimations", "idleAnimations", "negativeOffset" (by
// default those of the version), and the lists "items", "creatures", "effects", "missiles". Each
// type is {"attrs": [{"code", "values", "text"}], "groups": [{"type", "width", "height",
// "exactSize", "layers", "patternX", "patternY", "patternZ", "phases", "animation": {"async",
// "loopCount", "startPhase", "durations": [[min, max], ...]}, "sprites": [...]}]}; every key may be left out.
DatSpec datSpecFromJson(const nlohmann::json& description);

// The shared set: data/things/<version>/Vorlen.dat and .spr for several client versions, and the
// asset folder data/things/assets/ of the newer game data.
void writeStandardSet(const std::filesystem::path& root);

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

} // namespace fixtures
