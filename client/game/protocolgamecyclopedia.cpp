// The parsers of the cyclopedia's messages: highscores, the cyclopedia tracker, soulseals, boss
// cooldowns, the bestiary's pages and the automap's flags. Each reads exactly its fields, whose
// layout moves with the client version, and hands the page to the session or straight to Lua.
#include <algorithm>
#include <set>

#include <client/core/gamefeatures.h>
#include <client/core/luavaluecasts.h>
#include <client/things/thingluavaluecasts.h>
#include <client/things/thingtypemanager.h>

#include <framework/net/inputmessage.h>
#include <framework/stdext/exception.h>

#include "bosstiaryrecords.h"
#include "game.h"
#include "protocolgame.h"
#include "recordfields.h"

namespace {

using recordfields::reserveFor;

uint16_t clientVersion()
{
    return g_gameFeatures.getClientVersion();
}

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
    return race.raceId >= 1 && race.raceId <= UINT16_MAX && race.hasCategory && !race.boss;
}

SoulsealEntry soulsealEntry(const uint16_t raceId, const RaceType& race, const bool done)
{
    SoulsealEntry entry;
    entry.raceId = raceId;
    entry.name = race.name.empty() ? std::to_string(raceId) : race.name;
    if (race.hasCategory) {
        entry.category = static_cast<uint8_t>(std::min<uint32_t>(race.category, UINT8_MAX));
        entry.soulsealPoints
            = static_cast<uint16_t>(std::min<uint64_t>(uint64_t { race.category } * 10 + 10, UINT16_MAX));
    }
    entry.done = done ? 1 : 0;
    entry.outfit = race.outfit;
    return entry;
}

} // namespace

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
    message->getU32();
    message->getString();
    // The entry just read is the first of the count.
    std::vector<std::tuple<uint32_t, std::string>> firstList;
    for (int i = 1; i < count; ++i) {
        const uint32_t id = message->getU32();
        firstList.emplace_back(id, message->getString());
    }
    message->getU32();
    std::vector<std::tuple<uint8_t, std::string>> secondList;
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

void ProtocolGame::parseCyclopediaTracker(const InputMessagePtr& message)
{
    const uint8_t value = clientVersion() >= 1320 ? message->getU8() : 0;
    const uint8_t count = message->getU8();
    std::vector<std::tuple<uint16_t, uint32_t, uint16_t, uint16_t, uint16_t, uint8_t>> entries;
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

void ProtocolGame::parseSoulseals(const InputMessagePtr& message)
{
    if (!g_gameFeatures.getFeature(Qrv::GameSoulseals)) {
        // An older layout that nothing here uses: read past it.
        const uint16_t pairs = message->getU16();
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

    std::set<uint16_t> done;
    const uint16_t count = message->getU16();
    for (int i = 0; i < count; ++i) {
        if (const uint16_t raceId = message->getU16())
            done.insert(raceId);
    }

    // Every race that can be sealed, in the static data's order, marked when the server names it;
    // then what the server names beyond them.
    std::vector<SoulsealEntry> list;
    for (const RaceType& race : g_things.getRaces()) {
        if (!isSoulsealRace(race))
            continue;
        const auto raceId = static_cast<uint16_t>(race.raceId);
        list.push_back(soulsealEntry(raceId, race, done.erase(raceId) != 0));
    }
    for (const uint16_t raceId : done)
        list.push_back(soulsealEntry(raceId, g_things.getRaceData(raceId), true));
    g_lua.callGlobalField("g_game", "onSoulsealsData", list);
}

void ProtocolGame::parseBossCooldown(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    std::vector<BossCooldown> list;
    reserveFor(list, count, *message, 12);
    for (int i = 0; i < count; ++i) {
        BossCooldown cooldown;
        cooldown.bossRaceId = message->getU32();
        cooldown.cooldownTime = message->getU64();
        list.push_back(cooldown);
    }
    g_lua.callGlobalField("g_game", "onBossCooldown", list);
}

void ProtocolGame::parseBestiaryRaces(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    std::vector<BestiaryRaceData> races;
    reserveFor(races, count, *message, 6);
    for (int i = 0; i < count; ++i) {
        BestiaryRaceData race;
        race.race = static_cast<uint8_t>(i);
        race.bestClass = message->getString();
        race.count = message->getU16();
        race.unlockedCount = message->getU16();
        races.push_back(std::move(race));
    }
    g_game.processBestiaryRaces(races);
}

void ProtocolGame::parseBestiaryOverview(const InputMessagePtr& message)
{
    const bool animusMastery = clientVersion() >= 1340;
    const std::string className = message->getString();
    const uint16_t count = message->getU16();
    std::vector<BestiaryOverviewMonster> monsters;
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
    const uint16_t lastValue = animusMastery ? message->getU16() : 0;
    g_game.processBestiaryOverview(className, monsters, lastValue);
}

void ProtocolGame::parseBestiaryMonsterData(const InputMessagePtr& message)
{
    const uint16_t version = clientVersion();
    BestiaryMonsterData data;
    data.id = message->getU16();
    data.className = message->getString();
    data.currentLevel = message->getU8();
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
            const uint8_t element = message->getU8();
            data.combat[element] = message->getU16();
        }
        if (message->getU16() != 0)
            data.location = message->getString();
    }
    if (version < 1410 && data.currentLevel > 3) {
        if (message->getU8() != 0) {
            message->getU8();
            message->getU32();
        } else {
            message->getU8();
        }
    }
    g_game.processBestiaryMonsterData(data);
}

void ProtocolGame::parseBestiaryCharmsData(const InputMessagePtr& message)
{
    const bool older = clientVersion() < 1410;
    BestiaryCharmsData data;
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
            charm.tier = charm.unlocked ? 1 : 0;
            if (!charm.unlocked)
                message->getU8();
        } else {
            charm.tier = message->getU8();
            charm.unlocked = message->getU8() == 1;
        }
        // Newer servers always follow an unlocked charm with its assignment, older ones only when
        // it is assigned.
        if (charm.unlocked && (!older || message->getU8() != 0)) {
            charm.asignedStatus = true;
            charm.raceId = message->getU16();
            charm.removeRuneCost = message->getU32();
        }
        data.charms.push_back(std::move(charm));
    }

    if (older)
        message->getU8();
    else
        data.availableCharmSlots = message->getU8();

    const uint16_t finished = message->getU16();
    reserveFor(data.finishedMonsters, finished, *message, older ? 2 : 4);
    for (int i = 0; i < finished; ++i) {
        // Race ids are 16-bit here, whatever width the server uses for them.
        data.finishedMonsters.push_back(static_cast<uint16_t>(older ? message->getU16() : message->getU32()));
    }
    g_game.processBestiaryCharmsData(data);
}

void ProtocolGame::parseAutomapFlag(const InputMessagePtr& message)
{
    if (clientVersion() >= 1200) {
        if (const uint8_t subtype = message->getU8(); subtype != 0)
            throw stdext::exception(
                "ProtocolGame::parseAutomapFlag: unhandled cyclopedia map data subtype {}", subtype);
    }
    const Position position = readPosition(*message);
    const uint8_t icon = message->getU8();
    const std::string description = message->getString();
    const bool remove = g_gameFeatures.getFeature(Qrv::GameMinimapRemove) && message->getU8() != 0;
    if (remove)
        g_game.processRemoveAutomapFlag(position, icon, description);
    else
        g_game.processAddAutomapFlag(position, icon, description);
}
