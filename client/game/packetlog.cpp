/*
 * Appends records to a log file and moves the full file aside before the write that would exceed
 * the limit.
 */
#include "packetlog.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include <framework/core/resourcemanager.h>

namespace fs = std::filesystem;

namespace {

std::string g_folder;
uintmax_t g_limit = PacketLog::DefaultLimit;

} // namespace

std::string PacketLog::getPath()
{
    fs::path folder = g_folder;
    if (folder.empty()) {
        const std::string base = g_resources.getWriteDir();
        folder = base.empty() ? fs::path("logs") : fs::path(base) / "logs";
    }
    return (folder / "packet.log").string();
}

void PacketLog::setFolder(std::string folder)
{
    g_folder = std::move(folder);
}

void PacketLog::setLimit(const uintmax_t bytes)
{
    g_limit = bytes;
}

void PacketLog::append(const std::string_view record)
{
    const fs::path path = getPath();
    // The size query sets this anew, so a missing file skips the move.
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    const uintmax_t size = fs::file_size(path, error);
    // With a limit of 1000, a file of 900 bytes moves aside for a record of 200. An empty file
    // never does, so one oversized record is still written whole.
    if (!error && size > 0 && size + record.size() > g_limit) {
        fs::path old = path;
        old += ".1";
        fs::rename(path, old, error);
    }
    std::ofstream file(path, std::ios::out | std::ios::app | std::ios::binary);
    if (!file)
        return;
    file.write(record.data(), static_cast<std::streamsize>(record.size()));
}
