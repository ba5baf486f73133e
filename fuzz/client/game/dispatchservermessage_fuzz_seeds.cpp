// Writes server messages of the login phase, the cyclopedia, the panels and the store for each profile as the
// starting corpus: the login, the pending and enter-game messages, pings, features, extended opcodes,
// the texts, the script hook's opcodes, a message cut short, the store's messages in their old and new
// layouts, the forge and wheel window messages, container windows and inventory slots, and the stand-in's
// bodies of the cyclopedia's (the character sheet's pages among them), the container and the chat
// messages, of the walk cancel and walk wait, and of the VIP, outfit window and dialog messages.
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

// The stand-in's bodies of the messages that carry records of their own and of the walk cancel and wait,
// rendered at the fuzz profile.
void writeCatalogueBodies(const fuzz::SeedSink& write, const size_t index, const dispatchfuzz::Profile& fuzzProfile)
{
    static const std::set<std::string> parsers { "parseHighscores", "parseCyclopediaTracker", "parseSoulseals",
        "parseBossCooldown", "parseBestiaryRaces", "parseBestiaryOverview", "parseBestiaryMonsterData",
        "parseBestiaryCharmsData", "parseAutomapFlag", "parseCancelWalk", "parseWalkWait", "parseOpenContainer",
        "parseCloseContainer", "parseContainerAddItem", "parseContainerUpdateItem", "parseContainerRemoveItem",
        "parseAddInventoryItem", "parseRemoveInventoryItem", "parseNpcChatWindow", "parseSupplyStash",
        "parsePartyAnalyzer", "parseTaskBoardData", "parseWeaponProficiencyExperience", "parseImbuementTracker",
        "parsePassiveData", "skipOpcode61", "parseBosstiarySlots", "parseBosstiaryInfo", "parseClientEvent",
        "parseInspectionList", "parseInspectionState", "parseEditText", "parseEditList", "parseBlessDialog",
        "skipOpcode9E", "parseSupplyTracker", "parseDailyRewardCollectionState", "parsePreyFreeRerolls",
        "parsePreyTimeLeft", "parseCloseImbuementWindow", "parseWorldTime", "parsePreyData", "parsePreyRerollPrice",
        "parseImbuementWindow", "parseTalk", "parseChannelList", "parseOpenChannel", "parseOpenPrivateChannel",
        "parseOpenOwnPrivateChannel", "parseTextMessage", "parseChannelEvent", "parseAddVip", "parseVipState",
        "parseVipGroupData", "parseOpenOutfitWindow", "parseExivaOptions", "parseServerError", "parseModalDialog",
        "parseCyclopediaCharacterInfo" };
    gameserver::Profile profile;
    // Named by its place too: two profiles may share a version.
    profile.name = std::to_string(index) + "-" + std::to_string(fuzzProfile.version);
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
            // The store: balances, errors, descriptions, the category tree, history and purchases.
            { "store-short",
                "df 01 64000000 32000000 0a000000 05000000 e0 03 0200 6e6f ea 00000080 0300 616263"
                " f2 01 00 00 64000000 32000000 00000000 00000000 fe 00 0200 6f6b 64000000 32000000" },
            { "store-categories",
                "fb 01 64000000 32000000 0300 0100 41 0100 64 07 01 0100 78 0000"
                " 0100 42 0100 64 07 00 0100 41 0100 43 0100 64 07 00 0100 42" },
            { "store-categories-new", "fb 0200 0100 41 07 01 0100 78 0000 0100 42 07 00 0100 41 00 00" },
            { "store-history",
                "fd 00000000 01000000 02 aa000000 10000000 02 20000000 00 0100 61 bb"
                " aa000000 10000000 02 20000000 00 0100 61 bb" },
            { "store-history-old", "fd 0100 02 01 10000000 01 20000000 0100 61" },
            // Offer pages: the old layout, then "Home", a product page and "Search" from 1311.
            { "store-offers-old",
                "fc 0100 49 0100 01000000 0100 6e 0100 64 64000000 02 00000000 78000000 01 0100 72"
                " 02 0100 69 0100 6a 0100 0100 73 0100 74 01 0100 75 0100 70" },
            { "store-home",
                "fc 0400 486f6d65 07000000 00 01 0100 66 0300 aabbcc 0000 0100 0100 50 01 02000000 0300"
                " 04000000 05 01 ff 0600 07 02 0800 090a0b0c 0d 0e00 0f00 10000000 11 1200"
                " 01 0100 62 13 14000000 15 16 17" },
            { "store-products",
                "fc 0400 686f6d65 07000000 00 01 0100 66 0300 aabbcc 0100 0100 72 0200 0100 50 01"
                " 01000000 0200 03000000 04 01 01 0500 02 06000000 07000000 04 05 0600 0700 0a0b0c0d"
                " 09 0e00 0a00 0b000000 01 0100 0100 78 0c 0d00 0100 51 00 00 0100 69 09 0e00 0a00"
                " 0b000000 00 0000" },
            { "store-search",
                "fc 0600 536561726368 07000000 00 00 0000 0000 0100 0100 50 00 01 0100 09 0e00 0a00"
                " 0b000000 00 0000 01" },
            // The forge: its data with and without the dust values, the window, history, close and results;
            // the wheel window's message.
            { "forge-data",
                "86 01 02 01 01 e803000000000000 01 01 02 01 03 0000000000010000 00 0a 0b 0c 0d 3412 7856"
                " 01 02 03 04 05 06 07" },
            { "forge-data-skipped", "86 00 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff" },
            { "forge-window",
                "87 0100 09 6400 03 0100 0200 00 02 6500 01 0100 6600 02 0200 01 0100 6700 05 0100 0100"
                " 6800 0300 00 0a00" },
            { "forge-history", "88 0100 0200 01 00000080 02 0100 78 03 89" },
            { "forge-results",
                "8a 01 01 00 6400 02 6500 03 02 8a 00 00 01 6400 02 6500 03 02 05"
                " 8a 00 00 01 6400 02 6500 03 04 c800 07" },
            { "wheel", "5f 00 01 02 1a 01" },
            // A window of two slots opened, filled past its page, changed and emptied, then closed; the
            // inventory's slot 3 filled and emptied. Items are the stand-in world's: 109 an apple, 110 a
            // shield, 104 a backpack.
            { "containers",
                "6e 02 6800 0300 626167 02 00 02 6d00 6e00 70 02 6e00 71 02 00 6d00 72 02 00 72 02 05 6f 02"
                " 78 03 6800 79 03" },
        };
        for (size_t p = 0; p < dispatchfuzz::profiles().size(); ++p) {
            for (const auto& [name, body] : bodies)
                write(std::to_string(p) + "-" + std::to_string(dispatchfuzz::profiles()[p].version) + "-" + name,
                    std::string(1, static_cast<char>(p)) + bytesOf(body));
            writeCatalogueBodies(write, p, dispatchfuzz::profiles()[p]);
        }
    });
}
