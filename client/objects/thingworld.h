// What things ask of the map and the game session, which live above them: the flags of the tile at
// a position (a wall's hooks turn what hangs on it) and the game's open container of an id. The map
// and the game register their answers at start-up; without them no tile has flags and no container
// is open. Logic thread only.
#pragma once

#include <cstdint>
#include <functional>

#include <client/core/position.h>

#include "declarations.h"

class ThingWorld
{
public:
    // The tile flags a hanging item reads: a wall with a hook to the south or to the east.
    static constexpr uint32_t TileHookEast = 1u << 15;
    static constexpr uint32_t TileHookSouth = 1u << 16;

    using TileFlags = std::function<uint32_t(const Position&)>;
    using OpenContainer = std::function<ContainerPtr(int id)>;

    // An empty function takes the answer back.
    static void setTileFlags(TileFlags flags);
    static void setOpenContainer(OpenContainer container);

    // 0 where there is no tile.
    static uint32_t getTileFlags(const Position& position);
    // Null for a container that is not open.
    static ContainerPtr getOpenContainer(int id);
};
