/*
 * Serves the program's files from one virtual tree, which the PhysFS library lays over real
 * folders and packages, with finished downloads answered beside it. init has to come first, and
 * the application names have to be set before the work directory and the user's folder are looked
 * for. A read resolves its path, then asks the downloads and the search path; a save goes through
 * a temporary file into the write directory or the work directory. m_searchPaths, m_writeDir and
 * m_workDir record what the library was told and change under m_mutex, which methods take again
 * when they call one another.
 */
#include "resourcemanager.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <physfs.h>
#include <unistd.h>

#include <framework/core/filestream.h>
#include <framework/core/logger.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

ResourceManager g_resources;

namespace {
// Prefix of the paths answered from finished downloads: the folder and its separator.
constexpr std::string_view DownloadsPrefix = "/downloads/";
// Seconds from 1601-01-01, the platform's file-time epoch, to 1970-01-01.

// Reading the library's error code clears it, so each message reads it once.
std::string lastLibraryError()
{
    // The text may be null, and a std::string must not be built from a null pointer.
    const char* text = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    return text ? text : "unknown error";
}

void replaceBackslashes(std::string& path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
}

// Makes a path relative, so that it can be joined to a real folder: with std::filesystem, joining
// "/home/u" and "/a.txt" gives "/a.txt" and loses the folder. A path of slashes alone becomes
// empty, which the writing methods refuse as having no file name.
void stripLeadingSlashes(std::string& path)
{
    path.erase(0, path.find_first_not_of('/'));
}

// Collapses every run of "/" into one, so "/a///b" reads "/a/b".
void collapseSlashes(std::string& path)
{
    // std::unique only moves the kept characters forward; the leftover tail still has to be
    // erased.
    const auto end = std::unique(path.begin(), path.end(), [](char a, char b) { return a == '/' && b == '/'; });
    path.erase(end, path.end());
}

// The root already ends in its separator: "/" and "a.txt" give "/a.txt", while "/mods" and "a.txt"
// give "/mods/a.txt".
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

// The largest file read whole into memory: its length is handled as a signed 32-bit count.
constexpr int64_t MaxReadSize = std::numeric_limits<int32_t>::max();

// Why a file of the virtual tree cannot be opened for reading. The library tries every folder of
// the search path and keeps the error of the last one, so a file that is there but unreadable
// would read "not found"; the folder that holds it is asked directly.
std::string openFailure(const std::string& resolved)
{
    // Taken before anything else is asked, because the calls below can replace the library's error
    // with their own.
    const std::string libraryError = lastLibraryError();
    PHYSFS_Stat status;
    // When the path is not in the tree at all, the error of this lookup is the more exact one.
    if (!PHYSFS_stat(resolved.c_str(), &status))
        return lastLibraryError();
    if (status.filetype == PHYSFS_FILETYPE_DIRECTORY)
        return "is a directory";
    const char* realDir = PHYSFS_getRealDir(resolved.c_str());
    std::error_code error;
    if (!realDir || !std::filesystem::is_directory(realDir, error))
        return libraryError; // inside an archive: the library's own reason is the real one
    // The real folder and the virtual path below it: "/home/u/data" and "/images/a.png" give
    // "/home/u/data/images/a.png". The leading slash is cut off, since joining an absolute path
    // would drop the folder.
    const std::filesystem::path real
        = std::filesystem::path(realDir) / resolved.substr(resolved.find_first_not_of('/'));
    // Opening the file directly makes the system state its own reason in errno. If that works, the
    // system has no objection and the library's first error stands.
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return libraryError;
    }
    // A refused permission is given in the library's wording; other system errors keep the
    // system's text.
    if (errno == EACCES || errno == EPERM)
        return PHYSFS_getErrorByCode(PHYSFS_ERR_PERMISSION);
    return std::generic_category().message(errno);
}

// Returns a handle that is never null, or throws with the reason. The caller has to close the
// handle or pass it on to an owner.
PHYSFS_File* openForReading(const std::string& resolved)
{
    PHYSFS_File* file = PHYSFS_openRead(resolved.c_str());
    if (!file)
        throw stdext::exception("unable to open file '{}': {}", resolved, openFailure(resolved));
    return file;
}

// Removes the target of a failed save's temporary file from the write directory.
void discardFile(const std::string& path)
{
    PHYSFS_delete(path.c_str());
}
} // namespace

