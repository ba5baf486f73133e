// The session's side of the cyclopedia, bestiary and highscores messages: each page the protocol
// read goes on to the scripts as one event of g_game. Logic thread, while a server message is read.
#include <client/core/luavaluecasts.h>

#include "game.h"

void Game::processBestiaryRaces(const std::vector<BestiaryRaceData>& races)
{
    g_lua.callGlobalField("g_game", "onParseBestiaryRaces", races);
}

void Game::processBestiaryOverview(
    const std::string& className, const std::vector<BestiaryOverviewMonster>& monsters, const uint16_t lastValue)
{
    g_lua.callGlobalField("g_game", "onParseBestiaryOverview", className, monsters, lastValue);
}

void Game::processBestiaryMonsterData(const BestiaryMonsterData& data)
{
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
    g_lua.callGlobalField("g_game", "onProcessHighscores", firstText, secondText, firstValue, secondValue, firstList,
        secondList, thirdValue, fourthValue, entries, lastValue);
}

void Game::processAddAutomapFlag(const Position& position, const uint8_t icon, const std::string& description)
{
    g_lua.callGlobalField("g_game", "onAddAutomapFlag", position, icon, description);
}

void Game::processRemoveAutomapFlag(const Position& position, const uint8_t icon, const std::string& description)
{
    g_lua.callGlobalField("g_game", "onRemoveAutomapFlag", position, icon, description);
}

void Game::processBosstiaryInfo(const std::vector<BosstiaryData>& bosses)
{
    g_lua.callGlobalField("g_game", "onParseSendBosstiary", bosses);
}

void Game::processBosstiarySlots(const BosstiarySlotsData& data)
{
    g_lua.callGlobalField("g_game", "onParseBosstiarySlots", data);
}
