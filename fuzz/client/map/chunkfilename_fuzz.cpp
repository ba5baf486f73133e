// Reads the input as the name of a file in a satellite folder, then as the names of a whole folder
// (one a line) that the map scans and indexes. A name is taken only for a known kind, level and
// floor, and taken the same when written back in its own form; the index holds each chunk once and
// answers for every floor, any names.
#include <fmt/format.h>

#include <client/map/satellitemap.h>

#include <fuzz/fuzzsupport.h>

namespace {

void checkName(const std::string_view name)
{
    SatelliteMap::ChunkFile file;
    file.path = "kept";
    if (!SatelliteMap::parseChunkFileName(name, file)) {
        fuzz::check(file.path == "kept" && file.lod == 0 && file.floor == 0);
        return;
    }
    fuzz::check(file.path == "kept");
    fuzz::check(file.lod == 16 || file.lod == 32 || file.lod == 64);
    fuzz::check(file.floor >= 0 && file.floor <= 15);
    const std::string canonical = fmt::format(
        "{}-{}-{}-{}-{}-x.bmp.lzma", file.satellite ? "satellite" : "minimap", file.lod, file.x, file.y, file.floor);
    SatelliteMap::ChunkFile again;
    fuzz::check(SatelliteMap::parseChunkFileName(canonical, again));
    fuzz::check(again.lod == file.lod && again.x == file.x && again.y == file.y && again.floor == file.floor
        && again.satellite == file.satellite);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = (fuzz::quietLogs(), fuzz::ScratchFolder::get(), true);
    (void)ready;
    const std::string_view text = fuzz::asText(data, size);
    checkName(text);

    // The same text as a folder's listing: each line a file of that name, where the system allows it.
    const auto& scratch = fuzz::ScratchFolder::get();
    std::error_code ignored;
    std::filesystem::remove_all(scratch.path() / "chunks", ignored);
    std::filesystem::create_directory(scratch.path() / "chunks", ignored);
    size_t start = 0;
    int written = 0;
    while (start <= text.size() && written < 64) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view name = text.substr(start, end - start);
        start = end + 1;
        checkName(name);
        if (name.empty() || name.size() > 200
            || name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos || name == "." || name == "..")
            continue;
        std::ofstream(scratch.path() / "chunks" / std::string(name)).put('x');
        ++written;
    }
    SatelliteMap map;
    const int added = map.loadDirectory("/chunks");
    fuzz::check(added >= 0 && static_cast<size_t>(added) == map.getChunkCount() + map.getMinimapChunkCount());
    fuzz::check(static_cast<size_t>(added) <= map.getChunkFiles().size());
    for (int floor = -1; floor <= 16; ++floor) {
        (void)map.hasChunksForFloor(floor);
        (void)map.hasChunksForView(floor);
        (void)map.hasMinimapChunksForFloor(floor);
    }
    // A second load of the same folder adds nothing.
    fuzz::check(map.loadFloors("/chunks", 0, 15) == 0);
    map.clear();
    return 0;
}
