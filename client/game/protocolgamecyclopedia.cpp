// The parsers of the cyclopedia's messages: highscores, the cyclopedia tracker, soulseals, boss
// cooldowns, the bestiary's pages, the automap's flags and the pages of the character sheet. Each
// reads exactly its fields, whose layout moves with the client version, and hands the page to the
// session or straight to Lua.
#include <algorithm>
#include <set>

#include <client/core/gamefeatures.h>
#include <client/core/luavaluecasts.h>
#include <client/things/thingluavaluecasts.h>
#include <client/things/thingtypemanager.h>

#include <framework/net/inputmessage.h>
#include <framework/stdext/exception.h>

#include "bosstiaryrecords.h"
#include "characterrecords.h"
#include "game.h"
#include "itemtypes.h"
#include "protocolgame.h"
#include "recordfields.h"

namespace {

using recordfields::reserveFor;

// Asked afresh on each call instead of cached, so the layout follows whatever version is set when
// a message arrives. Parsers that test it more than once keep the result in a local.
uint16_t clientVersion()
{
    return g_gameFeatures.getClientVersion();
}

// Takes five bytes off the message: two 16-bit values, then one 8-bit value. The reads are
// separate statements, so their order on the wire is plain to see and stays fixed.
Position readPosition(InputMessage& message)
{
    const uint16_t x = message.getU16();
    const uint16_t y = message.getU16();
    const uint8_t z = message.getU8();
    return { x, y, z };
}

// A race of the static data takes part in the soulseals when it has a category, is no boss and its
// id fits the message's 16 bits.
bool isSoulsealRace(const RaceType& race)
{
    // The upper bound is what makes the cast to 16 bits in parseSoulseals lossless: an id of 65537
    // would otherwise turn into 1 and be taken for another race. Id 0 is left out here just as it
    // is skipped in the server's list.
    return race.raceId >= 1 && race.raceId <= UINT16_MAX && race.hasCategory && !race.boss;
}

// Builds the row for one race. The id comes as its own argument, so a race the server names but
// the static data does not describe still gets its number, and that number as text when the name
// is empty. Category and points are set only for a race with a category; otherwise they keep the
// defaults of SoulsealEntry.
SoulsealEntry soulsealEntry(const uint16_t raceId, const RaceType& race, const bool done)
{
    SoulsealEntry entry;
    entry.raceId = raceId;
    entry.name = race.name.empty() ? std::to_string(raceId) : race.name;
    if (race.hasCategory) {
        // Category and points are capped separately, each to its own field. Category 3 gives 3 and
        // 3 * 10 + 10 = 40 points; category 300 is stored as 255 but still gives 3010 points. From
        // category 6553 on the sum passes 65535 and stays there. The product is taken in 64 bits
        // so that a large category cannot wrap before the cap is applied.
        entry.category = static_cast<uint8_t>(std::min<uint32_t>(race.category, UINT8_MAX));
        entry.soulsealPoints
            = static_cast<uint16_t>(std::min<uint64_t>(uint64_t { race.category } * 10 + 10, UINT16_MAX));
    }
    entry.done = done ? 1 : 0;
    entry.outfit = race.outfit;
    return entry;
}

} // namespace

// Reads one highscore page from front to back and hands it to the session in a single call at the
// end. Bytes that are read without being stored still have to be consumed, since every later field
// is found only by its distance from the start.
void ProtocolGame::parseHighscores(const InputMessagePtr& message)
{
    // A non-zero first byte is a page the server could not make: nothing else follows.
    if (message->getU8() != 0)
        return;
    message->getU8();
    const std::string firstText = message->getString();
    const std::string secondText = message->getString();
    const uint8_t firstValue = message->getU8();
    const uint8_t secondValue = message->getU8();
    const uint8_t count = message->getU8();
    // This first id and text pair is on the wire whatever the count says, and both halves are
    // dropped. The list built below therefore holds only the pairs after it.
    message->getU32();
    message->getString();
    // The entry just read is the first of the count.
    std::vector<std::tuple<uint32_t, std::string>> firstList;
    // Starts at 1 because one pair is already consumed: a count of 3 reads two more, and counts of
    // 1 and 0 both read none.
    for (int i = 1; i < count; ++i) {
        // The id is read in its own statement because C++ does not fix the order in which function
        // arguments are evaluated. With both reads inside emplace_back the text could be taken
        // before the id. The same pattern recurs in the list readers further down.
        const uint32_t id = message->getU32();
        firstList.emplace_back(id, message->getString());
    }
    message->getU32();
    std::vector<std::tuple<uint8_t, std::string>> secondList;
    // Unlike the list above, this count covers exactly the pairs that follow, and their ids are
    // one byte wide instead of four.
    const uint8_t secondCount = message->getU8();
    for (int i = 0; i < secondCount; ++i) {
        const uint8_t id = message->getU8();
        secondList.emplace_back(id, message->getString());
    }
    message->getU8();
    const uint16_t thirdValue = message->getU16();
    const uint16_t fourthValue = message->getU16();
    std::vector<HighscoreEntry> entries;
    const uint8_t entryCount = message->getU8();
    for (int i = 0; i < entryCount; ++i) {
        HighscoreEntry entry;
        // HighscoreEntry is filled by tuple index, and the indexes run in wire order. Moving a
        // line here changes what is read, not just where it is stored.
        std::get<0>(entry) = message->getU32();
        std::get<1>(entry) = message->getString();
        std::get<2>(entry) = message->getString();
        std::get<3>(entry) = message->getU8();
        std::get<4>(entry) = message->getString();
        std::get<5>(entry) = message->getU16();
        std::get<6>(entry) = message->getU8();
        std::get<7>(entry) = message->getU64();
        entries.push_back(std::move(entry));
    }
    message->getU8();
    message->getU8();
    message->getU8();
    const uint32_t lastValue = message->getU32();
    g_game.processHighscores(firstText, secondText, firstValue, secondValue, firstList, secondList, thirdValue,
        fourthValue, entries, lastValue);
}

