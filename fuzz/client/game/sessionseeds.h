// The stand-in's sessions as starting corpora, for each of its profiles: the messages that enter the
// game (the login, the map around the player, the stats and skills, the inventory), then its whole
// catalogue in the order it sends it, once as one stream and once cut into short runs that each follow
// the entry into the game. Each seed starts with the profile's place and the given head.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <fuzz/fuzzsupport.h>
#include <tools/gameserver/catalogue.h>
#include <tools/gameserver/scene.h>
#include <tools/gameserver/world.h>

#include "serverstream.h"

namespace serverstream {

inline std::string bytesOf(const gameserver::Body& body)
{
    return { body.bytes.begin(), body.bytes.end() };
}

// The bodies the stand-in sends on entering the game, in its order.
inline std::vector<std::string> enterGame(gameserver::Scene& scene)
{
    const gameserver::Catalogue& catalogue = gameserver::Catalogue::instance();
    std::vector<std::string> bodies;
    const auto render = [&](const uint8_t opcode) {
        for (const gameserver::CatalogueEntry* entry : catalogue.entriesFor(scene))
            if (entry->opcode == opcode)
                return bodies.push_back(bytesOf(catalogue.render(*entry, scene)));
    };
    for (const uint8_t opcode : { 0x0F, 0x64, 0xA0, 0xA1 })
        render(opcode);
    for (const auto& [slot, thing] : scene.world().inventory()) {
        scene.setReference("slot", gameserver::layout::Value::of(slot));
        scene.setReference("slotItem", gameserver::layout::Value::item(thing.item, thing.count));
        gameserver::CatalogueEntry entry;
        entry.opcode = 0x78;
        entry.layout = gameserver::Catalogue::parse("u8=$slot item=$slotItem");
        bodies.push_back(bytesOf(catalogue.render(entry, scene)));
    }
    for (const uint8_t opcode : { 0x82, 0xA2 })
        render(opcode);
    return bodies;
}

inline void writeSessions(const fuzz::SeedSink& write, const std::string& head)
{
    constexpr size_t RunLength = 6;
    const auto& profiles = gameserver::Profile::named();
    const gameserver::Catalogue& catalogue = gameserver::Catalogue::instance();
    const gameserver::World& world = gameserver::World::standard();
    for (size_t p = 0; p < profiles.size(); ++p) {
        const gameserver::Profile& profile = profiles[p];
        gameserver::Scene scene(world, profile);
        const std::string pick = std::string(1, static_cast<char>(p)) + head;
        std::string entry;
        for (const std::string& body : enterGame(scene))
            appendMessage(entry, body);
        write(profile.name + "-enter", pick + entry);

        const std::vector<const gameserver::CatalogueEntry*> entries = catalogue.entriesFor(scene);
        std::string whole = entry;
        for (const gameserver::CatalogueEntry* catalogued : entries)
            appendMessage(whole, bytesOf(catalogue.render(*catalogued, scene)));
        write(profile.name + "-whole", pick + whole);

        // The scene follows what each body tells the client (the centre and its floor, the creatures
        // it knows), so a run is written by a scene of its own that has sent only the entry: a body
        // written after the earlier runs would describe a map the run's session never reached.
        int runs = 0;
        for (size_t start = 0; start < entries.size(); start += RunLength) {
            gameserver::Scene runScene(world, profile);
            std::string run;
            for (const std::string& body : enterGame(runScene))
                appendMessage(run, body);
            for (size_t i = start; i < std::min(start + RunLength, entries.size()); ++i)
                appendMessage(run, bytesOf(catalogue.render(*entries[i], runScene)));
            write(profile.name + "-run" + std::to_string(++runs), pick + run);
        }
    }
}

} // namespace serverstream
