// Decoding one 512 x 512 satellite chunk (unpacking and reading the BMP into RGBA), beside what it
// cannot do without: liblzma unpacking the same bytes into a ready buffer, plus a memcpy of the
// picture's pixels (limit 1.3x). The ratio counter is the chunk decoding's time over that.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <lzma.h>

#include <client/map/satellitemap.h>
#include <framework/graphics/image.h>

#include "tests/client/map/satellitechunks.h"

namespace {

// Terrain-like: broad colour fields with a grain that does not repeat, so unpacking has work.
uint32_t terrain(const int x, const int y)
{
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    const auto grain = static_cast<uint8_t>(h & 0x0f);
    const auto field = static_cast<uint8_t>(((x / 37) * 5 + (y / 29) * 11) & 0x3f);
    return satellitetest::rgba(40 + field + grain, 90 + grain, 60 + field);
}

void BM_SatelliteChunkDecode(benchmark::State& state)
{
    const std::vector<uint8_t> bmp = satellitetest::makeBmp({}, terrain);
    const std::string file = satellitetest::chunkOf(bmp);
    std::vector<uint8_t> pixels(512 * 512 * 4);
    std::vector<uint8_t> raw(std::max(bmp.size(), pixels.size()));
    std::vector<uint8_t> stream(file.begin() + 32, file.end());

    double decodeTime = 0, bareTime = 0, count = 0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        const ImagePtr image = SatelliteMap::decodeBmp(SatelliteMap::decompressLzma(file));
        if (!image)
            state.SkipWithError("the chunk did not decode");
        benchmark::DoNotOptimize(image.get());
        decodeTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

        begin = std::chrono::steady_clock::now();
        lzma_stream lzma = LZMA_STREAM_INIT;
        if (lzma_alone_decoder(&lzma, UINT64_MAX) != LZMA_OK)
            state.SkipWithError("no decoder");
        lzma.next_in = stream.data();
        lzma.avail_in = stream.size();
        lzma.next_out = raw.data();
        lzma.avail_out = bmp.size();
        if (lzma_code(&lzma, LZMA_FINISH) != LZMA_STREAM_END)
            state.SkipWithError("the bare decoder did not finish");
        lzma_end(&lzma);
        std::memcpy(pixels.data(), raw.data(), pixels.size());
        benchmark::DoNotOptimize(pixels.data());
        bareTime += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        count += 1;
    }
    state.counters["ms_per_chunk"] = decodeTime * 1e3 / count;
    state.counters["limit_ms"] = bareTime * 1e3 / count;
    state.counters["ratio"] = bareTime > 0 ? decodeTime / bareTime : 0;
}
BENCHMARK(BM_SatelliteChunkDecode)->Unit(benchmark::kMillisecond);

} // namespace