// Passes the tracker's rows straight to Lua without going through the session. Scripts get the
// same two arguments on every version, the leading value and the rows.
void ProtocolGame::parseCyclopediaTracker(const InputMessagePtr& message)
{
    // The leading byte exists from 1320 on. Below that nothing is read and 0 is passed, so the
    // next byte is already the count.
    const uint8_t value = clientVersion() >= 1320 ? message->getU8() : 0;
    const uint8_t count = message->getU8();
    std::vector<std::tuple<uint16_t, uint32_t, uint16_t, uint16_t, uint16_t, uint8_t>> entries;
    // A plain reserve is enough here, as a one-byte count asks for 255 rows at most.
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        const uint16_t first = message->getU16();
        const uint32_t second = message->getU32();
        const uint16_t third = message->getU16();
        const uint16_t fourth = message->getU16();
        const uint16_t fifth = message->getU16();
        entries.emplace_back(first, second, third, fourth, fifth, message->getU8());
    }
    g_lua.callGlobalField("g_game", "onParseCyclopediaTracker", value, entries);
}

// Merges two sources into one list: the races the static data says can be sealed and the ids the
// server reports as done. Without the feature the message is only consumed and no event is raised.
void ProtocolGame::parseSoulseals(const InputMessagePtr& message)
{
    if (!g_gameFeatures.getFeature(Qrv::GameSoulseals)) {
        // An older layout that nothing here uses: read past it.
        const uint16_t pairs = message->getU16();
        // Three bytes for each pair here and ten for each entry in the second list. They are read
        // one by one so that whatever follows in the message starts at the right place.
        for (int i = 0; i < pairs; ++i) {
            message->getU16();
            message->getU8();
        }
        const uint8_t entries = message->getU8();
        for (int i = 0; i < entries; ++i) {
            message->getU8();
            message->getU8();
            message->getU16();
            message->getU16();
            message->getU16();
            message->getU16();
        }
        return;
    }

    // A set makes an id that the server repeats count once and keeps the leftovers in ascending
    // order for the last loop.
    std::set<uint16_t> done;
    const uint16_t count = message->getU16();
    for (int i = 0; i < count; ++i) {
        // Id 0 is consumed but not kept, so it cannot turn up as a row of its own.
        if (const uint16_t raceId = message->getU16())
            done.insert(raceId);
    }

    // Every race that can be sealed, in the static data's order, marked when the server names it;
    // then what the server names beyond them.
    std::vector<SoulsealEntry> list;
    // Say the server names 5 and 9 while the static data offers 5 and 7. This loop lists 5 as done
    // and 7 as not done, and the loop after it adds 9 as done.
    for (const RaceType& race : g_things.getRaces()) {
        if (!isSoulsealRace(race))
            continue;
        const auto raceId = static_cast<uint16_t>(race.raceId);
        // The erase does two jobs: its result tells whether the server named the race, and it
        // takes the id out of the set so the last loop does not list it again. This relies on an
        // id occurring once in the static data, as a second occurrence would no longer find it.
        list.push_back(soulsealEntry(raceId, race, done.erase(raceId) != 0));
    }
    // What is left are ids the first loop did not list, for instance a boss or a race without a
    // category. They are shown as done because the server named them.
    for (const uint16_t raceId : done)
        list.push_back(soulsealEntry(raceId, g_things.getRaceData(raceId), true));
    g_lua.callGlobalField("g_game", "onSoulsealsData", list);
}

// Sends the list to Lua even when the count is 0, so scripts hear of an empty list too.
void ProtocolGame::parseBossCooldown(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    std::vector<BossCooldown> list;
    // The 12 is the wire size of one entry, 4 bytes of id and 8 of time. The last argument of the
    // other reserveFor calls is worked out in the same way from the fields read in the loop, so it
    // has to change along with them.
    reserveFor(list, count, *message, 12);
    for (int i = 0; i < count; ++i) {
        BossCooldown cooldown;
        cooldown.bossRaceId = message->getU32();
        cooldown.cooldownTime = message->getU64();
        list.push_back(cooldown);
    }
    g_lua.callGlobalField("g_game", "onBossCooldown", list);
}

// Reads the bestiary's groups and passes them to the session in the order they were sent.
void ProtocolGame::parseBestiaryRaces(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    std::vector<BestiaryRaceData> races;
    // The 6 is the smallest entry: an empty string is still its 2-byte length, followed by two
    // 16-bit counts.
    reserveFor(races, count, *message, 6);
    for (int i = 0; i < count; ++i) {
        BestiaryRaceData race;
        // The group's number is not on the wire; it is the position in the message, counted from
        // 0. Sorting or skipping entries here would give the groups other numbers.
        race.race = static_cast<uint8_t>(i);
        race.bestClass = message->getString();
        race.count = message->getU16();
        race.unlockedCount = message->getU16();
        races.push_back(std::move(race));
    }
    g_game.processBestiaryRaces(races);
}

// Reads the creatures of one bestiary class. How long an entry is depends on both the client
// version and the creature's own level, so entries cannot be skipped by a fixed size.
void ProtocolGame::parseBestiaryOverview(const InputMessagePtr& message)
{
    // One flag governs two places, the extra 16 bits in each entry and the 16 bits after the list.
    // Both belong to the same layout and have to switch together.
    const bool animusMastery = clientVersion() >= 1340;
    const std::string className = message->getString();
    const uint16_t count = message->getU16();
    std::vector<BestiaryOverviewMonster> monsters;
    // The 3 covers only id and level, the part every entry has. A seen creature on 1340 or later
    // takes 2 + 1 + 1 + 2 = 6 bytes.
    reserveFor(monsters, count, *message, 3);
    for (int i = 0; i < count; ++i) {
        BestiaryOverviewMonster monster;
        monster.id = message->getU16();
        monster.currentLevel = message->getU8();
        // A creature not seen yet has no occurrence on the wire.
        if (monster.currentLevel != 0)
            monster.occurrence = message->getU8();
        if (animusMastery)
            monster.creatureAnimusMasteryBonus = message->getU16();
        monsters.push_back(monster);
    }
    // Older clients have no such field; they read nothing and the session is given 0.
    const uint16_t lastValue = animusMastery ? message->getU16() : 0;
    g_game.processBestiaryOverview(className, monsters, lastValue);
}

