// The places and records of the game's positional sounds: a tile position as the game layer hands
// it to the sound code, the history of positional plays, and the debug snapshot that scripts read
// of the whole sound system. Plain values, made and read on the logic thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <framework/util/point.h>

// A tile of the game map (x, y and floor z). The game layer decides whether a position is valid
// and says so here, since only it knows the map's bounds.
struct TilePosition
{
    int32_t x { 65535 };
    int32_t y { 65535 };
    uint8_t z { 255 };
    bool valid { false };

    bool operator==(const TilePosition&) const = default;
    template <typename H> friend H AbslHashValue(H hash, const TilePosition& position)
    {
        return H::combine(std::move(hash), position.x, position.y, position.z);
    }
};

// Euclidean over x and y in tiles; the floors are not compared.
inline double tileDistance(const TilePosition& from, const TilePosition& to)
{
    const double dx = static_cast<double>(to.x) - from.x;
    const double dy = static_cast<double>(to.y) - from.y;
    return std::sqrt(dx * dx + dy * dy);
}

struct SoundChannelDebugInfo
{
    int32_t id { 0 };
    std::string name;
    float gain { 1.0f };
    bool enabled { true };
    int32_t activeSources { 0 };
    float activity { 0 };
};

struct SoundSourceDebugInfo
{
    std::string name;
    std::string channelName;
    std::string kind;
    int32_t channelId { 0 };
    float gain { 0 };
    Point position;
    bool relative { false };
    bool looping { false };
    bool streaming { false };
    bool combined { false };
};

struct SoundItemDebugInfo
{
    uint16_t itemId { 0 };
    uint32_t effectId { 0 };
    uint32_t audioFileId { 0 };
    uint32_t itemCount { 0 };
    float distance { 0 };
    TilePosition position;
    std::string fileName;
};

// One positional play of a protocol sound effect.
struct SoundEventDebugInfo
{
    uint16_t soundEffectId { 0 };
    uint32_t audioFileId { 0 };
    uint8_t soundSource { 0 };
    uint32_t channelId { 0 };
    float gain { 0 };
    float distance { 0 };
    // Milliseconds of the program clock.
    uint64_t timestamp { 0 };
    // Filled in by the snapshot.
    uint32_t ageMs { 0 };
    bool secondary { false };
    TilePosition position;
    std::string fileName;
};

struct SoundDebugSnapshot
{
    bool audioEnabled { false };
    bool debugMode { false };
    int32_t masterVolume { 100 };
    float masterActivity { 0 };
    uint32_t totalSources { 0 };
    std::vector<SoundChannelDebugInfo> channels;
    std::vector<SoundSourceDebugInfo> sources;
    std::vector<SoundItemDebugInfo> items;
    std::vector<SoundEventDebugInfo> events;
};