void ResourceManager::init(const char* argv0)
{
    const std::lock_guard lock(m_mutex);
    // A failure is logged and not thrown, so the caller goes on; the library calls that follow
    // then fail one by one.
    if (!PHYSFS_init(argv0))
        g_logger.error("Unable to initialise the virtual file system: {}", lastLibraryError());
    // The library ignores symbolic links unless told otherwise, and a linked file or folder would
    // look as if it were missing.
    PHYSFS_permitSymbolicLinks(1);
    // The program entry replaces this with the file the system names as running.
    std::error_code error;
    m_programPath = std::filesystem::absolute(argv0 ? argv0 : "", error);
}

void ResourceManager::terminate()
{
    const std::lock_guard lock(m_mutex);
    // Closes the library and with it every mount and the write directory.
    PHYSFS_deinit();
    // Nothing is mounted any more; the records follow the library.
    m_searchPaths.clear();
    // With these two empty, writes into the work directory are refused and fileExistsInWorkDir
    // answers false, so no path of the finished session is used again.
    m_writeDir.clear();
    m_workDir.clear();
}

// The lookup gives the folder that relative paths start from. Without one they start at the root
// of the virtual tree.
void ResourceManager::setScriptFolderLookup(ScriptFolderLookup lookup)
{
    const std::lock_guard lock(m_mutex);
    m_scriptFolderLookup = std::move(lookup);
}

// While the check answers true, resolvePath starts relative paths at the root and does not ask for
// the script folder.
void ResourceManager::setDrawPoolCheck(DrawPoolCheck check)
{
    const std::lock_guard lock(m_mutex);
    m_drawPoolCheck = std::move(check);
}

// The lookup is given the name without the downloads prefix: "/downloads/a.png" asks for "a.png".
void ResourceManager::setDownloadLookup(DownloadLookup lookup)
{
    const std::lock_guard lock(m_mutex);
    m_downloadLookup = std::move(lookup);
}

// The source is asked again for each decryption, so a changed password takes effect at once. With
// no source, or an empty answer, decryption throws.
void ResourceManager::setAssetPasswordSource(AssetPasswordSource source)
{
    const std::lock_guard lock(m_mutex);
    m_assetPasswordSource = std::move(source);
}

void ResourceManager::setProcessStarter(ProcessStarter starter)
{
    const std::lock_guard lock(m_mutex);
    m_processStarter = std::move(starter);
}

// Has to be set before setupUserWriteDir, which reads it to choose the folder. An empty path means
// the usual user folder.
void ResourceManager::setUserDirOverride(std::string path)
{
    const std::lock_guard lock(m_mutex);
    m_userDirOverride = std::move(path);
}

std::string ResourceManager::getWorkDir() const
{
    const std::lock_guard lock(m_mutex);
    return m_workDir;
}

std::string ResourceManager::getWriteDir() const
{
    const std::lock_guard lock(m_mutex);
    return m_writeDir;
}

std::filesystem::path ResourceManager::getProgramPath() const
{
    const std::lock_guard lock(m_mutex);
    return m_programPath;
}

void ResourceManager::setProgramPath(std::filesystem::path path)
{
    const std::lock_guard lock(m_mutex);
    m_programPath = std::move(path);
}

// A copy in search order, the first entry being the one asked first, so the caller can walk it
// without the lock.
std::vector<std::string> ResourceManager::getSearchPaths() const
{
    const std::lock_guard lock(m_mutex);
    return { m_searchPaths.begin(), m_searchPaths.end() };
}

// Has to come before discoverWorkDir and the first successful getUserDir: the compact name is part
// of a candidate folder, and the user folder is kept once it is found.
void ResourceManager::setApplicationNames(std::string organizationName, std::string compactName)
{
    const std::lock_guard lock(m_mutex);
    m_organizationName = std::move(organizationName);
    m_compactName = std::move(compactName);
}

