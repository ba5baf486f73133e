// The session's side of the cyclopedia, bestiary and highscores messages: each page the protocol
// read goes on to the scripts as one event of g_game. Logic thread, while a server message is read.
#include <client/core/luavaluecasts.h>

#include "game.h"

// The whole list goes out in one call, and an empty list still raises the event. Nothing is kept
// in Game, so a script that needs the races later must store them.
void Game::processBestiaryRaces(const std::vector<BestiaryRaceData>& races)
{
    g_lua.callGlobalField("g_game", "onParseBestiaryRaces", races);
}

void Game::processBestiaryOverview(
    const std::string& className, const std::vector<BestiaryOverviewMonster>& monsters, const uint16_t lastValue)
{
    // The class name comes first, so a handler can tell which class the monsters belong to.
    g_lua.callGlobalField("g_game", "onParseBestiaryOverview", className, monsters, lastValue);
}

void Game::processBestiaryMonsterData(const BestiaryMonsterData& data)
{
    // Event names are plain strings and do not follow the method names strictly: this one and the
    // charms event say onUpdate where the two above say onParse. A misspelt name still compiles.
    g_lua.callGlobalField("g_game", "onUpdateBestiaryMonsterData", data);
}

void Game::processBestiaryCharmsData(const BestiaryCharmsData& data)
{
    g_lua.callGlobalField("g_game", "onUpdateBestiaryCharmsData", data);
}

void Game::processHighscores(const std::string& firstText, const std::string& secondText, const uint8_t firstValue,
    const uint8_t secondValue, const std::vector<std::tuple<uint32_t, std::string>>& firstList,
    const std::vector<std::tuple<uint8_t, std::string>>& secondList, const uint16_t thirdValue,
    const uint16_t fourthValue, const std::vector<HighscoreEntry>& entries, const uint32_t lastValue)
{
    // Handlers receive these ten values by position, so their order is part of the contract with
    // the scripts. The two texts share a type, as do the two byte values, and swapping either pair
    // would compile unnoticed.
    g_lua.callGlobalField("g_game", "onProcessHighscores", firstText, secondText, firstValue, secondValue, firstList,
        secondList, thirdValue, fourthValue, entries, lastValue);
}

void Game::processAddAutomapFlag(const Position& position, const uint8_t icon, const std::string& description)
{
    // Adding and removing pass the same three fields in the same order, so a script can match a
    // removal to the flag it added.
    g_lua.callGlobalField("g_game", "onAddAutomapFlag", position, icon, description);
}

void Game::processRemoveAutomapFlag(const Position& position, const uint8_t icon, const std::string& description)
{
    g_lua.callGlobalField("g_game", "onRemoveAutomapFlag", position, icon, description);
}

void Game::processBosstiaryInfo(const std::vector<BosstiaryData>& bosses)
{
    // The event name has an extra Send in it; handlers must use exactly this spelling.
    g_lua.callGlobalField("g_game", "onParseSendBosstiary", bosses);
}

void Game::processBosstiarySlots(const BosstiarySlotsData& data)
{
    g_lua.callGlobalField("g_game", "onParseBosstiarySlots", data);
}

void Game::processCyclopediaCharacterGeneralStats(const CharacterGeneralStats& stats,
    const std::vector<std::tuple<uint16_t, uint16_t, uint16_t>>& skills,
    const std::vector<std::tuple<uint8_t, uint16_t>>& list)
{
    // Each skill is a triple and each entry of the last list a pair, so a handler must unpack the
    // two lists differently.
    g_lua.callGlobalField("g_game", "onParseCyclopediaCharacterGeneralStats", stats, skills, list);
}

void Game::processCyclopediaCharacterCombatStats(const CharacterCombatStats& stats, const double value,
    const std::vector<std::tuple<uint8_t, uint16_t>>& skills,
    const std::vector<std::tuple<uint8_t, uint16_t>>& extraSkills, const std::vector<uint16_t>& values,
    const std::vector<std::tuple<uint8_t, uint16_t>>& firstList,
    const std::vector<std::tuple<uint16_t, uint16_t>>& secondList)
{
    // Skills, extraSkills and firstList have the same type, so the compiler would not catch a
    // mix-up; secondList differs in having 16-bit first members.
    g_lua.callGlobalField("g_game", "onParseCyclopediaCharacterCombatStats", stats, value, skills, extraSkills, values,
        firstList, secondList);
}

void Game::processCyclopediaCharacterRecentDeaths(const std::vector<RecentDeathEntry>& deaths)
{
    // This event and the recent kills one carry no Parse in their names, unlike the general and
    // combat stats above.
    g_lua.callGlobalField("g_game", "onCyclopediaCharacterRecentDeaths", deaths);
}

void Game::processCyclopediaCharacterRecentKills(const std::vector<RecentKillEntry>& kills)
{
    g_lua.callGlobalField("g_game", "onCyclopediaCharacterRecentKills", kills);
}

void Game::processCyclopediaCharacterItemSummary(const CharacterItemSummary& summary)
{
    g_lua.callGlobalField("g_game", "onUpdateCyclopediaCharacterItemSummary", summary);
}

void Game::processCyclopediaCharacterAppearances(const AppearanceColors& colors,
    const std::vector<CharacterOutfitEntry>& outfits, const std::vector<CharacterMountEntry>& mounts,
    const std::vector<CharacterFamiliarEntry>& familiars)
{
    // Colors, outfits, mounts and familiars go out together, so one handler call has the full
    // page; a list without entries still takes its place among the arguments.
    g_lua.callGlobalField("g_game", "onParseCyclopediaCharacterAppearances", colors, outfits, mounts, familiars);
}

void Game::processCyclopediaCharacterInspection(const CharacterInspection& inspection)
{
    g_lua.callGlobalField("g_game", "onParseCyclopediaCharacterInspection", inspection);
}

void Game::processCyclopediaCharacterBadges(const uint8_t first, const uint8_t second, const uint8_t third,
    const std::string& text, const std::vector<std::tuple<uint32_t, std::string>>& badges)
{
    // The three leading bytes are told apart by position alone, so they must keep this order.
    g_lua.callGlobalField("g_game", "onParseCyclopediaCharacterBadges", first, second, third, text, badges);
}

void Game::processCyclopediaCharacterOffenceStats(const CharacterOffenceStats& stats)
{
    g_lua.callGlobalField("g_game", "onCyclopediaCharacterOffenceStats", stats);
}

void Game::processCyclopediaCharacterDefenceStats(const CharacterDefenceStats& stats)
{
    g_lua.callGlobalField("g_game", "onCyclopediaCharacterDefenceStats", stats);
}

void Game::processCyclopediaCharacterMiscStats(const CharacterStats& stats)
{
    // Takes the general CharacterStats type, whereas the offence and defence pages have types of
    // their own.
    g_lua.callGlobalField("g_game", "onCyclopediaCharacterMiscStats", stats);
}
