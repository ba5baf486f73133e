// A full map description parsed into the real map: 18 x 14 tiles on the 8 floors seen from the ground,
// 60 % of them holding a ground, a common item and a stack of coins, and 30 new creatures among them,
// read by ProtocolGame::setMapDescription into g_map (each tile cleaned and filled, the creatures made or
// found by id and placed) after the centre moved there; beside its limit, a minimal loop that reads the
// same bytes into flat arrays of position, id and count (the limit: 3x). The ratio counter is the
// parse's time over the loop's.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/map/tile.h>
#include <client/things/thingtypemanager.h>
#include <framework/core/filestream.h>
#include <framework/net/inputmessage.h>

#include <tools/fixturemaker/datwriter.h>

namespace {

constexpr int Width = 18;
constexpr int Height = 14;
constexpr int Floors = 8;
constexpr int Creatures = 30;
constexpr uint16_t GroundId = 100;
constexpr uint16_t CommonId = 101;
constexpr uint16_t CoinId = 103;
constexpr uint16_t LookType = 1;
const Position Centre(1000, 1000, 7);

// The types the description names: a ground, two common items, a stackable coin and one outfit. Loaded
// by each run, since other benchmarks load types of their own.
bool loadTypes()
{
    g_gameConfig.setLastSupportedVersion(2000);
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
    fixtures::FrameGroupSpec frames;
    frames.sprites = { 1 };
    fixtures::ThingSpec ground;
    ground.attrs = { { 0, { 150 }, {} } };
    ground.groups = { frames };
    fixtures::ThingSpec common;
    common.groups = { frames };
    fixtures::ThingSpec coin;
    coin.attrs = { { 5, {}, {} } };
    coin.groups = { frames };
    spec.categories[0] = { ground, common, common, coin };
    spec.categories[1] = { common };
    const auto bytes = fixtures::writeDat(spec).bytes;
    FileStream stream("description.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    g_things.init();
    return g_things.loadDat(stream);
}

bool filled(const int index)
{
    return (index * 7) % 10 < 6;
}

// Every tile of this index holds a creature too: 30 spread over the filled tiles.
bool holdsCreature(const int index, const int filledIndex)
{
    return filled(index) && filledIndex % 40 == 7 && filledIndex / 40 < Creatures;
}

uint32_t creatureId(const int n)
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
void writeCreature(Writer& out, const int n)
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

// The description's body: each filled tile's things and end marker, the empty tiles after it counted
// in the marker's low byte.
std::vector<uint8_t> description()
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

// The flat arrays the minimal loop fills: one entry a thing.
struct FlatThings
{
    std::vector<Position> positions;
    std::vector<uint32_t> ids; // the creature's id for a creature
    std::vector<uint16_t> counts;
    void clear()
    {
        positions.clear();
        ids.clear();
        counts.clear();
    }
};

// The same walk by hand: floors from 7 down, columns outer, rows inner, one skip counter; a coin's count
// and a creature's record read in place.
[[gnu::noinline]] void plainRead(InputMessage& message, FlatThings& out)
{
    int skip = 0;
    for (int z = 7; z > 7 - Floors; --z) {
        const int offset = 7 - z;
        for (int x = 0; x < Width; ++x) {
            for (int y = 0; y < Height; ++y) {
                if (skip > 0) {
                    --skip;
                    continue;
                }
                const Position position(Centre.x - 8 + x + offset, Centre.y - 6 + y + offset, static_cast<uint8_t>(z));
                while (true) {
                    const uint16_t word = message.getU16();
                    if (word >= 0xFF00) {
                        skip = word & 0xFF;
                        break;
                    }
                    uint32_t id = word;
                    uint16_t count = 1;
                    if (word == 0x61) {
                        message.getU32();
                        id = message.getU32();
                        message.getU8();
                        message.getString();
                        message.getU8();
                        message.getU8();
                        message.getU16();
                        message.skipBytes(5);
                        message.getU8();
                        message.getU8();
                        message.getU16();
                        message.skipBytes(3);
                    } else if (word == CoinId) {
                        count = message.getU8();
                    }
                    out.positions.push_back(position);
                    out.ids.push_back(id);
                    out.counts.push_back(count);
                }
            }
        }
    }
}

void BM_ParseMapDescriptionIntoTheMap(benchmark::State& state)
{
    if (!loadTypes()) {
        state.SkipWithError("the thing types did not load");
        return;
    }
    g_map.init();
    const std::vector<uint8_t> body = description();
    const auto protocol = ProtocolGame::create();
    const auto message = InputMessage::create();
    auto refill = [&] {
        message->reset();
        message->setHeaderSize(0);
        message->fillBuffer(body.data(), static_cast<uint32_t>(body.size()));
    };
    const AwareRange& range = g_map.getAwareRange();
    if (range.left + range.right + 1 != Width || range.top + range.bottom + 1 != Height || range.left != 8
        || range.top != 6) {
        state.SkipWithError("the map's aware range is not the 18 x 14 of a full description");
        return;
    }

    FlatThings flat;
    flat.positions.reserve(4096);
    flat.ids.reserve(4096);
    flat.counts.reserve(4096);
    double parseTime = 0, plainTime = 0, runs = 0;
    for (auto _ : state) {
        refill();
        auto start = std::chrono::steady_clock::now();
        g_map.setCentralPosition(Centre);
        protocol->setMapDescription(message, Centre.x - range.left, Centre.y - range.top, Centre.z, Width, Height);
        parseTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (message->getUnreadSize() != 0) {
            state.SkipWithError("the parse left bytes unread");
            break;
        }

        refill();
        flat.clear();
        start = std::chrono::steady_clock::now();
        plainRead(*message, flat);
        benchmark::DoNotOptimize(flat.ids.data());
        plainTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }

    // Both read the same: every thing of the loop's arrays stands on the map, the creatures among them.
    size_t onMap = 0, creatures = 0;
    for (size_t i = 0; i < flat.ids.size(); ++i) {
        const TilePtr& tile = g_map.getTile(flat.positions[i]);
        if (!tile)
            continue;
        for (const ThingPtr& thing : tile->getThings()) {
            if (thing->getId() == flat.ids[i]) {
                ++onMap;
                creatures += thing->isCreature();
                break;
            }
        }
    }
    if (runs > 0 && (onMap != flat.ids.size() || creatures != Creatures))
        state.SkipWithError("the map and the plain loop hold different things");
    state.counters["us_per_description"] = runs > 0 ? parseTime * 1e6 / runs : 0;
    state.counters["limit_us"] = runs > 0 ? plainTime * 1e6 / runs : 0;
    state.counters["ratio"] = plainTime > 0 ? parseTime / plainTime : 0;
    state.counters["things"] = static_cast<double>(flat.ids.size());
    // The types stay: ids 100 to 102 are the ground and common items the other map benchmarks load too.
    g_map.clean();
}
BENCHMARK(BM_ParseMapDescriptionIntoTheMap)->Unit(benchmark::kMicrosecond);

} // namespace
