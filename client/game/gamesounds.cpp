#include "gamesounds.h"

#include <client/objects/localplayer.h>

#include <framework/sound/soundmanager.h>

#include "game.h"

namespace {

TilePosition toTilePosition(const Position& position)
{
    return { .x = position.x, .y = position.y, .z = position.z, .valid = position.isValid() };
}

} // namespace

namespace gamesounds {

void install()
{
    g_sounds.setPlayerPositionSource([] {
        const LocalPlayerPtr& player = g_game.getLocalPlayer();
        return player ? toTilePosition(player->getPosition()) : TilePosition {};
    });
}

void uninstall()
{
    g_sounds.setPlayerPositionSource({});
}

void playEffectSound(const uint8_t source, const uint16_t effectId, const Position& position)
{
    g_sounds.playEffectSound(source, effectId, toTilePosition(position));
}

void playSecondaryEffectSound(const uint8_t source, const uint16_t effectId, const Position& position)
{
    g_sounds.playSecondaryEffectSound(source, effectId, toTilePosition(position));
}

} // namespace gamesounds
