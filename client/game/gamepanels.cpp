// The session's side of the inspection and text-editing messages: each goes on to the scripts as one
// event of g_game. Logic thread, while a server message is read.
#include <client/core/luavaluecasts.h>

#include "game.h"

void Game::processItemDetail(const ItemInspection& inspection)
{
    g_lua.callGlobalField("g_game", "onParseItemDetail", inspection);
}

void Game::processInspectionState(const uint32_t playerId, const uint8_t state)
{
    g_lua.callGlobalField("g_game", "onInspectionState", playerId, state);
}

void Game::processEditText(const uint32_t id, const uint16_t itemId, const uint16_t maxLength, const std::string& text,
    const std::string& writer, const std::string& date)
{
    g_lua.callGlobalField("g_game", "onEditText", id, itemId, maxLength, text, writer, date);
}

void Game::processEditList(const uint32_t id, const uint8_t type, const std::string& text)
{
    g_lua.callGlobalField("g_game", "onEditList", id, type, text);
}
