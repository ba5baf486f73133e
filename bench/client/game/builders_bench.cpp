// The builders' cost per client message: 100,000 messages, walk steps and talks in turn, built and
// framed by the game protocol (opcode and fields into its outgoing message, the frame's size field,
// the send), beside writing the same framed bytes into a plain buffer by hand (the limit), which
// looks up the talk's mode byte in the same table. The protocol has no connection, so neither side
// pays for a socket; the ratio counter is the builders' time over that limit. A plain frame: no
// checksum, no encryption.
#include <array>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <client/core/gamefeatures.h>
#include <client/game/game.h>
#include <client/game/messagemodetable.h>
#include <client/game/protocolgame.h>
#include <framework/net/clientversion.h>

namespace {

constexpr int Messages = 100000;
const std::string Text = "hello there, how is the hunt going";

// The talk's framed bytes as a server reads them: the size field, then the body.
[[gnu::noinline]] size_t writeTalk(uint8_t* out, const uint8_t modeByte, const std::string& text)
{
    const auto length = static_cast<uint16_t>(text.size());
    const auto body = static_cast<uint16_t>(1 + 1 + 2 + length);
    size_t at = 0;
    out[at++] = static_cast<uint8_t>(body);
    out[at++] = static_cast<uint8_t>(body >> 8);
    out[at++] = 0x96;
    out[at++] = modeByte;
    out[at++] = static_cast<uint8_t>(length);
    out[at++] = static_cast<uint8_t>(length >> 8);
    std::memcpy(out + at, text.data(), length);
    return at + length;
}

[[gnu::noinline]] size_t writeWalk(uint8_t* out)
{
    out[0] = 1;
    out[1] = 0;
    out[2] = 0x65;
    return 3;
}

void BM_BuildWalkAndTalkMessages(benchmark::State& state)
{
    g_gameFeatures.setClientVersion(1098);
    g_gameFeatures.setProtocolVersion(1098);
    g_messageModes.fill(1098);
    net::setClientVersion(1098);
    const auto protocol = ProtocolGame::create();
    std::array<uint8_t, 1024> plain {};

    bench::AlternatingPair pair;
    size_t written = 0;
    for (auto _ : state) {
        pair.round(
            [&] {
                for (int i = 0; i < Messages; i += 2) {
                    protocol->sendWalkNorth();
                    protocol->sendTalk(Qrv::MessageSay, 0, {}, Text);
                }
            },
            [&] {
                for (int i = 0; i < Messages; i += 2) {
                    written += writeWalk(plain.data());
                    written += writeTalk(plain.data(), g_messageModes.toByte(Qrv::MessageSay), Text);
                    benchmark::DoNotOptimize(plain.data());
                }
            });
        benchmark::DoNotOptimize(written);
    }
    const double messages = static_cast<double>(pair.rounds()) * Messages;
    pair.report(state, "ns_per_message", "limit_ns", 1e9, messages);
    state.SetItemsProcessed(static_cast<int64_t>(messages));
    g_gameFeatures.setClientVersion(0);
    g_gameFeatures.setProtocolVersion(0);
    g_messageModes.fill(0);
    net::setClientVersion(0);
}
BENCHMARK(BM_BuildWalkAndTalkMessages)->Unit(benchmark::kMillisecond);

} // namespace
