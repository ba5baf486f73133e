// A texture asked for by name that is in the cache already, as drawing code asks for it every
// frame from the logic thread and the pool tasks, beside its floor: taking and giving back an
// uncontended std::shared_mutex read lock, which every hit pays. Run from 1 and 3 threads; the
// textures are made without GL (only their upload needs it).
#include <framework/core/resourcemanager.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>

#include <tools/fixturemaker/imagewriter.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace {

constexpr int Files = 64;

class TextureFolder
{
public:
    TextureFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-texbench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        const std::vector<uint8_t> png = fixtures::encodePng(4, 4, std::vector<uint8_t>(4 * 4 * 4, 0xFF));
        for (int i = 0; i < Files; ++i) {
            std::ofstream out(m_root / ("t" + std::to_string(i) + ".png"), std::ios::binary);
            out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        g_resources.init(nullptr);
        g_resources.addSearchPath(m_root.string());
        g_textures.init();
        for (int i = 0; i < Files; ++i) {
            m_names.push_back("/t" + std::to_string(i));
            g_textures.getTexture(m_names.back());
        }
    }

    ~TextureFolder()
    {
        g_textures.terminate();
        g_resources.terminate();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    const std::string& name(const size_t i) const { return m_names[i % m_names.size()]; }

private:
    std::filesystem::path m_root;
    std::vector<std::string> m_names;
};

TextureFolder* folder = nullptr;

// Once per run, before its threads start.
void setUp(const benchmark::State&)
{
    if (!folder)
        folder = new TextureFolder();
}

void tearDown(const benchmark::State&)
{
    delete folder;
    folder = nullptr;
}

void BM_GetTextureCacheHit(benchmark::State& state)
{
    size_t i = static_cast<size_t>(state.thread_index()) * 7;
    for (auto _ : state) {
        TexturePtr texture = g_textures.getTexture(folder->name(i++));
        benchmark::DoNotOptimize(texture);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTextureCacheHit)->Setup(setUp)->Teardown(tearDown)->Threads(1)->Threads(3)->UseRealTime();

// The limit: the read lock alone, each thread on a lock of its own (uncontended).
void BM_SharedMutexReadLock(benchmark::State& state)
{
    std::shared_mutex mutex;
    for (auto _ : state) {
        const std::shared_lock lock(mutex);
        benchmark::DoNotOptimize(&mutex);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedMutexReadLock)->Threads(1)->Threads(3)->UseRealTime();

// For comparison: one read lock shared by the threads, as the cache's is. Each lock and unlock
// writes the lock's word, which then moves between the threads' caches.
std::shared_mutex sharedMutex;
void BM_SharedMutexReadLockContended(benchmark::State& state)
{
    for (auto _ : state) {
        const std::shared_lock lock(sharedMutex);
        benchmark::DoNotOptimize(&sharedMutex);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedMutexReadLockContended)->Threads(3)->UseRealTime();

} // namespace
