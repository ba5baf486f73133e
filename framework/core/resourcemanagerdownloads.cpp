// The resource manager's download, checksum and self-update operations: writing finished downloads,
// unpacking archives, comparing file digests and replacing the program by a newer copy.
#include "resourcemanager.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>

#include <framework/core/logger.h>
#include <framework/stdext/time.h>
#include <framework/util/crypt.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t UnpackChunk = 8192;
constexpr std::string_view DownloadsFolderName = "downloads/";
constexpr std::string_view UpdateRecordName = "update.sha256";
// A crafted header may ask the decoder for a dictionary of more than a gigabyte.
constexpr uint64_t LzmaDecoderMemoryLimit = 256ull * 1024 * 1024;

// "\" becomes "/" and leading "/" go; writes and archive lookups also drop a leading "downloads/".
std::string normalizeName(std::string name, const bool dropDownloadsFolder)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    name.erase(0, name.find_first_not_of('/'));
    if (dropDownloadsFolder && name.starts_with(DownloadsFolderName))
        name.erase(0, DownloadsFolderName.size());
    return name;
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The program's family name: its file stem up to the first "-", lower-cased.
std::string familyBase(const fs::path& file)
{
    const std::string stem = file.stem().string();
    return lowerAscii(stem.substr(0, stem.find('-')));
}

// Whether the name is base + "-" + seconds + extension, the form updateExecutable writes.
bool isTimestampedCopy(const fs::path& file, const std::string& base, const std::string& extension)
{
    if (lowerAscii(file.extension().string()) != extension)
        return false;
    const std::string stem = lowerAscii(file.stem().string());
    if (!stem.starts_with(base + "-") || stem.size() == base.size() + 1)
        return false;
    return std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(base.size() + 1), stem.end(),
        [](const unsigned char c) { return std::isdigit(c); });
}

bool readRealFile(const fs::path& path, std::string& contents)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// Decodes an LZMA (or xz) stream; the output and the decoder's memory are both capped.
bool decompressLzma(const std::string& input, std::string& output, const uint64_t limit)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret init = lzma_auto_decoder(&stream, LzmaDecoderMemoryLimit, 0);
    if (init != LZMA_OK) {
        g_logger.error("Unable to initialize LZMA decoder: {}", static_cast<int>(init));
        return false;
    }

    std::string decoded;
    uint8_t chunk[UnpackChunk];
    stream.next_in = reinterpret_cast<const uint8_t*>(input.data());
    stream.avail_in = input.size();
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK) {
        stream.next_out = chunk;
        stream.avail_out = sizeof(chunk);
        result = lzma_code(&stream, LZMA_FINISH);
        const size_t produced = sizeof(chunk) - stream.avail_out;
        if (decoded.size() + produced > limit) {
            lzma_end(&stream);
            g_logger.error("LZMA decompression output exceeded limit ({} bytes)", limit);
            return false;
        }
        decoded.append(reinterpret_cast<const char*>(chunk), produced);
    }
    lzma_end(&stream);
    if (result != LZMA_STREAM_END) {
        g_logger.error("LZMA decompression failed: {}", static_cast<int>(result));
        return false;
    }
    output = std::move(decoded);
    return true;
}

// The library's text for the last error of a reader; it has none for some failures.
std::string archiveError(archive* reader)
{
    const char* text = archive_error_string(reader);
    return text ? text : "unknown error";
}

// The entry's path as it may be written under the destination, or "" when it must be skipped.
std::string safeEntryPath(std::string path, const bool stripFirstComponent)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    for (;;) {
        if (path.starts_with("./"))
            path.erase(0, 2);
        else if (path.starts_with('/'))
            path.erase(0, 1);
        else
            break;
    }
    if (stripFirstComponent) {
        const size_t slash = path.find('/');
        path = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    }
    return ResourceManager::toWorkDirRelativePath(path);
}

} // namespace

std::optional<std::string> ResourceManager::lookupDownload(const std::string_view name) const
{
    const auto downloadLookup = hook(m_downloadLookup);
    if (!downloadLookup)
        return std::nullopt;
    return downloadLookup(name);
}

