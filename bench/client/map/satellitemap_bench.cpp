// Decoding one 512 x 512 satellite chunk (unpacking and reading the BMP into RGBA), beside what it
// cannot do without: liblzma unpacking the same bytes into a ready buffer, plus a memcpy of the
// picture's pixels (limit 1.3x). The ratio counter is the chunk decoding's time over that.
#include <algorithm>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <lzma.h>

#include <bench/alternatingpair.h>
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

    bool decoded = true, bareDecoded = true;
    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                // The image is let go outside the decode's time.
                ImagePtr image;
                const double elapsed = bench::secondsOf([&] {
                    image = SatelliteMap::decodeBmp(SatelliteMap::decompressLzma(file));
                    benchmark::DoNotOptimize(image.get());
                });
                decoded = decoded && image;
                return elapsed;
            },
            [&] {
                lzma_stream lzma = LZMA_STREAM_INIT;
                if (lzma_alone_decoder(&lzma, UINT64_MAX) != LZMA_OK) {
                    bareDecoded = false;
                    return;
                }
                lzma.next_in = stream.data();
                lzma.avail_in = stream.size();
                lzma.next_out = raw.data();
                lzma.avail_out = bmp.size();
                bareDecoded = lzma_code(&lzma, LZMA_FINISH) == LZMA_STREAM_END && bareDecoded;
                lzma_end(&lzma);
                std::memcpy(pixels.data(), raw.data(), pixels.size());
                benchmark::DoNotOptimize(pixels.data());
            });
    }
    if (!decoded)
        state.SkipWithError("the chunk did not decode");
    if (!bareDecoded)
        state.SkipWithError("the bare decoder did not finish");
    const auto count = static_cast<double>(pair.rounds());
    pair.report(state, "ms_per_chunk", "limit_ms", 1e3, count);
}
BENCHMARK(BM_SatelliteChunkDecode)->Unit(benchmark::kMillisecond);

} // namespace
