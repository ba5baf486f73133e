#include <framework/platform/platform.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/utsname.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "testsupport.h"

namespace fs = std::filesystem;

namespace {

// Makes a new folder with a unique name, or returns an empty path on failure, which callers must
// check before they build paths on it. The caller deletes the folder.
fs::path makeTempDir(const std::string& name)
{
    // mkdtemp fills in the X characters in place, so it needs this writable copy.
    std::string pattern = (fs::temp_directory_path() / ("quarvel-" + name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What a command prints, for the facts that other programs report.
std::string outputOf(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t count = 0;
        while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, count);
        pclose(pipe);
    }
    // Commands end their output with a newline; it is cut off here, with trailing spaces, so that
    // results compare directly. A command that could not be started also gives an empty string.
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

TEST(PlatformTest, FileServices)
{
    const fs::path dir = makeTempDir("platform");
    ASSERT_FALSE(dir.empty());
    // The working directory belongs to the whole process, so it is put back right after the check.
    const auto saved = fs::current_path();

    fs::current_path(dir);
    EXPECT_EQ(g_platform.getCurrentDir(), dir.string() + "/");
    fs::current_path(saved);

    const auto file = dir / "f.txt";
    // The stream is a temporary and closes at the end of the statement. A write flushed after
    // utime would replace the time set below.
    std::ofstream(file) << "x";
    // One second after 1970 in 100-nanosecond intervals since 1601.
    utimbuf times { 1, 1 };
    ASSERT_EQ(utime(file.c_str(), &times), 0);
    // 11644473600 seconds lie between 1601 and 1970; one more, times 10000000, gives this number.
    EXPECT_EQ(g_platform.getFileModificationTime(file.string()), 116444736010000000);
    // Zero stands for no time: a missing file and an empty name both give it.
    EXPECT_EQ(g_platform.getFileModificationTime((dir / "missing").string()), 0);
    EXPECT_EQ(g_platform.getFileModificationTime(""), 0);

    EXPECT_TRUE(fs::path(g_platform.getExecutablePath()).is_absolute());
    // Bound to the name of the test program: renaming that target means changing this too.
    EXPECT_EQ(fs::path(g_platform.getExecutablePath()).filename(), "quarvel_tests");

    EXPECT_TRUE(g_platform.fileExists(file.string()));
    EXPECT_FALSE(g_platform.fileExists(dir.string()));
    EXPECT_TRUE(g_platform.copyFile(file.string(), (dir / "g.txt").string()));
    std::ofstream(file) << "y";
    // The second copy must replace the first, hence the changed content.
    EXPECT_TRUE(g_platform.copyFile(file.string(), (dir / "g.txt").string()));
    EXPECT_EQ(readAll(dir / "g.txt"), "y");
    EXPECT_TRUE(g_platform.removeFile((dir / "g.txt").string()));
    EXPECT_FALSE(g_platform.removeFile((dir / "g.txt").string()));

    const std::string temp = g_platform.getTempPath();
    EXPECT_EQ(temp.back(), '/');
    // Compares the folders themselves, as the two spellings may differ, for instance in the final
    // slash.
    EXPECT_TRUE(fs::equivalent(temp, fs::temp_directory_path()));
    fs::remove_all(dir);
}

// A folder put first in PATH with stand-ins for programs the platform starts: each run writes its
// arguments, one a line, to a file of its own under calls/, whole, so that a reader never sees
// half of it.
class StartedProgramsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTempDir("programs");
        ASSERT_FALSE(m_dir.empty());
        fs::create_directories(m_dir / "calls");
        for (const char* name : { "xdg-open", "quarvel-args" }) {
            // $$ is the shell's process id, so runs at the same time write to different files. The
            // part file lies outside calls/ and is moved in once complete; within one file system
            // that move is a single rename.
            std::ofstream(m_dir / name) << "#!/bin/sh\n"
                                           "part=\"$(dirname \"$0\")/$$.part\"\n"
                                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$part\"\n"
                                           "mv \"$part\" \"$(dirname \"$0\")/calls/$$\"\n";
            // A file written by a stream has no execute permission, and without it the script
            // could not be started.
            fs::permissions(m_dir / name, fs::perms::owner_all);
        }
        const char* path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        setenv("PATH", (m_dir.string() + ":" + m_savedPath).c_str(), 1);
    }

    void TearDown() override
    {
        // PATH is restored before the folder it points to is deleted.
        setenv("PATH", m_savedPath.c_str(), 1);
        std::error_code error;
        fs::remove_all(m_dir, error);
    }

    // The arguments of each run so far, once count runs are in (a started program runs late on a
    // loaded machine); fewer when they did not come within the time limit.
    std::vector<std::string> calls(const size_t count)
    {
        // A steady clock, so a change of the system time cannot stretch or cut the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::vector<std::string> found;
        while (true) {
            // Every pass reads the folder afresh, so no run is counted twice. The folder is listed
            // in unspecified order, and callers must accept the runs in any order.
            found.clear();
            for (const auto& entry : fs::directory_iterator(m_dir / "calls"))
                found.push_back(readAll(entry.path()));
            if (found.size() >= count || std::chrono::steady_clock::now() > deadline)
                return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    fs::path m_dir;
    std::string m_savedPath;
};

TEST_F(StartedProgramsTest, ArgumentsReachTheProgramAsTheyAre)
{
    // If a shell ever interpreted the arguments, one of the touch commands would create this file;
    // its absence is checked once both runs are in.
    const std::string injected = (m_dir / "injected").string();
    // Quotes, repeated blanks, a tab, command substitutions, an empty argument, an option and a
    // backslash: each has to arrive as one unchanged argument.
    const std::vector<std::string> arguments = { "he said \"hi\" 'there'", "a  b\tc", "$(touch " + injected + ")",
        "`touch " + injected + "`; touch " + injected, "", "--option", "\\\"" };
    // By name through PATH, and by path.
    ASSERT_TRUE(g_platform.spawnProcess("quarvel-args", arguments));
    ASSERT_TRUE(g_platform.spawnProcess((m_dir / "quarvel-args").string(), { "second" }));

    std::string expected;
    for (const auto& argument : arguments)
        expected += argument + "\n";
    const auto runs = calls(2);
    ASSERT_EQ(runs.size(), 2u);
    // The two programs run side by side, so either may be listed first.
    EXPECT_TRUE((runs[0] == expected && runs[1] == "second\n") || (runs[1] == expected && runs[0] == "second\n"))
        << runs[0] << "|" << runs[1];
    EXPECT_FALSE(fs::exists(injected));

    // A program that cannot be found is reported to the caller as false, not just in the log.
    EXPECT_FALSE(g_platform.spawnProcess("quarvel-no-such-program", {}));
    EXPECT_TRUE(logged("Unable to start 'quarvel-no-such-program'"));
    EXPECT_FALSE(g_platform.spawnProcess("", {}));
}

TEST_F(StartedProgramsTest, OnlyWebAddressesReachTheOpener)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "http://example.org/a?b=c d", "http://example.org/a?b=c d" },
        { "HTTPS://example.org", "HTTPS://example.org" },
        { "www.example.org/x", "http://www.example.org/x" },
        { "example.org:8080/x", "http://example.org:8080/x" },
        { "localhost:8080", "http://localhost:8080" },
        { "httpx://example.org", "" },
        { "file:///etc/passwd", "" },
        { "javascript:alert(1)", "" },
        { "ftp://example.org", "" },
        { "http:example.org", "" },
        { "http://", "" },
        { "-v", "" },
        { "--help=http://example.org", "" },
        { "http://example.org/\nX", "" },
        { "http://example.org/\x7f", "" },
        { "/etc/passwd", "" },
        { "", "" },
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(Platform::checkedUrl(url), expected) << url;

    EXPECT_FALSE(g_platform.openUrl("file:///etc/passwd", true));
    EXPECT_TRUE(logged("Refused to open 'file:///etc/passwd'"));
    EXPECT_FALSE(g_platform.openUrl("-v", false));
    // The opener must receive $(id) as plain text, with no shell expanding it.
    EXPECT_TRUE(g_platform.openUrl("example.org/$(id)", true));
    // Not now: the opener starts on a pool thread.
    EXPECT_TRUE(g_platform.openUrl("https://example.org/later", false));

    const auto runs = calls(2);
    // Exactly two: the refused addresses above must not have started the opener.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE((runs[0] == "http://example.org/$(id)\n" && runs[1] == "https://example.org/later\n")
        || (runs[1] == "http://example.org/$(id)\n" && runs[0] == "https://example.org/later\n"));
}

