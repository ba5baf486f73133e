// Sprites decoded per second: run-length records of the sprite file through the cached handle
// and through per-thread handles, sprites cut from a decoded sheet and whole sheets decoded, each
// beside its limit: a plain copy of the same decoded bytes, and liblzma alone on the same stream.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <lzma.h>

#include <framework/core/resourcemanager.h>
#include <framework/graphics/image.h>

#include <client/core/gameconfig.h>
#include <client/game/game.h>
#include <client/things/spriteappearances.h>
#include <client/things/spritemanager.h>

#include <tools/fixturemaker/fixtureset.h>
#include <tools/fixturemaker/sheetwriter.h>
#include <tools/fixturemaker/sprwriter.h>

namespace {

constexpr int SpriteCount = 1024;
constexpr size_t SpriteBytes = 32 * 32 * 4;

// The generated files, made once per run and removed when the program ends.
struct SpriteFiles
{
    SpriteFiles()
    {
        folder = std::filesystem::temp_directory_path() / ("quarvel_bench_sprites_" + std::to_string(getpid()));
        fixtures::SprImagesSpec spr;
        for (int id = 1; id <= SpriteCount; ++id) {
            // Typical sprites: an opaque body with transparent margins of varying width.
            std::vector<uint8_t> rgba(SpriteBytes, 0);
            const int margin = id % 8;
            for (int y = margin; y < 32 - margin / 2; ++y) {
                for (int x = margin; x < 32 - margin; ++x) {
                    uint8_t* p = &rgba[(y * 32 + x) * 4];
                    p[0] = static_cast<uint8_t>(id), p[1] = static_cast<uint8_t>(x * 8),
                    p[2] = static_cast<uint8_t>(y * 8), p[3] = 255;
                }
            }
            spr.sprites.push_back(std::move(rgba));
        }
        fixtures::writeFile(folder / "bench.spr", fixtures::writeSprImages(spr));
        sheet = fixtures::writeSheet({ fixtures::sheetCanvas(0, 1) });
        fixtures::writeFile(folder / "sheet.lzma", sheet);
        decoded = spr.sprites;
    }
    ~SpriteFiles()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    SpriteFiles(const SpriteFiles&) = delete;
    SpriteFiles& operator=(const SpriteFiles&) = delete;