// Tries likely folders in order and keeps the first in which fileName is found; that folder stays
// mounted and becomes the work directory. Returns false, with none of the candidates left mounted
// by this search, when no folder fits.
bool ResourceManager::discoverWorkDir(const std::string& fileName)
{
    const std::lock_guard lock(m_mutex);
    const std::string baseDir = getBaseDir();
    // Gives the folder exactly one separator at its end, so the names below can be appended as
    // text. An empty base stays empty.
    const std::string programDir = baseDir.empty() || baseDir.back() == '/' ? baseDir : baseDir + "/";
    std::error_code error;
    std::string currentDir = std::filesystem::current_path(error).generic_string();
    if (!currentDir.empty() && currentDir.back() != '/')
        currentDir += '/';
    // The current directory comes first, so a program started from a source folder uses the data
    // there. The last entry suits an installed program: "/usr/bin/" and the name "app" give
    // "/usr/bin/../share/app/".
    const std::vector<std::string> candidates = {
        currentDir,
        baseDir,
        programDir + "game_data/",
        programDir + "../",
        programDir + "../share/" + m_compactName + "/",
    };

    for (const auto& candidate : candidates) {
        if (candidate.empty() || !PHYSFS_mount(candidate.c_str(), nullptr, 0))
            continue;
        // The library looks through its whole search path here, not just this candidate. A file of
        // the same name in a folder mounted earlier would make the first candidate match.
        if (PHYSFS_exists(fileName.c_str())) {
            m_workDir = candidate;
            g_logger.debug("Found work dir at '{}'", candidate);
            return true;
        }
        // A rejected folder has to leave the search path, or its files would stay visible in the
        // tree.
        PHYSFS_unmount(candidate.c_str());
    }
    return false;
}

// Returns the folder with a separator at its end, or an empty text when the library cannot provide
// one. A failure is not remembered, so the next call asks again.
std::string ResourceManager::getUserDir()
{
    const std::lock_guard lock(m_mutex);
    // The names are taken once; the folder stays the same for the whole run.
    if (m_userDir.empty()) {
        // This call also creates the folder when it does not exist yet.
        const char* dir = PHYSFS_getPrefDir(m_organizationName.c_str(), m_compactName.c_str());
        if (dir)
            m_userDir = dir;
    }
    return m_userDir;
}

std::string ResourceManager::getUserDataDir()
{
    const std::lock_guard lock(m_mutex);
    // getUserDir takes the same lock again on this thread, so m_mutex has to be one that its
    // holder may lock twice. The override is returned as it was given, not made absolute.
    return m_userDirOverride.empty() ? getUserDir() : m_userDirOverride;
}

std::string ResourceManager::getBaseDir() const
{
    const char* dir = PHYSFS_getBaseDir();
    return dir ? dir : "";
}

// Chooses the folder for this run's files, creates it when needed and makes it the write
// directory. With an override set, files go straight into that folder and the name is not used;
// otherwise they go into a sub-folder called name below the user folder. Each failure is logged
// with its cause, followed by the warning for the user.
bool ResourceManager::setupUserWriteDir(const std::string& name)
{
    const std::lock_guard lock(m_mutex);
    // Whatever the script does next, the user learns now that this run's changes are not kept.
    const auto warnNothingKept = [] {
        g_logger.warning("Settings and other files of this run will not be kept: there is no folder to write them to");
    };

    if (!m_userDirOverride.empty()) {
        std::error_code error;
        // A relative override is tied to the current directory of this moment, so a later change
        // of directory does not move the user's files.
        const auto absolute = std::filesystem::absolute(m_userDirOverride, error);
        if (error) {
            g_logger.error("Unable to resolve user directory '{}': {}", m_userDirOverride, error.message());
            warnNothingKept();
            return false;
        }
        std::filesystem::create_directories(absolute, error);
        // The error code is checked and not the return value, which is also false when the folder
        // already exists.
        if (error) {
            g_logger.error("Unable to create user directory '{}': {}", absolute.generic_string(), error.message());
            warnNothingKept();
            return false;
        }
        if (!setWriteDir(absolute.generic_string())) {
            warnNothingKept();
            return false;
        }
        return true;
    }

    const std::string userDir = getUserDir();
    if (userDir.empty()) {
        g_logger.error("Unable to create user directory '{}': {}", expectedUserDir(), lastLibraryError());
        warnNothingKept();
        return false;
    }
    const std::string full = userDir + name;
    // Works at once when the folder is left from an earlier run. If not, the library can create
    // folders only below its write directory, so the user folder takes that place for the moment
    // and name is made inside it.
    if (!PHYSFS_setWriteDir(full.c_str())) {
        if (!PHYSFS_setWriteDir(userDir.c_str()) || !PHYSFS_mkdir(name.c_str())) {
            g_logger.error("Unable to create write directory '{}': {}", full, lastLibraryError());
            warnNothingKept();
            return false;
        }
    }
    // The calls above only told the library. This one also records the folder and puts it on the
    // search path, so that saved files can be read back.
    if (!setWriteDir(full)) {
        warnNothingKept();
        return false;
    }
    return true;
}

