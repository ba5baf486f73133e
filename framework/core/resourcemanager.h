// The program's file system: one tree of virtual paths ("/"-separated, beginning with "/") read from
// mounted folders and archives, and one write directory that takes every write. A few calls use the
// real file system (the work directory and listings of real folders); writes into the work directory
// go to its real path, never by making it the write directory for a while. The logic thread sets it
// up and changes its search path; any thread reads, and workers write (screenshots). The library
// serialises its own state; a lock of ours guards our fields and keeps each change of the search path
// or write directory and each write whole. Worker threads pass absolute virtual paths, so they never
// consult the Lua state.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <framework/core/declarations.h>

class ResourceManager
{
public:
    // Subsystems built above the core register these at start-up; without them the defaults apply.
    // Folder of the running Lua script ("" when no script runs), as the script engine gives it.
    using ScriptFolderLookup = std::function<std::string()>;
    // Whether the calling thread is building a draw pool.
    using DrawPoolCheck = std::function<bool()>;
    // Body of a finished download held by the HTTP facility, by its name (the path after
    // "/downloads/"); nothing when there is none.
    using DownloadLookup = std::function<std::optional<std::string>(std::string_view name)>;
    // The asset-scrambling password; it is no constant of the program but comes from the settings.
    using AssetPasswordSource = std::function<std::string()>;
    // Starts the program at the path with the arguments as its options; whether it was started.
    using ProcessStarter = std::function<bool(const std::string& path, const std::vector<std::string>& arguments)>;

    // Virtual folder whose paths are served from finished downloads instead of the search path.
    static constexpr std::string_view DownloadsFolder = "/downloads";

    void init(const char* argv0);
    void terminate();

    void setApplicationNames(std::string organizationName, std::string compactName);
    void setScriptFolderLookup(ScriptFolderLookup lookup);
    void setDrawPoolCheck(DrawPoolCheck check);
    void setDownloadLookup(DownloadLookup lookup);
    void setAssetPasswordSource(AssetPasswordSource source);
    void setProcessStarter(ProcessStarter starter);
    // Program entry passes "--user-dir=<path>" here before the write directory is set up.
    void setUserDirOverride(std::string path);

    bool discoverWorkDir(const std::string& fileName);

    // Directories and search path.
    std::string getWorkDir() const;
    std::string getWriteDir() const;
    std::string getUserDir();
    // The folder for this user's own files: the --user-dir= folder when one was given, else getUserDir().
    std::string getUserDataDir();
    std::string getBaseDir() const;
    std::filesystem::path getProgramPath() const;
    // The running program's file as the self-update sees it; init takes it from the program's first
    // argument, the program entry from the system.
    void setProgramPath(std::filesystem::path path);
    std::vector<std::string> getSearchPaths() const;
    bool setupUserWriteDir(const std::string& name);
    bool setWriteDir(const std::string& path);
    bool addSearchPath(const std::string& path, bool pushFront = false);
    bool removeSearchPath(const std::string& path);
    void searchAndAddPackages(const std::string& folder, const std::string& extension);
    std::string getRealDir(const std::string& path);
    std::string getRealPath(const std::string& path);
    std::string resolvePath(const std::string& path);

    // Files of the virtual tree.
    bool fileExists(const std::string& path);
    bool directoryExists(const std::string& path);
    std::string readFileContents(const std::string& path);
    void readFileStream(const std::string& path, std::iostream& out);
    bool writeFile(const std::string& path, const void* data, uint64_t size, bool createFolders = false);
    bool writeFileContents(const std::string& path, std::string_view data);
    bool writeFileStream(const std::string& path, std::iostream& in);
    // Why a write of the path into the write directory would fail, found by writing and removing
    // a scratch file beside it the way a real write does; empty when it would succeed.
    std::string writeProblem(const std::string& path);
    // The real path a write of the virtual path goes to, for messages; the path itself when there
    // is no write directory.
    std::string getWritePath(const std::string& path) const;
    bool makeDir(const std::string& path);
    bool deleteFile(const std::string& path);
    std::vector<std::string> listDirectoryFiles(
        const std::string& folder = "", bool fullPath = false, bool raw = false, bool recursive = false);
    // Seconds since 1970 of the file's last change, as the system clock counts; 0 when there is no file.
    int64_t getFileTime(const std::string& path);

    FileStreamPtr openFile(const std::string& path);
    FileStreamPtr createFile(const std::string& path);
    FileStreamPtr appendFile(const std::string& path);

    // Whether a path is answered from the download store; script loaders refuse such paths.
    static bool isDownloadPath(std::string_view path);
    // The body of the finished download a virtual path under the downloads folder names; nothing
    // when there is none.
    std::optional<std::string> findDownload(std::string_view path) const;

    // The real work directory.
    bool fileExistsInWorkDir(const std::string& path) const;
    std::string readFileContentsFromWorkDir(const std::string& path) const;
    // The path relative to the work directory, or "" when it could leave it (a "..", a root, a drive).
    static std::string toWorkDirRelativePath(std::string_view path);

