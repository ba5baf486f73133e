/*
 * Indexes a folder of packed map pictures by file name and draws the visible ones around a map
 * position. Loading a folder reads names only: they go through the scanned list into two pairs of
 * chunk map and index, one for satellite and one for minimap chunks. Drawing picks levels of
 * detail from the scale, walks the index for each and takes the texture from the map. On a miss
 * the file is read, unpacked, decoded and kept in its entry, or the entry is marked failed.
 * Nothing is drawn until loadFloors has filled the pairs.
 */
#include "satellitemap.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include <lzma.h>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texture.h>
#include <framework/stdext/exception.h>

#include <client/core/gameconfig.h>

SatelliteMap g_satelliteMap;

namespace {

constexpr std::string_view ChunkEnding = ".bmp.lzma";
// The part of a chunk file in front of its LZMA stream, and the stream's own header: properties,
// dictionary size and the unpacked size, which the writer does not always fill in.
constexpr size_t HeadBytes = 32;
constexpr size_t LzmaHeaderBytes = 13;
// One properties byte and four dictionary bytes come first, so the size field covers bytes 5 to 12
// of the 13.
constexpr size_t LzmaSizeOffset = 5;
constexpr size_t OutputStep = 64 * 1024;
// Only a reservation, not a limit: 1,048,576 bytes of 32-bit pixels plus room for headers, so a
// usual chunk unpacks without moving the buffer.
constexpr size_t ExpectedOutput = 512 * 512 * 4 + 2048;

constexpr size_t BmpHeaderBytes = 54;
// The plain headers plus three 4-byte colour masks: 54 + 12.
constexpr size_t BmpMaskedHeaderBytes = 66;
constexpr uint32_t BmpPlain = 0;
constexpr uint32_t BmpBitFields = 3;

constexpr Color SeaColour = Color::from8bit(39, 76, 165);
constexpr double MaxDrawnSide = 1 << 24;

// Little-endian, like the readers below. None of them checks bounds: the caller must have tested
// the size first.
uint16_t u16At(const std::vector<uint8_t>& bytes, const size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t u32At(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8
        | static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint32_t u32At(const std::vector<uint8_t>& bytes, const size_t offset)
{
    return u32At(bytes.data() + offset);
}

// One bit-field channel of a pixel; a channel without bits reads 0.
uint8_t maskedChannel(const uint32_t pixel, const uint32_t mask)
{
    // Without this the shift below would be by 32, the count of trailing zeros of 0, which is
    // undefined for a 32-bit value.
    if (mask == 0)
        return 0;
    // Pixel 0x12345678 with mask 0x00ff0000 leaves 0x00340000, and the shift by 16 gives 0x34.
    return static_cast<uint8_t>((pixel & mask) >> std::countr_zero(mask));
}

// A number of the name followed by "-"; moves past both.
bool takeNumber(std::string_view& rest, int& value)
{
    // A leading minus belongs to the number, so "-3-5-" yields -3 and leaves "5-". The text stays
    // untouched on failure, but the value may already be written.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (error != std::errc() || end == rest.data() + rest.size() || *end != '-')
        return false;
    rest.remove_prefix(static_cast<size_t>(end - rest.data()) + 1);
    return true;
}

} // namespace

size_t SatelliteMap::ChunkKeyHash::operator()(const ChunkKey& key) const
{
    uint64_t seed = static_cast<uint64_t>(static_cast<int64_t>(key.lod));
    // The shifts of the running seed make the order of the fields count, so swapping x and y
    // normally gives another hash. Equal hashes do no harm, as the map still compares whole keys.
    for (const int value : { key.x, key.y, key.floor })
        seed ^= static_cast<uint64_t>(static_cast<int64_t>(value)) + 0x9e3779b9u + (seed << 6) + (seed >> 2);
    return static_cast<size_t>(seed);
}

void SatelliteMap::clear()
{
    m_chunks.clear();
    m_index.clear();
    m_minimapChunks.clear();
    m_minimapIndex.clear();
    m_chunkFiles.clear();
    // Forgetting the folder makes the next scan read the disk again. If the name stayed, loading
    // the same folder would find the emptied list and add nothing.
    m_scannedFolder.clear();
}

int SatelliteMap::loadDirectory(const std::string& dir)
{
    clear();
    return loadFloors(dir, 0, 15);
}

// Takes names such as "satellite-16-31-32-7-a.bmp.lzma": kind, level 16, x 31, y 32, floor 7. The
// dash after the floor is required, so "...-7.bmp.lzma" is refused. The result is built in a
// local, so the caller's record changes only on success.
bool SatelliteMap::parseChunkFileName(const std::string_view name, ChunkFile& file)
{
    // The ending may stand anywhere in the name, not just at its end.
    if (name.find(ChunkEnding) == std::string_view::npos)
        return false;
    const size_t kindLength = std::min(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), name.size());
    if (kindLength == 0 || kindLength > 15 || kindLength == name.size() || name[kindLength] != '-')
        return false;
    const std::string_view kind = name.substr(0, kindLength);
    std::string_view rest = name.substr(kindLength + 1);
    ChunkFile parsed;
    if (!takeNumber(rest, parsed.lod) || !takeNumber(rest, parsed.x) || !takeNumber(rest, parsed.y)
        || !takeNumber(rest, parsed.floor))
        return false;
    if (kind != "satellite" && kind != "minimap")
        return false;
    if (parsed.lod != 16 && parsed.lod != 32 && parsed.lod != 64)
        return false;
    if (parsed.floor < 0 || parsed.floor > 15)
        return false;
    parsed.satellite = kind == "satellite";
    // The name holds no folder, so the caller's path is carried over the move; the scan fills it
    // in afterwards.
    parsed.path = file.path;
    file = std::move(parsed);
    return true;
}

void SatelliteMap::scanChunkFiles(const std::string& dir)
{
    // A folder is listed once. Files put there later stay unseen until clear() or a scan of
    // another folder.
    if (dir == m_scannedFolder)
        return;
    m_chunkFiles.clear();
    m_scannedFolder = dir;
    for (const std::string& name : g_resources.listDirectoryFiles(dir)) {
        ChunkFile file;
        if (!parseChunkFileName(name, file))
            continue;
        file.path = dir + "/" + name;
        m_chunkFiles.push_back(std::move(file));
    }
    g_logger.debug("SatelliteMap: scanned {} chunk files from '{}'", m_chunkFiles.size(), dir);
}

int SatelliteMap::loadFloors(const std::string& dir, const int firstFloor, const int lastFloor)
{
    // This must come before the scan, which overwrites m_scannedFolder. Chunks of two folders
    // would otherwise mix under the same keys.
    if (dir != m_scannedFolder) {
        m_chunks.clear();
        m_index.clear();
        m_minimapChunks.clear();
        m_minimapIndex.clear();
    }
    scanChunkFiles(dir);
    int added = 0;
    for (const ChunkFile& file : m_chunkFiles) {
        if (file.floor < firstFloor || file.floor > lastFloor)
            continue;
        ChunkMap& chunks = file.satellite ? m_chunks : m_minimapChunks;
        ChunkIndex& index = file.satellite ? m_index : m_minimapIndex;
        const ChunkKey key { file.lod, file.x, file.y, file.floor };
        // A known key keeps its entry, with its texture or failed mark, and is not indexed twice,
        // which would draw it twice. After floors 7 to 7, a call for 0 to 7 adds only 0 to 6. Of
        // two files with the same key the first listed wins.
        if (!chunks.try_emplace(key, ChunkEntry { file.path, nullptr, false }).second)
            continue;
        index[indexKey(file.floor, file.lod)].push_back(key);
        ++added;
    }
    if (added > 0)
        g_logger.debug("SatelliteMap: indexed {} chunks (floors {}-{}) from '{}'", added, firstFloor, lastFloor, dir);
    return added;
}

bool SatelliteMap::indexHasFloor(const ChunkIndex& index, const int floor)
{
    // Asking for the key is enough: a list is created only when a chunk is pushed into it, so none
    // is empty. Floor 7 at level 32 has key 732; levels stay below 100, so keys of different
    // floors never meet.
    return std::ranges::any_of(
        std::initializer_list<int> { 16, 32, 64 }, [&](const int lod) { return index.contains(indexKey(floor, lod)); });
}

bool SatelliteMap::hasChunksForFloor(const int floor) const
{
    return indexHasFloor(m_index, floor);
}

bool SatelliteMap::hasChunksForView(const int floor) const
{
    const int ground = g_gameConfig.getMapSeaFloor();
    if (floor > ground)
        return false;
    // Larger z lies deeper. These are the floors draw() goes through, so the answer tells whether
    // it has chunks to show from here.
    for (int z = std::max(floor, 0); z <= ground; ++z) {
        if (hasChunksForFloor(z))
            return true;
    }
    return false;
}

bool SatelliteMap::hasMinimapChunksForFloor(const int floor) const
{
    return indexHasFloor(m_minimapIndex, floor);
}

SatelliteMap::Levels SatelliteMap::levelsForScale(const float scale)
{
    // Scale is screen pixels per tile, so this is tiles per pixel. Scale 4 gives 0.25 and levels
    // 32 then 16; scale 1 gives 1 and levels 64 then 32; scale 0.5 gives 2 and level 64 for both.
    const float tileSpan = 1.0f / scale;
    Levels levels;
    levels.fine = tileSpan <= 0.5f ? 16 : tileSpan <= 1.0f ? 32 : 64;
    levels.coarse = tileSpan <= 0.5f ? 32 : 64;
    return levels;
}

void SatelliteMap::draw(
    const Rect& screenRect, const Position& mapCenter, const float scale, const Color& color, const float floorOpacity)
{
    if (!screenRect.isValid() || m_chunks.empty())
        return;
    // The clip rectangle belongs to the shared pool, so it is put back at the end. An early return
    // added in between would have to restore it too.
    const Rect oldClip = g_drawPool.getClipRect();
    g_drawPool.setClipRect(screenRect);
    const int ground = g_gameConfig.getMapSeaFloor();
    Color background = mapCenter.z == ground ? SeaColour : Color::black;
    // Only the alpha of the given colour is used, and only here: the chunks themselves are drawn
    // without it.
    background.setAlpha(static_cast<uint8_t>(background.a8() * color.a8() / 255));
    g_drawPool.addFilledRect(screenRect, background);

    if (mapCenter.z <= ground) {
        // Deepest floor first, so that each higher one covers it and the centre's own floor ends
        // on top.
        for (int floor = ground; floor >= mapCenter.z; --floor) {
            const bool lower = floor != mapCenter.z;
            // Written as a negation so that an opacity that is not a number also skips the lower
            // floors.
            if (lower && !(floorOpacity > 0.0f))
                continue;
            const bool faded = lower && floorOpacity < 1.0f;
            if (faded)
                g_drawPool.setOpacity(floorOpacity);
            drawFloor(
                m_chunks, m_index, screenRect, mapCenter, floor, scale, "SatelliteMap: failed to load chunk '{}'");
            // Reset before the next floor, or the centre's floor, which is always drawn at full
            // strength, would inherit the fade.
            if (faded)
                g_drawPool.resetOpacity();
        }
    }
    g_drawPool.setClipRect(oldClip);
}

void SatelliteMap::drawMinimapChunks(
    const Rect& screenRect, const Position& mapCenter, const float scale, const Color& color)
{
    if (!screenRect.isValid() || m_minimapChunks.empty())
        return;
    const Rect oldClip = g_drawPool.getClipRect();
    g_drawPool.setClipRect(screenRect);
    Color background = mapCenter.z == g_gameConfig.getMapSeaFloor() ? SeaColour : Color::black;
    background.setAlpha(static_cast<uint8_t>(background.a8() * color.a8() / 255));
    g_drawPool.addFilledRect(screenRect, background);
    // No ground check here: floors below the ground are drawn as well, and no other floor shows
    // through.
    drawFloor(m_minimapChunks, m_minimapIndex, screenRect, mapCenter, mapCenter.z, scale,
        "SatelliteMap: failed to load minimap chunk '{}'");
    g_drawPool.setClipRect(oldClip);
}

// The map and the index must be of the same pair. The failure text needs one placeholder, for the
// chunk's path.
void SatelliteMap::drawFloor(ChunkMap& chunks, const ChunkIndex& index, const Rect& screenRect,
    const Position& mapCenter, const int floor, const float scale, const std::string_view failure)
{
    const Levels levels = levelsForScale(scale);
    // The coarse level goes underneath, so where a fine chunk is absent or fails to load the
    // coarse picture stays visible.
    if (const auto it = index.find(indexKey(floor, levels.coarse)); it != index.end())
        drawLevel(chunks, it->second, screenRect, mapCenter, scale, failure);
    if (levels.fine == levels.coarse)
        return;
    if (const auto it = index.find(indexKey(floor, levels.fine)); it != index.end())
        drawLevel(chunks, it->second, screenRect, mapCenter, scale, failure);
}

void SatelliteMap::drawLevel(ChunkMap& chunks, const std::vector<ChunkKey>& keys, const Rect& screenRect,
    const Position& mapCenter, const float scale, const std::string_view failure)
{
    const double centreX = (screenRect.left() + screenRect.right()) / 2;
    const double centreY = (screenRect.top() + screenRect.bottom()) / 2;
    for (const ChunkKey& key : keys) {
        // A chunk of level L spans L x 16 tiles. File names may carry any coordinates: the
        // arithmetic runs in doubles and squares far off the screen are dropped before any cast.
        const double side = std::ceil(key.lod * 0.03125 * ChunkPixels * scale);
        // At a zoom far past any a module sets the square no longer fits the screen's integers.
        if (!(side <= MaxDrawnSide))
            continue;
        // With x 1000, a centre at tile 32100, scale 2 and a screen centre of 400, left is (32000
        // - 32100) * 2 + 400 = 200; a level 32 chunk is 1024 wide there. Rounding the corner down
        // and the side up lets neighbours overlap by a pixel rather than leave a gap.
        const double left = std::floor((key.x * 32.0 - mapCenter.x) * scale + centreX);
        const double top = std::floor((key.y * 32.0 - mapCenter.y) * scale + centreY);
        // What passes touches the screen and has a bounded side, so the casts below fit an int.
        if (left > screenRect.right() || top > screenRect.bottom() || left + side <= screenRect.left()
            || top + side <= screenRect.top())
            continue;
        const Rect dest(static_cast<int>(left), static_cast<int>(top), static_cast<int>(side), static_cast<int>(side));
        const auto it = chunks.find(key);
        if (it == chunks.end())
            continue;
        ChunkEntry& entry = it->second;
        // Loading happens inside the draw, so a chunk's first appearance pays for reading and
        // decoding. The texture then stays until the maps are cleared.
        if (!entry.texture) {
            if (entry.failed)
                continue;
            entry.texture = loadChunkTexture(entry.path);
            if (!entry.texture) {
                entry.failed = true;
                // The format text arrives as a parameter and cannot be checked at compile time,
                // hence the runtime wrapper.
                g_logger.warning(fmt::runtime(failure), entry.path);
                continue;
            }
        }
        g_drawPool.addTexturedRect(dest, entry.texture, Rect(0, 0, ChunkPixels, ChunkPixels));
    }
}

TexturePtr SatelliteMap::loadChunkTexture(const std::string& path)
{
    std::string bytes;
    // A read error must not leave the draw loop, where it would skip the remaining chunks and the
    // restoring of the clip rectangle.
    try {
        bytes = g_resources.readFileContents(path);
    } catch (const std::exception& e) {
        g_logger.warning("SatelliteMap: cannot read '{}': {}", path, e.what());
        return nullptr;
    }
    const std::vector<uint8_t> bmp = decompressLzma(bytes);
    if (bmp.empty())
        return nullptr;
    const ImagePtr image = decodeBmp(bmp);
    if (!image)
        return nullptr;
    // decodeBmp accepts sides up to 4096, but drawLevel always takes a 512 x 512 source rectangle
    // from the texture.
    if (image->getWidth() != ChunkPixels || image->getHeight() != ChunkPixels) {
        g_logger.error("SatelliteMap: chunk '{}' has unexpected size {}x{} (expected 512x512), skipping", path,
            image->getWidth(), image->getHeight());
        return nullptr;
    }
    return std::make_shared<Texture>(image);
}

std::vector<uint8_t> SatelliteMap::decompressLzma(const std::string_view bytes)
{
    // At least 32 + 13 + 1 = 46 bytes, which also keeps the header patch below inside the buffer.
    if (bytes.size() < HeadBytes + LzmaHeaderBytes + 1)
        return {};
    std::vector<uint8_t> input(bytes.begin() + HeadBytes, bytes.end());
    // Eight 0xff bytes mean "size unknown" in this format: the decoder then runs to the stream's
    // end marker instead of relying on the stored size. The patch is why the input is copied.
    std::memset(input.data() + LzmaSizeOffset, 0xff, 8);

    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret init = lzma_alone_decoder(&stream, DecoderMemoryLimit);
    if (init != LZMA_OK) {
        if (init == LZMA_MEMLIMIT_ERROR)
            g_logger.warning("SatelliteMap: LZMA decoder init failed: memory limit exceeded");
        else
            g_logger.warning("SatelliteMap: failed to init LZMA decoder");
        lzma_end(&stream);
        return {};
    }

    std::vector<uint8_t> output;
    output.reserve(ExpectedOutput);
    stream.next_in = input.data();
    stream.avail_in = input.size();
    size_t produced = 0;
    while (true) {
        // One byte past the limit is room enough to see that a stream goes beyond it.
        const size_t step = std::min(OutputStep, MaxDecompressedSize + 1 - produced);
        output.resize(produced + step);
        // Set anew on each pass, as the resize may have moved the buffer.
        stream.next_out = output.data() + produced;
        stream.avail_out = step;
        // Once the input is used up, LZMA_FINISH says no more will come. A cut-off stream then
        // ends in an error result instead of looping forever.
        const lzma_ret result = lzma_code(&stream, stream.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
        // Adds what was really written: a step of 65536 with 536 bytes left over counts 65000.
        produced += step - stream.avail_out;
        // Tested before the end of the stream, so one that ends just past the limit is refused
        // too. It also keeps the next step at one byte or more.
        if (produced > MaxDecompressedSize) {
            g_logger.warning("SatelliteMap: decompressed size exceeds limit, aborting '{}'", "chunk");
            lzma_end(&stream);
            return {};
        }
        if (result == LZMA_STREAM_END) {
            output.resize(produced);
            lzma_end(&stream);
            return output;
        }
        if (result != LZMA_OK) {
            g_logger.warning("SatelliteMap: LZMA decompression error ({})", static_cast<int>(result));
            lzma_end(&stream);
            return {};
        }
    }
}

ImagePtr SatelliteMap::decodeBmp(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < BmpHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M') {
        g_logger.warning("SatelliteMap: not a BMP picture ({} bytes)", bytes.size());
        return nullptr;
    }
    const uint32_t dataOffset = u32At(bytes, 10);
    const uint32_t width = u32At(bytes, 18);
    // The sign gives the row order. Widening before std::abs keeps the lowest 32-bit value from
    // overflowing.
    const auto height = static_cast<int64_t>(static_cast<int32_t>(u32At(bytes, 22)));
    const uint16_t bitsPerPixel = u16At(bytes, 28);
    const uint32_t compression = u32At(bytes, 30);
    const int64_t rows = std::abs(height);
    if (width < 1 || width > MaxBmpSide || height == 0 || rows > MaxBmpSide) {
        g_logger.warning("SatelliteMap: BMP size {}x{} out of range", width, height);
        return nullptr;
    }
    if (bitsPerPixel != 24 && bitsPerPixel != 32) {
        g_logger.warning("SatelliteMap: unsupported BMP depth of {} bits", bitsPerPixel);
        return nullptr;
    }
    if (compression != BmpPlain && compression != BmpBitFields) {
        g_logger.warning("SatelliteMap: unsupported BMP compression {}", compression);
        return nullptr;
    }
    const bool bitFields = compression == BmpBitFields;
    if (bitFields && bitsPerPixel != 32) {
        g_logger.warning("SatelliteMap: BI_BITFIELDS only supported for 32-bpp");
        return nullptr;
    }
    if (bitFields && bytes.size() < BmpMaskedHeaderBytes) {
        g_logger.warning("SatelliteMap: truncated BMP: {} bytes hold no bit masks", bytes.size());
        return nullptr;
    }
    const uint64_t pixelBytes = bitsPerPixel / 8;
    // Rows are padded to four bytes: five 24-bit pixels take 15, stored as 16.
    const uint64_t rowBytes = (width * pixelBytes + 3) & ~uint64_t { 3 };
    // The loops below read without checks and rely on this test. In 64 bits the product cannot
    // overflow, with both sides capped at 4096.
    if (dataOffset >= bytes.size() || dataOffset + rowBytes * static_cast<uint64_t>(rows) > bytes.size()) {
        g_logger.warning("SatelliteMap: truncated BMP: {} bytes, the pixels need {} from offset {}", bytes.size(),
            rowBytes * static_cast<uint64_t>(rows), dataOffset);
        return nullptr;
    }

    const uint32_t redMask = bitFields ? u32At(bytes, 54) : 0;
    const uint32_t greenMask = bitFields ? u32At(bytes, 58) : 0;
    const uint32_t blueMask = bitFields ? u32At(bytes, 62) : 0;
    // Alpha gets the bits the colours leave: masks for the low three bytes leave 0xff000000. If
    // none are left, the pixels become opaque.
    const uint32_t alphaMask = ~(redMask | greenMask | blueMask);
    const bool bottomUp = height > 0;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(rows) * 4);
    for (int64_t row = 0; row < rows; ++row) {
        const uint8_t* source = bytes.data() + dataOffset + static_cast<size_t>(row) * rowBytes;
        // With a positive height the file starts with the bottom row: of 512 rows, row 0 goes to
        // 511.
        const int64_t imageRow = bottomUp ? rows - 1 - row : row;
        uint8_t* target = rgba.data() + static_cast<size_t>(imageRow) * width * 4;
        if (bitFields) {
            for (uint32_t x = 0; x < width; ++x, source += 4, target += 4) {
                const uint32_t pixel = u32At(source);
                target[0] = maskedChannel(pixel, redMask);
                target[1] = maskedChannel(pixel, greenMask);
                target[2] = maskedChannel(pixel, blueMask);
                target[3] = alphaMask == 0 ? 255 : maskedChannel(pixel, alphaMask);
            }
        } else if (bitsPerPixel == 32) {
            for (uint32_t x = 0; x < width; ++x, source += 4, target += 4) {
                // The file stores blue, green, red; the image wants red first.
                target[0] = source[2];
                target[1] = source[1];
                target[2] = source[0];
                target[3] = source[3];
            }
        } else {
            for (uint32_t x = 0; x < width; ++x, source += 3, target += 4) {
                target[0] = source[2];
                target[1] = source[1];
                target[2] = source[0];
                target[3] = 255;
            }
        }
    }
    return std::make_shared<Image>(Size(static_cast<int>(width), static_cast<int>(rows)), std::move(rgba));
}