// Works out the folder that the library would have used, to name it in an error text when the
// library gave none. With HOME as "/home/u" and the compact name "app" it is
// "/home/u/.local/share/app/".
std::string ResourceManager::expectedUserDir() const
{
    // The library's rule on this platform: $XDG_DATA_HOME/<name>/, else ~/.local/share/<name>/.
    std::string base;
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome) {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.local/share";
    }
    if (!base.ends_with('/'))
        base += '/';
    return base + m_compactName + "/";
}

// Replaces the write directory and keeps it readable. The result says whether files can be
// written: a failed mount is only logged, and true is still returned.
bool ResourceManager::setWriteDir(const std::string& path)
{
    const std::lock_guard lock(m_mutex);
    if (!PHYSFS_setWriteDir(path.c_str())) {
        g_logger.error("Unable to set write directory '{}': {}", path, lastLibraryError());
        return false;
    }
    // The former write directory leaves the search path, or files of the old folder would still be
    // found.
    if (!m_writeDir.empty())
        removeSearchPath(m_writeDir);
    m_writeDir = path;
    // Added at the end, so a file of the same name in a folder mounted earlier is found first.
    if (!addSearchPath(path, false))
        g_logger.error("Unable to add write '{}' directory to search path", path);
    return true;
}

// Mounts a folder or package at the front, where it wins over everything mounted so far, or at the
// end, where it only fills gaps. The record gets its entry at the same end as the library, so both
// keep the same order.
bool ResourceManager::addSearchPath(const std::string& path, const bool pushFront)
{
    const std::lock_guard lock(m_mutex);
    const int append = pushFront ? 0 : 1;
    std::string mounted = path;
    // A null mount point means the root of the virtual tree.
    if (!PHYSFS_mount(path.c_str(), nullptr, append)) {
        // A path below a folder already searched may be given relative to it.
        const auto found = std::find_if(m_searchPaths.begin(), m_searchPaths.end(),
            [&](const std::string& entry) { return PHYSFS_mount((entry + path).c_str(), nullptr, append) != 0; });
        // The search itself does the mounting: it stops at the first entry for which the joined
        // path could be mounted. The join is plain text, so "/data" with "/mods" tries
        // "/data/mods", and one of the two has to bring the separator.
        if (found == m_searchPaths.end())
            return false;
        // The path that was really mounted is recorded, because unmounting needs exactly that
        // text.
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
    const std::lock_guard lock(m_mutex);
    // Fails for a path that is not mounted and for one from which a file is still open; the record
    // then stays as it was.
    if (!PHYSFS_unmount(path.c_str()))
        return false;
    // Removes every equal entry, so a path that was recorded twice is gone after one call.
    std::erase(m_searchPaths, path);
    return true;
}

// Mounts every package with this ending that lies directly in the folder. Names come sorted and
// each goes to the front, so the last one wins: with "a.pak" and "b.pak", a file held by both is
// read from "b.pak".
void ResourceManager::searchAndAddPackages(const std::string& folder, const std::string& extension)
{
    const std::lock_guard lock(m_mutex);
    const std::string resolved = resolvePath(folder);
    for (const auto& name : listDirectoryFiles(folder, false, false, false)) {
        if (!name.ends_with(extension))
            continue;
        // The package's own real folder: it may sit in any folder of the search path, not only the first.
        const std::string virtualPath = joinVirtual(resolved, name);
        // A real folder "/home/u/data" and the virtual path "/mods/a.pak" give
        // "/home/u/data//mods/a.pak", and the doubled slash is then collapsed.
        std::string package = getRealDir(virtualPath) + "/" + virtualPath;
        collapseSlashes(package);
        // One unreadable package is logged and the remaining ones are still mounted.
        if (!addSearchPath(package, true))
            g_logger.error("Unable to read package '{}': {}", package, lastLibraryError());
    }
}

// The real folder or archive of the search path that holds the file, not the file's full path.
// Empty when the file is not found.
std::string ResourceManager::getRealDir(const std::string& path)
{
    const char* dir = PHYSFS_getRealDir(resolvePath(path).c_str());
    return dir ? dir : "";
}

std::string ResourceManager::getRealPath(const std::string& path)
{
    return getRealDir(path) + "/" + path;
}

// Turns a path into one that starts at the root of the virtual tree. An absolute path keeps its
// place; a relative one is placed at the root or below the script folder. "a.png" with the script
// folder "/modules/shop" first gives "//modules/shop/a.png" and, once collapsed,
// "/modules/shop/a.png".
std::string ResourceManager::resolvePath(const std::string& path)
{
    std::string resolved;
    if (path.starts_with('/')) {
        resolved = path;
    } else if (const auto drawPoolCheck = hook(m_drawPoolCheck); drawPoolCheck && drawPoolCheck()) {
        resolved = "/" + path;
    } else {
        const auto scriptFolder = hook(m_scriptFolderLookup);
        resolved = "/" + (scriptFolder ? scriptFolder() : std::string()) + "/" + path;
    }

    if (resolved.empty() || !resolved.starts_with('/'))
        g_logger.traceWarning(stdext::format("the following file path is not fully resolved: {}", path));
    collapseSlashes(resolved);
    return resolved;
}

bool ResourceManager::isDownloadPath(const std::string_view path)
{
    return path.starts_with(DownloadsPrefix);
}

// An empty result has three causes: no lookup is set, the path lies outside the downloads folder,
// or the lookup does not know the name.
std::optional<std::string> ResourceManager::findDownload(const std::string_view path) const
{
    const auto downloadLookup = hook(m_downloadLookup);
    if (!downloadLookup || !isDownloadPath(path))
        return std::nullopt;
    return downloadLookup(path.substr(DownloadsPrefix.size()));
}

bool ResourceManager::fileExists(const std::string& path)
{
    // Below the downloads folder the lookup alone decides, and the search path is not asked.
    if (isDownloadPath(path))
        return findDownload(path).has_value();
    // The library's own check is also true for directories, hence the second condition.
    return PHYSFS_exists(resolvePath(path).c_str()) && !directoryExists(path);
}

bool ResourceManager::directoryExists(const std::string& path)
{
    // This folder exists only by agreement. It is reported as present even when no download has
    // finished.
    if (path == DownloadsFolder)
        return true;
    return isDirectoryInTree(resolvePath(path));
}

// Returns the whole file, byte for byte, or throws with the reason; an empty file gives an empty
// string. A name in the downloads folder without a finished download falls through to the search
// path.
std::string ResourceManager::readFileContents(const std::string& path)
{
    const std::string resolved = resolvePath(path);
    if (auto download = findDownload(resolved))
        return std::move(*download);

    PHYSFS_File* file = openForReading(resolved);
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    // The library reports a length it cannot determine as a negative number.
    if (length < 0) {
        // The error is read before closing, since closing may replace it.
        const std::string error = lastLibraryError();
        PHYSFS_close(file);
        throw stdext::exception("unable to open file '{}': {}", resolved, error);
    }
    if (length > MaxReadSize) {
        PHYSFS_close(file);
        throw stdext::exception(
            "unable to read file '{}': too large ({} bytes, the limit is {} bytes)", resolved, length, MaxReadSize);
    }

    std::string contents(static_cast<size_t>(length), '\0');
    // An empty file skips the read and counts as complete. For other files, a failed read
    // (negative) and a short one both differ from the length and are refused below.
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
        // Nothing is written for an empty file; the stream is only marked as being at its end.
        out.setstate(std::ios::eofbit);
        return;
    }
    // A stream that was read to its end refuses further output until its state is cleared.
    // Afterwards it is rewound, so the caller reads from the first byte.
    out.clear();
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.clear();
    out.seekg(0, std::ios::beg);
}

