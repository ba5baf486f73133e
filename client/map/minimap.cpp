/*
 * Keeps the remembered tiles in hash tables of blocks, one table per floor, and moves them to the
 * screen, to and from a compressed cache file, and in from painted pictures. Map changes arrive
 * through the hook set in init and end in writeTile; the public updateTile, getBlock, clean and
 * the loaders call invalidateMinimapRecords before they change anything. A block tracks two things
 * apart: a stale texture, which getTexture rebuilds when draw asks for it, and having been seen,
 * which decides whether saveQvmm writes it. init has to run first, since until then there are no
 * floors and every position is refused.
 */
#include "minimap.h"

#include <cmath>
#include <cstring>

#include <zlib.h>

#include <framework/core/filestream.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texture.h>
#include <framework/stdext/exception.h>

#include <client/core/gameconfig.h>

#include "tile.h"

Minimap g_minimap;

namespace {

constexpr char Signature[4] = { 'Q', 'V', 'M', 'M' };
constexpr uint16_t Version = 1;
constexpr std::string_view Description = "QVMM 1.0";
constexpr int CompressionLevel = 3;
// Block origins are multiples of 64, at most 65472, so the closing 65535, 65535, 255 can't be
// mistaken for a block.
constexpr uint16_t EndCoordinate = 65535;
constexpr uint8_t EndFloor = 255;

// The colour of the 6 x 6 x 6 palette nearest below each channel byte.
constexpr uint8_t paletteIndex(const uint8_t r, const uint8_t g, const uint8_t b)
{
    // Each channel gives a step from 0 to 5, so the result runs from 0 to 215. For example 0x33,
    // 0x00, 0xcc gives steps 1, 0, 4 and the index 36 + 0 + 4 = 40.
    return static_cast<uint8_t>(36 * (r / 51) + 6 * (g / 51) + b / 51);
}

// "#3300cc", the colour a painted picture leaves out.
constexpr uint8_t TransparentPaint = paletteIndex(0x33, 0x00, 0xcc);

// RGBA of a tile colour on a block texture: 255 is unseen and drawn black, the palette colours are
// opaque, the rest draws nothing.
uint32_t texelOf(const uint8_t color)
{
    if (color == 255)
        return 0xff000000u;
    if (color == 0 || color > 215)
        return 0;
    // Undoes paletteIndex: 40 gives the steps 40 / 36 = 1, (40 / 6) % 6 = 0 and 40 % 6 = 4, which
    // are the channels 51, 0 and 204. Red sits in the lowest byte, so a little-endian copy of the
    // word lies in memory as R, G, B, A.
    const uint32_t r = (color / 36) * 51u;
    const uint32_t g = ((color / 6) % 6) * 51u;
    const uint32_t b = (color % 6) * 51u;
    return r | (g << 8) | (b << 16) | 0xff000000u;
}

// The tile counts a rect shows at a scale: whole columns, rows rounded up.
int visibleColumns(const Rect& rect, const float scale)
{
    // A rect 100 pixels wide at scale 3 shows 33 columns, while visibleRows answers 34 for a
    // height of 100. draw, getTilePoint and getTilePosition must all use these same counts, or
    // clicks and marks drift away from the picture.
    return static_cast<int>(rect.width() / scale);
}
int visibleRows(const Rect& rect, const float scale)
{
    return static_cast<int>(std::ceil(rect.height() / scale));
}

// How far a rect's content is pushed back so that its tiles sit centred in it.
int centringOffset(const int tiles, const float scale, const int pixels)
{
    // 34 rows at scale 3 cover 102 pixels; in a rect 100 high the surplus of 2 gives an offset of
    // 1. Content smaller than the rect gives a negative surplus, and subtracting it moves the
    // content inwards.
    return static_cast<int>((static_cast<int>(tiles * scale) - pixels) * 0.5);
}

// One deflate stream for every block of a save, reset between blocks: compress2 makes and frees
// the stream's quarter megabyte of state for each one. The bytes are the same as compress2's.
class BlockDeflater
{
public:
    BlockDeflater()
    {
        if (deflateInit(&m_stream, CompressionLevel) != Z_OK)
            throw stdext::exception("compressing a block failed");
    }
    ~BlockDeflater() { deflateEnd(&m_stream); }
    // A copy would share the zlib state behind the stream, and both destructors would then end it.
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    // The compressed size; out holds at least compressBound(size) bytes.
    uLongf compress(uint8_t* out, const uLongf room, const uint8_t* bytes, const uInt size)
    {
        // The reset keeps the compression level and sets total_out back to zero, so the size
        // returned below counts this block alone.
        if (deflateReset(&m_stream) != Z_OK)
            throw stdext::exception("compressing a block failed");
        m_stream.next_in = const_cast<Bytef*>(bytes);
        m_stream.avail_in = size;
        m_stream.next_out = out;
        m_stream.avail_out = static_cast<uInt>(room);
        // All input is offered in one call, so anything but Z_STREAM_END means the block did not
        // fit or the stream failed; there is no second call to continue it.
        if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
            throw stdext::exception("compressing a block failed");
        return m_stream.total_out;
    }

private:
    z_stream m_stream {};
};

// The same for reading: one inflate stream, reset between records. A record is good exactly when
// uncompress would answer Z_OK: its stream ends, whatever follows it.
class BlockInflater
{
public:
    BlockInflater()
    {
        if (inflateInit(&m_stream) != Z_OK)
            throw stdext::exception("unable to inflate");
    }
    ~BlockInflater() { inflateEnd(&m_stream); }
    BlockInflater(const BlockInflater&) = delete;
    BlockInflater& operator=(const BlockInflater&) = delete;

