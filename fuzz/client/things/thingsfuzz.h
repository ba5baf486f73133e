// The game set-ups the thing and sprite fuzz targets read their files under: the first byte of an
// input picks one, so the corpus covers the layouts of every client version range.
#pragma once

#include <cstdint>
#include <iterator>

#include <client/core/gameconfig.h>
#include <client/game/game.h>

namespace fuzz {

struct GameSetup
{
    uint16_t clientVersion;
    bool spritesU32;
    bool enhancedAnimations;
    bool idleAnimations;
    bool negativeOffset;
};

// One version of each range the thing-type file's attribute coding and frame groups change at.
constexpr GameSetup GameSetups[] = {
    { 740, false, false, false, false },
    { 755, false, false, false, false },
    { 780, false, false, false, false },
    { 860, false, false, false, false },
    { 1000, true, false, false, false },
    { 1050, true, true, false, false },
    { 1098, true, true, true, false },
    { 1340, true, true, true, true },
};

constexpr size_t GameSetupCount = std::size(GameSetups);

// The game of the newer asset folders: sprites from sheets, tiles of 32 pixels.
inline void useAssetGame()
{
    g_gameConfig.setSpriteSize(32);
    g_gameConfig.setLastSupportedVersion(2000);
    g_game.setClientVersion(1340);
    g_game.setProtocolVersion(1340);
}

inline const GameSetup& applyGameSetup(const uint8_t selector)
{
    const GameSetup& setup = GameSetups[selector % GameSetupCount];
    g_gameConfig.setLastSupportedVersion(2000);
    g_game.setClientVersion(setup.clientVersion);
    // Sprites come from the classic files below this protocol version.
    g_game.setProtocolVersion(setup.clientVersion);
    g_game.setFeature(Qrv::GameSpritesU32, setup.spritesU32);
    g_game.setFeature(Qrv::GameEnhancedAnimations, setup.enhancedAnimations);
    g_game.setFeature(Qrv::GameIdleAnimations, setup.idleAnimations);
    g_game.setFeature(Qrv::GameNegativeOffset, setup.negativeOffset);
    return setup;
}

} // namespace fuzz