bool ResourceManager::writeFile(
    const std::string& path, const void* data, const uint64_t size, const bool createFolders)
{
    return writeInto(Destination::WriteDir, path, data, size, createFolders);
}

bool ResourceManager::writeInto(const Destination destination, const std::string& path, const void* data,
    const uint64_t size, const bool createFolders)
{
    // The write directory stays the same from the first folder made to the rename.
    const std::lock_guard lock(m_mutex);
    if (destination == Destination::WorkDir)
        return writeIntoWorkDir(path, data, size, createFolders);

    // Both kinds of separator are accepted, and the path always counts from the write directory:
    // "\cfg\a.txt" becomes "cfg/a.txt".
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
        // Builds the folders from the outside in: "a/b/c.txt" handles "a" and then "a/b".
        for (const auto& part : parent) {
            if (part == "." || part.empty())
                continue;
            folder = folder.empty() ? part.generic_string() : folder + "/" + part.generic_string();
            PHYSFS_Stat status;
            if (PHYSFS_stat(folder.c_str(), &status)) {
                // A file standing where a folder is needed is left alone and the save is refused.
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
        g_logger.error("Unable to write file '{}': {}", writePathOf(target), lastLibraryError());
        return false;
    }
    // With a size of zero the data is never touched, so a null pointer is fine for an empty file.
    const PHYSFS_sint64 written = size > 0 ? PHYSFS_writeBytes(file, data, size) : 0;
    if (written < 0 || static_cast<uint64_t>(written) != size) {
        // Logged before closing and deleting, both of which may replace the library's error.
        g_logger.error("Unable to write file '{}': {}", target, lastLibraryError());
        PHYSFS_close(file);
        discardFile(temporary);
        return false;
    }
    // Buffered data may reach the disk only here, so a failed close means an incomplete file. The
    // target must not be replaced by it.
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

// Tells whether a save to this path would work: empty when it would start, else the reason. It
// opens and removes the same temporary name that writeInto uses, so the target itself is not
// touched. Folders are not created, so a missing one is reported as a problem.
std::string ResourceManager::writeProblem(const std::string& path)
{
    const std::lock_guard lock(m_mutex);
    std::string target = path;
    replaceBackslashes(target);
    stripLeadingSlashes(target);
    if (target.empty())
        return "no file name";
    if (!PHYSFS_getWriteDir())
        return "no write directory is set";
    const std::string scratch = target + ".tmp";
    PHYSFS_File* file = PHYSFS_openWrite(scratch.c_str());
    if (!file)
        return lastLibraryError();
    PHYSFS_close(file);
    discardFile(scratch);
    return {};
}

// The real path that a save to this path would end at; nothing is created or checked.
std::string ResourceManager::getWritePath(const std::string& path) const
{
    const std::lock_guard lock(m_mutex);
    std::string target = path;
    replaceBackslashes(target);
    stripLeadingSlashes(target);
    return writePathOf(target);
}

std::string ResourceManager::writePathOf(const std::string& target)
{
    const char* writeDir = PHYSFS_getWriteDir();
    // Without a write directory the relative name is returned alone, which still serves for a
    // message.
    return writeDir ? (std::filesystem::path(writeDir) / target).string() : target;
}

bool ResourceManager::writeFileStream(const std::string& path, std::iostream& in)
{
    // A stream in a failed state gives no valid position, so the state is cleared first.
    in.clear();
    const auto position = in.tellg();
    // The whole content is saved wherever the caller had stopped reading, and that position is put
    // back afterwards.
    in.seekg(0, std::ios::beg);
    const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.clear();
    in.seekg(position);
    return writeFile(path, contents.data(), contents.size(), false);
}

// Called by writeInto with the lock held. It uses the system's file functions, because the library
// writes only below its one write directory, which is a different folder.
bool ResourceManager::writeIntoWorkDir(
    const std::string& path, const void* data, const uint64_t size, const bool createFolders)
{
    // The same check as for reads: nothing may be written outside the work directory.
    const std::string relative = toWorkDirRelativePath(path);
    if (relative.empty() || m_workDir.empty()) {
        g_logger.error("Unable to write file '{}': invalid workdir file path", path);
        return false;
    }
    namespace fs = std::filesystem;
    const fs::path root(m_workDir);
    const fs::path target = root / relative;
    std::error_code error;

    if (createFolders) {
        fs::path folder = root;
        // The same folder as seen from the work directory, kept for the messages.
        std::string name;
        for (const auto& part : fs::path(relative).parent_path()) {
            folder /= part;
            name = name.empty() ? part.generic_string() : name + "/" + part.generic_string();
            if (fs::exists(folder, error)) {
                if (!fs::is_directory(folder, error)) {
                    g_logger.error("Unable to create directory '{}': path is a file", name);
                    return false;
                }
                continue;
            }
            if (!fs::create_directory(folder, error)) {
                g_logger.error("Unable to create directory '{}': {}", name, error.message());
                return false;
            }
        }
    }

    // Written under a temporary name and renamed over the target, as in the write directory.
    const fs::path temporary = target.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            g_logger.error("Unable to write file '{}': cannot open '{}'", relative, temporary.generic_string());
            return false;
        }
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        // Pushes the buffered bytes out, so that a full disk shows in the check below and not
        // unnoticed in the destructor.
        out.flush();
        if (!out) {
            g_logger.error("Unable to write file '{}': the write failed", relative);
            out.close();
            fs::remove(temporary, error);
            return false;
        }
    }
    // The stream was closed at the end of the block above, so the complete file is what gets
    // renamed.
    fs::rename(temporary, target, error);
    if (error) {
        g_logger.error("Unable to write file '{}': {}", relative, error.message());
        fs::remove(temporary, error);
        return false;
    }
    // Packages are mounted in front of the work directory. Without this step a read could still
    // return a package's file of the same name in place of the one just written.
    bringWorkDirToFront();
    return true;
}

