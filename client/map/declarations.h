// Forward declarations and shared-pointer aliases of the map and its tiles.
#pragma once

#include <memory>

class Map;
class MapListener;
class MapSession;
class MapView;
class Tile;

using MapListenerPtr = std::shared_ptr<MapListener>;
using MapViewPtr = std::shared_ptr<MapView>;
using TilePtr = std::shared_ptr<Tile>;
