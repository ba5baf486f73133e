// Tests of the game configuration and of the session's versions, features and operating system
// hold one of these: the test starts from the built-in state, whatever other tests left behind,
// and the process gets its own state back afterwards.
#pragma once

#include <client/core/gameconfig.h>
#include <client/game/game.h>
#include <client/game/messagemodetable.h>

class SavedSessionState
{
public:
    SavedSessionState()
        : m_config(g_gameConfig)
        , m_features(g_gameFeatures)
    {
        g_gameConfig = GameConfig();
        g_gameFeatures = GameFeatures();
        g_game.setCustomOs(Qrv::OsNone);
        g_messageModes.fill(0);
    }
    ~SavedSessionState()
    {
        g_game.setCustomOs(Qrv::OsNone);
        g_gameConfig = m_config;
        g_gameFeatures = m_features;
        g_messageModes.fill(g_gameFeatures.getProtocolVersion());
    }
    SavedSessionState(const SavedSessionState&) = delete;
    SavedSessionState& operator=(const SavedSessionState&) = delete;

private:
    GameConfig m_config;
    GameFeatures m_features;
};