// Reads one creature's page, which grows with its level. Level 1 or lower ends after the loot,
// level 2 adds the fighting values, level 3 adds elements and location, and level 4 adds one more
// block on clients below 1410. The level thus has to be read before any of these parts can be told
// apart.
void ProtocolGame::parseBestiaryMonsterData(const InputMessagePtr& message)
{
    const uint16_t version = clientVersion();
    BestiaryMonsterData data;
    data.id = message->getU16();
    data.className = message->getString();
    data.currentLevel = message->getU8();
    // These two fields sit between the level and the kill counter, so testing the version wrongly
    // would shift everything after them.
    if (version >= 1340) {
        data.AnimusMasteryBonus = message->getU16();
        data.AnimusMasteryPoints = message->getU16();
    }
    data.killCounter = message->getU32();
    data.thirdDifficulty = message->getU16();
    data.secondUnlock = message->getU16();
    data.lastProgressKillCount = message->getU16();
    data.difficulty = message->getU8();
    data.ocorrence = message->getU8();

    const uint8_t lootCount = message->getU8();
    data.loot.reserve(lootCount);
    // An entry with item id 0 takes four bytes and is still added, so the loot list keeps one
    // element for each entry sent, the unknown ones included.
    for (int i = 0; i < lootCount; ++i) {
        BestiaryLootItem item;
        item.itemId = message->getU16();
        item.diffculty = message->getU8();
        item.specialEvent = message->getU8();
        // An item the player has not found yet comes without name and amount.
        if (item.itemId != 0) {
            item.name = message->getString();
            item.amount = message->getU8();
        }
        data.loot.push_back(std::move(item));
    }

    // The fields below keep the defaults of BestiaryMonsterData when the level is too low, since
    // the server leaves them out instead of sending zeros.
    if (data.currentLevel > 1) {
        data.charmValue = message->getU16();
        data.attackMode = message->getU8();
        message->getU8();
        data.maxHealth = message->getU32();
        data.experience = message->getU32();
        data.speed = message->getU16();
        data.armor = message->getU16();
        data.mitigation = message->getDouble();
    }
    if (data.currentLevel > 2) {
        const uint8_t elements = message->getU8();
        for (int i = 0; i < elements; ++i) {
            // The element is the key, not the position in the list. Should an element come twice,
            // the later value replaces the earlier one.
            const uint8_t element = message->getU8();
            data.combat[element] = message->getU16();
        }
        // The number only decides whether a text follows: any value other than 0 is followed by
        // exactly one string here.
        if (message->getU16() != 0)
            data.location = message->getString();
    }
    if (version < 1410 && data.currentLevel > 3) {
        // Nothing of this block is kept, but its length depends on its first byte: five more bytes
        // after a non-zero one, a single byte after zero. Both branches are needed to end at the
        // right place.
        if (message->getU8() != 0) {
            message->getU8();
            message->getU32();
        } else {
            message->getU8();
        }
    }
    g_game.processBestiaryMonsterData(data);
}

// Reads two layouts, split at 1410, into one record, so the session gets the same type for both.
// Fields that exist in only one layout keep their defaults in the other.
void ProtocolGame::parseBestiaryCharmsData(const InputMessagePtr& message)
{
    // Taken once and used for every version test below, so that all parts of the message are read
    // in the same layout.
    const bool older = clientVersion() < 1410;
    BestiaryCharmsData data;
    // The same place holds different things: four bytes of points below 1410, eight bytes of reset
    // cost from then on.
    if (older)
        data.points = message->getU32();
    else
        data.resetAllCharmsCost = message->getU64();

    const uint8_t count = message->getU8();
    data.charms.reserve(count);
    for (int i = 0; i < count; ++i) {
        BestiaryCharm charm;
        charm.id = message->getU8();
        if (older) {
            charm.name = message->getString();
            charm.description = message->getString();
            message->getU8();
            charm.unlockPrice = message->getU16();
            charm.unlocked = message->getU8() == 1;
            // The older layout sends no tier, so it is derived from the unlocked state: 1 when
            // unlocked, 0 when locked. The newer one sends the tier before the unlocked byte.
            charm.tier = charm.unlocked ? 1 : 0;
            // A locked charm has one more byte here that is dropped. An unlocked one has its
            // assignment flag in that place, read by the condition further down, so either way the
            // older layout spends one byte after the unlocked state.
            if (!charm.unlocked)
                message->getU8();
        } else {
            charm.tier = message->getU8();
            charm.unlocked = message->getU8() == 1;
        }
        // Newer servers always follow an unlocked charm with its assignment, older ones only when
        // it is assigned.
        if (charm.unlocked && (!older || message->getU8() != 0)) {
            // For the newer layout this point is reached without reading a flag, because the
            // condition stops at the version test. Adding an unconditional read there would eat
            // the first byte of the race id.
            charm.asignedStatus = true;
            charm.raceId = message->getU16();
            charm.removeRuneCost = message->getU32();
        }
        data.charms.push_back(std::move(charm));
    }

    // One byte is on the wire in both layouts, but only the newer one gives it a use. The older
    // branch still has to consume it before the count of finished creatures.
    if (older)
        message->getU8();
    else
        data.availableCharmSlots = message->getU8();

    // The ids are 2 bytes wide below 1410 and 4 bytes from then on, and the size given to
    // reserveFor follows the same test. Only the chosen side of the conditional reads from the
    // message.
    const uint16_t finished = message->getU16();
    reserveFor(data.finishedMonsters, finished, *message, older ? 2 : 4);
    for (int i = 0; i < finished; ++i) {
        // Race ids are 16-bit here, whatever width the server uses for them.
        data.finishedMonsters.push_back(static_cast<uint16_t>(older ? message->getU16() : message->getU32()));
    }
    g_game.processBestiaryCharmsData(data);
}