std::string ResourceManager::fileChecksum(const std::string& path)
{
    const std::lock_guard lock(m_mutex);
    if (const auto it = m_fileChecksums.find(path); it != m_fileChecksums.end())
        return it->second;
    std::string contents;
    try {
        contents = readFileContents(path);
    } catch (const std::exception&) {
        return {};
    }
    std::string checksum = g_crypt.crc32(contents, false);
    m_fileChecksums.emplace(path, checksum);
    return checksum;
}

std::map<std::string, std::string> ResourceManager::filesChecksums(std::vector<std::string> paths)
{
    if (paths.empty())
        paths.emplace_back("/");

    std::map<std::string, std::string> result;
    for (std::string path : paths) {
        if (!path.starts_with('/'))
            path.insert(0, "/");
        std::vector<std::string> files;
        if (directoryExists(path))
            files = listDirectoryFiles(path, true, false, true);
        else if (fileExists(path))
            files.push_back(path);

        for (const auto& file : files) {
            if (result.contains(file))
                continue;
            try {
                result.emplace(file, g_crypt.crc32(readFileContents(file), false));
            } catch (const std::exception& e) {
                g_logger.error("Unable to checksum '{}': {}", file, e.what());
            }
        }
    }
    return result;
}

std::string ResourceManager::fileSha256(const std::string& path)
{
    try {
        return g_crypt.sha256(readFileContents(path));
    } catch (const std::exception&) {
        return {};
    }
}

std::string ResourceManager::fileSha256InWorkDir(const std::string& path)
{
    try {
        return g_crypt.sha256(readFileContentsFromWorkDir(path));
    } catch (const std::exception&) {
        return {};
    }
}

std::string ResourceManager::selfChecksum()
{
    const std::lock_guard lock(m_mutex);
    if (!m_selfChecksum.empty())
        return m_selfChecksum;
    std::string contents;
    if (m_programPath.empty() || !readRealFile(m_programPath, contents))
        return {};
    m_selfChecksum = g_crypt.crc32(contents, false);
    return m_selfChecksum;
}

bool ResourceManager::writeDownloadedFile(std::string downloadName, std::string destination, const bool decompress)
{
    return writeDownloadedFileInto(Destination::WriteDir, std::move(downloadName), std::move(destination), decompress);
}

bool ResourceManager::writeDownloadedFileInto(
    const Destination target, std::string downloadName, std::string destination, const bool decompress)
{
    downloadName = normalizeName(std::move(downloadName), true);
    auto download = lookupDownload(downloadName);
    if (!download) {
        g_logger.error("Cannot find downloaded file '{}'", downloadName);
        return false;
    }
    if (decompress && !decompressLzma(*download, *download, getUnpackLimit()))
        return false;
    destination = normalizeName(std::move(destination), false);
    return writeInto(target, destination, download->data(), download->size(), true);
}

bool ResourceManager::writeDownloadedFileToWorkDir(
    std::string downloadName, std::string destination, const bool decompress)
{
    return writeDownloadedFileInto(Destination::WorkDir, std::move(downloadName), std::move(destination), decompress);
}

bool ResourceManager::extractDownloadedArchive(
    std::string downloadName, std::string destinationFolder, const bool stripFirstComponent)
{
    return extractDownloadedArchiveInto(
        Destination::WriteDir, std::move(downloadName), std::move(destinationFolder), stripFirstComponent);
}

