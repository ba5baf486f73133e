// The map's read-only questions about who stands where: creatures in an area or a pattern of cells,
// the items of one kind, the minimap colour of a square. Each looks tiles up in place and creates
// nothing. Logic thread only.
#include "map.h"

#include <absl/container/flat_hash_set.h>

#include <framework/core/logger.h>

#include <client/core/gameconfig.h>
#include <client/objects/creature.h>
#include <client/objects/item.h>

#include "minimap.h"
#include "tile.h"

namespace {

// Appends the creatures of one tile, topmost first, and drops those an earlier tile already gave
// (a walking creature stands on two tiles at once); the others keep their order.
void collectCreatures(const Tile& tile, std::vector<CreaturePtr>& result, absl::flat_hash_set<uint32_t>& seen)
{
    if (!tile.hasFlag(HasCreature))
        return;
    const size_t first = result.size();
    tile.appendCreatures(result);
    size_t kept = first;
    for (size_t i = first; i < result.size(); ++i) {
        if (!result[i] || !seen.insert(result[i]->getId()).second)
            continue;
        if (kept != i)
            result[kept] = std::move(result[i]);
        ++kept;
    }
    result.resize(kept);
}

// Whether one cell character of a spectator pattern is part of the area for the direction.
enum class Cell : uint8_t
{
    Active,
    Inactive,
    Separator,
};

Cell cellOf(const char ch, const Qrv::Direction direction)
{
    switch (ch) {
        case '+':
        case '1':
            return Cell::Active;
        case '-':
        case '0':
            return Cell::Inactive;
        case 'N':
        case 'n':
            return direction == Qrv::North ? Cell::Active : Cell::Inactive;
        case 'E':
        case 'e':
            return direction == Qrv::East ? Cell::Active : Cell::Inactive;
        case 'S':
        case 's':
            return direction == Qrv::South ? Cell::Active : Cell::Inactive;
        case 'W':
        case 'w':
            return direction == Qrv::West ? Cell::Active : Cell::Inactive;
        default:
            return Cell::Separator;
    }
}

} // namespace

std::vector<CreaturePtr> Map::getSpectators(const Position& centre, const bool multiFloor) const
{
    return getSpectatorsInRangeEx(
        centre, multiFloor, m_awareRange.left, m_awareRange.right, m_awareRange.top, m_awareRange.bottom);
}

std::vector<CreaturePtr> Map::getSpectatorsInRange(
    const Position& centre, const bool multiFloor, const int32_t xRange, const int32_t yRange) const
{
    return getSpectatorsInRangeEx(centre, multiFloor, xRange, xRange, yRange, yRange);
}

std::vector<CreaturePtr> Map::getSpectatorsInRangeEx(const Position& centre, const bool multiFloor,
    const int32_t minXRange, const int32_t maxXRange, const int32_t minYRange, const int32_t maxYRange) const
{
    std::vector<CreaturePtr> result;
    // In 64 bits: the ranges come from scripts and may be anything.
    const int64_t fromX = static_cast<int64_t>(centre.x) - minXRange;
    const int64_t toX = static_cast<int64_t>(centre.x) + maxXRange;
    const int64_t fromY = static_cast<int64_t>(centre.y) - minYRange;
    const int64_t toY = static_cast<int64_t>(centre.y) + maxYRange;
    if (toX < fromX || toY < fromY)
        return result;

    // The floors follow the map's own centre, whatever the given one is.
    const int firstFloor = multiFloor ? getFirstAwareFloor() : centre.z;
    const int lastFloor = multiFloor ? getLastAwareFloor() : centre.z;

    result.reserve(m_knownCreatures.size());
    absl::flat_hash_set<uint32_t> seen;
    seen.reserve(m_knownCreatures.size());

    // Positions outside 0..65534 have no tile; clamping keeps the loops short for wild ranges.
    const int32_t x0 = static_cast<int32_t>(std::max<int64_t>(fromX, 0));
    const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(toX, 65534));
    const int32_t y0 = static_cast<int32_t>(std::max<int64_t>(fromY, 0));
    const int32_t y1 = static_cast<int32_t>(std::min<int64_t>(toY, 65534));
    for (int z = firstFloor; z <= lastFloor; ++z) {
        if (z < 0 || static_cast<size_t>(z) >= m_floors.size() || z > g_gameConfig.getMapMaxZ())
            continue;
        const auto& blocks = m_floors[static_cast<size_t>(z)].blocks;
        if (blocks.empty())
            continue;
        for (int32_t y = y0; y <= y1; ++y) {
            // One block lookup serves a row's run of 32 positions.
            for (int32_t x = x0; x <= x1;) {
                const Position position(x, y, static_cast<uint8_t>(z));
                const int32_t runEnd = std::min(x1, (x / BlockSize) * BlockSize + BlockSize - 1);
                const auto it = blocks.find(blockKey(position));
                if (it != blocks.end()) {
                    const TileBlock& block = *it->second;
                    for (int32_t bx = x; bx <= runEnd; ++bx) {
                        const TilePtr& tile = block[slotOf(Position(bx, y, static_cast<uint8_t>(z)))];
                        if (tile)
                            collectCreatures(*tile, result, seen);
                    }
                }
                x = runEnd + 1;
            }
        }
    }
    return result;
}

