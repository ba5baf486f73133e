// The dense map of the map benchmarks that start from the wire: a full map description of 18 x 14 tiles
// on the 8 floors seen from the ground, 60 % of them holding a ground, a common item and a stack of
// coins, and 30 new creatures among them, at client 1098; its thing types (with their sprite file) and
// the bytes, parsed by the protocol's reader into the real map.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/things/spritemanager.h>
#include <client/things/thingtypemanager.h>
#include <framework/core/resourcemanager.h>
#include <framework/net/inputmessage.h>

#include <tools/fixturemaker/datwriter.h>
#include <tools/fixturemaker/fixtureset.h>

#include "../things/benchthings.h"
#include "mapbenchtypes.h"

namespace densemap {

constexpr int Width = 18;
constexpr int Height = 14;
constexpr int Floors = 8;
constexpr int Creatures = 30;
constexpr uint16_t GroundId = 100;
constexpr uint16_t CommonId = 101;
constexpr uint16_t CoinId = 103;
constexpr uint16_t LookType = 1;
inline const Position Centre(1000, 1000, 7);

inline bool filled(const int index)
{
    return (index * 7) % 10 < 6;
}

// Every fortieth filled tile from the eighth on holds a creature too, 30 in all.
inline bool holdsCreature(const int index, const int filledIndex)
{
    return filled(index) && filledIndex % 40 == 7 && filledIndex / 40 < Creatures;
}

inline uint32_t creatureId(const int n)
{
    return 0x40000000u + static_cast<uint32_t>(n);
}

class Writer
{
public:
    void u8(const uint8_t v) { bytes.push_back(v); }
    void u16(const uint16_t v)
    {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(const uint32_t v)
    {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void str(const std::string& text)
    {
        u16(static_cast<uint16_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    std::vector<uint8_t> bytes;
};

// A new creature's record at client 1098 with 16-bit look types and addons.
inline void writeCreature(Writer& out, const int n)
{
    out.u16(0x61);
    out.u32(0); // nothing to remove
    out.u32(creatureId(n));
    out.u8(1); // a monster
    out.str("Rat " + std::to_string(n));
    out.u8(100); // health
    out.u8(static_cast<uint8_t>(n % 4)); // direction
    out.u16(LookType);
    for (const uint8_t colour : { 78, 69, 58, 76 })
        out.u8(colour);
    out.u8(0); // addons
    out.u8(0); // light intensity
    out.u8(0); // light colour
    out.u16(220); // speed
    out.u8(0); // skull
    out.u8(0); // shield
    out.u8(1); // not passable
}

// The description's body after its centre: each filled tile's things and end marker, the empty tiles
// after it counted in the marker's low byte.
inline std::vector<uint8_t> description()
{
    Writer out;
    int skip = -1; // no tile open yet
    int filledCount = 0;
    int creatures = 0;
    for (int i = 0; i < Width * Height * Floors; ++i) {
        if (!filled(i) && skip >= 0 && skip < 255) {
            ++skip;
            continue;
        }
        if (skip >= 0)
            out.u16(static_cast<uint16_t>(0xFF00 | skip));
        if (filled(i)) {
            out.u16(GroundId);
            out.u16(CommonId);
            out.u16(CoinId);
            out.u8(static_cast<uint8_t>(1 + i % 100));
            if (holdsCreature(i, filledCount))
                writeCreature(out, creatures++);
            ++filledCount;
        }
        skip = 0;
    }
    out.u16(static_cast<uint16_t>(0xFF00 | skip));
    return out.bytes;
}

// The types and their sprites on disk and loaded, the game at client 1098; at the end the map is cleaned,
// the files go and the shared types of the other map benchmarks are loaded back.
class Scene
{
public:
    Scene()
    {
        m_folder = benchthings::folder("densemap");
        g_gameConfig.setLastSupportedVersion(2000);
        g_gameConfig.setSpriteSize(32);
        g_game.setClientVersion(1098);
        g_game.setProtocolVersion(1098);
        for (int f = 0; f < Qrv::LastGameFeature; ++f)
            g_game.setFeature(static_cast<Qrv::GameFeature>(f), false);
        fixtures::DatSpec spec;
        spec.format = fixtures::DatFormat::forVersion(1098);
        spec.format.enhancedAnimations = false;
        g_game.setFeature(Qrv::GameSpritesU32, spec.format.spritesU32);
        g_game.setFeature(Qrv::GameIdleAnimations, spec.format.idleAnimations);
        // The creature records of this version: a 16-bit look type with its addons.
        g_game.enableFeature(Qrv::GameLooktypeU16);
        g_game.enableFeature(Qrv::GamePlayerAddons);
        fixtures::ThingSpec ground;
        ground.attrs = { { 0, { 150 }, {} } };
        fixtures::ThingSpec common;
        fixtures::ThingSpec coin;
        coin.attrs = { { 5, {}, {} } };
        fixtures::ThingSpec outfit;
        outfit.groups.front().patternX = 4;
        spec.categories[0] = { ground, common, common, coin };
        spec.categories[1] = { outfit };
        fixtures::writeFixtureSet(m_folder, "densemap", spec);

        g_resources.init(nullptr);
        g_resources.addSearchPath(m_folder.string());
        g_things.init();
        m_loaded = g_things.loadDat("/densemap.dat") && g_sprites.loadSpr("/densemap");
        g_map.init();
        m_body = description();
    }

    ~Scene()
    {
        g_map.clean();
        g_sprites.terminate();
        g_things.terminate();
        g_resources.terminate();
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
        // The types the other map benchmarks share, which they load once for the whole run.
        mapbench::writeAndLoadTypes();
    }

    bool loaded() const { return m_loaded; }
    const std::vector<uint8_t>& body() const { return m_body; }

    // The message refilled with the description's bytes, read from the start.
    void refill(InputMessage& message) const
    {
        message.reset();
        message.setHeaderSize(0);
        message.fillBuffer(m_body.data(), static_cast<uint32_t>(m_body.size()));
    }

    // The centre moved to the description's, which the reader then fills in around it; false when the
    // reader left bytes unread.
    static bool parse(ProtocolGame& protocol, const InputMessagePtr& message)
    {
        const AwareRange& range = g_map.getAwareRange();
        g_map.setCentralPosition(Centre);
        protocol.setMapDescription(message, Centre.x - range.left, Centre.y - range.top, Centre.z,
            range.left + range.right + 1, range.top + range.bottom + 1);
        return message->getUnreadSize() == 0;
    }

    // Whether the map's aware range is the 18 x 14 of a full description around the centre.
    static bool fullRange()
    {
        const AwareRange& range = g_map.getAwareRange();
        return range.left == 8 && range.right == 9 && range.top == 6 && range.bottom == 7;
    }

private:
    std::filesystem::path m_folder;
    std::vector<uint8_t> m_body;
    bool m_loaded { false };
};

} // namespace densemap