bool ResourceManager::extractDownloadedArchiveInto(
    const Destination target, std::string downloadName, std::string destinationFolder, const bool stripFirstComponent)
{
    downloadName = normalizeName(std::move(downloadName), true);
    const auto download = lookupDownload(downloadName);
    if (!download) {
        g_logger.error("Cannot find downloaded archive '{}'", downloadName);
        return false;
    }
    if (download->empty()) {
        g_logger.error("Downloaded archive '{}' is empty", downloadName);
        return false;
    }

    using ArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;
    ArchivePtr reader(archive_read_new(), &archive_read_free);
    if (!reader) {
        g_logger.error("Unable to initialize archive reader for '{}'", downloadName);
        return false;
    }
    archive_read_support_format_zip_streamable(reader.get());
    archive_read_support_format_zip_seekable(reader.get());
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    archive_read_support_filter_all(reader.get());
    if (archive_read_open_memory(reader.get(), download->data(), download->size()) != ARCHIVE_OK) {
        g_logger.error("Unable to open downloaded archive '{}': {}", downloadName, archiveError(reader.get()));
        return false;
    }

    destinationFolder = normalizeName(std::move(destinationFolder), false);
    if (!destinationFolder.empty() && !destinationFolder.ends_with('/'))
        destinationFolder += '/';

    const uint64_t limit = getUnpackLimit();
    // The whole archive is read before anything is written: a download that breaks half-way leaves
    // the installed files as they were, not half updated.
    std::vector<std::pair<std::string, std::string>> files;
    uint64_t unpacked = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int header = archive_read_next_header(reader.get(), &entry);
        if (header == ARCHIVE_EOF)
            break;
        if (header != ARCHIVE_OK && header != ARCHIVE_WARN) {
            g_logger.error("Unable to read archive '{}': {}", downloadName, archiveError(reader.get()));
            return false;
        }

        const char* utf8 = archive_entry_pathname_utf8(entry);
        const char* plain = archive_entry_pathname(entry);
        const std::string entryPath = utf8 ? utf8 : plain ? plain : "";
        if (entryPath.ends_with('/') || entryPath.ends_with('\\'))
            continue;
        const std::string safePath = safeEntryPath(entryPath, stripFirstComponent);
        // Links, devices and paths that would leave the destination are never written.
        if (safePath.empty() || archive_entry_filetype(entry) != AE_IFREG) {
            archive_read_data_skip(reader.get());
            continue;
        }

        std::string data;
        char block[UnpackChunk];
        for (;;) {
            const la_ssize_t got = archive_read_data(reader.get(), block, sizeof(block));
            if (got == 0)
                break;
            if (got < 0) {
                g_logger.error("Unable to read archive entry '{}' from '{}': {}", entryPath, downloadName,
                    archiveError(reader.get()));
                return false;
            }
            unpacked += static_cast<uint64_t>(got);
            // An archive that unpacks to far more than it holds would otherwise fill the disk.
            if (unpacked > limit) {
                g_logger.error("Downloaded archive '{}' exceeded the extraction limit ({} bytes)", downloadName, limit);
                return false;
            }
            data.append(block, static_cast<size_t>(got));
        }
        files.emplace_back(destinationFolder + safePath, std::move(data));
    }

    for (const auto& [path, data] : files) {
        if (!writeInto(target, path, data.data(), data.size(), true))
            return false;
    }
    return !files.empty();
}

bool ResourceManager::extractDownloadedArchiveToWorkDir(
    std::string downloadName, std::string destinationFolder, const bool stripFirstComponent)
{
    return extractDownloadedArchiveInto(
        Destination::WorkDir, std::move(downloadName), std::move(destinationFolder), stripFirstComponent);
}

bool ResourceManager::extractDownloadedZip(
    std::string downloadName, std::string destinationFolder, const bool stripFirstComponent)
{
    return extractDownloadedArchive(std::move(downloadName), std::move(destinationFolder), stripFirstComponent);
}

bool ResourceManager::writeFileContentsToWorkDir(const std::string& path, const std::string_view contents)
{
    return writeInto(Destination::WorkDir, path, contents.data(), contents.size(), true);
}

void ResourceManager::updateFiles(const std::vector<std::string>& paths)
{
    g_logger.info("Updating client, {} files", paths.size());
    for (std::string path : paths) {
        if (path.starts_with('/'))
            path.erase(0, 1);
        const auto download = lookupDownload(path);
        if (!download) {
            g_logger.error("Cannot find file: {} in downloads", path);
            continue;
        }
        if (!writeInto(Destination::WorkDir, path, download->data(), download->size(), true))
            g_logger.error("Cannot write file: {}", path);
    }
}

