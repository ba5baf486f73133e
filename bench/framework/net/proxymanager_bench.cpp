// Data frames per second through one and two relays, beside the same frames written straight to one
// relay over a plain loopback socket. With two relays every message is framed once and the one
// buffer is queued on both.
#include <benchmark/benchmark.h>

#include <framework/net/proxymanager.h>
#include <framework/net/relayframe.h>
#include <tests/framework/net/fakerelay.h>

namespace {

using nettest::FakeRelay;
// One iteration sends this many messages and then waits once per relay, so the cost of the wait is
// spread over 1000 messages.
constexpr int Batch = 1000;
constexpr size_t MessageSize = 100;

SharedBuffer message()
{
    // The first byte holds MessageSize and the second is a fixed 0, so the buffer is 102 bytes
    // long and starts with 100, 0. A MessageSize above 255 would not fit the single length byte.
    auto out = std::make_shared<std::vector<uint8_t>>(MessageSize + 2, 0x5A);
    (*out)[0] = MessageSize;
    (*out)[1] = 0;
    return out;
}

void BM_RelayDataFrames(benchmark::State& state)
{
    const auto relayCount = static_cast<size_t>(state.range(0));
    ProxyManager manager;
    // Starts from the manager's current timings and changes just two periods, so the other values
    // stay as they were.
    auto timings = manager.getTimings();
    timings.checkPeriod = std::chrono::milliseconds(20);
    timings.sessionCheckPeriod = std::chrono::milliseconds(10);
    manager.setTimings(timings);
    // The benchmark argument sets both the number of relays and the limit of active ones, so every
    // relay added below may be in use at once.
    manager.setMaxActiveProxies(static_cast<int>(relayCount));
    manager.init();

    std::vector<std::unique_ptr<FakeRelay>> relays;
    for (size_t i = 0; i < relayCount; ++i) {
        relays.push_back(std::make_unique<FakeRelay>());
        manager.addProxy("127.0.0.1", relays.back()->port(), static_cast<int>(i));
    }
    const uint32_t id = manager.addSession(4000, nullptr, nullptr);
    // Each relay must have logged an open frame before timing starts. Otherwise the first
    // iteration would also measure connecting and joining the session.
    for (const auto& relay : relays)
        if (!relay->waitFor([](const auto& frames) {
                return std::any_of(frames.begin(), frames.end(), [](const auto& f) { return f.isOpen(); });
            })) {
            state.SkipWithError("relay never joined the session");
            return;
        }
    const auto buffer = message();
    for (auto _ : state) {
        // The relays' logs keep growing over the iterations, so the wait is for growth, not for a
        // total: a relay that held 5 frames before the batch is waited on until it holds 1005.
        std::vector<size_t> seen;
        for (const auto& relay : relays)
            seen.push_back(relay->frames().size());
        for (int i = 0; i < Batch; ++i)
            manager.send(id, buffer);
        for (size_t r = 0; r < relays.size(); ++r)
            relays[r]->waitFor([&](const auto& frames) { return frames.size() >= seen[r] + Batch; });
    }
    // A message counts once however many relays carry it, so with two relays 1000 items stand for
    // 2000 delivered frames.
    state.SetItemsProcessed(state.iterations() * Batch);
    manager.terminate();
}
// Wall time is used because part of an iteration is spent blocked in waitFor, which this thread's
// CPU time would leave out.
BENCHMARK(BM_RelayDataFrames)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same frames, one write each, over a plain socket to one relay.
void BM_RawLoopbackFrames(benchmark::State& state)
{
    FakeRelay relay;
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket socket(context);
    socket.connect({ boost::asio::ip::address_v4::loopback(), relay.port() });
    socket.set_option(boost::asio::ip::tcp::no_delay(true));
    const auto body = message();
    uint32_t packetId = 1;
    for (auto _ : state) {
        const size_t seen = relay.frames().size();
        for (int i = 0; i < Batch; ++i) {
            // Building the frame is timed together with its write. The packet id runs on across
            // batches, so no two frames of a run share one.
            const auto frame = relay::buildData(7, packetId++, 0, *body);
            boost::asio::write(socket, boost::asio::buffer(frame));
        }
        relay.waitFor([&](const auto& frames) { return frames.size() >= seen + Batch; });
    }
    state.SetItemsProcessed(state.iterations() * Batch);
}
BENCHMARK(BM_RawLoopbackFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
