// Pre-rendered pictures of the world (g_satelliteMap): chunk files of 512 x 512 pixels, each an
// LZMA-packed BMP, that cover square parts of a floor at three levels of detail. "satellite" chunks
// show the surface floors from above, "minimap" chunks one floor flat. Lua points it at a folder;
// the minimap widget draws from it. Logic thread only: chunks are read and decoded while the
// widget's pool is built, the first time each becomes visible.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <framework/graphics/declarations.h>
#include <framework/util/color.h>
#include <framework/util/rect.h>

#include <client/core/position.h>

class SatelliteMap
{
public:
    static constexpr int ChunkPixels = 512;
    // What one chunk file may unpack to at most, and what the decoder may hold for its dictionary.
    static constexpr uint64_t DecoderMemoryLimit = 0x4000000;
    static constexpr size_t MaxDecompressedSize = 0x4000800;
    static constexpr int MaxBmpSide = 4096;

    // One chunk file found by a folder scan; x and y count 32 tiles.
    struct ChunkFile
    {
        int lod { 0 };
        int x { 0 };
        int y { 0 };
        int floor { 0 };
        std::string path;
        bool satellite { false };
    };

    struct ChunkKey
    {
        int lod { 0 };
        int x { 0 };
        int y { 0 };
        int floor { 0 };
        bool operator==(const ChunkKey&) const = default;
    };

    // The coarse level drawn first and the fine one drawn over it; equal at the smallest scales.
    struct Levels
    {
        int coarse { 64 };
        int fine { 64 };
    };

    void clear();
    // clear(), then every floor of the folder.
    int loadDirectory(const std::string& dir);
    // The chunks of the floors first .. last found in the folder, each added once; the number added.
    int loadFloors(const std::string& dir, int firstFloor, int lastFloor);
    void scanChunkFiles(const std::string& dir);

    bool hasChunksForFloor(int floor) const;
    // Whether any floor from this one down to the ground floor has satellite chunks; never above it.
    bool hasChunksForView(int floor) const;
    bool hasMinimapChunksForFloor(int floor) const;

    // Into the calling thread's pool: the ground floor up to the centre's floor, the lower ones at the
    // given opacity, each coarse then fine.
    void draw(const Rect& screenRect, const Position& mapCenter, float scale, const Color& color, float floorOpacity);
    // The centre's floor from the minimap chunks alone.
    void drawMinimapChunks(const Rect& screenRect, const Position& mapCenter, float scale, const Color& color);

    // Null with a logged reason when the file cannot be read, unpacked or decoded, or is no chunk.
    TexturePtr loadChunkTexture(const std::string& path);
    // The BMP held after the 32-byte head of a chunk file; empty with a logged reason on failure.
    static std::vector<uint8_t> decompressLzma(std::string_view bytes);
    // An RGBA image of a 24- or 32-bit BMP; null with a logged reason on failure.
    static ImagePtr decodeBmp(const std::vector<uint8_t>& bytes);

    // False for a name that is no chunk of a known kind, level and floor.
    static bool parseChunkFileName(std::string_view name, ChunkFile& file);
    static Levels levelsForScale(float scale);

    const std::vector<ChunkFile>& getChunkFiles() const { return m_chunkFiles; }
    size_t getChunkCount() const { return m_chunks.size(); }
    size_t getMinimapChunkCount() const { return m_minimapChunks.size(); }

private:
    struct ChunkKeyHash
    {
        size_t operator()(const ChunkKey& key) const;
    };
    struct ChunkEntry
    {
        std::string path;
        TexturePtr texture;
        // Loading failed once: the chunk is not tried again until clear().
        bool failed { false };
    };
    using ChunkMap = std::unordered_map<ChunkKey, ChunkEntry, ChunkKeyHash>;
    using ChunkIndex = std::unordered_map<int, std::vector<ChunkKey>>;

    static int indexKey(const int floor, const int lod) { return floor * 100 + lod; }
    static bool indexHasFloor(const ChunkIndex& index, int floor);
    void drawFloor(ChunkMap& chunks, const ChunkIndex& index, const Rect& screenRect, const Position& mapCenter,
        int floor, float scale, std::string_view failure);
    void drawLevel(ChunkMap& chunks, const std::vector<ChunkKey>& keys, const Rect& screenRect,
        const Position& mapCenter, float scale, std::string_view failure);

    ChunkMap m_chunks;
    ChunkIndex m_index;
    ChunkMap m_minimapChunks;
    ChunkIndex m_minimapIndex;
    std::vector<ChunkFile> m_chunkFiles;
    std::string m_scannedFolder;
};

extern SatelliteMap g_satelliteMap;
