// What the player has seen of the world (g_minimap): for every remembered position a colour, the
// walkability flags and the ground speed, in blocks of 64 x 64 positions per floor, filled from the
// map's tiles, from a cache file and from painted images. The logic thread owns it and is the only
// writer; path searches on the thread pool read tiles through readTile, which holds the spin lock
// that guards the block tables and every write of tile bytes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include <framework/graphics/declarations.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>

#include <client/core/position.h>

#include "declarations.h"
#include "map.h"

static_assert(sizeof(MinimapTile) == 3, "the cache file stores a tile as its three bytes");

// One 64 x 64 square of one floor: its tiles row-major and the texture drawn from them.
class MinimapBlock
{
public:
    static constexpr int Side = 64;
    static constexpr size_t TileCount = Side * Side;
    static constexpr size_t ByteCount = TileCount * sizeof(MinimapTile);

    // Of a position inside the 16-bit coordinates, never negative: unsigned, the remainders are masks.
    static size_t indexOf(const Position& position)
    {
        return static_cast<uint32_t>(position.x) % Side + static_cast<uint32_t>(position.y) % Side * Side;
    }

    const MinimapTile& getTile(const size_t index) const { return m_tiles[index]; }
    // Writes the record, marks the block seen and its texture stale when the colour changed.
    void updateTile(size_t index, const MinimapTile& tile);
    // A painted colour on a position the map never showed; the block stays unseen.
    void paintTile(size_t index, uint8_t color);
    // The 12288 bytes of the tiles, as the cache file holds them.
    const uint8_t* getBytes() const { return reinterpret_cast<const uint8_t*>(m_tiles.data()); }
    void replaceBytes(const uint8_t* bytes);

    // Rebuilds the texture when the tiles changed since it was made; none when no tile has a colour.
    const TexturePtr& getTexture();
    bool mustUpdate() const { return m_mustUpdate; }
    bool wasSeen() const { return m_wasSeen; }

private:
    TexturePtr m_texture;
    std::array<MinimapTile, TileCount> m_tiles {};
    bool m_mustUpdate { true };
    bool m_wasSeen { false };
};

using MinimapBlockPtr = std::shared_ptr<MinimapBlock>;

class Minimap
{
public:
    // One empty table per floor of the configuration; the map's tile changes reach updateTile.
    void init();
    void terminate();
    void clean();

    // The record of a map tile (null for none) at the position.
    void updateTile(const Position& position, const TilePtr& tile);
    void updateTile(const Position& position, const MinimapTile& tile);

    // The block holding the position, made with default tiles when missing; null for a position
    // outside the floors or the 16-bit coordinates.
    MinimapBlockPtr getBlock(const Position& position);
    bool hasBlock(const Position& position) const;
    size_t getBlockCount(uint8_t floor) const;
    // Logic thread: the position's tile, or the default tile where no block holds it.
    MinimapTile getTile(const Position& position) const;
    // Any thread: copies the position's tile under the lock without making a block; false (and the
    // default tile) where none holds it.
    bool readTile(const Position& position, MinimapTile& tile) const;

    // Into the calling thread's draw pool: the blocks of the centre's floor that fall in the rect.
    void draw(const Rect& screenRect, const Position& mapCenter, float scale, const Color& color);
    Point getTilePoint(const Position& position, const Rect& screenRect, const Position& mapCenter, float scale) const;
    Position getTilePosition(const Point& point, const Rect& screenRect, const Position& mapCenter, float scale) const;
    Rect getTileRect(const Position& position, const Rect& screenRect, const Position& mapCenter, float scale) const;

    // Paints a picture's colours over positions the map never showed, from topLeft on.
    bool loadImage(const std::string& fileName, const Position& topLeft, float colorFactor);
    // Exporting an image is not offered: the call is accepted and does nothing.
    void saveImage(const std::string& fileName, const Rect& mapRect);
    bool loadQvmm(const std::string& fileName);
    void saveQvmm(const std::string& fileName);

private:
    using BlockTable = absl::flat_hash_map<uint32_t, MinimapBlockPtr>;

    static uint32_t blockKey(const Position& position)
    {
        return static_cast<uint32_t>(position.x) / MinimapBlock::Side
            + static_cast<uint32_t>(position.y) / MinimapBlock::Side * 1024u;
    }
    bool holds(const Position& position) const;
    // The map's records arrive here: they tell the map's tiles nothing new.
    void writeTile(const Position& position, const MinimapTile& tile);
    // The block of a position the tables may hold, made when missing; writeTile's caller only.
    MinimapBlock& writableBlock(const Position& position);
    // The lookup behind writableBlock, which it remembers.
    MinimapBlock& reachWritableBlock(const Position& position);
    // Callers hold the lock.
    MinimapBlockPtr findBlock(const Position& position) const;
    MinimapBlockPtr getBlockLocked(const Position& position);
    void lock() const;
    void unlock() const { m_lock.clear(std::memory_order_release); }

    std::vector<BlockTable> m_floors;
    // The block writeTile wrote last, until the tables are emptied: a table never drops a single
    // block, so the pointer stays good while its table holds it.
    struct LastWritten
    {
        MinimapBlock* block { nullptr };
        uint32_t key { 0 };
        uint8_t z { 0 };
    } m_lastWritten;
    // Held for lookups, insertions and removals in the tables and for every write of tile bytes,
    // never across a call out.
    mutable std::atomic_flag m_lock;
};

extern Minimap g_minimap;