fs::path ResourceManager::updateRecordPath()
{
    return fs::path(getUserDataDir()) / UpdateRecordName;
}

void ResourceManager::updateExecutable(std::string downloadName)
{
    const std::lock_guard lock(m_mutex);
    if (downloadName.size() < 3)
        g_logger.fatal("Invalid executable name");
    if (downloadName.starts_with('/'))
        downloadName.erase(0, 1);
    const auto download = lookupDownload(downloadName);
    if (!download)
        g_logger.fatal("Cannot find executable: {} in downloads", downloadName);

    const std::string newName
        = m_programPath.stem().string() + "-" + std::to_string(stdext::time()) + m_programPath.extension().string();
    g_logger.info("Updating binary file: {}", newName);

    const bool written = writeInto(Destination::WorkDir, newName, download->data(), download->size(), false);
    if (!written)
        g_logger.fatal("Can't open {} for writing: {}", newName, "write failed");

    // The copy must be startable, and at the next start only this exact file may be run.
    std::error_code error;
    const fs::path copy = fs::path(m_workDir) / newName;
    fs::permissions(copy,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec,
        error);
    if (error)
        g_logger.error("Unable to make '{}' executable: {}", copy.string(), error.message());

    const fs::path record = updateRecordPath();
    const fs::path temporary = record.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << newName << ' ' << g_crypt.sha256(*download) << '\n';
        if (!out.flush()) {
            g_logger.error("Unable to record the update digest in '{}'", record.string());
            return;
        }
    }
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, error);
    fs::rename(temporary, record, error);
    if (error)
        g_logger.error("Unable to record the update digest in '{}': {}", record.string(), error.message());
}

bool ResourceManager::launchNewestBinary(const std::vector<std::string>& arguments)
{
    const std::lock_guard lock(m_mutex);
    const fs::path running = m_programPath;
    const fs::path folder = running.parent_path();
    std::error_code error;
    if (running.empty() || !fs::is_directory(folder, error))
        return false;

    const std::string base = familyBase(running);
    const std::string extension = lowerAscii(running.extension().string());

    // The one copy the last update wrote and its digest.
    std::string recordedName;
    std::string recordedDigest;
    {
        std::ifstream record(updateRecordPath());
        record >> recordedName >> recordedDigest;
    }

    fs::path newest = running;
    fs::file_time_type newestTime = fs::last_write_time(running, error);
    std::vector<fs::path> family;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError))
            continue;
        const fs::path& path = it->path();
        const bool plainName = lowerAscii(path.filename().string()) == base + extension;
        if (!plainName && !isTimestampedCopy(path, base, extension))
            continue;
        if (!fs::equivalent(path, running, entryError))
            family.push_back(path);

        const auto time = it->last_write_time(entryError);
        if (entryError || time <= newestTime || path.filename().string() != recordedName)
            continue;
        std::string contents;
        if (!readRealFile(path, contents) || g_crypt.sha256(contents) != recordedDigest) {
            g_logger.warning("Not starting '{}': it is not the copy the last update wrote", path.string());
            continue;
        }
        newest = path;
        newestTime = time;
    }
    if (error) {
        g_logger.error("Unable to look for a newer executable in '{}': {}", folder.string(), error.message());
        return false;
    }

    const bool startsOther = newest != running;
    if (startsOther) {
        const std::vector<std::string> options(
            arguments.size() > 1 ? arguments.begin() + 1 : arguments.end(), arguments.end());
        if (!m_processStarter || !m_processStarter(newest.string(), options)) {
            g_logger.error("Unable to start the updated executable '{}'", newest.string());
            return false;
        }
    }

    // Stale copies go only once the newest runs; the running file is left to the copy that replaces it.
    for (const auto& path : family) {
        std::error_code removeError;
        if (path != newest)
            fs::remove(path, removeError);
    }
    return startsOther;
}