void ResourceManager::bringWorkDirToFront()
{
    if (m_workDir.empty())
        return;
    char** paths = PHYSFS_getSearchPath();
    // Compared as text, so m_workDir has to stay exactly as it was mounted. The answer is worked
    // out before the list is freed, because it reads from that list.
    const bool first = paths && paths[0] && m_workDir == paths[0];
    PHYSFS_freeList(paths);
    if (first)
        return;
    // The library cannot reorder its search path: the folder is mounted again at the front. This
    // happens once, at the first write into the work directory after packages were mounted.
    PHYSFS_unmount(m_workDir.c_str());
    std::erase(m_searchPaths, m_workDir);
    if (!addSearchPath(m_workDir, true))
        g_logger.error("Unable to mount the work directory '{}' again: {}", m_workDir, lastLibraryError());
}

// The path counts from the write directory and is passed on as given, without the script folder.
bool ResourceManager::makeDir(const std::string& path)
{
    const std::lock_guard lock(m_mutex);
    return PHYSFS_mkdir(path.c_str()) != 0;
}

bool ResourceManager::deleteFile(const std::string& path)
{
    const std::lock_guard lock(m_mutex);
    // The library deletes only inside the write directory, so a file that is merely on the search
    // path is not removed.
    return PHYSFS_delete(resolvePath(path).c_str()) != 0;
}

