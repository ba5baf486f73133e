// Writes the creature readers' starting corpus for each profile: the stand-in's catalogue bodies of the
// creature messages, its creature records of every marker for the world's creatures (one with every
// field filled), an outfit, an icon list, a paperdoll description and a character inspection.
#include <set>
#include <string>

#include <fuzz/fuzzsupport.h>
#include <tools/gameserver/catalogue.h>
#include <tools/gameserver/records.h>
#include <tools/gameserver/scene.h>
#include <tools/gameserver/world.h>

namespace {

// Builds the inputs profile by profile and hands each to the sink under a name that starts with
// the profile's. An input is a profile byte, a reader byte and then the bytes to be read, the
// layout the fuzz target takes apart. Whole messages and the inspection come from the catalogue's
// rendered entries; the other records come from the gameserver writers, mostly fed with altered
// copies of the world's creatures.
std::string text(const gameserver::Bytes& bytes)
{
    return { bytes.begin(), bytes.end() };
}

// Each number is cast to a single char, so it must stay below 256 to keep its value. The target
// skips inputs under three bytes, so an empty body would test nothing.
std::string seed(const size_t profile, const int reader, const gameserver::Bytes& bytes)
{
    return std::string(1, static_cast<char>(profile)) + std::string(1, static_cast<char>(reader)) + text(bytes);
}

} // namespace

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        static const std::set<std::string> parsers { "parseCreatureHealth", "parseCreatureLight", "parseCreatureOutfit",
            "parseCreatureSpeed", "parseCreatureSkulls", "parseCreatureShields", "parseCreatureUnpass",
            "parseCreatureType", "parsePlayerHelpers", "parseCreatureTyping", "parseCreatureShader",
            "parseAttachedEffect", "parseDetachEffect", "parseCreatureMark", "parseTrappers", "parseCreaturesMark",
            "parseCreatureData", "parseAttachPaperdoll", "parseDetachPaperdoll" };
        const gameserver::World& world = gameserver::World::standard();
        const gameserver::Catalogue& catalogue = gameserver::Catalogue::instance();
        const auto& profiles = gameserver::Profile::named();
        for (size_t p = 0; p < profiles.size(); ++p) {
            const gameserver::Profile& profile = profiles[p];
            gameserver::Scene scene(world, profile);
            for (const gameserver::CatalogueEntry* entry : catalogue.entriesFor(scene)) {
                // The player inspection's body after its opcode, flag, type and creature id: the item
                // count and the record.
                if (entry->parser == "parseInspectionList" && entry->variant == "player") {
                    const gameserver::Bytes body = catalogue.render(*entry, scene).bytes;
                    // Seven bytes go: one each for opcode, flag and type, four for the id. The
                    // body must be at least that long. The target then reads the item count itself
                    // before it calls the record reader.
                    write(profile.name + "-inspection", seed(p, 5, gameserver::Bytes(body.begin() + 7, body.end())));
                }
                // The inspection entry also stops here, since its parser is not in the set; it
                // gives no whole-message seed.
                if (!parsers.contains(entry->parser))
                    continue;
                write(profile.name + "-" + entry->parser + (entry->variant.empty() ? "" : "-" + entry->variant),
                    seed(p, 0, catalogue.render(*entry, scene).bytes));
            }
            // Bound by value: the changes below stay in this copy and leave the shared world as it
            // was.
            for (auto [id, creature] : world.creatures()) {
                // Id 1 is what the target registers for both the paperdoll and the attached
                // effect, so these records name known ids.
                creature.paperdolls = { 1 };
                creature.attachedEffects = { 1 };
                creature.icons = { { 1, 2, 3 } };
                creature.mark = 20;
                for (const auto marker : { gameserver::CreatureMarker::New, gameserver::CreatureMarker::Known,
                         gameserver::CreatureMarker::Turn }) {
                    gameserver::ByteWriter out;
                    // For reader 1 the target takes the first 16-bit value as the marker and
                    // passes it to getCreature.
                    gameserver::writeCreature(out, profile, creature, marker);
                    write(profile.name + "-creature-" + creature.name + "-" + std::to_string(static_cast<int>(marker)),
                        seed(p, 1, out.bytes()));
                }
                gameserver::ByteWriter outfit;
                gameserver::writeOutfit(outfit, profile, creature.outfit, true);
                write(profile.name + "-outfit-" + creature.name, seed(p, 2 | 0x10, outfit.bytes()));
                gameserver::ByteWriter icons;
                gameserver::writeIcons(icons, creature.icons);
                write(profile.name + "-icons-" + creature.name, seed(p, 3, icons.bytes()));
            }
            gameserver::ByteWriter paperdoll;
            gameserver::writePaperdoll(paperdoll, 1);
            write(profile.name + "-paperdoll", seed(p, 4, paperdoll.bytes()));
        }
    });
}