TEST_F(StartedProgramsTest, OnlyExistingFoldersReachTheOpener)
{
    // The leading dash makes the bare name look like an option.
    fs::create_directories(m_dir / "-folder");
    std::ofstream(m_dir / "file") << "x";
    EXPECT_FALSE(g_platform.openDir((m_dir / "missing").string(), true));
    EXPECT_TRUE(logged("Refused to open '" + (m_dir / "missing").string() + "': it is not a folder"));
    EXPECT_FALSE(g_platform.openDir((m_dir / "file").string(), true));
    EXPECT_FALSE(g_platform.openDir("", true));

    // A relative name is made absolute, so the opener never takes it for an option.
    const auto saved = fs::current_path();
    fs::current_path(m_dir);
    // The result is kept and checked later, so the working directory is back before an assertion
    // can end the test.
    const bool opened = g_platform.openDir("-folder", true);
    fs::current_path(saved);
    EXPECT_TRUE(opened);
    const auto runs = calls(1);
    ASSERT_EQ(runs.size(), 1u);
    // Canonical, because the temporary folder may itself be reached through a symbolic link.
    EXPECT_EQ(runs[0], fs::canonical(m_dir / "-folder").string() + "\n");
}

TEST(PlatformTest, FactsMatchWhatTheSystemReports)
{
    EXPECT_EQ(g_platform.getProcessId(), static_cast<int>(getpid()));

    // Python's own readers of os-release and of the memory size are the reference.
    const std::string reference = outputOf("/usr/bin/python3 -c \"import os, platform; "
                                           "print(platform.freedesktop_os_release()['PRETTY_NAME']); "
                                           "print(os.sysconf('SC_PHYS_PAGES') * os.sysconf('SC_PAGE_SIZE'))\"");
    // The reference has two lines, the system's name and the memory in bytes. Without a newline
    // the script did not run properly, and the test stops before it cuts the text.
    const size_t newline = reference.find('\n');
    ASSERT_NE(newline, std::string::npos) << reference;
    utsname names {};
    ASSERT_EQ(uname(&names), 0);
    const std::string bits = std::string(names.machine) == "x86_64" ? ", 64-bit" : ", 32-bit";
    EXPECT_EQ(g_platform.getOSName(), reference.substr(0, newline) + bits);
    // An exact comparison works on doubles here: byte counts below 2^53 are represented without
    // rounding.
    EXPECT_EQ(g_platform.getTotalSystemMemory(), std::stod(reference.substr(newline + 1)));

    // LC_ALL=C keeps the label in English, or sed would not find its line.
    std::string cpu = outputOf("LC_ALL=C /usr/bin/lscpu | sed -n 's/^Model name: *//p'");
    EXPECT_FALSE(g_platform.getCPUName().empty());
    EXPECT_EQ(g_platform.getCPUName(), cpu);

    // The resident size, between two readings of the process's own status taken around it.
    const auto residentKiB = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("VmRSS:"))
                return std::stod(line.substr(6));
        }
        return 0.0;
    };
    const double before = residentKiB() * 1024;
    const double usage = g_platform.getMemoryUsage();
    const double after = residentKiB() * 1024;
    // 8 MiB, for memory that changes between the readings. Since it may shrink as well as grow,
    // the bounds take the smaller and the larger reading.
    constexpr double Slack = 8 << 20;
    EXPECT_GT(usage, 0);
    EXPECT_GE(usage, std::min(before, after) - Slack);
    EXPECT_LE(usage, std::max(before, after) + Slack);
}

} // namespace
