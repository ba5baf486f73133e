/*
 * Connects the sound manager with the game map and the local player. Between install and
 * uninstall, sounds can ask for the player's position and the items on tiles, while tile changes
 * and player steps are reported to them. Positions are converted to the sound side's own type on
 * the way, and the effect calls do the same.
 */
#include "gamesounds.h"

#include <client/map/map.h>
#include <client/map/mapsession.h>
#include <client/map/tile.h>
#include <client/objects/localplayer.h>

#include <framework/sound/soundmanager.h>

namespace {

// Carries validity along as a flag, so the sound side need not know the map's rule for it.
TilePosition toTilePosition(const Position& position)
{
    return { .x = position.x, .y = position.y, .z = position.z, .valid = position.isValid() };
}

// The session's local player, as the map knows it.
LocalPlayerPtr localPlayer()
{
    const MapSession* const session = Map::getSession();
    return session ? session->getLocalPlayer() : nullptr;
}

// The items of the game map and the session's local player, as the ambience reads them.
class GameAmbienceWorld final : public AmbienceWorld
{
public:
    bool hasLocalPlayer() const override { return localPlayer() != nullptr; }

    void getItemIds(const TilePosition& position, std::vector<uint32_t>& ids) const override
    {
        // Cleared first, so a missing tile yields an empty list and not the ids of an earlier
        // call.
        ids.clear();
        const TilePtr& tile = g_map.getTile(Position(position.x, position.y, position.z));
        if (!tile)
            return;
        for (const ThingPtr& thing : tile->getThings()) {
            if (thing && thing->isItem())
                ids.push_back(thing->getId());
        }
    }

    bool getTileBox(const uint8_t z, TileBox& box) const override
    {
        Position low, high;
        // A floor without bounds returns false and leaves the box as it was.
        if (!g_map.getBlockBounds(z, low, high))
            return false;
        box = { low.x, low.y, high.x, high.y };
        return true;
    }
};

const GameAmbienceWorld s_ambienceWorld;

} // namespace

namespace gamesounds {

void install()
{
    g_sounds.setPlayerPositionSource([] {
        const LocalPlayerPtr player = localPlayer();
        // Without a player a default TilePosition is returned.
        return player ? toTilePosition(player->getPosition()) : TilePosition {};
    });
    // The manager gets a pointer, so the object has static storage and outlives the call.
    g_sounds.setAmbienceWorld(&s_ambienceWorld);
    g_map.setTileSoundHook([](const Position& position) { g_sounds.invalidateTileSounds(toTilePosition(position)); });
    LocalPlayer::setPositionListener([](const Position& newPos, const Position& oldPos) {
        g_sounds.onPlayerPositionChange(toTilePosition(newPos), toTilePosition(oldPos));
    });
}

const AmbienceWorld& ambienceWorld()
{
    return s_ambienceWorld;
}

// Detaches all four links, in the reverse order of install.
void uninstall()
{
    LocalPlayer::setPositionListener(nullptr);
    g_map.setTileSoundHook(nullptr);
    g_sounds.setAmbienceWorld(nullptr);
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
