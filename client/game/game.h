// The game session: for now the client and protocol versions and the game-feature set that the
// loaders of game data consult. It lives for the whole run as the global g_game; logic thread only.
#pragma once

#include <bitset>
#include <cstdint>

namespace Qrv {

// The game features that the loaders of game data test; the full set has LastGameFeature bits.
enum GameFeature : uint8_t
{
    GameSpritesU32 = 18,
    GameSpritesAlphaChannel = 56,
    GameEnhancedAnimations = 59,
    GameIdleAnimations = 71,
    GameLoadSprInsteadProtobuf = 100,
    GameNegativeOffset = 116,
    GameProficiencies = 135,
    LastGameFeature = 138,
};

} // namespace Qrv

class Game
{
public:
    // Accepts 0, or a version from 740 up to the configuration's last supported version; a new
    // accepted version clears every game feature and is announced to scripts. Throws otherwise.
    void setClientVersion(uint16_t version);
    uint16_t getClientVersion() const { return m_clientVersion; }

    // The same rules as the client version; the features stay.
    void setProtocolVersion(uint16_t version);
    uint16_t getProtocolVersion() const { return m_protocolVersion; }

    bool getFeature(const Qrv::GameFeature feature) const { return feature < m_features.size() && m_features[feature]; }
    void setFeature(Qrv::GameFeature feature, bool enabled);
    void enableFeature(const Qrv::GameFeature feature) { setFeature(feature, true); }
    void disableFeature(const Qrv::GameFeature feature) { setFeature(feature, false); }

    bool isOnline() const { return m_online; }

private:
    static bool isAcceptedVersion(uint16_t version);

    std::bitset<Qrv::LastGameFeature> m_features;
    uint16_t m_clientVersion { 0 };
    uint16_t m_protocolVersion { 0 };
    bool m_online { false };
};

extern Game g_game;
