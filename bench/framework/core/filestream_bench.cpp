// Cached typed reads, the loaders' hot path, beside a plain memcpy of the same bytes as the limit.
#include <framework/core/filestream.h>
#include <framework/core/resourcemanager.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// 32 MiB is a multiple of 8 and of 4096, so every typed loop and the block loop end exactly at the
// end of the file. The byte rates rely on this, as they count FileSize per iteration.
constexpr uint32_t FileSize = 32 * 1024 * 1024;

// One file of FileSize bytes in a temporary write folder, read once into a cached stream.
class LargeFile
{
public:
    LargeFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-bench-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so pattern must be
        // writable and holds the real folder path afterwards.
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_dir = pattern;
        m_resources.init(nullptr);
        m_resources.setWriteDir(m_dir.string());

        m_bytes.resize(FileSize);
        // The unsigned product wraps at 32 bits and its top byte is kept: i = 1 gives 158, i = 2
        // gives 60.
        for (uint32_t i = 0; i < FileSize; ++i)
            m_bytes[i] = static_cast<char>(i * 2654435761u >> 24);
        if (!m_resources.writeFileContents("/large.bin", m_bytes))
            std::abort();
        m_stream = m_resources.openFile("/large.bin");
        m_stream->cache();
    }

    ~LargeFile()
    {
        // Released by hand because members are destroyed only after this body, when the manager is
        // already terminated and the folder gone.
        m_stream.reset();
        m_resources.terminate();
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
    }

    FileStream& stream() { return *m_stream; }
    const std::string& bytes() const { return m_bytes; }

private:
    std::filesystem::path m_dir;
    ResourceManager m_resources;
    std::string m_bytes;
    FileStreamPtr m_stream;
};

// Built on the first call, which each benchmark makes before its timed loop. The one stream and
// its read position are shared, hence the seek to 0 in every iteration.
LargeFile& largeFile()
{
    static LargeFile file;
    return file;
}

// Get is a template argument, so the reader is fixed at compile time. The sum may wrap in T; it
// only keeps the reads from being optimised away.
template <typename T, T (FileStream::*Get)()> void readAll(benchmark::State& state)
{
    FileStream& stream = largeFile().stream();
    for (auto _ : state) {
        stream.seek(0);
        T sum = 0;
        for (uint32_t i = 0; i < FileSize / sizeof(T); ++i)
            sum += (stream.*Get)();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FileSize);
}

void BM_FileStreamCachedGetU8(benchmark::State& state)
{
    readAll<uint8_t, &FileStream::getU8>(state);
}
void BM_FileStreamCachedGetU16(benchmark::State& state)
{
    readAll<uint16_t, &FileStream::getU16>(state);
}
void BM_FileStreamCachedGetU32(benchmark::State& state)
{
    readAll<uint32_t, &FileStream::getU32>(state);
}
void BM_FileStreamCachedGetU64(benchmark::State& state)
{
    readAll<uint64_t, &FileStream::getU64>(state);
}

void BM_FileStreamCachedRead4K(benchmark::State& state)
{
    FileStream& stream = largeFile().stream();
    std::vector<char> buffer(4096);
    for (auto _ : state) {
        stream.seek(0);
        // 8192 full blocks are read, then one more call comes back short and ends the loop.
        while (stream.read(buffer.data(), 1, 4096) == 4096)
            benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FileSize);
}

// The limit: the same bytes copied with nothing else done.
void BM_MemcpySameBytes(benchmark::State& state)
{
    const std::string& bytes = largeFile().bytes();
    // Allocated and zero-filled here, so the timed copies write to memory already touched.
    std::vector<char> target(bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FileSize);
}

} // namespace

BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamCachedGetU8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamCachedGetU16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamCachedGetU32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamCachedGetU64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStreamCachedRead4K)->Unit(benchmark::kMillisecond);
