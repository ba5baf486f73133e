// saveQvmm and loadQvmm of 2,000 seen blocks, beside compress2 at level 3 and uncompress of the
// same 2,000 x 12,288 bytes alone (limit 1.3x). The ratio counter is the file round trip's time over
// the bare compression's.
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <bench/alternatingpair.h>
#include <client/map/minimap.h>
#include <framework/core/resourcemanager.h>

namespace {

// Fills the global minimap with a fixed pattern, copies the raw block bytes, then times two sides
// in alternation. One side saves the whole minimap to a file and loads it back; the other packs
// and unpacks the copies in memory, one block at a time. Both globals and the temporary folder are
// set up before the rounds and torn down after them.
constexpr int Blocks = 2000;

void BM_MinimapSaveLoad(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quarvel-minimap-bench";
    std::filesystem::create_directories(folder);
    g_resources.init(nullptr);
    // The folder is both write directory and search path, so a load can find the file just saved.
    g_resources.setWriteDir(folder.string());
    g_resources.addSearchPath(folder.string());
    g_minimap.init();

    // Seen land with a few colours and speeds, as the map leaves it.
    for (int b = 0; b < Blocks; ++b) {
        // Blocks lie 50 to a row: b = 51 gives (64, 64), and the last, 1999, gives (3136, 2496).
        const int bx = (b % 50) * 64, by = (b / 50) * 64;
        const MinimapBlockPtr block = g_minimap.getBlock(Position(bx, by, 7));
        for (size_t i = 0; i < MinimapBlock::TileCount; ++i) {
            const auto colour = static_cast<uint8_t>((i / 64 + b) % 7 == 0 ? 24 : 30 + (i % 9) / 3);
            block->updateTile(i, MinimapTile { 1, colour, static_cast<uint8_t>(10 + i % 2) });
        }
    }
    std::vector<std::vector<uint8_t>> raw;
    for (int b = 0; b < Blocks; ++b) {
        const uint8_t* bytes = g_minimap.getBlock(Position((b % 50) * 64, (b / 50) * 64, 7))->getBytes();
        raw.emplace_back(bytes, bytes + MinimapBlock::ByteCount);
    }
    // compressBound is the worst case, so even incompressible bytes would fit.
    std::vector<uint8_t> packed(compressBound(MinimapBlock::ByteCount));
    std::vector<uint8_t> unpacked(MinimapBlock::ByteCount);

    bool loaded = true;
    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                g_minimap.saveQvmm("/bench.qvmm");
                // The load stands left of && so that it still runs after an earlier failure, which
                // stays recorded.
                loaded = g_minimap.loadQvmm("/bench.qvmm") && loaded;
            },
            [&] {
                for (const auto& bytes : raw) {
                    // Both zlib calls take the capacity in and write the length back, so the sizes
                    // are set anew for each block.
                    uLongf size = packed.size();
                    compress2(packed.data(), &size, bytes.data(), MinimapBlock::ByteCount, 3);
                    uLongf out = unpacked.size();
                    uncompress(unpacked.data(), &out, packed.data(), size);
                    benchmark::DoNotOptimize(unpacked.data());
                }
            });
    }
    if (!loaded)
        state.SkipWithError("the saved file did not load");
    const auto count = static_cast<double>(pair.rounds());
    pair.report(state, "ms_per_round_trip", "limit_ms", 1e3, count);
    g_minimap.clean();
    g_resources.terminate();
    // With an error code, a failed removal does not throw.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}
BENCHMARK(BM_MinimapSaveLoad)->Unit(benchmark::kMillisecond);

} // namespace