// Sorting makes the order independent of how the folders were mounted. In a recursive listing
// without full paths the names stand alone, so two sub-folders that both hold "a.txt" give that
// name twice.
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
    // The library reads a name only up to a NUL byte: such a name would list another folder, and
    // below it the same one again without end.
    if (folder.find('\0') != std::string::npos)
        return;
    // A raw folder is used as given; any other is resolved like a file path.
    const std::string dir = raw ? folder : resolvePath(folder);
    char** names = PHYSFS_enumerateFiles(dir.c_str());
    if (!names)
        return;

    for (char** name = names; *name; ++name) {
        const std::string child = joinVirtual(dir, *name);
        // A sub-folder is replaced by its own listing; it is looked up below the listed folder.
        if (recursive && isDirectoryInTree(child.starts_with('/') ? child : "/" + child)) {
            // Passed on as raw, because the child path is already resolved and must not be
            // resolved again. An empty sub-folder leaves no entry.
            listDirectoryInto(child, fullPath, true, true, out);
            continue;
        }
        out.emplace_back(fullPath ? child : std::string(*name));
    }
    PHYSFS_freeList(names);
}

// The time of the last change in whole seconds since 1970, or 0 when it cannot be read. A file
// inside an archive also gives 0, since no real file lies at the joined path.
int64_t ResourceManager::getFileTime(const std::string& path)
{
    std::error_code error;
    const auto fileTime = std::filesystem::last_write_time(getRealPath(path), error);
    if (error)
        return 0;
    // The file clock may count from a different epoch, so it is converted to system time before
    // the seconds are taken.
    const auto since1970 = std::chrono::file_clock::to_sys(fileTime).time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(since1970).count();
}

FileStreamPtr ResourceManager::openFile(const std::string& path)
{
    const std::string resolved = resolvePath(path);
    return std::make_shared<FileStream>(resolved, openForReading(resolved), false);
}

// Opens the target itself, counted from the write directory, and empties an existing file at once.
// There is no temporary file as in writeFile, so the old content is gone before the new is
// complete.
FileStreamPtr ResourceManager::createFile(const std::string& path)
{
    const std::lock_guard lock(m_mutex);
    PHYSFS_File* file = PHYSFS_openWrite(path.c_str());
    if (!file)
        throw stdext::exception("failed to create file '{}': {}", path, lastLibraryError());
    return std::make_shared<FileStream>(path, file, true);
}

// Like createFile, but existing content is kept and new data goes after it.
FileStreamPtr ResourceManager::appendFile(const std::string& path)
{
    const std::lock_guard lock(m_mutex);
    PHYSFS_File* file = PHYSFS_openAppend(path.c_str());
    if (!file)
        throw stdext::exception("failed to append file '{}': {}", path, lastLibraryError());
    return std::make_shared<FileStream>(path, file, true);
}

