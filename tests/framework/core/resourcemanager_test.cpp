/*
 * Checks the resource manager against real folders made below the fixture's temporary root. Tests
 * build files there, mount them as work, write, user or search folders, and then compare what
 * m_resources reports with the disk or with the search path of PhysFS itself. mountWorkDir
 * supplies the common tree and has to run before a test reads from the work folder. Lookups for
 * the running script, for downloads and for the password are passed in as callbacks, so no script
 * engine or network takes part. The last two groups cover name helpers and scrambling, which need
 * no mounted folder.
 */
#include <framework/core/filestream.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/stdext/exception.h>

#include <csignal>
#include <ctime>
#include <map>
#include <sstream>

#include <archive.h>
#include <archive_entry.h>
#include <physfs.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "testsupport.h"

#include "vfsfixture.h"

namespace {

bool loggedErrorStartingWith(const std::string& text)
{
    return logged(text, Fw::LogError);
}

// Asks the library and not the manager, because the manager's own record leaves out the work
// folder.
std::vector<std::string> librarySearchPath()
{
    std::vector<std::string> paths;
    char** list = PHYSFS_getSearchPath();
    // The library ends its array with a null pointer, and the list itself is null when the call
    // fails.
    for (char** it = list; it && *it; ++it)
        paths.emplace_back(*it);
    // The library allocated the list, so it must also free it; the strings were copied above.
    PHYSFS_freeList(list);
    return paths;
}

// A zip archive holding the given files, written with the archive library.
void writeZip(const std::filesystem::path& path, const std::map<std::string, std::string>& files)
{
    archive* zip = archive_write_new();
    ASSERT_EQ(archive_write_set_format_zip(zip), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(zip, path.c_str()), ARCHIVE_OK);
    for (const auto& [name, contents] : files) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        // A zip entry's size goes into its header, so it has to be set before the header is
        // written.
        archive_entry_set_size(entry, static_cast<la_int64_t>(contents.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        ASSERT_EQ(archive_write_header(zip, entry), ARCHIVE_OK);
        ASSERT_EQ(archive_write_data(zip, contents.data(), contents.size()), static_cast<la_ssize_t>(contents.size()));
        archive_entry_free(entry);
    }
    // Closing writes the index at the end of the zip, without which the file is not a complete
    // archive.
    archive_write_close(zip);
    archive_write_free(zip);
}

class ResourceManagerTest : public VfsTest
{
protected:
    // A work folder with a start script and a few files, mounted as the work directory.
    void mountWorkDir()
    {
        makeFile("work/init.lua", "print('hi')");
        makeFile("work/a", "A");
        makeFile("work/b", "B");
        makeFile("work/dir/c", "C");
        makeFile("work/dir/sub/d", "D");
        makeFile("work/modules/m/m.lua", "return 1");
        // Discovery looks in the process's current folder, so that has to change first.
        std::filesystem::current_path(m_root / "work");
        // A failed assertion here leaves just this helper; the test that called it goes on.
        ASSERT_TRUE(m_resources.discoverWorkDir("init.lua"));
    }
};

TEST_F(ResourceManagerTest, DiscoveryFindsTheStartScriptInTheCurrentFolder)
{
    mountWorkDir();
    EXPECT_EQ(m_resources.getWorkDir(), (m_root / "work").string() + "/");
    EXPECT_EQ(m_resources.readFileContents("/init.lua"), "print('hi')");
    // The work folder is mounted but is not one of the recorded search paths.
    EXPECT_TRUE(m_resources.getSearchPaths().empty());
    EXPECT_EQ(librarySearchPath(), std::vector<std::string> { m_resources.getWorkDir() });
}

TEST_F(ResourceManagerTest, FailedDiscoveryLeavesNothingMounted)
{
    std::filesystem::create_directories(m_root / "empty");
    std::filesystem::current_path(m_root / "empty");
    // The folder exists but holds no start script. The attempt must leave neither a work folder
    // nor a mounted path behind.
    EXPECT_FALSE(m_resources.discoverWorkDir("init.lua"));
    EXPECT_EQ(m_resources.getWorkDir(), "");
    EXPECT_TRUE(librarySearchPath().empty());
}

TEST_F(ResourceManagerTest, PathsResolveAgainstTheRunningScript)
{
    // Doubled slashes collapse into one, and a relative name counts from the root as long as no
    // script folder is known.
    EXPECT_EQ(m_resources.resolvePath("/a//b"), "/a/b");
    EXPECT_EQ(m_resources.resolvePath("x.png"), "/x.png");

    m_resources.setScriptFolderLookup([] { return std::string("/modules/m"); });
    // The script's folder is put in front of relative names, while a path with a leading slash is
    // left alone.
    EXPECT_EQ(m_resources.resolvePath("x.png"), "/modules/m/x.png");
    EXPECT_EQ(m_resources.resolvePath("/abs/y.png"), "/abs/y.png");

    // A thread that builds a draw pool never asks the script engine.
    m_resources.setDrawPoolCheck([] { return true; });
    // The script folder lookup is still set, but the check now answers true, so the name resolves
    // against the root again.
    EXPECT_EQ(m_resources.resolvePath("x.png"), "/x.png");
}

TEST_F(ResourceManagerTest, UserWriteDirLivesInTheUserFolder)
{
    const std::string userDir = m_resources.getUserDir();
    EXPECT_EQ(userDir, (m_root / "data/quarvel-test").string() + "/");
    ASSERT_TRUE(m_resources.setupUserWriteDir("profile"));
    EXPECT_EQ(m_resources.getWriteDir(), userDir + "profile");
    // The write folder is also mounted for reading, which is why the settings file can be read
    // back below.
    EXPECT_EQ(m_resources.getSearchPaths(), std::vector<std::string> { userDir + "profile" });

    ASSERT_TRUE(m_resources.writeFileContents("/settings.qvml", "volume: 3"));
    EXPECT_EQ(readRealFile(m_root / "data/quarvel-test/profile/settings.qvml"), "volume: 3");
    // Contents go to a file with .tmp added to its name, which then takes the target's place, so
    // none may remain after success.
    EXPECT_FALSE(std::filesystem::exists(m_root / "data/quarvel-test/profile/settings.qvml.tmp"));
    EXPECT_EQ(m_resources.readFileContents("/settings.qvml"), "volume: 3");

    // A new write folder replaces the old one on the search path.
    useWriteDir();
    EXPECT_EQ(m_resources.getSearchPaths(), std::vector<std::string> { (m_root / "write").string() });
    // The file still exists on disk, but its folder is no longer mounted.
    EXPECT_FALSE(m_resources.fileExists("/settings.qvml"));
}

TEST_F(ResourceManagerTest, UserDirOverrideIsCreatedWithItsParents)
{
    m_resources.setUserDirOverride((m_root / "custom/deep/user").string());
    // With an override set, the folder name passed here is not used: the write folder is the
    // override path itself.
    ASSERT_TRUE(m_resources.setupUserWriteDir("ignored"));
    EXPECT_EQ(m_resources.getWriteDir(), (m_root / "custom/deep/user").string());
    EXPECT_TRUE(std::filesystem::is_directory(m_root / "custom/deep/user"));

    // The path leads through "file", which the next line makes a regular file, so no folder can be
    // created below it.
    m_resources.setUserDirOverride((m_root / "home").string() + "/file/below");
    makeFile("home/file", "not a folder");
    EXPECT_FALSE(m_resources.setupUserWriteDir("ignored"));
}

TEST_F(ResourceManagerTest, WritesCreateFoldersOnlyWhereNoFileIs)
{
    useWriteDir();
    // Backslashes count as separators, and the last argument asks for missing folders, so "a" and
    // "a/b" are made on the way.
    ASSERT_TRUE(m_resources.writeFile("\\a/b/c.txt", "abc", 3, true));
    EXPECT_EQ(readRealFile(m_root / "write/a/b/c.txt"), "abc");

    // Making the folder would need "c.txt" to be a directory. It is a file already, so the write
    // is refused and the file is kept.
    EXPECT_FALSE(m_resources.writeFile("/a/b/c.txt/d.txt", "x", 1, true));
    EXPECT_TRUE(loggedErrorExactly("Unable to create directory 'a/b/c.txt': path is a file"));
    // This call does not create folders, so a missing parent makes it fail.
    EXPECT_FALSE(m_resources.writeFileContents("/missing/x.txt", "x"));

    EXPECT_TRUE(m_resources.makeDir("made"));
    EXPECT_TRUE(std::filesystem::is_directory(m_root / "write/made"));
    EXPECT_TRUE(m_resources.deleteFile("/a/b/c.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_root / "write/a/b/c.txt"));
    // A path with ".." parts is refused for writing.
    EXPECT_FALSE(m_resources.writeFileContents("/outside/../../x", "x"));
}

TEST_F(ResourceManagerTest, ShortWriteFailsAndKeepsTheOldFile)
{
    useWriteDir();
    ASSERT_TRUE(m_resources.writeFileContents("/settings.qvml", "old"));

    // A file-size limit makes the system refuse the rest of the write, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. 4096 bytes are
    // far fewer than the 65536 written below.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = m_resources.writeFileContents("/settings.qvml", std::string(65536, 'n'));
    // The limit holds for every file the process writes, so it is lifted before the first
    // expectation can report anything.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(written);
    // The short write hit the temporary file, so the old contents were never touched.
    EXPECT_EQ(readRealFile(m_root / "write/settings.qvml"), "old");
    EXPECT_FALSE(std::filesystem::exists(m_root / "write/settings.qvml.tmp"));

    // A target that cannot be replaced (a folder) fails too and leaves no temporary file.
    std::filesystem::create_directories(m_root / "write/folder/inner");
    EXPECT_FALSE(m_resources.writeFileContents("/folder", "x"));
    EXPECT_FALSE(std::filesystem::exists(m_root / "write/folder.tmp"));
}

TEST_F(ResourceManagerTest, StreamsRoundTripThroughFiles)
{
    useWriteDir();
    std::stringstream out("payload");
    // The whole payload must be written even though reading stands at 3, and that position must be
    // back at 3 afterwards.
    out.seekg(3);
    ASSERT_TRUE(m_resources.writeFileStream("/s.txt", out));
    EXPECT_EQ(out.tellg(), 3);
    EXPECT_EQ(readRealFile(m_root / "write/s.txt"), "payload");

    std::stringstream in;
    m_resources.readFileStream("/s.txt", in);
    std::string word;
    in >> word;
    EXPECT_EQ(word, "payload");

    ASSERT_TRUE(m_resources.writeFileContents("/empty.txt", ""));
    std::stringstream none;
    m_resources.readFileStream("/empty.txt", none);
    // An empty file leaves the stream at its end, not merely without data.
    EXPECT_TRUE(none.eof());
}

TEST_F(ResourceManagerTest, ListingsAreSortedAndRecurseIntoTheListedFolder)
{
    mountWorkDir();
    using List = std::vector<std::string>;
    // The first flag asks for full paths, the second takes the folder name as given and the third
    // enters subfolders.
    EXPECT_EQ(m_resources.listDirectoryFiles("/", true, false, false),
        (List { "/a", "/b", "/dir", "/init.lua", "/modules" }));
    EXPECT_EQ(
        m_resources.listDirectoryFiles("/", false, false, false), (List { "a", "b", "dir", "init.lua", "modules" }));
    // A recursive listing holds files only: "/dir" itself is gone and its contents stand in its
    // place.
    EXPECT_EQ(m_resources.listDirectoryFiles("/", true, false, true),
        (List { "/a", "/b", "/dir/c", "/dir/sub/d", "/init.lua", "/modules/m/m.lua" }));
    // "sub" is a folder of "/dir", not of the root: it is still entered.
    EXPECT_EQ(m_resources.listDirectoryFiles("/dir", false, false, true), (List { "c", "d" }));
    m_resources.setScriptFolderLookup([] { return std::string("/dir"); });
    EXPECT_EQ(m_resources.listDirectoryFiles("sub", true, false, false), (List { "/dir/sub/d" }));
    // Taken as given, "sub" is looked up from the root and not from the script's folder. No such
    // folder is there, so the list is empty.
    EXPECT_EQ(m_resources.listDirectoryFiles("sub", true, true, false), (List {}));

    // A name with a NUL byte in it (a module descriptor may hold one) names no folder: the library
    // would read it only up to the NUL and find the folder below itself again and again.
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the NUL; a plain literal would be cut there when turned
    // into a string.
    for (const std::string& folder : { "/dir\0/"s, "/dir\0\0x"s, "\0"s }) {
        for (const bool recursive : { false, true })
            EXPECT_EQ(m_resources.listDirectoryFiles(folder, true, false, recursive), (List {})) << recursive;
    }
}

TEST_F(ResourceManagerTest, ExistenceChecksTellFilesFromFolders)
{
    mountWorkDir();
    EXPECT_TRUE(m_resources.fileExists("/a"));
    EXPECT_FALSE(m_resources.fileExists("/dir"));
    EXPECT_FALSE(m_resources.fileExists("/nope"));
    EXPECT_TRUE(m_resources.directoryExists("/dir/sub"));
    EXPECT_FALSE(m_resources.directoryExists("/a"));
    // The tree on disk has no such folder; the downloads folder exists in name even when nothing
    // was downloaded.
    EXPECT_TRUE(m_resources.directoryExists("/downloads"));
    // A search that may match only at position 0 is a prefix test. The text after the colon is the
    // library's reason and is left open.
    EXPECT_EQ(errorOf([&] { m_resources.readFileContents("/nope"); }).rfind("unable to open file '/nope': ", 0), 0u);
    EXPECT_EQ(errorOf([&] { m_resources.openFile("nope"); }).rfind("unable to open file '/nope': ", 0), 0u);
    // No write folder is set here, so both calls fail. They report the name as it was passed,
    // while openFile reports the resolved one.
    EXPECT_EQ(errorOf([&] { m_resources.createFile("x"); }).rfind("failed to create file 'x': ", 0), 0u);
    EXPECT_EQ(errorOf([&] { m_resources.appendFile("x"); }).rfind("failed to append file 'x': ", 0), 0u);
    EXPECT_EQ(m_resources.getRealDir("/dir/c"), m_resources.getWorkDir());
    // The real path is the real folder, a slash and the virtual path. The folder ends in a slash
    // and the path begins with one, so three slashes meet.
    EXPECT_EQ(m_resources.getRealPath("/dir/c"), m_resources.getWorkDir() + "//dir/c");
    EXPECT_EQ(m_resources.getRealDir("/nope"), "");
}

TEST_F(ResourceManagerTest, ReadsGiveTheRealReasonAndAgreeWithTheExistenceTest)
{
    mountWorkDir();
    // A folder mounted after the work folder: the library's own error is that of the last folder
    // it tried, which does not hold the file.
    useWriteDir();
    const auto secret = makeFile("work/secret", "hidden");
    std::filesystem::permissions(secret, std::filesystem::perms::none);
    // Sparse: it takes no room on the disk.
    const auto big = makeFile("work/big", "");
    // This size lies above the 2147483647 bytes that a whole-file read accepts.
    std::filesystem::resize_file(big, 2'254'857'830);

    const FilePermissionsEnforced enforced;
    const struct
    {
        std::string path;
        bool exists;
        std::string error;
    } cases[] = {
        { "/secret", true, "unable to open file '/secret': permission denied" },
        { "/big", true, "unable to read file '/big': too large (2254857830 bytes, the limit is 2147483647 bytes)" },
        { "/nope", false, "unable to open file '/nope': not found" },
        { "/a", true, "" },
    };
    for (const auto& c : cases) {
        // A file counts as existing even when it cannot be read, so a caller learns the true
        // reason from the read that follows.
        EXPECT_EQ(m_resources.fileExists(c.path), c.exists) << c.path;
        EXPECT_EQ(errorOf([&] { m_resources.readFileContents(c.path); }), c.error) << c.path;
    }
    // Streams open the same way and say the same.
    EXPECT_EQ(errorOf([&] { m_resources.openFile("/secret"); }), "unable to open file '/secret': permission denied");
    // The size limit belongs to reading a whole file into memory; opening the same file as a
    // stream raises no error.
    EXPECT_EQ(errorOf([&] { m_resources.openFile("/big"); }), "");
}

TEST_F(ResourceManagerTest, AUserFolderThatCannotBeMadeIsReportedWithItsPath)
{
    const std::string expected = (m_root / "data/quarvel-test/").string();
    // Without write permission the folder can still be entered and listed, but nothing new can be
    // made in it.
    std::filesystem::permissions(
        m_root / "data", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const FilePermissionsEnforced enforced;

    EXPECT_FALSE(m_resources.setupUserWriteDir("profile"));
    EXPECT_TRUE(loggedErrorExactly("Unable to create user directory '" + expected + "': permission denied"));
    EXPECT_TRUE(logged("Settings and other files of this run will not be kept", Fw::LogWarning));
    EXPECT_EQ(m_resources.getWriteDir(), "");

    // The same for a folder given on the command line.
    const std::string override = (m_root / "data/custom").string();
    m_resources.setUserDirOverride(override);
    // The first attempt already logged the same warning, so a fresh capture is needed to show that
    // the second attempt logs it too.
    const LogCapture log;
    EXPECT_FALSE(m_resources.setupUserWriteDir("profile"));
    // The reason starts with a capital here and with a small letter above. The match is exact, so
    // the two texts cannot be swapped.
    EXPECT_TRUE(loggedErrorExactly("Unable to create user directory '" + override + "': Permission denied"));
    EXPECT_TRUE(log.contains("Settings and other files of this run will not be kept"));
}

TEST_F(ResourceManagerTest, OnlyTheDownloadsFolderIsServedFromDownloads)
{
    mountWorkDir();
    makeFile("work/modules/downloads/x.lua", "real");
    const std::map<std::string, std::string> downloads = { { "x.lua", "downloaded" } };
    std::vector<std::string> asked;
    // The lookup gets the name below "/downloads/", so "/downloads/x.lua" asks for "x.lua".
    m_resources.setDownloadLookup([&](std::string_view name) -> std::optional<std::string> {
        asked.emplace_back(name);
        const auto it = downloads.find(std::string(name));
        if (it == downloads.end())
            return std::nullopt;
        return it->second;
    });

    EXPECT_TRUE(m_resources.fileExists("/downloads/x.lua"));
    EXPECT_FALSE(m_resources.fileExists("/downloads/y.lua"));
    EXPECT_EQ(m_resources.readFileContents("/downloads/x.lua"), "downloaded");
    // Each of the three calls asked once, so neither a hit nor a miss is remembered between calls.
    EXPECT_EQ(asked, (std::vector<std::string> { "x.lua", "y.lua", "x.lua" }));

    asked.clear();
    EXPECT_TRUE(m_resources.fileExists("/modules/downloads/x.lua"));
    EXPECT_EQ(m_resources.readFileContents("/modules/downloads/x.lua"), "real");
    // A downloads folder deeper in the tree is an ordinary folder and is read from disk without
    // asking the lookup.
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(ResourceManager::isDownloadPath("/downloads/a"));
    EXPECT_FALSE(ResourceManager::isDownloadPath("/modules/downloads/a"));
}

TEST_F(ResourceManagerTest, WorkDirAccessRefusesPathsThatLeaveIt)
{
    mountWorkDir();
    // The file lies right beside the work folder, so the "../secret.txt" cases below fail because
    // the path is refused, not because nothing is there.
    makeFile("secret.txt", "outside");
    struct Case
    {
        const char* path;
        bool exists;
    };
    // Going up is allowed while the path stays inside, so "dir/../a" is found, but
    // "dir/../../secret.txt" climbs one level too far. Drive letters are refused even before an
    // existing name, and a folder such as "dir" does not count as a file.
    const Case cases[] = {
        { "init.lua", true },
        { "/init.lua", true },
        { "//dir/c", true },
        { "\\dir\\c", true },
        { "dir/../a", true },
        { "../secret.txt", false },
        { "..\\secret.txt", false },
        { "C:/x", false },
        { "c:\\init.lua", false },
        { ".", false },
        { "..", false },
        { "dir/../../secret.txt", false },
        { "", false },
        { "/", false },
        { "dir", false },
        { "missing", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_resources.fileExistsInWorkDir(c.path), c.exists) << c.path;

    EXPECT_EQ(m_resources.readFileContentsFromWorkDir("dir/c"), "C");
    EXPECT_EQ(errorOf([&] { m_resources.readFileContentsFromWorkDir(".."); }), "invalid workdir file path '..'");
    EXPECT_EQ(errorOf([&] { m_resources.readFileContentsFromWorkDir("../secret.txt"); }),
        "invalid workdir file path '../secret.txt'");
    // A path that is allowed but leads to no file gets a different text, which names the full real
    // path.
    EXPECT_EQ(errorOf([&] { m_resources.readFileContentsFromWorkDir("missing"); }),
        "unable to open workdir file '" + m_resources.getWorkDir() + "missing'");
}

TEST_F(ResourceManagerTest, SearchPathsFallBackBelowRecordedFolders)
{
    makeFile("game/data/item.txt", "item");
    std::filesystem::create_directories(m_root / "elsewhere");
    // Nothing called "data" lies in the current folder, so the relative name below can only be
    // found under a folder recorded earlier.
    std::filesystem::current_path(m_root / "elsewhere");

    const std::string game = (m_root / "game").string() + "/";
    ASSERT_TRUE(m_resources.addSearchPath(game, false));
    ASSERT_TRUE(m_resources.addSearchPath("data", true));
    // "data" was found below the game folder, is recorded under its full path and comes ahead of
    // it in the search order.
    EXPECT_EQ(m_resources.getSearchPaths(), (std::vector<std::string> { game + "data", game }));
    EXPECT_EQ(m_resources.readFileContents("/item.txt"), "item");
    EXPECT_FALSE(m_resources.addSearchPath("nothing", true));

    EXPECT_TRUE(m_resources.removeSearchPath(game + "data"));
    EXPECT_EQ(m_resources.getSearchPaths(), std::vector<std::string> { game });
    // The folder was already removed, so a second removal reports failure.
    EXPECT_FALSE(m_resources.removeSearchPath(game + "data"));
}

TEST_F(ResourceManagerTest, PackagesAreMountedFromTheirOwnFolder)
{
    mountWorkDir();
    // The package folder is not in the first search path, so its real folder must be the package's own.
    makeFile("extra/packs/readme.txt", "not a package");
    writeZip(m_root / "extra/packs/one.qvpkg", { { "one.txt", "from one" } });
    writeZip(m_root / "extra/packs/two.qvpkg", { { "two.txt", "from two" }, { "one.txt", "shadowed" } });
    // The name has the package ending but the contents are no archive. It must be reported without
    // stopping the other two.
    makeFile("extra/packs/broken.qvpkg", "not a zip");
    ASSERT_TRUE(m_resources.addSearchPath((m_root / "extra").string(), false));

    m_resources.searchAndAddPackages("/packs", ".qvpkg");
    EXPECT_EQ(m_resources.readFileContents("/two.txt"), "from two");
    // Both packages hold this name. The answer comes from two.qvpkg, so the package added later is
    // searched first.
    EXPECT_EQ(m_resources.readFileContents("/one.txt"), "shadowed");
    EXPECT_FALSE(m_resources.fileExists("/readme.txt"));
    // The three are "extra" and the two good packages; the broken one and the work folder are not
    // recorded.
    EXPECT_EQ(m_resources.getSearchPaths().size(), 3u);
    EXPECT_TRUE(
        loggedErrorStartingWith("Unable to read package '" + (m_root / "extra/packs/broken.qvpkg").string() + "': "));
}

TEST_F(ResourceManagerTest, FileTimesCountSecondsOfTheSystemClock)
{
    mountWorkDir();
    const int64_t now = std::time(nullptr);
    const int64_t time = m_resources.getFileTime("/a");
    // A minute of slack on either side is enough to expose a clock with another starting point.
    EXPECT_GE(time, now - 60);
    EXPECT_LE(time, now + 60);
    EXPECT_EQ(m_resources.getFileTime("/nope"), 0);
}

TEST_F(ResourceManagerTest, DirectoryFilesListTheRealFolder)
{
    makeFile("real/x.txt");
    makeFile("real/inner/y.txt");
    const std::string real = (m_root / "real").string();
    // The order of a real folder's entries is not fixed, so the lists are sorted before they are
    // compared.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Without recursion the folder "inner" is listed as an entry. With it, the files alone are
    // listed, here with their full paths.
    EXPECT_EQ(
        sorted(m_resources.getDirectoryFiles(real, true, false)), (std::vector<std::string> { "inner", "x.txt" }));
    EXPECT_EQ(sorted(m_resources.getDirectoryFiles(real, false, true)),
        (std::vector<std::string> { real + "/inner/y.txt", real + "/x.txt" }));
    EXPECT_TRUE(m_resources.getDirectoryFiles(real + "/missing", true, true).empty());
    // Every folder listed is mounted at the front, so its files become readable.
    EXPECT_TRUE(m_resources.fileExists("/y.txt"));
}

TEST(ResourceNamesTest, NameOperations)
{
    EXPECT_EQ(ResourceManager::guessFilePath("font", "qvfont"), "font.qvfont");
    EXPECT_EQ(ResourceManager::guessFilePath("a.qvfont", "qvfont"), "a.qvfont");
    // The name ends in the right letters but has no dot before them, so the ending is still added.
    EXPECT_EQ(ResourceManager::guessFilePath("aqvfont", "qvfont"), "aqvfont.qvfont");
    EXPECT_TRUE(ResourceManager::isFileType("x.png", "png"));
    EXPECT_FALSE(ResourceManager::isFileType("x.PNG", "png"));
    // A type needs a dot in front of it, and the letter case has to match.
    EXPECT_FALSE(ResourceManager::isFileType("png", "png"));
    EXPECT_EQ(ResourceManager::getFileName("/modules/m/m.lua"), "m.lua");
    EXPECT_EQ(ResourceManager::getFileName("m.lua"), "m.lua");
}

TEST(ResourceScramblingTest, PasswordComesFromItsSource)
{
    ResourceManager resources;
    EXPECT_EQ(ResourceManager::encrypt(std::string(2, '\0'), "A"), std::string({ char(65), char(192) }));
    // encrypt takes its password as an argument, but decrypt asks the source, and without one it
    // throws.
    EXPECT_EQ(errorOf([&] { resources.decrypt("ab"); }), "no asset scrambling password is set");

    resources.setAssetPasswordSource([] { return std::string("k3y!"); });
    std::string data;
    // Steps of 7 taken modulo 256 pass through all 256 byte values before repeating, so 600 bytes
    // cover each value at least twice.
    for (int i = 0; i < 600; ++i)
        data.push_back(static_cast<char>(i * 7));
    const std::string scrambled = ResourceManager::encrypt(data, "k3y!");
    EXPECT_NE(scrambled, data);
    EXPECT_EQ(resources.decrypt(scrambled), data);
    // decryptBuffer overwrites what it is given, so it works on a copy and must yield the same
    // bytes as decrypt.
    std::string inPlace = scrambled;
    resources.decryptBuffer(reinterpret_cast<uint8_t*>(inPlace.data()), inPlace.size());
    EXPECT_EQ(inPlace, data);
}

} // namespace
