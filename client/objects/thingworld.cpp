#include "thingworld.h"

#include <utility>

namespace {

ThingWorld::TileFlags& tileFlags()
{
    static ThingWorld::TileFlags flags;
    return flags;
}

ThingWorld::OpenContainer& openContainer()
{
    static ThingWorld::OpenContainer container;
    return container;
}

} // namespace

void ThingWorld::setTileFlags(TileFlags flags)
{
    tileFlags() = std::move(flags);
}

void ThingWorld::setOpenContainer(OpenContainer container)
{
    openContainer() = std::move(container);
}

uint32_t ThingWorld::getTileFlags(const Position& position)
{
    return tileFlags() ? tileFlags()(position) : 0;
}

ContainerPtr ThingWorld::getOpenContainer(const int id)
{
    return openContainer() ? openContainer()(id) : nullptr;
}
