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

#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/map/tile.h>
#include <framework/net/inputmessage.h>

#include "../map/densemap.h"

namespace {

using namespace densemap;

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
    const Scene scene;
    if (!scene.loaded()) {
        state.SkipWithError("the thing types did not load");
        return;
    }
    if (!Scene::fullRange()) {
        state.SkipWithError("the map's aware range is not the 18 x 14 of a full description");
        return;
    }
    const auto protocol = ProtocolGame::create();
    const auto message = InputMessage::create();

    FlatThings flat;
    flat.positions.reserve(4096);
    flat.ids.reserve(4096);
    flat.counts.reserve(4096);
    double parseTime = 0, plainTime = 0, runs = 0;
    for (auto _ : state) {
        scene.refill(*message);
        auto start = std::chrono::steady_clock::now();
        const bool whole = Scene::parse(*protocol, message);
        parseTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!whole) {
            state.SkipWithError("the parse left bytes unread");
            break;
        }

        scene.refill(*message);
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
}
BENCHMARK(BM_ParseMapDescriptionIntoTheMap)->Unit(benchmark::kMicrosecond);

} // namespace
