// The dispatcher's cost per game message: 100,000 opcodes without fields (0x8A, which reads nothing
// below client version 1281) through dispatchServerMessage with the statistics paused, beside a plain
// switch over the same bytes that calls a parser of its own for each (the limit). The ratio counter
// is the dispatcher's overhead over that limit: the statistics check, the game-start rule, the hook
// check and the table's choice of parser.
#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <framework/core/stats.h>
#include <framework/net/clientversion.h>
#include <framework/net/inputmessage.h>

namespace {

constexpr uint8_t EmptyOpcode = 0x8A;
constexpr int Opcodes = 100000;
constexpr int PerMessage = 50000;

[[gnu::noinline]] void readNothing(InputMessage& message)
{
    benchmark::DoNotOptimize(&message);
}

void fill(InputMessage& message, const std::vector<uint8_t>& bytes)
{
    message.reset();
    message.setHeaderSize(0);
    message.fillBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void BM_DispatchEmptyOpcodes(benchmark::State& state)
{
    g_gameFeatures.setClientVersion(1098);
    g_gameFeatures.setProtocolVersion(1098);
    net::setClientVersion(1098);
    // The first in-game opcode starts the game, as in a session; the session is ended afterwards, so
    // that the benchmarks after this one find it offline.
    g_stats.pause();
    const auto protocol = ProtocolGame::create();
    const std::vector<uint8_t> bytes(PerMessage, EmptyOpcode);
    const auto message = InputMessage::create();

    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                for (int done = 0; done < Opcodes; done += PerMessage) {
                    fill(*message, bytes);
                    protocol->dispatchServerMessage(message);
                }
            },
            [&] {
                for (int done = 0; done < Opcodes; done += PerMessage) {
                    fill(*message, bytes);
                    while (message->getUnreadSize() > 0) {
                        switch (message->getU8()) {
                            case EmptyOpcode:
                                readNothing(*message);
                                break;
                            default:
                                message->skipBytes(static_cast<uint16_t>(message->getUnreadSize()));
                                break;
                        }
                    }
                }
            });
    }
    const double opcodes = static_cast<double>(pair.rounds()) * Opcodes;
    pair.report(state, "ns_per_opcode", "limit_ns", 1e9, opcodes);
    state.SetItemsProcessed(static_cast<int64_t>(opcodes));
    g_game.terminate();
    g_gameFeatures.setClientVersion(0);
    g_gameFeatures.setProtocolVersion(0);
    net::setClientVersion(0);
}
BENCHMARK(BM_DispatchEmptyOpcodes)->Unit(benchmark::kMillisecond);

} // namespace