// Gives a path in normal form that stays below the work directory, or an empty text when it does
// not. "/a/../b.txt" gives "b.txt"; "a/../../b.txt" becomes "../b.txt" and is refused, as is
// "a/..", which names the work directory itself. Only the text is examined, nothing on disk.
std::string ResourceManager::toWorkDirRelativePath(const std::string_view path)
{
    std::string text(path);
    // Has to come before the checks, so that "..\a" is recognised as "../a".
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

// Asks the disk directly, so packages, downloads and the write directory play no part. A directory
// answers false.
bool ResourceManager::fileExistsInWorkDir(const std::string& path) const
{
    const std::string relative = toWorkDirRelativePath(path);
    const std::string workDir = getWorkDir();
    if (relative.empty() || workDir.empty())
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(workDir) / relative, error);
}

// Reads the file on disk even when a package holds one of the same name. Throws when the path
// leaves the work directory or the file cannot be opened.
std::string ResourceManager::readFileContentsFromWorkDir(const std::string& path) const
{
    const std::string relative = toWorkDirRelativePath(path);
    if (relative.empty())
        throw stdext::exception("invalid workdir file path '{}'", path);

    const std::string full = (std::filesystem::path(getWorkDir()) / relative).generic_string();
    std::ifstream file(full, std::ios::binary);
    if (!file)
        throw stdext::exception("unable to open workdir file '{}'", full);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

// Works on a real folder, not on the virtual tree, and keeps the order in which the system lists
// the entries. A missing folder gives an empty list without a message.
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
    // Listing has a lasting effect: each visited folder is mounted at the front of the search
    // path, so its files can afterwards be read by name from the root of the virtual tree.
    addSearchPath(folder.generic_string(), true);

    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const auto& entry = *it;
        // Kept apart from the loop's own error code, so an entry whose type cannot be read does
        // not end the listing.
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

// Whether the name ends in a dot and the type: "a.lua" matches "lua", but "a.tar" does not match
// "ar", because a "t" stands where the dot should be. The length check comes first, so the index
// cannot fall below zero.
bool ResourceManager::isFileType(const std::string_view name, const std::string_view type)
{
    return name.size() > type.size() && name.ends_with(type) && name[name.size() - type.size() - 1] == '.';
}

// Appends the type unless it is already there: "init" gives "init.lua", and "init.txt" gives
// "init.txt.lua". Whether such a file exists is not checked.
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

// Never returns an empty text, which decryptBuffer relies on when it divides by the length.
std::string ResourceManager::assetPassword() const
{
    const auto source = hook(m_assetPasswordSource);
    std::string password = source ? source() : std::string();
    if (password.empty())
        throw stdext::exception(std::string("no asset scrambling password is set"));
    return password;
}

// Shifts each byte by the password byte at its place, the password being repeated as often as
// needed, and by its own position. The length stays the same, and decryptBuffer undoes it when its
// password source gives the same text.
std::string ResourceManager::encrypt(const std::string_view data, const std::string_view password)
{
    if (password.empty())
        throw stdext::exception(std::string("no asset scrambling password is set"));
    std::string out(data);
    for (size_t i = 0; i < out.size(); ++i) {
        // The detour through an unsigned byte keeps values above 127 from turning negative where
        // char is signed.
        const uint32_t p = static_cast<uint8_t>(password[i % password.size()]);
        const uint32_t index = static_cast<uint32_t>(i);
        const uint32_t byte = static_cast<uint8_t>(out[i]);
        // Even and odd positions shift in opposite directions, and the result wraps at 256. At
        // position 0, byte 250 and password byte 10 give 260, stored as 4; at position 1, byte 100
        // and password byte 5 give 96.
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

// Works in place. The data carries no mark of being scrambled, so running this on plain data
// garbles it. The password is fetched before the loop, so a missing one throws even for an empty
// buffer and leaves the bytes unchanged.
void ResourceManager::decryptBuffer(uint8_t* bytes, const size_t count)
{
    const std::string password = assetPassword();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = static_cast<uint8_t>(password[i % password.size()]);
        const uint32_t index = static_cast<uint32_t>(i);
        // The reverse of each step in encrypt: at position 0, 4 + 0 - 10 wraps to 250; at position
        // 1, 96 + 5 - 1 gives 100.
        bytes[i] = static_cast<uint8_t>(i % 2 ? bytes[i] + p - index : bytes[i] + index - p);
    }
}
