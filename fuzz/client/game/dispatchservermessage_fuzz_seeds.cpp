// Writes server messages of the login phase for each profile as the starting corpus: the login, the
// pending and enter-game messages, pings, features, extended opcodes, the texts, the script hook's
// opcodes and a message cut short; and the stand-in's bodies of the cyclopedia's messages.
#include <set>
#include <string>
#include <string_view>

#include <fuzz/fuzzsupport.h>
#include <tools/gameserver/catalogue.h>

#include "dispatchprofiles.h"

namespace {

std::string bytesOf(const std::string_view hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

// The stand-in's bodies of the messages that carry records of their own, rendered at the fuzz profile.
void writeCatalogueBodies(const fuzz::SeedSink& write, const size_t index, const dispatchfuzz::Profile& fuzzProfile)
{
    static const std::set<std::string> parsers { "parseHighscores", "parseCyclopediaTracker", "parseSoulseals",
        "parseBossCooldown", "parseBestiaryRaces", "parseBestiaryOverview", "parseBestiaryMonsterData",
        "parseBestiaryCharmsData", "parseAutomapFlag" };
    gameserver::Profile profile;
    profile.name = std::to_string(fuzzProfile.version);
    profile.clientVersion = fuzzProfile.version;
    profile.protocolVersion = fuzzProfile.version;
    for (const int f : fuzzProfile.features)
        profile.features.set(static_cast<size_t>(f));
    const gameserver::Catalogue& catalogue = gameserver::Catalogue::instance();
    gameserver::Scene scene(gameserver::World::standard(), profile);
    for (const gameserver::CatalogueEntry* entry : catalogue.entriesFor(scene)) {
        if (!parsers.contains(entry->parser))
            continue;
        const gameserver::Body body = catalogue.render(*entry, scene);
        write(profile.name + "-" + entry->parser + (entry->variant.empty() ? "" : "-" + entry->variant),
            std::string(1, static_cast<char>(index)) + std::string(body.bytes.begin(), body.bytes.end()));
    }
}

} // namespace

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        const std::vector<std::pair<std::string, std::string>> bodies {
            { "login", "17 01000010 3200 01 00 00" },
            { "pending", "0a 0f 64 00" },
            { "pings", "1d 1e 1d" },
            { "features", "43 0300 0501 0500 c801" },
            { "extended", "32 00 0000 32 07 0200 6869" },
            { "texts", "14 0200 6e6f 15 0200 6f6b 16 0100 77 05 11 0000 18 01 0b 0000" },
            { "hook", "9a 19 9b 01 02 19 01 02" },
            { "cut", "16 0900 6162" },
            { "logout", "0f 15 0000 14 0000 1a 01" },
        };
        for (size_t p = 0; p < dispatchfuzz::profiles().size(); ++p) {
            for (const auto& [name, body] : bodies)
                write(std::to_string(dispatchfuzz::profiles()[p].version) + "-" + name,
                    std::string(1, static_cast<char>(p)) + bytesOf(body));
            writeCatalogueBodies(write, p, dispatchfuzz::profiles()[p]);
        }
    });
}
