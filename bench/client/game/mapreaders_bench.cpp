// The map readers over a full map description: 18 x 14 tiles on the 8 floors seen from the ground,
// 60 % of the tiles holding a ground and two common items, read by ProtocolGame::setMapDescription into
// a sink that counts, beside a plain loop that reads the same fields in the same order and makes the
// same items (the limit: 1.5x). The ratio counter is the readers' time over the loop's.
#include <cstdint>
#include <string_view>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <client/objects/item.h>
#include <client/things/thingtypemanager.h>
#include <framework/core/filestream.h>
#include <framework/net/inputmessage.h>

#include <tools/fixturemaker/datwriter.h>

#include "../map/mapbenchtypes.h"

namespace {

constexpr int Width = 18;
constexpr int Height = 14;
constexpr int Floors = 8;
using mapbench::CommonId;
using mapbench::GroundId;

// The same two types as the map's benchmark loads, loaded again here so that either may run first.
void loadTypes()
{
    mapbench::writeAndLoadTypes();
    g_game.setProtocolVersion(1098);
}

bool filled(const int index)
{
    return (index * 7) % 10 < 6;
}

// The description's body: each filled tile's things and end marker, the empty tiles after it counted
// in the marker's low byte.
std::vector<uint8_t> description()
{
    std::vector<uint8_t> out;
    auto u16 = [&](const uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    int skip = -1; // no tile open yet
    for (int i = 0; i < Width * Height * Floors; ++i) {
        if (!filled(i) && skip >= 0 && skip < 255) {
            ++skip;
            continue;
        }
        if (skip >= 0)
            u16(static_cast<uint16_t>(0xFF00 | skip));
        if (filled(i)) {
            u16(GroundId);
            u16(CommonId);
            u16(CommonId);
        }
        skip = 0;
    }
    u16(static_cast<uint16_t>(0xFF00 | skip));
    return out;
}

class CountingSink : public ThingSink
{
public:
    void cleanTile(const Position&) override { ++cleaned; }
    void addThing(const ThingPtr& thing, const Position&, int16_t) override { things += thing ? 1 : 0; }
    int64_t cleaned { 0 };
    int64_t things { 0 };
};

// The same walk by hand: columns outer, rows inner, floors from 7 down with one skip counter.
[[gnu::noinline]] void plainRead(InputMessage& message, CountingSink& sink)
{
    int skip = 0;
    for (int z = 7; z >= 0; --z) {
        const int offset = 7 - z;
        for (int x = 0; x < Width; ++x) {
            for (int y = 0; y < Height; ++y) {
                const Position position(100 + x + offset, 100 + y + offset, static_cast<uint8_t>(z));
                if (skip > 0) {
                    sink.cleanTile(position);
                    --skip;
                    continue;
                }
                sink.cleanTile(position);
                for (int16_t stack = 0;; ++stack) {
                    const uint16_t word = message.getU16();
                    if (word >= 0xFF00) {
                        skip = word & 0xFF;
                        break;
                    }
                    sink.addThing(Item::create(word), position, stack);
                }
            }
        }
    }
}

void BM_ReadMapDescription(benchmark::State& state)
{
    loadTypes();
    const std::vector<uint8_t> body = description();
    const auto protocol = ProtocolGame::create();
    const auto message = InputMessage::create();
    auto refill = [&] {
        message->reset();
        message->setHeaderSize(0);
        message->fillBuffer(body.data(), static_cast<uint32_t>(body.size()));
    };

    CountingSink readerSink, plainSink;
    protocol->setThingSink(&readerSink);
    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                refill();
                return bench::secondsOf([&] { protocol->setMapDescription(message, 100, 100, 7, Width, Height); });
            },
            [&] {
                refill();
                return bench::secondsOf([&] { plainRead(*message, plainSink); });
            });
    }
    const auto runs = static_cast<double>(pair.rounds());
    if (readerSink.things != plainSink.things || readerSink.cleaned != plainSink.cleaned)
        state.SkipWithError("the reader and the plain loop read different things");
    pair.report(state, "us_per_description", "limit_us", 1e6, runs);
    state.counters["things"] = static_cast<double>(readerSink.things) / runs;
    protocol->setThingSink(nullptr);
}
BENCHMARK(BM_ReadMapDescription)->Unit(benchmark::kMillisecond);

} // namespace
