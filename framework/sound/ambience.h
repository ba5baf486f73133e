// The records of the ambience, the looping sounds of the items that lie near the player, and what
// the sound manager asks of the game world to keep them: whether there is a local player and which
// items lie on a tile. Plain values and an interface; logic thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <absl/container/inlined_vector.h>

#include <framework/sound/declarations.h>
#include <framework/sound/sounddebuginfo.h>

// A tile's share of the object streams: how many of its items each stream counts, and the smallest
// and largest distance of the streams its items belong to, which tell a step of the player whether
// the tile's counts can change.
struct TileSoundCounts
{
    // Stream id and count, one entry per stream; a tile holds items of very few streams.
    absl::InlinedVector<std::pair<uint32_t, uint32_t>, 2> counts;
    // The tile holds an item of a type that some stream counts.
    bool counted { false };
    uint32_t minDistance { std::numeric_limits<uint32_t>::max() };
    uint32_t maxDistance { 0 };

    uint32_t countOf(const uint32_t stream) const
    {
        for (const auto& [id, count] : counts) {
            if (id == stream)
                return count;
        }
        return 0;
    }
    void add(const uint32_t stream)
    {
        for (auto& [id, count] : counts) {
            if (id == stream) {
                ++count;
                return;
            }
        }
        counts.emplace_back(stream, 1);
    }
    // Equal counts whatever the order the streams were met in.
    bool operator==(const TileSoundCounts& other) const
    {
        if (counted != other.counted || minDistance != other.minDistance || maxDistance != other.maxDistance
            || counts.size() != other.counts.size())
            return false;
        for (const auto& [id, count] : counts) {
            if (other.countOf(id) != count)
                return false;
        }
        return true;
    }
};

// Positions on a floor run from 0 to this.
constexpr int32_t HighestTileCoordinate = 65534;

// An inclusive box of tile positions on one floor.
struct TileBox
{
    int32_t left { 0 };
    int32_t top { 0 };
    int32_t right { -1 };
    int32_t bottom { -1 };
};

// One object stream's items within reach of the listener.
struct AmbienceStreamState
{
    // The marker distance while no emitting tile is known.
    static constexpr double NoDistance = std::numeric_limits<double>::max();

    uint32_t count { 0 };
    double distance { NoDistance };
    TilePosition nearest;
    bool active { false };
};

// The looping source that plays for one object stream, and the audio file it plays.
struct AmbienceSourceSlot
{
    uint32_t soundId { 0 };
    SoundSourcePtr source;
};

// The game world as the ambience reads it; the game layer installs one. Logic thread only.
class AmbienceWorld
{
public:
    virtual ~AmbienceWorld() = default;
    virtual bool hasLocalPlayer() const = 0;
    // Replaces ids by the ids of the items on the tile, in stack order, leaving out empty entries and
    // things that are no items; empty when there is no tile.
    virtual void getItemIds(const TilePosition& position, std::vector<uint32_t>& ids) const = 0;
    // The inclusive box of positions outside which the world keeps no tile on a floor: a scan of
    // the reach skips what lies beyond, so a stream heard from far away costs only what the world
    // holds. False when the floor holds no tile. A world that cannot tell answers the whole floor.
    virtual bool getTileBox(const uint8_t z, TileBox& box) const
    {
        (void)z;
        box = { 0, 0, HighestTileCoordinate, HighestTileCoordinate };
        return true;
    }
};
