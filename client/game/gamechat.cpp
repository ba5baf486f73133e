// The session's side of the chat messages: each goes on to the scripts as one event of g_game.
// Logic thread, while a server message is read.
#include <client/core/luavaluecasts.h>

#include "game.h"

void Game::processTalk(const std::string& name, const uint16_t level, const Qrv::MessageMode mode,
    const std::string& text, const uint16_t channelId, const Position& position)
{
    g_lua.callGlobalField("g_game", "onTalk", name, level, mode, text, channelId, position);
}

void Game::processChannelList(const std::vector<std::tuple<uint16_t, std::string>>& channels)
{
    g_lua.callGlobalField("g_game", "onChannelList", channels);
}

void Game::processOpenChannel(const uint16_t channelId, const std::string& name)
{
    g_lua.callGlobalField("g_game", "onOpenChannel", channelId, name);
}

void Game::processOpenPrivateChannel(const std::string& name)
{
    g_lua.callGlobalField("g_game", "onOpenPrivateChannel", name);
}

void Game::processOpenOwnPrivateChannel(const uint16_t channelId, const std::string& name)
{
    g_lua.callGlobalField("g_game", "onOpenOwnPrivateChannel", channelId, name);
}

void Game::processTextMessage(const Qrv::MessageMode mode, const std::string& text)
{
    g_lua.callGlobalField("g_game", "onTextMessage", mode, text);
}
