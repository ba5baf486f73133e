#include "game.h"

#include "gameconfig.h"

#include <framework/core/logger.h>

Game g_game;

bool Game::isAcceptedVersion(const uint16_t version)
{
    return version == 0 || (version >= 740 && version <= g_gameConfig.getLastSupportedVersion());
}

void Game::setClientVersion(const uint16_t version)
{
    if (version == m_clientVersion)
        return;
    if (isOnline()) {
        g_logger.error("Unable to change client version while online");
        return;
    }
    if (!isAcceptedVersion(version)) {
        g_logger.error("Client version {} not supported", version);
        return;
    }
    m_features.reset();
    m_clientVersion = version;
}

void Game::setProtocolVersion(const uint16_t version)
{
    if (version == m_protocolVersion)
        return;
    if (isOnline()) {
        g_logger.error("Unable to change protocol version while online");
        return;
    }
    if (!isAcceptedVersion(version)) {
        g_logger.error("Protocol version {} not supported", version);
        return;
    }
    m_protocolVersion = version;
}

void Game::setFeature(const Qrv::GameFeature feature, const bool enabled)
{
    if (feature < m_features.size())
        m_features[feature] = enabled;
}