// Reads one map flag and asks the session either to add or to remove it. A remove carries the same
// position, icon and description as an add, and all three are passed on in both cases.
void ProtocolGame::parseAutomapFlag(const InputMessagePtr& message)
{
    // The subtype byte exists from 1200 on. Only subtype 0 has the layout read below, so any other
    // stops with an exception before its bytes can be mistaken for a position.
    if (clientVersion() >= 1200) {
        if (const uint8_t subtype = message->getU8(); subtype != 0)
            throw stdext::exception(
                "ProtocolGame::parseAutomapFlag: unhandled cyclopedia map data subtype {}", subtype);
    }
    const Position position = readPosition(*message);
    const uint8_t icon = message->getU8();
    const std::string description = message->getString();
    // The feature is tested first so that the last byte is read only where the server sends it.
    // Without the feature no byte is taken and the flag is added.
    const bool remove = g_gameFeatures.getFeature(Qrv::GameMinimapRemove) && message->getU8() != 0;
    if (remove)
        g_game.processRemoveAutomapFlag(position, icon, description);
    else
        g_game.processAddAutomapFlag(position, icon, description);
}

namespace {

// The pages of the character sheet, by the page type the server sends first.
enum CyclopediaCharacterPage : uint8_t
{
    // These numbers come from the wire, so they are written out and cannot be renumbered. Left to
    // count by itself, the enum would give the page after RecentKillsPage the number 5 instead of
    // 6.
    BasicInformationPage = 0,
    GeneralStatsPage = 1,
    CombatStatsPage = 2,
    RecentDeathsPage = 3,
    RecentKillsPage = 4,
    ItemSummaryPage = 6,
    AppearancesPage = 7,
    StoreSummaryPage = 8,
    InspectionPage = 9,
    BadgesPage = 10,
    TitlesPage = 11,
    OffenceStatsPage = 13,
    DefenceStatsPage = 14,
    MiscStatsPage = 15,
};

// The offence page's fields from these client versions on.
constexpr uint16_t FlatCriticalsVersion = 1510;
// This version lies above FlatCriticalsVersion, so a client that reads the pierce fields has also
// read the whole block of the flat ones before them.
constexpr uint16_t PierceVersion = 1521;
// The combat page's last extra skill from this client version on.
constexpr uint16_t FourthExtraSkillVersion = 1332;

// A u8 count of (u8, u16) pairs.
std::vector<std::tuple<uint8_t, uint16_t>> readBytePairs(InputMessage& message)
{
    const uint8_t count = message.getU8();
    std::vector<std::tuple<uint8_t, uint16_t>> pairs;
    // One pair is 3 bytes: a one-byte key and a 16-bit value. The general page and the combat page
    // both use this reader.
    reserveFor(pairs, count, message, 3);
    for (int i = 0; i < count; ++i) {
        const uint8_t key = message.getU8();
        pairs.emplace_back(key, message.getU16());
    }
    return pairs;
}

// A u8 count of (u8 element, double value).
std::vector<ElementalValue> readElementalValues(InputMessage& message)
{
    const uint8_t count = message.getU8();
    std::vector<ElementalValue> values;
    // The 6 is one byte of element plus a double, which counts as 5 bytes on the wire in these
    // sizes, not the 8 it takes in memory.
    reserveFor(values, count, message, 6);
    for (int i = 0; i < count; ++i) {
        ElementalValue value;
        value.element = message.getU8();
        value.value = message.getDouble();
        values.push_back(value);
    }
    return values;
}

// A u8 count of entries made of a one-byte skill id and two doubles. The offence page calls it
// three times in a row, and each call consumes its own count.
std::vector<SkillBonusValues> readSkillBonuses(InputMessage& message)
{
    const uint8_t count = message.getU8();
    std::vector<SkillBonusValues> bonuses;
    // 1 + 5 + 5 bytes, with a double counted as 5.
    reserveFor(bonuses, count, message, 11);
    for (int i = 0; i < count; ++i) {
        SkillBonusValues bonus;
        bonus.skillId = message.getU8();
        bonus.valueA = message.getDouble();
        bonus.valueB = message.getDouble();
        bonuses.push_back(bonus);
    }
    return bonuses;
}

// A u8 count of entries, each a 16-bit id, two bytes that are dropped, and a 32-bit duration. The
// 8 given to reserveFor includes the dropped bytes, because they are on the wire all the same.
std::vector<ActiveBonusEntry> readActiveBonuses(InputMessage& message)
{
    const uint8_t count = message.getU8();
    std::vector<ActiveBonusEntry> bonuses;
    reserveFor(bonuses, count, message, 8);
    for (int i = 0; i < count; ++i) {
        ActiveBonusEntry bonus;
        bonus.id = message.getU16();
        message.getU8();
        message.getU8();
        bonus.duration = message.getU32();
        bonuses.push_back(bonus);
    }
    return bonuses;
}

// A u8 count of entries, each a 16-bit spell id, a one-byte type and a double, 2 + 1 + 5 = 8
// bytes. The three augment lists of the misc page share this layout.
std::vector<SpellAugment> readSpellAugments(InputMessage& message)
{
    const uint8_t count = message.getU8();
    std::vector<SpellAugment> augments;
    reserveFor(augments, count, message, 8);
    for (int i = 0; i < count; ++i) {
        SpellAugment augment;
        augment.spellId = message.getU16();
        augment.type = message.getU8();
        augment.value = message.getDouble();
        augments.push_back(augment);
    }
    return augments;
}

// An owned item: its id, a tier only for item types that have tiers, and the amount.
std::vector<ItemSummaryEntry> readItemSummaryList(InputMessage& message)
{
    const uint16_t count = message.getU16();
    std::vector<ItemSummaryEntry> entries;
    // The 6 leaves out the tier, since only some entries have one: 2 bytes of id and 4 of amount.
    reserveFor(entries, count, message, 6);
    for (int i = 0; i < count; ++i) {
        ItemSummaryEntry entry;
        entry.itemId = message.getU16();
        // No flag on the wire says whether a tier follows; the client decides from its own item
        // types. If those disagree with the server's on one item, its amount and everything after
        // it are read one byte off.
        if (itemtypes::isClassified(entry.itemId))
            entry.tier = message.getU8();
        entry.amount = message.getU32();
        entries.push_back(entry);
    }
    return entries;
}

// Reads the general page in one pass: the fixed fields, then seven skills, then a counted list of
// pairs. Features change the width of the level percent and add a dropped field, so both tests
// have to stay at their exact place.
void readGeneralStats(InputMessage& message)
{
    CharacterGeneralStats stats;
    stats.xperiencee = message.getU64();
    stats.level = message.getU16();
    // In hundredths of a percent where the feature says so.
    stats.levelPercent
        = g_gameFeatures.getFeature(Qrv::GameLevelPercentHundredths) ? message.getU16() / 100 : message.getU8();
    stats.baseExpGain = message.getU16();
    // The extra four bytes are not kept, but skipping them without the read would shift the low
    // level bonus and everything behind it.
    if (g_gameFeatures.getFeature(Qrv::GameExtraResources))
        message.getU32();
    stats.lowLevelExpBonus = message.getU16();
    stats.XpBoostPercent = message.getU16();
    stats.staminaExpBonus = message.getU16();
    stats.XpBoostBonusRemainingTime = message.getU16();
    stats.canBuyXpBoost = message.getU8();
    stats.health = message.getU32();
    stats.maxHealth = message.getU32();
    stats.mana = message.getU32();
    stats.maxMana = message.getU32();
    stats.soul = message.getU8();
    stats.staminaMinutes = message.getU16();
    stats.regenerationCondition = message.getU16();
    stats.offlineTrainingTime = message.getU16();
    stats.speed = message.getU16();
    stats.baseSpeed = message.getU16();
    stats.capacity = message.getU32();
    stats.baseCapacity = message.getU32();
    stats.freeCapacity = message.getU32();
    message.getU8();
    message.getU8();
    stats.magicLevel = message.getU16();
    stats.baseMagicLevel = message.getU16();
    stats.loyaltyMagicLevel = message.getU16();
    stats.magicLevelPercent = message.getU16();

    // The wire carries no count for the skills, so the seven is part of the layout.
    constexpr int SkillCount = 7;
    std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> skills;
    skills.reserve(SkillCount);
    for (int i = 0; i < SkillCount; ++i) {
        // The byte in front of each skill is dropped, so a skill is known to the session only by
        // its place in the list.
        message.getU8();
        const uint16_t level = message.getU16();
        const uint16_t baseLevel = message.getU16();
        message.getU16();
        // Sent in hundredths and cut to whole percent by integer division: 7550 becomes 75, and 99
        // becomes 0.
        const uint16_t percent = message.getU16() / 100;
        skills.emplace_back(level, baseLevel, percent);
    }
    const auto list = readBytePairs(message);
    g_game.processCyclopediaCharacterGeneralStats(stats, skills, list);
}

// Reads the combat page. The two leading skill lists depend on features and have no count on the
// wire, so the skill numbers are produced by the loops and attached to the values as they come.
void readCombatStats(InputMessage& message)
{
    std::vector<std::tuple<uint8_t, uint16_t>> skills;
    if (g_gameFeatures.getFeature(Qrv::GameAdditionalSkills)) {
        // Without this feature skills 10 and 12 are absent from the wire, not sent as zero. The
        // loop then reads 7, 8, 9 and 11, four skills of 4 bytes each, and has to skip the others
        // before reading.
        const bool tenthAndTwelfth = g_gameFeatures.getFeature(Qrv::GameTenthAndTwelfthSkills);
        for (uint8_t skill = 7; skill <= 12; ++skill) {
            if (!tenthAndTwelfth && (skill == 10 || skill == 12))
                continue;
            const uint16_t value = message.getU16();
            // Each skill is sent as two 16-bit values, of which only the first is kept.
            message.getU16();
            skills.emplace_back(skill, value);
        }
    }
    std::vector<std::tuple<uint8_t, uint16_t>> extraSkills;
    if (g_gameFeatures.getFeature(Qrv::GameExtraSkills)) {
        // Reads 13 to 16 on newer clients and 13 to 15 on older ones. With the feature off the
        // whole block is absent and the list goes to the session empty.
        const uint8_t last = clientVersion() >= FourthExtraSkillVersion ? 16 : 15;
        for (uint8_t skill = 13; skill <= last; ++skill) {
            const uint16_t value = message.getU16();
            message.getU16();
            extraSkills.emplace_back(skill, value);
        }
    }
    // Three dropped values come before the five that are kept and one more after them, nine 16-bit
    // reads in a row. The order decides which five reach the session.
    message.getU16();
    message.getU16();
    message.getU16();
    std::vector<uint16_t> values;
    values.reserve(5);
    for (int i = 0; i < 5; ++i)
        values.push_back(message.getU16());
    message.getU16();

    CharacterCombatStats stats;
    stats.haveBlessings = message.getU8();
    message.getU8();
    stats.weaponMaxHitChance = message.getU16();
    stats.weaponElement = message.getU8();
    stats.weaponElementDamage = message.getU8();
    stats.weaponElementType = message.getU8();
    stats.armor = message.getU16();
    stats.defense = message.getU16();
    // This double is no member of CharacterCombatStats; it travels to the session as an argument
    // of its own beside the record.
    const double value = message.getDouble();
    const auto firstList = readBytePairs(message);
    const uint8_t count = message.getU8();
    std::vector<std::tuple<uint16_t, uint16_t>> secondList;
    reserveFor(secondList, count, message, 4);
    for (int i = 0; i < count; ++i) {
        const uint16_t first = message.getU16();
        secondList.emplace_back(first, message.getU16());
    }
    g_game.processCyclopediaCharacterCombatStats(stats, value, skills, extraSkills, values, firstList, secondList);
}

// Reads the deaths and passes them on in the order sent. The two leading 16-bit values are
// dropped, so the session learns only the entries themselves.
void readRecentDeaths(InputMessage& message)
{
    message.getU16();
    message.getU16();
    const uint16_t count = message.getU16();
    std::vector<RecentDeathEntry> deaths;
    // A 4-byte time and a string of at least its 2-byte length make 6.
    reserveFor(deaths, count, message, 6);
    for (int i = 0; i < count; ++i) {
        RecentDeathEntry death;
        death.timestamp = message.getU32();
        death.cause = message.getString();
        deaths.push_back(std::move(death));
    }
    g_game.processCyclopediaCharacterRecentDeaths(deaths);
}

// Laid out like the deaths page, with one status byte more after each text, hence 7 bytes at least
// for an entry.
void readRecentKills(InputMessage& message)
{
    message.getU16();
    message.getU16();
    const uint16_t count = message.getU16();
    std::vector<RecentKillEntry> kills;
    reserveFor(kills, count, message, 7);
    for (int i = 0; i < count; ++i) {
        RecentKillEntry kill;
        kill.timestamp = message.getU32();
        kill.description = message.getString();
        kill.status = message.getU8();
        kills.push_back(std::move(kill));
    }
    g_game.processCyclopediaCharacterRecentKills(kills);
}

void readItemSummary(InputMessage& message)
{
    // Five lists follow one another, each with its own count and nothing that names it. Only the
    // order of these statements tells inventory, store, stash, depot and inbox apart.
    CharacterItemSummary summary;
    summary.inventory = readItemSummaryList(message);
    summary.store = readItemSummaryList(message);
    summary.stash = readItemSummaryList(message);
    summary.depot = readItemSummaryList(message);
    summary.inbox = readItemSummaryList(message);
    g_game.processCyclopediaCharacterItemSummary(summary);
}

// Reads outfits, mounts and familiars, three lists of nearly the same shape. Outfits alone have an
// addons byte, which is why their smallest entry is 10 bytes against 9 for the other two.
void readAppearances(InputMessage& message)
{
    AppearanceColors colors;
    const uint16_t outfitCount = message.getU16();
    std::vector<CharacterOutfitEntry> outfits;
    reserveFor(outfits, outfitCount, message, 10);
    for (int i = 0; i < outfitCount; ++i) {
        CharacterOutfitEntry outfit;
        outfit.lookType = message.getU16();
        outfit.name = message.getString();
        outfit.addons = message.getU8();
        outfit.type = message.getU8();
        // The current marker takes four bytes here, not one like the usual flags of this protocol.
        outfit.isCurrent = message.getU32();
        outfits.push_back(std::move(outfit));
    }
    // The outfit colours stand between the outfits and the mounts, and the mount colours between
    // the mounts and the familiars. Both sets collect in one record, so it is complete only after
    // the second group.
    colors.lookHead = message.getU8();
    colors.lookBody = message.getU8();
    colors.lookLegs = message.getU8();
    colors.lookFeet = message.getU8();

    const uint16_t mountCount = message.getU16();
    std::vector<CharacterMountEntry> mounts;
    reserveFor(mounts, mountCount, message, 9);
    for (int i = 0; i < mountCount; ++i) {
        CharacterMountEntry mount;
        mount.mountId = message.getU16();
        mount.name = message.getString();
        mount.type = message.getU8();
        mount.isCurrent = message.getU32();
        mounts.push_back(std::move(mount));
    }
    colors.lookMountHead = message.getU8();
    colors.lookMountBody = message.getU8();
    colors.lookMountLegs = message.getU8();
    colors.lookMountFeet = message.getU8();

    const uint16_t familiarCount = message.getU16();
    std::vector<CharacterFamiliarEntry> familiars;
    reserveFor(familiars, familiarCount, message, 9);
    for (int i = 0; i < familiarCount; ++i) {
        CharacterFamiliarEntry familiar;
        familiar.lookType = message.getU16();
        familiar.name = message.getString();
        familiar.type = message.getU8();
        familiar.isCurrent = message.getU32();
        familiars.push_back(std::move(familiar));
    }
    g_game.processCyclopediaCharacterAppearances(colors, outfits, mounts, familiars);
}

// The store summary goes to the scripts as sent: the client gives its values no meaning.
void readStoreSummary(InputMessage& message)
{
    const uint32_t first = message.getU32();
    const uint32_t second = message.getU32();
    const uint8_t pairCount = message.getU8();
    std::vector<std::tuple<std::string, uint8_t>> pairs;
    reserveFor(pairs, pairCount, message, 3);
    for (int i = 0; i < pairCount; ++i) {
        std::string text = message.getString();
        pairs.emplace_back(std::move(text), message.getU8());
    }
    const uint8_t third = message.getU8();
    const uint8_t fourth = message.getU8();
    // The byte is there only with the soulseals feature. Without it nothing is read and scripts
    // get false, which keeps the later arguments at the same positions.
    const bool fifth = g_gameFeatures.getFeature(Qrv::GameSoulseals) && message.getU8() != 0;
    const uint8_t sixth = message.getU8();
    const bool seventh = message.getU8() != 0;
    const uint8_t eighth = message.getU8();
    const uint8_t valueCount = message.getU8();
    std::vector<uint16_t> values;
    reserveFor(values, valueCount, message);
    // Each value is sent as one byte and handed on with 1000 added: 5 becomes 1005. The highest
    // possible is 255 + 1000 = 1255, so the sum fits 16 bits.
    for (int i = 0; i < valueCount; ++i)
        values.push_back(static_cast<uint16_t>(message.getU8() + 1000));
    // A counted run of single bytes that is read and dropped. Its count has to be honoured, or the
    // 16-bit count after it would be taken from the middle of the run.
    const uint8_t ignored = message.getU8();
    for (int i = 0; i < ignored; ++i)
        message.getU8();
    const uint16_t entryCount = message.getU16();
    std::vector<std::tuple<uint16_t, std::string, uint8_t>> entries;
    reserveFor(entries, entryCount, message, 5);
    for (int i = 0; i < entryCount; ++i) {
        const uint16_t id = message.getU16();
        std::string text = message.getString();
        entries.emplace_back(id, std::move(text), message.getU8());
    }
    // Scripts get eleven arguments told apart only by position, so inserting one in the middle
    // would shift what existing handlers receive.
    recordfields::raiseGameEvent("onParseCyclopediaStoreSummary", first, second, pairs, third, fourth, fifth, sixth,
        seventh, eighth, values, entries);
}

// Reads three single bytes and a text, then a counted list of ids with texts. All of it goes to
// the session, even when the list is empty.
void readBadges(InputMessage& message)
{
    const uint8_t first = message.getU8();
    const uint8_t second = message.getU8();
    const uint8_t third = message.getU8();
    const std::string text = message.getString();
    const uint8_t count = message.getU8();
    std::vector<std::tuple<uint32_t, std::string>> badges;
    reserveFor(badges, count, message, 6);
    for (int i = 0; i < count; ++i) {
        const uint32_t id = message.getU32();
        badges.emplace_back(id, message.getString());
    }
    g_game.processCyclopediaCharacterBadges(first, second, third, text, badges);
}

// Consumes the titles without storing them: no call to the session and no event follows, so a
// reply of this type has no visible effect. The reads only move the message to its end of page.
void readTitles(InputMessage& message)
{
    message.getU8();
    const uint8_t count = message.getU8();
    for (int i = 0; i < count; ++i) {
        message.getString();
        message.getString();
        message.getU8();
        message.getU8();
    }
}

// Reads the offence page into one record. The statements are the wire layout: newer fields sit in
// the middle of the older ones, as with the flat values right after the equipment ones, so they
// cannot be gathered into one block.
void readOffenceStats(InputMessage& message)
{
    const uint16_t version = clientVersion();
    const bool flat = version >= FlatCriticalsVersion;
    CharacterOffenceStats stats;
    stats.critChanceTotal = message.getDouble();
    stats.critChanceEquipament = message.getDouble();
    if (flat)
        stats.critChanceFlat = message.getDouble();
    stats.critChanceImbuement = message.getDouble();
    stats.critChanceWheel = message.getDouble();
    stats.critChanceConcoction = message.getDouble();
    stats.critDamageTotal = message.getDouble();
    stats.critDamageEquipament = message.getDouble();
    if (flat)
        stats.critDamageFlat = message.getDouble();
    stats.critDamageImbuement = message.getDouble();
    stats.critDamageWheel = message.getDouble();
    stats.critDamageConcoction = message.getDouble();
    stats.lifeLeechTotal = message.getDouble();
    stats.lifeLeechEquipament = message.getDouble();
    stats.lifeLeechImbuement = message.getDouble();
    stats.lifeLeechWheel = message.getDouble();
    stats.lifeLeechEventBonus = message.getDouble();
    stats.manaLeechTotal = message.getDouble();
    stats.manaLeechEquipament = message.getDouble();
    stats.manaLeechImbuement = message.getDouble();
    stats.manaLeechWheel = message.getDouble();
    stats.manaLeechEventBonus = message.getDouble();
    stats.onslaught = message.getDouble();
    stats.onslaughtBase = message.getDouble();
    stats.onslaughtBonus = message.getDouble();
    stats.onslaughtEventBonus = message.getDouble();
    stats.cleavePercent = message.getDouble();
    // The number of perfect shot values is not sent; it is 7 from FlatCriticalsVersion on and 5
    // before. A wrong number here would shift all the weapon fields below.
    const int perfectShots = flat ? 7 : 5;
    stats.perfectShotDamage.reserve(perfectShots);
    for (int i = 0; i < perfectShots; ++i)
        stats.perfectShotDamage.push_back(message.getU16());
    stats.flatDamage = message.getU16();
    stats.flatDamageBase = message.getU16();
    stats.flatDamageWheel = message.getU16();
    stats.weaponAttack = message.getU16();
    stats.weaponFlatModifier = message.getU16();
    stats.weaponDamage = message.getU16();
    stats.weaponSkillType = message.getU8();
    stats.weaponSkillLevel = message.getU16();
    stats.weaponSkillModifier = message.getU16();
    stats.weaponElement = message.getU8();
    // A double here, while the combat page sends the field of the same name as a single byte. The
    // two pages share names, not layouts.
    stats.weaponElementDamage = message.getDouble();
    stats.weaponElementType = message.getU8();
    const uint8_t accuracyCount = message.getU8();
    reserveFor(stats.weaponAccuracy, accuracyCount, message, 6);
    for (int i = 0; i < accuracyCount; ++i) {
        WeaponAccuracyEntry entry;
        entry.range = message.getU8();
        entry.chance = message.getDouble();
        stats.weaponAccuracy.push_back(entry);
    }
    // The whole block is on the wire or absent as a unit. For older clients the members set here
    // keep their defaults and the lists stay empty.
    if (flat) {
        stats.damagePowerfulFoes = message.getDouble();
        const uint16_t targetCount = message.getU16();
        // An empty name of 2 bytes and a double of 5 make the smallest entry 7.
        reserveFor(stats.damageSpecificTargets, targetCount, message, 7);
        for (int i = 0; i < targetCount; ++i) {
            SpecificTargetDamage target;
            target.name = message.getString();
            target.value = message.getDouble();
            stats.damageSpecificTargets.push_back(std::move(target));
        }
        stats.damageElements = readElementalValues(message);
        stats.offensiveRuneDamage = message.getDouble();
        stats.autoAttackDamage = message.getDouble();
        stats.critDamageElements = readElementalValues(message);
        stats.critDamageOffensiveRunes = message.getDouble();
        stats.critDamageAutoAttack = message.getDouble();
        stats.lifeGainHit = message.getU16();
        stats.manaGainHit = message.getU16();
        stats.lifeGainKill = message.getU16();
        stats.manaGainKill = message.getU16();
        stats.extraDamageSkills = readSkillBonuses(message);
        stats.extraDamageSpells = readSkillBonuses(message);
        stats.extraHealingSpells = readSkillBonuses(message);
    }
    // Comes last on the page and is tested by itself, after the block for the flat values.
    if (version >= PierceVersion) {
        stats.damageHighHp = message.getDouble();
        stats.damageLowHp = message.getDouble();
        stats.armorPenetration = message.getDouble();
        stats.elementalPierce = readElementalValues(message);
    }
    g_game.processCyclopediaCharacterOffenceStats(stats);
}

// Reads the defence page into one record. Two values are dropped at fixed places and one more only
// with a feature, so the reads without a target are as much part of the layout as the others.
void readDefenceStats(InputMessage& message)
{
    CharacterDefenceStats stats;
    stats.dodgeTotal = message.getDouble();
    stats.dodgeBase = message.getDouble();
    stats.dodgeBonus = message.getDouble();
    message.getDouble();
    stats.dodgeWheel = message.getDouble();
    stats.magicShieldCapacity = message.getU32();
    stats.magicShieldCapacityFlat = message.getU16();
    stats.magicShieldCapacityPercent = message.getDouble();
    stats.reflectPhysical = message.getU16();
    stats.armor = message.getU16();
    // With the feature one more 16-bit value stands between armor and defense. It is dropped, but
    // without this read the defense would be given its value.
    if (g_gameFeatures.getFeature(Qrv::GameHarmony))
        message.getU16();
    stats.defense = message.getU16();
    stats.defenseEquipment = message.getU16();
    stats.defenseSkillType = message.getU8();
    stats.shieldingSkill = message.getU16();
    stats.defenseWheel = message.getU16();
    message.getU16();
    stats.mitigation = message.getDouble();
    stats.mitigationBase = message.getDouble();
    stats.mitigationEquipment = message.getDouble();
    stats.mitigationShield = message.getDouble();
    stats.mitigationWheel = message.getDouble();
    stats.mitigationCombatTactics = message.getDouble();
    // Only the elemental resistances carry a value; every other kind is its one byte.
    constexpr uint8_t ElementalResistance = 4;
    const uint8_t count = message.getU8();
    reserveFor(stats.resistances, count, message, 6);
    for (int i = 0; i < count; ++i) {
        // The kind byte is consumed by the test itself, so continue goes on to the next entry with
        // nothing left over. The list can end up shorter than the count: of three entries with
        // kinds 4, 1 and 4, two are kept.
        if (message.getU8() != ElementalResistance)
            continue;
        ElementalValue resistance;
        resistance.element = message.getU8();
        resistance.value = message.getDouble();
        stats.resistances.push_back(resistance);
    }
    g_game.processCyclopediaCharacterDefenceStats(stats);
}

// Reads momentum, dodge and reflection values, the blessings and five counted lists. The lists
// carry no label, so the two bonus lists and the three augment lists are told apart only by the
// order of the calls.
void readMiscStats(InputMessage& message)
{
    CharacterStats stats;
    stats.momentumTotal = message.getDouble();
    stats.momentumBase = message.getDouble();
    stats.momentumBonus = message.getDouble();
    stats.momentumWheel = message.getDouble();
    // A dropped double between the momentum and the dodge values; removing the read would move
    // each dodge value one place along.
    message.getDouble();
    stats.dodgeTotal = message.getDouble();
    stats.dodgeBase = message.getDouble();
    stats.dodgeBonus = message.getDouble();
    stats.dodgeWheel = message.getDouble();
    stats.damageReflectionTotal = message.getDouble();
    stats.damageReflectionBase = message.getDouble();
    stats.damageReflectionBonus = message.getDouble();
    stats.haveBlesses = message.getU8();
    stats.totalBlesses = message.getU8();
    stats.concoctions = readActiveBonuses(message);
    stats.activeFoods = readActiveBonuses(message);
    stats.weaponProficiencyAugments = readSpellAugments(message);
    stats.wheelAugments = readSpellAugments(message);
    stats.equippedAugments = readSpellAugments(message);
    g_game.processCyclopediaCharacterMiscStats(stats);
}

} // namespace