    // Whether the record inflates to a whole stream; inflated is the number of bytes it made.
    bool inflate(uint8_t* out, const uInt room, const uint8_t* bytes, const uInt size, uLongf& inflated)
    {
        inflated = 0;
        if (inflateReset(&m_stream) != Z_OK)
            return false;
        m_stream.next_in = const_cast<Bytef*>(bytes);
        m_stream.avail_in = size;
        m_stream.next_out = out;
        m_stream.avail_out = room;
        // The global qualifier is needed because this method hides zlib's function of the same
        // name. Input that stops early, or output larger than room, ends without Z_STREAM_END and
        // so counts as a bad record.
        const int result = ::inflate(&m_stream, Z_FINISH);
        inflated = m_stream.total_out;
        return result == Z_STREAM_END;
    }

private:
    z_stream m_stream {};
};

} // namespace

void MinimapBlock::updateTile(const size_t index, const MinimapTile& tile)
{
    // The texture shows colours only, so a change of flags or speed alone does not cost a rebuild.
    if (m_tiles[index].color != tile.color)
        m_mustUpdate = true;
    m_tiles[index] = tile;
    m_wasSeen = true;
}

void MinimapBlock::paintTile(const size_t index, const uint8_t color)
{
    m_tiles[index].color = color;
    // Clearing the flags lets a later picture paint the position again, since loadImage skips
    // tiles whose lowest flag bit is set. The speed stays as it was.
    m_tiles[index].flags = 0;
    m_mustUpdate = true;
}

// Takes exactly ByteCount bytes and replaces the whole block, painted and seen tiles alike;
// nothing is merged. The block then counts as seen, so the next save writes it again.
void MinimapBlock::replaceBytes(const uint8_t* bytes)
{
    std::memcpy(m_tiles.data(), bytes, ByteCount);
    m_mustUpdate = true;
    m_wasSeen = true;
}

