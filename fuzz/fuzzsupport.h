// What the fuzz targets share: a logger that stays quiet about the inputs it refuses, a scratch
// folder mounted in the virtual file system for readers that open their files by name, and the
// entry of the programs that write a target's starting corpus.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>

namespace fuzz {

// Every refused input is logged; at this rate the console would cost more than the reader.
inline void quietLogs()
{
    g_logger.setLevel(Fw::LogFatal);
}

// A promise of the reader that the input broke: libFuzzer keeps the input as a finding.
inline void check(const bool holds)
{
    if (!holds)
        std::abort();
}

inline std::string_view asText(const uint8_t* data, const size_t size)
{
    return { reinterpret_cast<const char*>(data), size };
}

// A temporary folder, mounted at the root of the virtual file system and used as its write
// directory, for the whole run of one fuzzing process. Made on first use, removed at exit.
class ScratchFolder
{
public:
    static ScratchFolder& get()
    {
        static ScratchFolder folder;
        return folder;
    }

    const std::filesystem::path& path() const { return m_path; }

    // Writes a real file below the folder, so the next read by its virtual name sees these bytes.
    void write(const std::string& name, const std::string_view bytes) const
    {
        std::ofstream out(m_path / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    ~ScratchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }

private:
    ScratchFolder()
    {
        // Every run writes its input there: a folder in memory, where the system has one, keeps the
        // runs from waiting on a disk.
        std::error_code error;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path();
        std::string pattern = (base / "quarvel-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
        g_resources.init(nullptr);
        if (!g_resources.setWriteDir(m_path.string()))
            std::abort();
    }

    std::filesystem::path m_path;
};

// The body of a "<target>_seeds" program: it writes each seed the function hands over into the
// folder named by its one argument.
using SeedSink = std::function<void(const std::string& name, std::string_view bytes)>;

inline int writeSeeds(const int argc, char** argv, const std::function<void(const SeedSink&)>& produce)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    produce([&](const std::string& name, const std::string_view bytes) {
        std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
    return 0;
}

inline std::string_view asText(const std::vector<uint8_t>& bytes)
{
    return asText(bytes.data(), bytes.size());
}

} // namespace fuzz