    // Listing of a real folder.
    std::vector<std::string> getDirectoryFiles(const std::string& folder, bool fileNameOnly, bool recursive);

    // Name operations.
    static bool isFileType(std::string_view name, std::string_view type);
    static std::string guessFilePath(const std::string& name, std::string_view type);
    static std::string getFileName(std::string_view path);

    // Checksums: CRC-32 and SHA-256 texts of files, for scripts that compare before they download.
    std::string fileChecksum(const std::string& path);
    std::map<std::string, std::string> filesChecksums(std::vector<std::string> paths);
    std::string fileSha256(const std::string& path);
    std::string fileSha256InWorkDir(const std::string& path);
    std::string selfChecksum();

    // Finished downloads written to the write directory (or, for the ToWorkDir forms and
    // updateFiles, to the work directory) and unpacked archives.
    bool writeDownloadedFile(std::string downloadName, std::string destination, bool decompress);
    bool writeDownloadedFileToWorkDir(std::string downloadName, std::string destination, bool decompress);
    bool extractDownloadedArchive(std::string downloadName, std::string destinationFolder, bool stripFirstComponent);
    bool extractDownloadedArchiveToWorkDir(
        std::string downloadName, std::string destinationFolder, bool stripFirstComponent);
    bool extractDownloadedZip(std::string downloadName, std::string destinationFolder, bool stripFirstComponent);
    bool writeFileContentsToWorkDir(const std::string& path, std::string_view contents);
    void updateFiles(const std::vector<std::string>& paths);
    // Scripts may call these two; this build neither packs nor unpacks archives for them.
    std::string createArchive() { return {}; }
    std::map<std::string, std::string> decompressArchive() { return {}; }

    // Self-update: a downloaded executable is written as a time-stamped copy beside the running one,
    // with its SHA-256 recorded in a user-only file; at the next start the newest such copy whose
    // digest matches the record is started and the stale copies are removed.
    void updateExecutable(std::string downloadName);
    bool launchNewestBinary(const std::vector<std::string>& arguments);

    // Largest total of bytes that one decompression or extraction may produce (256 MiB by default).
    void setUnpackLimit(const uint64_t bytes) { m_unpackLimit.store(bytes); }
    uint64_t getUnpackLimit() const { return m_unpackLimit.load(); }

    // Asset scrambling with the password from the registered source.
    static std::string encrypt(std::string_view data, std::string_view password);
    std::string decrypt(std::string_view data);
    void decryptBuffer(uint8_t* bytes, size_t count);

private:
    // Where a write goes: the write directory through the library, or the work directory by its
    // real path (checked so that it cannot leave the folder).
    enum class Destination : uint8_t
    {
        WriteDir,
        WorkDir,
    };

    std::string assetPassword() const;
    // The per-user folder the library would have made, for the message when it could not.
    std::string expectedUserDir() const;
    std::optional<std::string> lookupDownload(std::string_view name) const;
    // A copy of a hook, taken under the lock and called outside it.
    template <typename Hook> Hook hook(const Hook& member) const
    {
        const std::lock_guard lock(m_mutex);
        return member;
    }
    // The real path of a name in the write directory, for messages.
    static std::string writePathOf(const std::string& target);
    bool writeInto(
        Destination destination, const std::string& path, const void* data, uint64_t size, bool createFolders);
    bool writeIntoWorkDir(const std::string& path, const void* data, uint64_t size, bool createFolders);
    bool writeDownloadedFileInto(
        Destination destination, std::string downloadName, std::string target, bool decompress);
    bool extractDownloadedArchiveInto(
        Destination destination, std::string downloadName, std::string destinationFolder, bool stripFirstComponent);
    // Files written into the work directory are found ahead of the packages mounted before them.
    void bringWorkDirToFront();
    std::filesystem::path updateRecordPath();
    void listDirectoryInto(
        const std::string& folder, bool fullPath, bool raw, bool recursive, std::vector<std::string>& out);
    void getDirectoryFilesInto(
        const std::filesystem::path& folder, bool fileNameOnly, bool recursive, std::vector<std::string>& out);

    std::string m_workDir;
    std::string m_writeDir;
    std::string m_userDirOverride;
    std::filesystem::path m_programPath;
    std::deque<std::string> m_searchPaths;

    std::string m_organizationName;
    std::string m_compactName;
    std::string m_userDir;

    ScriptFolderLookup m_scriptFolderLookup;
    DrawPoolCheck m_drawPoolCheck;
    DownloadLookup m_downloadLookup;
    AssetPasswordSource m_assetPasswordSource;
    ProcessStarter m_processStarter;

    std::map<std::string, std::string> m_fileChecksums;
    std::string m_selfChecksum;
    std::atomic<uint64_t> m_unpackLimit { 256ull * 1024 * 1024 };

    // Guards the fields above. Recursive: the operations build on each other.
    mutable std::recursive_mutex m_mutex;
};

extern ResourceManager g_resources;