// Entry point for the character sheet: the page type and the error code come first, then the body
// in a layout of its own. The readers above consume their page completely before they pass the
// finished data on, so the session is not given half a page. Basic information and titles are read
// without passing anything on.
void ProtocolGame::parseCyclopediaCharacterInfo(const InputMessagePtr& message)
{
    const uint8_t page = message->getU8();
    // A non-zero error code is a page the server could not make: nothing else follows.
    if (message->getU8() != 0)
        return;
    switch (page) {
        case BasicInformationPage:
            // The character's name, vocation, level and outfit: nothing here shows them.
            message->getString();
            message->getString();
            message->getU16();
            // This page is read here and not in a free function because getOutfit belongs to the
            // protocol class. The outfit's bytes are taken off the message by that call, and its
            // result is not used.
            getOutfit(message, false);
            message->getU8();
            if (g_gameFeatures.getFeature(Qrv::GameExtraResources))
                message->getU8();
            message->getString();
            break;
        case GeneralStatsPage:
            readGeneralStats(*message);
            break;
        case CombatStatsPage:
            readCombatStats(*message);
            break;
        case RecentDeathsPage:
            readRecentDeaths(*message);
            break;
        case RecentKillsPage:
            readRecentKills(*message);
            break;
        case ItemSummaryPage:
            readItemSummary(*message);
            break;
        case AppearancesPage:
            readAppearances(*message);
            break;
        case StoreSummaryPage:
            readStoreSummary(*message);
            break;
        // The braces give the locals of this case a scope of their own. Without them the later
        // labels would jump past their initialisation, which C++ does not allow.
        case InspectionPage: {
            const uint8_t inspectionType = message->getU8();
            const uint8_t itemCount = message->getU8();
            // The type and the item count precede the record on the wire and have to be read
            // first. The count is passed on to the record's reader, while the type is set on the
            // finished record afterwards.
            CharacterInspection inspection = getInspectionRecord(message, itemCount, 0);
            inspection.inspectionType = inspectionType;
            g_game.processCyclopediaCharacterInspection(inspection);
            break;
        }
        case BadgesPage:
            readBadges(*message);
            break;
        case TitlesPage:
            readTitles(*message);
            break;
        case OffenceStatsPage:
            readOffenceStats(*message);
            break;
        case DefenceStatsPage:
            readDefenceStats(*message);
            break;
        case MiscStatsPage:
            readMiscStats(*message);
            break;
        default:
            // Pages 5 and 12 and pages unknown here carry nothing after their header.
            break;
    }
}
