#include "resourcemanager.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include <physfs.h>

#include <framework/core/filestream.h>
#include <framework/core/logger.h>
#include <framework/platform/platform.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

ResourceManager g_resources;

namespace {
// Prefix of the paths answered from finished downloads: the folder and its separator.
constexpr std::string_view DownloadsPrefix = "/downloads/";
// Seconds from 1601-01-01, the platform's file-time epoch, to 1970-01-01.
constexpr int64_t FileTimeEpochDistance = 11644473600;
constexpr int64_t FileTimeIntervalsPerSecond = 10'000'000;

// Reading the library's error code clears it, so each message reads it once.
std::string lastLibraryError()
{
    const char* text = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    return text ? text : "unknown error";
}

void replaceBackslashes(std::string& path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
}

void stripLeadingSlashes(std::string& path)
{
    path.erase(0, path.find_first_not_of('/'));
}

// Collapses every run of "/" into one, so "/a///b" reads "/a/b".
void collapseSlashes(std::string& path)
{
    const auto end = std::unique(path.begin(), path.end(), [](char a, char b) { return a == '/' && b == '/'; });
    path.erase(end, path.end());
}

std::string joinVirtual(const std::string& folder, const std::string& name)
{
    if (folder == "/")
        return "/" + name;
    return folder + "/" + name;
}

bool isDirectoryInTree(const std::string& virtualPath)
{
    PHYSFS_Stat status;
    return PHYSFS_stat(virtualPath.c_str(), &status) && status.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

// Removes the target of a failed save's temporary file from the write directory.
void discardFile(const std::string& path)
{
    PHYSFS_delete(path.c_str());
}
} // namespace

void ResourceManager::init(const char* argv0)
{
    if (!PHYSFS_init(argv0))
        g_logger.error("Unable to initialise the virtual file system: {}", lastLibraryError());
    PHYSFS_permitSymbolicLinks(1);
    m_programPath = g_platform.getExecutablePath();
}

void ResourceManager::terminate()
{
    PHYSFS_deinit();
    // Nothing is mounted any more; the records follow the library.
    m_searchPaths.clear();
    m_writeDir.clear();
    m_workDir.clear();
}

void ResourceManager::setApplicationNames(std::string organizationName, std::string compactName)
{
    m_organizationName = std::move(organizationName);
    m_compactName = std::move(compactName);
}

bool ResourceManager::discoverWorkDir(const std::string& fileName)
{
    const std::string baseDir = getBaseDir();
    const std::string programDir = baseDir.empty() || baseDir.back() == '/' ? baseDir : baseDir + "/";
    const std::vector<std::string> candidates = {
        g_platform.getCurrentDir(),
        baseDir,
        programDir + "game_data/",
        programDir + "../",
        programDir + "../share/" + m_compactName + "/",
    };

    for (const auto& candidate : candidates) {
        if (candidate.empty() || !PHYSFS_mount(candidate.c_str(), nullptr, 0))
            continue;
        if (PHYSFS_exists(fileName.c_str())) {
            m_workDir = candidate;
            g_logger.debug("Found work dir at '{}'", candidate);
            return true;
        }
        PHYSFS_unmount(candidate.c_str());
    }
    return false;
}

std::string ResourceManager::getUserDir()
{
    // The names are taken once; the folder stays the same for the whole run.
    if (m_userDir.empty()) {
        const char* dir = PHYSFS_getPrefDir(m_organizationName.c_str(), m_compactName.c_str());
        if (dir)
            m_userDir = dir;
    }
    return m_userDir;
}

std::string ResourceManager::getUserDataDir()
{
    return m_userDirOverride.empty() ? getUserDir() : m_userDirOverride;
}

std::string ResourceManager::getBaseDir() const
{
    const char* dir = PHYSFS_getBaseDir();
    return dir ? dir : "";
}

bool ResourceManager::setupUserWriteDir(const std::string& name)
{
    if (!m_userDirOverride.empty()) {
        std::error_code error;
        const auto absolute = std::filesystem::absolute(m_userDirOverride, error);
        if (error) {
            g_logger.error("Unable to resolve user directory '{}': {}", m_userDirOverride, error.message());
            return false;
        }
        std::filesystem::create_directories(absolute, error);
        if (error) {
            g_logger.error("Unable to create user directory '{}': {}", absolute.generic_string(), error.message());
            return false;
        }
        return setWriteDir(absolute.generic_string());
    }

    const std::string full = getUserDir() + name;
    if (!PHYSFS_setWriteDir(full.c_str())) {
        if (!PHYSFS_setWriteDir(getUserDir().c_str()) || !PHYSFS_mkdir(name.c_str())) {
            g_logger.error("Unable to create write directory '{}': {}", full, lastLibraryError());
            return false;
        }
    }
    return setWriteDir(full);
}

bool ResourceManager::setWriteDir(const std::string& path)
{
    if (!PHYSFS_setWriteDir(path.c_str())) {
        g_logger.error("Unable to set write directory '{}': {}", path, lastLibraryError());
        return false;
    }
    if (!m_writeDir.empty())
        removeSearchPath(m_writeDir);
    m_writeDir = path;
    if (!addSearchPath(path, false))
        g_logger.error("Unable to add write '{}' directory to search path", path);
    return true;
}

bool ResourceManager::addSearchPath(const std::string& path, const bool pushFront)
{
    const int append = pushFront ? 0 : 1;
    std::string mounted = path;
    if (!PHYSFS_mount(path.c_str(), nullptr, append)) {
        // A path below a folder already searched may be given relative to it.
        const auto found = std::find_if(m_searchPaths.begin(), m_searchPaths.end(),
            [&](const std::string& entry) { return PHYSFS_mount((entry + path).c_str(), nullptr, append) != 0; });
        if (found == m_searchPaths.end())
            return false;
        mounted = *found + path;
    }
    if (pushFront)
        m_searchPaths.push_front(mounted);
    else
        m_searchPaths.push_back(mounted);
    return true;
}

bool ResourceManager::removeSearchPath(const std::string& path)
{
    if (!PHYSFS_unmount(path.c_str()))
        return false;
    std::erase(m_searchPaths, path);
    return true;
}

void ResourceManager::searchAndAddPackages(const std::string& folder, const std::string& extension)
{
    const std::string resolved = resolvePath(folder);
    for (const auto& name : listDirectoryFiles(folder, false, false, false)) {
        if (!name.ends_with(extension))
            continue;
        // The package's own real folder: it may sit in any folder of the search path, not only the first.
        const std::string virtualPath = joinVirtual(resolved, name);
        std::string package = getRealDir(virtualPath) + "/" + virtualPath;
        collapseSlashes(package);
        if (!addSearchPath(package, true))
            g_logger.error("Unable to read package '{}': {}", package, lastLibraryError());
    }
}

std::string ResourceManager::getRealDir(const std::string& path)
{
    const char* dir = PHYSFS_getRealDir(resolvePath(path).c_str());
    return dir ? dir : "";
}

std::string ResourceManager::getRealPath(const std::string& path)
{
    return getRealDir(path) + "/" + path;
}

std::string ResourceManager::resolvePath(const std::string& path)
{
    std::string resolved;
    if (path.starts_with('/'))
        resolved = path;
    else if (m_drawPoolCheck && m_drawPoolCheck())
        resolved = "/" + path;
    else
        resolved = "/" + (m_scriptFolderLookup ? m_scriptFolderLookup() : std::string()) + "/" + path;

    if (resolved.empty() || !resolved.starts_with('/'))
        g_logger.traceWarning(stdext::format("the following file path is not fully resolved: {}", path));
    collapseSlashes(resolved);
    return resolved;
}

bool ResourceManager::isDownloadPath(const std::string_view path)
{
    return path.starts_with(DownloadsPrefix);
}

std::optional<std::string> ResourceManager::findDownload(const std::string_view path) const
{
    if (!m_downloadLookup || !isDownloadPath(path))
        return std::nullopt;
    return m_downloadLookup(path.substr(DownloadsPrefix.size()));
}

bool ResourceManager::fileExists(const std::string& path)
{
    if (isDownloadPath(path))
        return findDownload(path).has_value();
    return PHYSFS_exists(resolvePath(path).c_str()) && !directoryExists(path);
}

bool ResourceManager::directoryExists(const std::string& path)
{
    if (path == DownloadsFolder)
        return true;
    return isDirectoryInTree(resolvePath(path));
}

std::string ResourceManager::readFileContents(const std::string& path)
{
    const std::string resolved = resolvePath(path);
    if (auto download = findDownload(resolved))
        return std::move(*download);

    PHYSFS_File* file = PHYSFS_openRead(resolved.c_str());
    if (!file)
        throw stdext::exception("unable to open file '{}': {}", resolved, lastLibraryError());

    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    if (length < 0) {
        const std::string error = lastLibraryError();
        PHYSFS_close(file);
        throw stdext::exception("unable to open file '{}': {}", resolved, error);
    }

    std::string contents(static_cast<size_t>(length), '\0');
    const PHYSFS_sint64 got = length > 0 ? PHYSFS_readBytes(file, contents.data(), contents.size()) : 0;
    if (got != length) {
        const std::string error = lastLibraryError();
        PHYSFS_close(file);
        throw stdext::exception("unable to read file '{}': {}", resolved, error);
    }
    PHYSFS_close(file);
    return contents;
}

void ResourceManager::readFileStream(const std::string& path, std::iostream& out)
{
    const std::string contents = readFileContents(path);
    if (contents.empty()) {
        out.setstate(std::ios::eofbit);
        return;
    }
    out.clear();
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.clear();
    out.seekg(0, std::ios::beg);
}

bool ResourceManager::writeFile(
    const std::string& path, const void* data, const uint64_t size, const bool createFolders)
{
    std::string target = path;
    replaceBackslashes(target);
    stripLeadingSlashes(target);
    if (target.empty()) {
        g_logger.error("Unable to write file '{}': no file name", path);
        return false;
    }

    if (createFolders) {
        std::string folder;
        const std::filesystem::path parent = std::filesystem::path(target).parent_path();
        for (const auto& part : parent) {
            if (part == "." || part.empty())
                continue;
            folder = folder.empty() ? part.generic_string() : folder + "/" + part.generic_string();
            PHYSFS_Stat status;
            if (PHYSFS_stat(folder.c_str(), &status)) {
                if (status.filetype != PHYSFS_FILETYPE_DIRECTORY) {
                    g_logger.error("Unable to create directory '{}': path is a file", folder);
                    return false;
                }
                continue;
            }
            if (!PHYSFS_mkdir(folder.c_str())) {
                g_logger.error("Unable to create directory '{}': {}", folder, lastLibraryError());
                return false;
            }
        }
    }

    // Written under a temporary name and renamed over the target, so an interrupted save never
    // leaves half a file where the old one was.
    const std::string temporary = target + ".tmp";
    PHYSFS_File* file = PHYSFS_openWrite(temporary.c_str());
    if (!file) {
        g_logger.error(lastLibraryError());
        return false;
    }
    const PHYSFS_sint64 written = size > 0 ? PHYSFS_writeBytes(file, data, size) : 0;
    if (written < 0 || static_cast<uint64_t>(written) != size) {
        g_logger.error("Unable to write file '{}': {}", target, lastLibraryError());
        PHYSFS_close(file);
        discardFile(temporary);
        return false;
    }
    if (!PHYSFS_close(file)) {
        g_logger.error("Unable to write file '{}': {}", target, lastLibraryError());
        discardFile(temporary);
        return false;
    }

    // The library has no rename; both names were accepted by it just above and lie in its write folder.
    const char* writeDir = PHYSFS_getWriteDir();
    const std::filesystem::path realDir = writeDir ? writeDir : "";
    std::error_code error;
    std::filesystem::rename(realDir / temporary, realDir / target, error);
    if (error) {
        g_logger.error("Unable to write file '{}': {}", target, error.message());
        discardFile(temporary);
        return false;
    }
    return true;
}

bool ResourceManager::writeFileContents(const std::string& path, const std::string_view data)
{
    return writeFile(path, data.data(), data.size(), false);
}

bool ResourceManager::writeFileStream(const std::string& path, std::iostream& in)
{
    in.clear();
    const auto position = in.tellg();
    in.seekg(0, std::ios::beg);
    const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.clear();
    in.seekg(position);
    return writeFile(path, contents.data(), contents.size(), false);
}

bool ResourceManager::makeDir(const std::string& path)
{
    return PHYSFS_mkdir(path.c_str()) != 0;
}

bool ResourceManager::deleteFile(const std::string& path)
{
    return PHYSFS_delete(resolvePath(path).c_str()) != 0;
}

std::vector<std::string> ResourceManager::listDirectoryFiles(
    const std::string& folder, const bool fullPath, const bool raw, const bool recursive)
{
    std::vector<std::string> files;
    listDirectoryInto(folder, fullPath, raw, recursive, files);
    std::sort(files.begin(), files.end());
    return files;
}

void ResourceManager::listDirectoryInto(
    const std::string& folder, const bool fullPath, const bool raw, const bool recursive, std::vector<std::string>& out)
{
    const std::string dir = raw ? folder : resolvePath(folder);
    char** names = PHYSFS_enumerateFiles(dir.c_str());
    if (!names)
        return;

    for (char** name = names; *name; ++name) {
        const std::string child = joinVirtual(dir, *name);
        // A sub-folder is replaced by its own listing; it is looked up below the listed folder.
        if (recursive && isDirectoryInTree(child.starts_with('/') ? child : "/" + child)) {
            listDirectoryInto(child, fullPath, true, true, out);
            continue;
        }
        out.emplace_back(fullPath ? child : std::string(*name));
    }
    PHYSFS_freeList(names);
}

int64_t ResourceManager::getFileTime(const std::string& path)
{
    const int64_t fileTime = g_platform.getFileModificationTime(getRealPath(path));
    if (fileTime == 0)
        return 0;
    return fileTime / FileTimeIntervalsPerSecond - FileTimeEpochDistance;
}

FileStreamPtr ResourceManager::openFile(const std::string& path)
{
    const std::string resolved = resolvePath(path);
    PHYSFS_File* file = PHYSFS_openRead(resolved.c_str());
    if (!file)
        throw stdext::exception("unable to open file '{}': {}", resolved, lastLibraryError());
    return std::make_shared<FileStream>(resolved, file, false);
}

FileStreamPtr ResourceManager::createFile(const std::string& path)
{
    PHYSFS_File* file = PHYSFS_openWrite(path.c_str());
    if (!file)
        throw stdext::exception("failed to create file '{}': {}", path, lastLibraryError());
    return std::make_shared<FileStream>(path, file, true);
}

FileStreamPtr ResourceManager::appendFile(const std::string& path)
{
    PHYSFS_File* file = PHYSFS_openAppend(path.c_str());
    if (!file)
        throw stdext::exception("failed to append file '{}': {}", path, lastLibraryError());
    return std::make_shared<FileStream>(path, file, true);
}

std::string ResourceManager::toWorkDirRelativePath(const std::string_view path)
{
    std::string text(path);
    replaceBackslashes(text);
    stripLeadingSlashes(text);
    if (text.empty())
        return {};

    // A drive and root ("C:/...") names another volume on the platforms that have drives.
    if (text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' && text[2] == '/')
        return {};

    const std::string normal = std::filesystem::path(text).lexically_normal().generic_string();
    if (normal.empty() || normal == "." || normal == ".." || normal.starts_with("../") || normal.starts_with("//")
        || normal.starts_with('/'))
        return {};
    return normal;
}

bool ResourceManager::fileExistsInWorkDir(const std::string& path) const
{
    const std::string relative = toWorkDirRelativePath(path);
    if (relative.empty() || m_workDir.empty())
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(m_workDir) / relative, error);
}

std::string ResourceManager::readFileContentsFromWorkDir(const std::string& path) const
{
    const std::string relative = toWorkDirRelativePath(path);
    if (relative.empty())
        throw stdext::exception("invalid workdir file path '{}'", path);

    const std::string full = (std::filesystem::path(m_workDir) / relative).generic_string();
    std::ifstream file(full, std::ios::binary);
    if (!file)
        throw stdext::exception("unable to open workdir file '{}'", full);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

std::vector<std::string> ResourceManager::getDirectoryFiles(
    const std::string& folder, const bool fileNameOnly, const bool recursive)
{
    std::vector<std::string> files;
    std::error_code error;
    if (!std::filesystem::exists(folder, error))
        return files;
    getDirectoryFilesInto(folder, fileNameOnly, recursive, files);
    return files;
}

void ResourceManager::getDirectoryFilesInto(
    const std::filesystem::path& folder, const bool fileNameOnly, const bool recursive, std::vector<std::string>& out)
{
    addSearchPath(folder.generic_string(), true);

    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const auto& entry = *it;
        std::error_code typeError;
        if (recursive && entry.is_directory(typeError)) {
            getDirectoryFilesInto(entry.path(), fileNameOnly, true, out);
            continue;
        }
        out.emplace_back(fileNameOnly ? entry.path().filename().generic_string() : entry.path().generic_string());
    }
    if (error)
        g_logger.error("Unable to list directory '{}': {}", folder.generic_string(), error.message());
}

bool ResourceManager::isFileType(const std::string_view name, const std::string_view type)
{
    return name.size() > type.size() && name.ends_with(type) && name[name.size() - type.size() - 1] == '.';
}

std::string ResourceManager::guessFilePath(const std::string& name, const std::string_view type)
{
    if (isFileType(name, type))
        return name;
    return name + "." + std::string(type);
}

std::string ResourceManager::getFileName(const std::string_view path)
{
    return std::filesystem::path(path).filename().generic_string();
}

std::string ResourceManager::assetPassword() const
{
    std::string password = m_assetPasswordSource ? m_assetPasswordSource() : std::string();
    if (password.empty())
        throw stdext::exception(std::string("no asset scrambling password is set"));
    return password;
}

std::string ResourceManager::encrypt(const std::string_view data, const std::string_view password)
{
    if (password.empty())
        throw stdext::exception(std::string("no asset scrambling password is set"));
    std::string out(data);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint32_t p = static_cast<uint8_t>(password[i % password.size()]);
        const uint32_t index = static_cast<uint32_t>(i);
        const uint32_t byte = static_cast<uint8_t>(out[i]);
        out[i] = static_cast<char>(static_cast<uint8_t>(i % 2 ? byte + index - p : byte + p - index));
    }
    return out;
}

std::string ResourceManager::decrypt(const std::string_view data)
{
    std::string out(data);
    decryptBuffer(reinterpret_cast<uint8_t*>(out.data()), out.size());
    return out;
}

void ResourceManager::decryptBuffer(uint8_t* bytes, const size_t count)
{
    const std::string password = assetPassword();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = static_cast<uint8_t>(password[i % password.size()]);
        const uint32_t index = static_cast<uint32_t>(i);
        bytes[i] = static_cast<uint8_t>(i % 2 ? bytes[i] + p - index : bytes[i] + index - p);
    }
}
