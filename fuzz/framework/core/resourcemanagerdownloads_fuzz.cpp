// Downloads as an update brings them: with the first byte odd the input is an archive unpacked
// into a folder of the write directory (bit 1: strip the first path component), else a file
// written with its LZMA or xz packing undone. Whatever the entries' paths say, nothing may land
// outside the destination folder, and nothing but plain files may be made.
#include <optional>

#include <framework/core/resourcemanager.h>

#include <fuzz/fuzzsupport.h>

namespace fs = std::filesystem;

namespace {

std::string g_download;

// Every entry below the scratch folder is a plain file or folder inside "out".
void checkOnlyOutWasWritten(const fs::path& root)
{
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), root);
        fuzz::check(*relative.begin() == "out");
        fuzz::check(!it->is_symlink() && (it->is_regular_file() || it->is_directory()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = [] {
        fuzz::quietLogs();
        fuzz::ScratchFolder::get();
        g_resources.setDownloadLookup([](std::string_view name) -> std::optional<std::string> {
            if (name == "fuzz.bin")
                return g_download;
            return std::nullopt;
        });
        // An archive may unpack to far more than it holds; a smaller limit keeps each run short
        // and is checked the same way.
        g_resources.setUnpackLimit(8u << 20);
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;

    const fs::path root = fuzz::ScratchFolder::get().path();
    std::error_code ignored;
    fs::remove_all(root / "out", ignored);
    g_download.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1)
        g_resources.extractDownloadedArchive("/downloads/fuzz.bin", "out", data[0] & 2);
    else
        g_resources.writeDownloadedFile("/downloads/fuzz.bin", "out/file.bin", true);
    checkOnlyOutWasWritten(root);
    return 0;
}
