// What scripts reach through g_platform: files only inside the work, user and temporary folders,
// file times in the units the watchers compare, and ending only the processes they started.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <framework/lua/luaapi.h>
#include <framework/platform/platform.h>

#include "framework/luaengine/luafixture.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* WindowProgram = QUARVEL_BINARY_DIR "/quarvel_test_window";

class PlatformLuaTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerPlatform();
        // A folder that is none of the allowed ones, wherever the build tree is: the test's own
        // folder stands for the temporary folder, and the outside one is made beside it.
        std::string pattern = (fs::temp_directory_path() / "quarvel-outside-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        if (const char* tmp = std::getenv("TMPDIR"))
            m_savedTmp = tmp;
        setenv("TMPDIR", m_root.c_str(), 1);
        m_outside = pattern;
        std::ofstream(m_outside / "keep.txt") << "outside";
        g_lua.pushString((m_outside / "keep.txt").string());
        g_lua.setGlobal("OUTSIDE");
        g_lua.pushString(m_root.string());
        g_lua.setGlobal("ROOT");
    }

    void TearDown() override
    {
        if (m_savedTmp)
            setenv("TMPDIR", m_savedTmp->c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::error_code error;
        fs::remove_all(m_outside, error);
        LuaTest::TearDown();
    }

    fs::path m_outside;
    std::optional<std::string> m_savedTmp;
};

TEST_F(PlatformLuaTest, FilesOutsideTheAllowedFoldersAreRefused)
{
    writeFile("/inside.txt", "inside");
    fs::create_symlink(m_outside / "keep.txt", m_root / "link.txt");
    // The same outside file reached through ".." from inside the temporary folder.
    std::string climb = m_root.string();
    for (const auto& part : m_root.relative_path())
        climb += part.empty() ? "" : "/..";
    g_lua.pushString(climb + (m_outside / "keep.txt").string());
    g_lua.setGlobal("CLIMB");

    run("assert(g_platform.fileExists(ROOT .. '/inside.txt'))\n"
        "assert(g_platform.copyFile(ROOT .. '/inside.txt', ROOT .. '/copy.txt'))\n"
        "assert(g_platform.fileExists(ROOT .. '/copy.txt'))\n"
        "assert(g_platform.getFileModificationTime(ROOT .. '/copy.txt') > 0)\n"
        "assert(g_platform.removeFile(ROOT .. '/copy.txt'))\n"
        "assert(not g_platform.fileExists(ROOT .. '/copy.txt'))\n");

    run("assert(not g_platform.fileExists(OUTSIDE))\n"
        "assert(g_platform.getFileModificationTime(OUTSIDE) == 0)\n"
        "assert(not g_platform.removeFile(OUTSIDE))\n"
        "assert(not g_platform.removeFile(CLIMB))\n"
        "assert(not g_platform.copyFile(OUTSIDE, ROOT .. '/stolen.txt'))\n"
        "assert(not g_platform.copyFile(ROOT .. '/inside.txt', OUTSIDE))\n"
        "assert(not g_platform.copyFile(ROOT .. '/inside.txt', ROOT .. '/link.txt'))\n"
        "assert(not g_platform.removeFile(ROOT .. '/link.txt'))\n");
    EXPECT_TRUE(logged("g_platform.removeFile: '" + (m_outside / "keep.txt").string()
        + "' is outside the work, user and temporary folders"));

    std::ifstream kept(m_outside / "keep.txt");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "outside");
    EXPECT_FALSE(fs::exists(m_root / "stolen.txt"));
    EXPECT_TRUE(fs::is_symlink(m_root / "link.txt"));

    // The user folder counts; folder names are compared whole, so a sibling whose name starts
    // like the folder's is outside.
    g_resources.setUserDirOverride((m_outside / "user").string());
    EXPECT_TRUE(g_platform.isScriptPathAllowed((m_outside / "user").string()));
    EXPECT_TRUE(g_platform.isScriptPathAllowed((m_outside / "user/new/file.txt").string()));
    EXPECT_FALSE(g_platform.isScriptPathAllowed((m_outside / "user-sibling/x").string()));
    g_resources.setUserDirOverride({});
    EXPECT_FALSE(g_platform.isScriptPathAllowed((m_outside / "user/x").string()));
    EXPECT_FALSE(g_platform.isScriptPathAllowed(""));
}

