// Loading a thing-type file of realistic size, beside reading the same bytes with a plain buffered
// read: the parse should cost a small multiple of the read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <filesystem>
#include <unistd.h>
#include <vector>

#include <framework/core/resourcemanager.h>

#include <client/core/gameconfig.h>
#include <client/game/game.h>
#include <client/things/thingtypemanager.h>

#include <tools/fixturemaker/fixtureset.h>

namespace {

struct DatFile
{
    DatFile() = default;
    DatFile(const DatFile&) = delete;
    DatFile& operator=(const DatFile&) = delete;
    ~DatFile()
    {
        std::error_code error;
        if (!path.empty())
            std::filesystem::remove_all(path.parent_path(), error);
    }

    std::filesystem::path path;
    fixtures::DatFormat format;
    size_t size { 0 };
};

// Made once per run, on first use, and removed when the program ends.
const DatFile& bigDat()
{
    static DatFile file;
    if (file.path.empty()) {
        const auto spec = fixtures::makeBulkDat(1098, 50000, 2000, 500, 300);
        const auto bytes = fixtures::writeDat(spec).bytes;
        file.format = spec.format;
        file.size = bytes.size();
        file.path = std::filesystem::temp_directory_path() / ("quarvel_bench_things_" + std::to_string(getpid()))
            / "Vorlen.dat";
        fixtures::writeFile(file.path, bytes);
    }
    return file;
}

void BM_LoadDat(benchmark::State& state)
{
    const DatFile& file = bigDat();
    g_gameConfig.setLastSupportedVersion(2000);
    g_game.setClientVersion(file.format.clientVersion);
    g_game.setFeature(Qrv::GameSpritesU32, file.format.spritesU32);
    g_game.setFeature(Qrv::GameEnhancedAnimations, file.format.enhancedAnimations);
    g_game.setFeature(Qrv::GameIdleAnimations, file.format.idleAnimations);
    g_resources.init(nullptr);
    g_resources.addSearchPath(file.path.parent_path().string());
    g_things.init();
    for (auto _ : state) {
        // Dropping the previous load's types is not part of a load.
        state.PauseTiming();
        g_things.terminate();
        g_things.init();
        state.ResumeTiming();
        if (!g_things.loadDat("/Vorlen.dat"))
            state.SkipWithError("the generated file did not load");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
    state.counters["types"] = static_cast<double>(g_things.getThingTypes(ThingCategoryItem).size()
        + g_things.getThingTypes(ThingCategoryCreature).size() + g_things.getThingTypes(ThingCategoryEffect).size()
        + g_things.getThingTypes(ThingCategoryMissile).size());
    g_things.terminate();
    g_resources.terminate();
}
BENCHMARK(BM_LoadDat)->Unit(benchmark::kMillisecond);

// The limit: the same bytes read through a 64 KiB stdio buffer into memory.
void BM_ReadDatBytesBuffered(benchmark::State& state)
{
    const DatFile& file = bigDat();
    std::vector<char> data(file.size);
    for (auto _ : state) {
        std::FILE* in = std::fopen(file.path.c_str(), "rb");
        if (!in) {
            state.SkipWithError("cannot open the generated file");
            break;
        }
        std::setvbuf(in, nullptr, _IOFBF, 64 * 1024);
        const size_t read = std::fread(data.data(), 1, data.size(), in);
        std::fclose(in);
        benchmark::DoNotOptimize(read);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
}
BENCHMARK(BM_ReadDatBytesBuffered)->Unit(benchmark::kMillisecond);

} // namespace