std::vector<CreaturePtr> Map::getSpectatorsByPattern(
    const Position& centre, const std::string& pattern, const Qrv::Direction direction) const
{
    std::vector<CreaturePtr> result;

    // Rows end at any other character once they hold two cells, so two-character line ends and a
    // trailing line end do no harm.
    std::vector<std::vector<bool>> rows;
    std::vector<bool> row;
    for (const char ch : pattern) {
        const Cell cell = cellOf(ch, direction);
        if (cell != Cell::Separator) {
            row.push_back(cell == Cell::Active);
        } else if (row.size() >= 2) {
            rows.push_back(std::move(row));
            row.clear();
        }
    }
    if (!row.empty())
        rows.push_back(std::move(row));

    const size_t width = rows.empty() ? 0 : rows.front().size();
    const size_t height = rows.size();
    for (const auto& r : rows) {
        if (r.size() != width) {
            g_logger.error("Invalid pattern for getSpectatorsByPattern: {}", pattern);
            return result;
        }
    }
    if (width % 2 == 0 || height % 2 == 0) {
        g_logger.error(
            "Invalid pattern for getSpectatorsByPattern, width and height should be odd (height: {} width: {})", height,
            width);
        return result;
    }

    result.reserve(m_knownCreatures.size());
    absl::flat_hash_set<uint32_t> seen;
    seen.reserve(m_knownCreatures.size());
    const int64_t left = static_cast<int64_t>(centre.x) - static_cast<int64_t>(width / 2);
    const int64_t top = static_cast<int64_t>(centre.y) - static_cast<int64_t>(height / 2);
    for (size_t r = 0; r < height; ++r) {
        for (size_t c = 0; c < width; ++c) {
            if (!rows[r][c])
                continue;
            const int64_t x = left + static_cast<int64_t>(c);
            const int64_t y = top + static_cast<int64_t>(r);
            if (x < 0 || y < 0 || x > 65534 || y > 65534)
                continue;
            const TilePtr& tile = getTile(Position(static_cast<int32_t>(x), static_cast<int32_t>(y), centre.z));
            if (tile)
                collectCreatures(*tile, result, seen);
        }
    }
    return result;
}

Map::ItemsByPosition Map::findItemsById(const uint16_t itemId, const uint32_t max) const
{
    ItemsByPosition found;
    uint32_t count = 0;
    if (max == 0)
        return found;
    const size_t floors = std::min<size_t>(m_floors.size(), static_cast<size_t>(g_gameConfig.getMapMaxZ()) + 1);
    for (size_t z = 0; z < floors; ++z) {
        for (const auto& [key, block] : m_floors[z].blocks) {
            for (const TilePtr& tile : *block) {
                if (!tile || tile->isEmpty())
                    continue;
                for (const ItemPtr& item : tile->getItems()) {
                    if (item->getId() != itemId)
                        continue;
                    found.try_emplace(tile->getPosition(), item);
                    if (++count >= max)
                        return found;
                }
            }
        }
    }
    return found;
}

int Map::getMinimapColor(const Position& position) const
{
    const TilePtr& tile = getTile(position);
    if (tile) {
        if (const uint8_t color = tile->getMinimapColorByte(); color != 0)
            return color;
    }
    if (position.z > g_gameConfig.getMapMaxZ() || !g_minimap.hasBlock(position))
        return MinimapTile {}.color;
    return g_minimap.getTile(position).color;
}
