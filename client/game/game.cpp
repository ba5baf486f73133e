#include "game.h"

#include "gameconfig.h"

#include <framework/luaengine/luainterface.h>
#include <framework/stdext/exception.h>

Game g_game;

bool Game::isAcceptedVersion(const uint16_t version)
{
    return version == 0 || (version >= 740 && version <= g_gameConfig.getLastSupportedVersion());
}

void Game::setClientVersion(const uint16_t version)
{
    if (version == m_clientVersion)
        return;
    if (isOnline())
        throw stdext::exception("Unable to change client version while online");
    if (!isAcceptedVersion(version))
        throw stdext::exception("Client version {} not supported", version);
    m_features.reset();
    m_clientVersion = version;
    g_lua.callGlobalField("g_game", "onClientVersionChange", version);
}

void Game::setProtocolVersion(const uint16_t version)
{
    if (version == m_protocolVersion)
        return;
    if (isOnline())
        throw stdext::exception("Unable to change protocol version while online");
    if (!isAcceptedVersion(version))
        throw stdext::exception("Protocol version {} not supported", version);
    m_protocolVersion = version;
    g_lua.callGlobalField("g_game", "onProtocolVersionChange", version);
}

void Game::setFeature(const Qrv::GameFeature feature, const bool enabled)
{
    if (feature < m_features.size())
        m_features[feature] = enabled;
}