    std::filesystem::path folder;
    std::vector<uint8_t> sheet;
    std::vector<std::vector<uint8_t>> decoded;
};

const SpriteFiles& files()
{
    static const SpriteFiles instance;
    return instance;
}

// The virtual file system over the generated folder and the game set up for the sprite file.
class Mounted
{
public:
    Mounted()
    {
        g_resources.init(nullptr);
        g_resources.addSearchPath(files().folder.string());
        g_gameConfig.setLastSupportedVersion(2000);
        g_gameConfig.setSpriteSize(32);
        g_game.setClientVersion(1098);
        g_game.setProtocolVersion(1098);
        g_game.enableFeature(Qrv::GameSpritesU32);
    }
    ~Mounted()
    {
        g_sprites.terminate();
        g_sprites.setAsyncTextureCheck({});
        g_spriteAppearances.terminate();
        g_resources.terminate();
    }
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;
};

void BM_SprDecodeCached(benchmark::State& state)
{
    const Mounted mounted;
    if (!g_sprites.loadSpr("/bench")) {
        state.SkipWithError("the generated sprite file did not load");
        return;
    }
    int id = 0;
    for (auto _ : state) {
        bool busy = false;
        ImagePtr image = g_sprites.getSpriteImage(1 + id++ % SpriteCount, busy);
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SprDecodeCached);

// Each benchmark thread reads through its own handle, from the file rather than from memory.
void BM_SprDecodePerThreadHandles(benchmark::State& state)
{
    static Mounted* mounted = nullptr;
    if (state.thread_index() == 0) {
        mounted = new Mounted;
        g_sprites.setAsyncTextureCheck([] { return true; });
        if (!g_sprites.loadSpr("/bench"))
            state.SkipWithError("the generated sprite file did not load");
    }
    int id = static_cast<int>(state.thread_index()) * 97;
    int64_t decoded = 0;
    for (auto _ : state) {
        bool busy = false;
        ImagePtr image = g_sprites.getSpriteImage(1 + id++ % SpriteCount, busy);
        decoded += image ? 1 : 0;
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(decoded);
    if (state.thread_index() == 0) {
        delete mounted;
        mounted = nullptr;
    }
}
BENCHMARK(BM_SprDecodePerThreadHandles)->Threads(1)->Threads(4)->UseRealTime();

// The limit of a sprite read: a new picture filled by copying the already decoded bytes.
void BM_PlainCopyOfDecodedSprite(benchmark::State& state)
{
    const auto& decoded = files().decoded;
    int id = 0;
    for (auto _ : state) {
        auto image = std::make_shared<Image>(Size(32, 32), 4);
        std::memcpy(image->getPixelData(), decoded[id++ % SpriteCount].data(), SpriteBytes);
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCopyOfDecodedSprite);

void BM_SheetSpriteCut(benchmark::State& state)
{
    const Mounted mounted;
    g_spriteAppearances.setSheets("/", { std::make_shared<SpriteSheet>(1, 144, 0, "sheet.lzma") });
    int id = 0;
    for (auto _ : state) {
        bool busy = false;
        ImagePtr image = g_spriteAppearances.getSpriteImage(1 + id++ % 144, busy);
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SheetSpriteCut);

// A whole sheet: read, parse, LZMA, colour swap, key, flip and copy.
void BM_SheetDecode(benchmark::State& state)
{
    const Mounted mounted;
    for (auto _ : state) {
        auto sheet = std::make_shared<SpriteSheet>(1, 144, 0, "sheet.lzma");
        state.PauseTiming();
        g_spriteAppearances.setSheets("/", { sheet });
        state.ResumeTiming();
        if (!g_spriteAppearances.loadSpriteSheet(sheet))
            state.SkipWithError("the generated sheet did not load");
    }
    state.SetItemsProcessed(state.iterations() * 144);
    state.SetBytesProcessed(state.iterations() * SpriteSheet::SheetBytes);
}
BENCHMARK(BM_SheetDecode)->Unit(benchmark::kMillisecond);

// The limit of a sheet decode: liblzma's raw decoder alone over the same stream.
void BM_SheetLzmaAlone(benchmark::State& state)
{
    const std::vector<uint8_t>& file = files().sheet;
    // Padding (3 zero bytes), five prefix bytes, then the length as a variable-length integer.
    size_t pos = 3 + 5;
    while (file[pos++] & 0x80) { }
    const uint8_t properties = file[pos];
    lzma_options_lzma options {};
    options.lc = properties % 9;
    options.lp = (properties / 9) % 5;
    options.pb = properties / 45;
    std::memcpy(&options.dict_size, &file[pos + 1], 4);
    pos += 13;
    const lzma_filter filters[2] = { { LZMA_FILTER_LZMA1, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    std::vector<uint8_t> output(589946);
    for (auto _ : state) {
        lzma_stream stream = LZMA_STREAM_INIT;
        if (lzma_raw_decoder(&stream, filters) != LZMA_OK) {
            state.SkipWithError("decoder refused the options");
            break;
        }
        stream.next_in = file.data() + pos;
        stream.avail_in = file.size() - pos;
        stream.next_out = output.data();
        stream.avail_out = output.size();
        const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
        lzma_end(&stream);
        if (result != LZMA_STREAM_END)
            state.SkipWithError("the stream did not decode");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 144);
    state.SetBytesProcessed(state.iterations() * SpriteSheet::SheetBytes);
}
BENCHMARK(BM_SheetLzmaAlone)->Unit(benchmark::kMillisecond);

} // namespace