TEST_F(PlatformLuaTest, FileTimesUseTheUnitsTheirReadersCompare)
{
    writeFile("/dated.txt", "x");
    const timespec times[2] = { { 1700000000, 123456789 }, { 1700000000, 123456789 } };
    ASSERT_EQ(utimensat(AT_FDCWD, (m_root / "dated.txt").c_str(), times, 0), 0);

    // Scripts and the module watcher: 100-nanosecond intervals since 1601.
    g_lua.pushString((m_root / "dated.txt").string());
    g_lua.setGlobal("DATED");
    EXPECT_EQ(
        eval("string.format('%.1f', g_platform.getFileModificationTime(DATED) / 1e7 - 11644473600)"), "1700000000.1");
    EXPECT_EQ(g_platform.getFileModificationTime((m_root / "dated.txt").string()),
        (1700000000 + 11644473600ll) * 10000000 + 1234567);
    // The virtual file system and the texture reload check: seconds since 1970, as the wall
    // clock a texture's load time is taken from.
    EXPECT_EQ(g_resources.getFileTime("/dated.txt"), 1700000000);
    const int64_t before = std::time(nullptr);
    writeFile("/fresh.txt", "y");
    const int64_t after = std::time(nullptr);
    // time() reads the coarse clock, which may still show the last second while the file system
    // stamps the file with the next one: one second of slack each way.
    EXPECT_GE(g_resources.getFileTime("/fresh.txt"), before - 1);
    EXPECT_LE(g_resources.getFileTime("/fresh.txt"), after + 1);
    EXPECT_EQ(g_platform.getFileModificationTime((m_root / "fresh.txt").string()) / 10000000 - 11644473600ll,
        g_resources.getFileTime("/fresh.txt"));
}

class WindowProcessTest : public PlatformLuaTest
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
        PlatformLuaTest::SetUp();
        g_lua.pushString(WindowProgram);
        g_lua.setGlobal("WINDOW_PROGRAM");
    }

    // Whether the window's presence became what is wanted within the time limit.
    static bool becomes(const std::string& title, const bool running)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (g_platform.isProcessRunning(title) != running) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
};

TEST_F(WindowProcessTest, ScriptsEndOnlyTheProcessesTheyStarted)
{
    const std::string suffix = std::to_string(getpid());
    const std::string foreign = "quarvel foreign " + suffix;
    const std::string own = "quarvel own " + suffix;
    g_lua.pushString(foreign);
    g_lua.setGlobal("FOREIGN");
    g_lua.pushString(own);
    g_lua.setGlobal("OWN");

    // A process this program did not start through spawnProcess.
    const std::string program = WindowProgram;
    std::vector<char*> argv = { const_cast<char*>(program.c_str()), const_cast<char*>(foreign.c_str()), nullptr };
    pid_t other = 0;
    ASSERT_EQ(posix_spawn(&other, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    ASSERT_TRUE(becomes(foreign, true));
    run("assert(not g_platform.killProcess(FOREIGN))");
    EXPECT_TRUE(g_platform.isProcessRunning(foreign));
    EXPECT_EQ(waitpid(other, nullptr, WNOHANG), 0);
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);

    run("assert(g_platform.spawnProcess(WINDOW_PROGRAM, { OWN }))");
    ASSERT_TRUE(becomes(own, true));
    // The title must match exactly.
    run("assert(not g_platform.killProcess(OWN .. ' '))\n"
        "assert(not g_platform.killProcess(string.sub(OWN, 1, -2)))\n"
        "assert(not g_platform.killProcess(''))\n"
        "assert(g_platform.killProcess(OWN))");
    EXPECT_TRUE(becomes(own, false));
    run("assert(not g_platform.killProcess(OWN))");
}

} // namespace