const TexturePtr& MinimapBlock::getTexture()
{
    if (!m_mustUpdate)
        return m_texture;
    // Cleared before the result is known, so a block without colours remembers its null texture
    // too and is not scanned again on every draw.
    m_mustUpdate = false;
    std::vector<uint8_t> rgba(TileCount * 4);
    bool coloured = false;
    for (size_t i = 0; i < TileCount; ++i) {
        const uint8_t color = m_tiles[i].color;
        // One tile other than 255 is enough to make a texture, and the block's unseen tiles are
        // then drawn black. A block of nothing but 255 has none, and the background fill shows
        // through.
        coloured |= color != 255;
        const uint32_t texel = texelOf(color);
        std::memcpy(&rgba[i * 4], &texel, 4);
    }
    m_texture = coloured ? std::make_shared<Texture>(std::make_shared<Image>(Size(Side, Side), std::move(rgba)))
                         : TexturePtr();
    return m_texture;
}

void Minimap::lock() const
{
    // Taking the lock twice on one thread would spin forever, so code that already holds it calls
    // findBlock or getBlockLocked, never getBlock or readTile.
    while (m_lock.test_and_set(std::memory_order_acquire)) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

void Minimap::init()
{
    lock();
    m_floors.clear();
    // Floors run from 0 to the highest one inclusive, hence the one extra table.
    m_floors.resize(static_cast<size_t>(g_gameConfig.getMapMaxZ()) + 1);
    // The remembered block belonged to the tables just cleared, so its pointer must go with them.
    m_lastWritten = {};
    unlock();
    // Set after the tables exist, because a record may arrive as soon as the hook is in place. It
    // leads to writeTile rather than updateTile, so the map's own records do not invalidate
    // themselves.
    g_map.setMinimapHook([this](const Position& position, const MinimapTile& tile) { writeTile(position, tile); });
}

void Minimap::terminate()
{
    // The hook captures this object, so it is removed before the tables are emptied; no late
    // record can fill them again.
    g_map.setMinimapHook(nullptr);
    clean();
}

void Minimap::clean()
{
    g_map.invalidateMinimapRecords();
    // The blocks die outside the lock: a texture's release must not keep a search spinning.
    std::vector<BlockTable> dropped;
    lock();
    // The replacement has as many floors, all empty, so positions remain valid after a clean and
    // new records can be stored without another init.
    dropped.resize(m_floors.size());
    m_floors.swap(dropped);
    m_lastWritten = {};
    unlock();
}

// Guards every index into m_floors and keeps the coordinates within the range where blockKey is
// unique. A floor is compared with the number of tables, so with no tables nothing is held.
bool Minimap::holds(const Position& position) const
{
    // The tables were made for the configured floors: searches on the pool read no configuration.
    return position.x >= 0 && position.x <= 65535 && position.y >= 0 && position.y <= 65535
        && position.z < m_floors.size();
}

MinimapBlockPtr Minimap::findBlock(const Position& position) const
{
    if (!holds(position))
        return nullptr;
    const BlockTable& table = m_floors[position.z];
    const auto it = table.find(blockKey(position));
    // The answer is a shared pointer, so a block found under the lock outlives its release even if
    // clean drops it from the table.
    return it == table.end() ? nullptr : it->second;
}

MinimapBlockPtr Minimap::getBlockLocked(const Position& position)
{
    if (!holds(position))
        return nullptr;
    // Inserting may move the table's entries, which is why the lock is needed here. The blocks
    // themselves are separate allocations and stay in place, so the pointer in m_lastWritten
    // survives the growth.
    MinimapBlockPtr& block = m_floors[position.z][blockKey(position)];
    if (!block)
        block = std::make_shared<MinimapBlock>();
    return block;
}

MinimapBlockPtr Minimap::getBlock(const Position& position)
{
    // Whoever holds a block may write its tiles.
    g_map.invalidateMinimapRecords();
    lock();
    MinimapBlockPtr block = getBlockLocked(position);
    unlock();
    return block;
}

bool Minimap::hasBlock(const Position& position) const
{
    lock();
    const bool found = findBlock(position) != nullptr;
    unlock();
    return found;
}

size_t Minimap::getBlockCount(const uint8_t floor) const
{
    lock();
    const size_t count = floor < m_floors.size() ? m_floors[floor].size() : 0;
    unlock();
    return count;
}

MinimapTile Minimap::getTile(const Position& position) const
{
    MinimapTile tile;
    readTile(position, tile);
    return tile;
}

bool Minimap::readTile(const Position& position, MinimapTile& tile) const
{
    lock();
    const MinimapBlockPtr block = findBlock(position);
    // The output is assigned in both cases, so a caller never sees what the tile held before the
    // call.
    tile = block ? block->getTile(MinimapBlock::indexOf(position)) : MinimapTile {};
    unlock();
    return block != nullptr;
}

void Minimap::updateTile(const Position& position, const TilePtr& tile)
{
    updateTile(position, Map::minimapRecord(tile));
}

void Minimap::updateTile(const Position& position, const MinimapTile& tile)
{
    // Not the map's own record: the map's tiles no longer know what the minimap holds.
    g_map.invalidateMinimapRecords();
    writeTile(position, tile);
}

[[gnu::always_inline]] inline MinimapBlock& Minimap::writableBlock(const Position& position)
{
    // A description writes its positions floor by floor, column by column: mostly into the block of
    // the record before.
    if (m_lastWritten.block && m_lastWritten.key == blockKey(position) && m_lastWritten.z == position.z) [[likely]]
        return *m_lastWritten.block;
    return reachWritableBlock(position);
}

// Indexes m_floors without a check, so the caller must have asked holds first, as writeTile does.
MinimapBlock& Minimap::reachWritableBlock(const Position& position)
{
    const uint32_t key = blockKey(position);
    const BlockTable& table = m_floors[position.z];
    MinimapBlock* block = nullptr;
    if (const auto it = table.find(key); it != table.end()) {
        block = it->second.get();
    } else {
        // Only the insertion is locked: a search reading the table while it grows would follow
        // entries being moved. No other thread inserts, so the key is still missing once the lock
        // is taken.
        lock();
        MinimapBlockPtr& made = m_floors[position.z][key];
        made = std::make_shared<MinimapBlock>();
        block = made.get();
        unlock();
    }
    m_lastWritten = { block, key, position.z };
    return *block;
}

void Minimap::writeTile(const Position& position, const MinimapTile& tile)
{
    // The default record is what a missing block answers anyway: it makes none.
    if (tile == MinimapTile {} || !holds(position))
        return;
    // Every change of an item on the map lands here. This thread is the only writer of the tables
    // and the tiles, so it reads them without the lock, which it takes to write: most records a
    // description hands over restore what the position already holds, and change nothing.
    MinimapBlock& block = writableBlock(position);
    const size_t index = MinimapBlock::indexOf(position);
    // An unseen block may already hold an equal tile, for instance after painting. The record must
    // still go through updateTile then, as that marks the block seen and lets saveQvmm keep it.
    if (block.wasSeen() && block.getTile(index) == tile)
        return;
    lock();
    block.updateTile(index, tile);
    unlock();
}

void Minimap::draw(const Rect& screenRect, const Position& mapCenter, const float scale, const Color& color)
{
    if (!screenRect.isValid())
        return;

    const Rect oldClip = g_drawPool.getClipRect();
    g_drawPool.setClipRect(screenRect);
    g_drawPool.addFilledRect(screenRect, color);

    const int w = visibleColumns(screenRect, scale);
    const int h = visibleRows(screenRect, scale);
    const float blockPixels = MinimapBlock::Side * scale;
    // Blocks of one pixel or less are not drawn, which also keeps the loops below from advancing
    // by tiny or zero steps.
    if (blockPixels > 1 && mapCenter.isValid()) {
        const int top = mapCenter.y - (h - 1) / 2;
        const int left = mapCenter.x - (w - 1) / 2;
        // The first block starts before the rect by the part of it that is out of view. With a
        // width of 100, scale 3 and centre x 1000, left is 1000 - 16 = 984, blockLeft is 960, and
        // the block begins 24 * 3 = 72 pixels left of the rect.
        const int firstY = screenRect.top() - centringOffset(h, scale, screenRect.height())
            - static_cast<int>((top % MinimapBlock::Side) * scale);
        const int firstX = screenRect.left() - centringOffset(w, scale, screenRect.width())
            - static_cast<int>((left % MinimapBlock::Side) * scale);
        // Near the map's edge top can be negative: for -10 the remainder is -10 too, so blockTop
        // is 0 and firstY moves down by ten tiles. Both must use the same truncating remainder to
        // agree.
        const int blockTop = top - top % MinimapBlock::Side;
        const int blockLeft = left / MinimapBlock::Side * MinimapBlock::Side;
        const int side = static_cast<int>(blockPixels);

        int row = 0;
        // The position advances as a float and is cut to whole pixels only when drawn, so a
        // fractional block size does not add up its rounding from block to block.
        for (float y = static_cast<float>(firstY); y < screenRect.bottom(); y += blockPixels, ++row) {
            const int tileY = blockTop + row * MinimapBlock::Side;
            if (tileY < 0 || tileY > 65535)
                continue;
            int column = 0;
            for (float x = static_cast<float>(firstX); x < screenRect.right(); x += blockPixels, ++column) {
                const int tileX = blockLeft + column * MinimapBlock::Side;
                if (tileX < 0 || tileX > 65535)
                    continue;
                // Held for the lookup alone, so building the texture does not keep searches
                // waiting; the shared pointer keeps the block alive meanwhile.
                lock();
                const MinimapBlockPtr block = findBlock(Position(tileX, tileY, mapCenter.z));
                unlock();
                if (!block)
                    continue;
                if (const TexturePtr& texture = block->getTexture()) {
                    g_drawPool.addTexturedRect(Rect(static_cast<int>(x), static_cast<int>(y), side, side), texture,
                        Rect(0, 0, MinimapBlock::Side, MinimapBlock::Side));
                }
            }
        }
    }

    g_drawPool.setClipRect(oldClip);
}

Point Minimap::getTilePoint(
    const Position& position, const Rect& screenRect, const Position& mapCenter, const float scale) const
{
    if (!screenRect.isValid() || position.z != mapCenter.z)
        return { -1, -1 };
    const int w = visibleColumns(screenRect, scale);
    const int h = visibleRows(screenRect, scale);
    const int half = static_cast<int>(scale * 0.5);
    // Gives the middle of the tile, not its corner. With 33 columns, scale 3, a rect starting at 0
    // and centre x 1000, tile 1002 lies at (16 + 2) * 3 + 1 = 55.
    const int x = static_cast<int>(((w - 1) / 2 + position.x - mapCenter.x) * scale) + screenRect.left() + half
        - centringOffset(w, scale, screenRect.width());
    const int y = static_cast<int>(((h - 1) / 2 + position.y - mapCenter.y) * scale) + screenRect.top() + half
        - centringOffset(h, scale, screenRect.height());
    return { x, y };
}

Position Minimap::getTilePosition(
    const Point& point, const Rect& screenRect, const Position& mapCenter, const float scale) const
{
    if (!screenRect.isValid())
        return {};
    const int w = visibleColumns(screenRect, scale);
    const int h = visibleRows(screenRect, scale);
    // The inverse of getTilePoint: in its example pixel 55 gives 1000 - 16 + 55 / 3 = 1002, the
    // fraction being cut off. The result is not limited to the map here.
    const int x = mapCenter.x - (w - 1) / 2
        + static_cast<int>((centringOffset(w, scale, screenRect.width()) - screenRect.left() + point.x) / scale);
    const int y = mapCenter.y - (h - 1) / 2
        + static_cast<int>((centringOffset(h, scale, screenRect.height()) - screenRect.top() + point.y) / scale);
    return { x, y, mapCenter.z };
}

Rect Minimap::getTileRect(
    const Position& position, const Rect& screenRect, const Position& mapCenter, const float scale) const
{
    if (!screenRect.isValid() || position.z != mapCenter.z)
        return { 0, 0, -1, -1 };
    // The square has the side of a sprite at this scale, not of one minimap tile. With a sprite
    // size of 32 and scale 3 it is 96 pixels wide and starts 47 pixels left of the tile's middle.
    const int side = static_cast<int>(g_gameConfig.getSpriteSize() * scale);
    Rect rect(0, 0, side, side);
    const Point point = getTilePoint(position, screenRect, mapCenter, scale);
    rect.moveTo(point.x - (side - 1) / 2, point.y - (side - 1) / 2);
    return rect;
}

bool Minimap::loadImage(const std::string& fileName, const Position& topLeft, float colorFactor)
{
    g_map.invalidateMinimapRecords();
    // A factor of 0.01 or less, zero and negative values included, means the colours are taken
    // unchanged.
    if (colorFactor <= 0.01f)
        colorFactor = 1.0f;
    try {
        const ImagePtr image = Image::load(fileName);
        const int bpp = image->getBpp();
        if (bpp != 4)
            throw stdext::exception("image '{}' is not RGBA", fileName);
        const uint8_t* pixels = image->getPixelData();
        const auto scaled = [colorFactor](const uint8_t channel) {
            return static_cast<uint8_t>(static_cast<int>(channel / 255.0f * colorFactor * 255.0f) % 256);
        };
        for (int i = 0; i < image->getHeight(); ++i) {
            for (int j = 0; j < image->getWidth(); ++j) {
                const uint8_t* pixel = pixels + (static_cast<size_t>(i) * image->getWidth() + j) * 4;
                if (pixel[3] == 0)
                    continue;
                const uint8_t color = paletteIndex(scaled(pixel[0]), scaled(pixel[1]), scaled(pixel[2]));
                // Compared after scaling and rounding to the palette, so the neighbours of the
                // left-out colour vanish too: at factor 1, #4020e0 also has the index 40.
                if (color == TransparentPaint)
                    continue;
                const Position position(topLeft.x + j, topLeft.y + i, topLeft.z);
                // Locked anew for each pixel, so a large picture lets searches in between. Pixels
                // that fall outside the map get a null block and are dropped.
                lock();
                if (const MinimapBlockPtr block = getBlockLocked(position)) {
                    const size_t index = MinimapBlock::indexOf(position);
                    if ((block->getTile(index).flags & 1) == 0)
                        block->paintTile(index, color);
                }
                unlock();
            }
        }
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load QVMM minimap: {}", e.what());
        return false;
    }
}

void Minimap::saveImage(const std::string&, const Rect&) { }

bool Minimap::loadQvmm(const std::string& fileName)
{
    g_map.invalidateMinimapRecords();
    try {
        const FileStreamPtr file = g_resources.openFile(fileName);
        if (!file)
            throw stdext::exception("unable to open file");
        file->cache();

        char signature[4];
        if (file->read(signature, 1, 4) != 4 || std::memcmp(signature, Signature, 4) != 0)
            throw stdext::exception("invalid QVMM file");
        const uint16_t start = file->getU16();
        if (file->getU16() != Version)
            throw stdext::exception("QVMM version not supported");
        file->getU32();
        file->getString();
        // The header names where the records begin, so the reading does not depend on the length
        // of the description before them.
        file->seek(start);

        std::vector<uint8_t> compressed;
        std::array<uint8_t, MinimapBlock::ByteCount> tiles;
        BlockInflater inflater;
        const uint8_t maxZ = g_gameConfig.getMapMaxZ();
        while (true) {
            const uint16_t x = file->getU16();
            const uint16_t y = file->getU16();
            const uint8_t z = file->getU8();
            // A floor above the configured ones ends the load as well. saveQvmm writes floors in
            // ascending order, so no record of a usable floor follows it in such a file.
            if ((x == EndCoordinate && y == EndCoordinate && z == EndFloor) || z > maxZ)
                break;
            const Position origin(x, y, z);
            // Called before the lock below, since getBlock takes it itself. If the record proves
            // damaged, a block made here stays default and unseen, and a save skips it.
            const MinimapBlockPtr block = getBlock(origin);
            const uint16_t size = file->getU16();
            compressed.resize(size);
            // A short read leaves the buffer as the last record had it: the record is cut short.
            if (size > 0 && file->read(compressed.data(), size) != 1)
                throw stdext::exception("the block at ({}, {}, {}) is cut short", x, y, z);
            uLongf inflated = 0;
            const bool whole
                = inflater.inflate(tiles.data(), static_cast<uInt>(tiles.size()), compressed.data(), size, inflated);
            // A stream that ends properly but is too short is refused too, because the rest of the
            // buffer would still hold the previous record's tiles.
            if (!whole || inflated != MinimapBlock::ByteCount) {
                // The blocks before it are good; a damaged record ends the file but not the load.
                g_logger.warning("Failed to load QVMM minimap: the block at ({}, {}, {}) does not inflate to {} bytes, "
                                 "the rest of the file is skipped",
                    x, y, z, MinimapBlock::ByteCount);
                break;
            }
            // Inflating is done by now, so searches wait for one copy of the block at most.
            lock();
            if (block)
                block->replaceBytes(tiles.data());
            unlock();
        }
        return true;
    } catch (const std::exception& e) {
        // Blocks read before the exception stay in the tables although the answer is false.
        g_logger.error("Failed to load QVMM minimap: {}", e.what());
        return false;
    }
}

void Minimap::saveQvmm(const std::string& fileName)
{
    try {
        const FileStreamPtr file = g_resources.createFile(fileName);
        if (!file)
            throw stdext::exception("unable to create file");
        // Built in memory and written at once by the flush: a record is six small writes.
        file->cache();
        file->write(Signature, 4);
        // Holds the place of the records' offset, which is known only after the description is
        // written; the seek to 4, just past the signature, comes back to fill it in.
        file->addU16(0);
        file->addU16(Version);
        file->addU32(0);
        file->addString(Description);
        const uint32_t start = file->tell();
        file->seek(4);
        file->addU16(static_cast<uint16_t>(start));
        file->seek(start);

        std::vector<uint8_t> compressed(compressBound(MinimapBlock::ByteCount));
        BlockDeflater deflater;
        // Only the logic thread writes tiles, so its reads need no lock; the table is copied under it.
        std::vector<std::pair<uint32_t, MinimapBlockPtr>> blocks;
        for (size_t z = 0; z < m_floors.size(); ++z) {
            lock();
            // The copied shared pointers let the slow compression run without the lock. A table's
            // order is arbitrary, which is harmless as each record carries its own position.
            blocks.assign(m_floors[z].begin(), m_floors[z].end());
            unlock();
            for (const auto& [key, block] : blocks) {
                // Blocks that were only painted or merely created are left out; painted tiles are
                // saved only when their block was also seen.
                if (!block->wasSeen())
                    continue;
                const uLongf size = deflater.compress(
                    compressed.data(), compressed.size(), block->getBytes(), MinimapBlock::ByteCount);
                // The cast drops the row part, since 1024 * 64 is exactly 65536. Key 15375 times
                // 64 is 984000, whose low 16 bits are 960, or 15 * 64; the line below gets 960 for
                // y from 15375 / 1024 = 15.
                file->addU16(static_cast<uint16_t>(key * MinimapBlock::Side));
                file->addU16(static_cast<uint16_t>((key / 1024) * MinimapBlock::Side));
                file->addU8(static_cast<uint8_t>(z));
                // The worst case for 12288 bytes is only slightly larger than the input, so the
                // size always fits 16 bits.
                file->addU16(static_cast<uint16_t>(size));
                file->write(compressed.data(), static_cast<uint32_t>(size));
            }
        }
        file->addU16(EndCoordinate);
        file->addU16(EndCoordinate);
        file->addU8(EndFloor);
        file->flush();
        file->close();
    } catch (const std::exception& e) {
        g_logger.error("Failed to save QVMM minimap: {}", e.what());
    }
}
