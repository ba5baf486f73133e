// Recording must never stall a frame: the largest message written as hex, beside a plain copy of the
// same bytes, and the parse of a record file in lines per second.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <benchmark/benchmark.h>

#include <framework/core/resourcemanager.h>
#include <framework/net/inputmessage.h>
#include <framework/net/packetplayer.h>
#include <framework/net/packetrecorder.h>

namespace {

constexpr size_t LargestBody = PacketPlayer::MaxPacketSize;

// A write directory of its own for the run, removed afterwards.
class ScopedWriteDir
{
public:
    ScopedWriteDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
        g_resources.init(nullptr);
        g_resources.setWriteDir(m_path.string());
    }
    ~ScopedWriteDir()
    {
        g_resources.terminate();
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    std::filesystem::path m_path;
};

void BM_RecordLargestMessage(benchmark::State& state)
{
    const ScopedWriteDir dir;
    PacketRecorder recorder("bench.rec");
    InputMessage message;
    message.setBuffer(std::string(LargestBody, '\x5a'));
    for (auto _ : state)
        recorder.addInputPacket(message);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LargestBody));
}
BENCHMARK(BM_RecordLargestMessage)->Unit(benchmark::kMicrosecond);

// The physical reference: copying the same bytes once.
void BM_CopyLargestMessage(benchmark::State& state)
{
    std::vector<char> from(LargestBody, 0x5a), to(LargestBody);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * LargestBody));
}
BENCHMARK(BM_CopyLargestMessage)->Unit(benchmark::kMicrosecond);

void BM_ParseRecordLines(benchmark::State& state)
{
    const auto bodySize = static_cast<size_t>(state.range(0));
    std::string text;
    constexpr int lines = 1000;
    for (int i = 0; i < lines; ++i)
        text += (i % 4 ? "< " : "> ") + std::to_string(i * 16) + " " + std::string(bodySize * 2, 'a') + "\n";
    for (auto _ : state) {
        std::istringstream in(text);
        std::deque<PacketPlayer::Packet> incoming, outgoing;
        PacketPlayer::parse(in, incoming, outgoing);
        benchmark::DoNotOptimize(incoming.size());
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseRecordLines)->Arg(16)->Arg(1024);

} // namespace
