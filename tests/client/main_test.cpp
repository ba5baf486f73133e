// Runs the built program from temporary work directories: its command line, its fatal stops, its
// Lua events in the frame loop, its signals and what it leaves on disk.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const std::string ProgramPath = std::string(QUARVEL_BINARY_DIR) + "/quarvel";

// A display server of the test's own, so the program's windows never meet other tests' windows
// and their synthetic input.
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(pipeFds[1], 3);
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        close(pipeFds[1]);
        // The server writes its display number once it accepts clients.
        pollfd entry { pipeFds[0], POLLIN, 0 };
        char buffer[32] = {};
        if (::poll(&entry, 1, 10000) > 0 && read(pipeFds[0], buffer, sizeof(buffer) - 1) > 0) {
            const std::string number(buffer);
            m_display = ":" + number.substr(0, number.find('\n'));
        }
        close(pipeFds[0]);
    }
    ~PrivateDisplay()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& name() const { return m_display; }

private:
    pid_t m_pid { -1 };
    std::string m_display;
};

// One run of the program with its output gathered; the child is killed when it outlives the limit.
class ProgramRun
{
public:
    ProgramRun(
        const fs::path& workDir, const std::vector<std::string>& args, const fs::path& home, const std::string& display)
    {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(pipeFds[1], STDOUT_FILENO);
            dup2(pipeFds[1], STDERR_FILENO);
            if (chdir(workDir.c_str()) != 0)
                _exit(127);
            setenv("QUARVEL_NO_DIALOG", "1", 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
            if (!display.empty())
                setenv("DISPLAY", display.c_str(), 1);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(ProgramPath.c_str()));
            for (const auto& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(ProgramPath.c_str(), argv.data());
            _exit(127);
        }
        close(pipeFds[1]);
        m_outFd = pipeFds[0];
    }

    ~ProgramRun()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_outFd >= 0)
            close(m_outFd);
    }

    // Reads output until the text appears; false when the time runs out or the program ended first.
    bool waitFor(const std::string& text, const std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_output.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline || !readSome(deadline))
                return m_output.find(text) != std::string::npos;
        }
        return true;
    }

    // Waits for the end; -1 when it had to be killed.
    int wait(const std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (readSome(deadline)) { }
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    void signal(const int number) const { kill(m_pid, number); }
    const std::string& output() const { return m_output; }
    bool started() const { return m_pid > 0; }

private:
    // False at the end of the output or of the time.
    bool readSome(const std::chrono::steady_clock::time_point deadline)
    {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry { m_outFd, POLLIN, 0 };
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[4096];
        const ssize_t count = read(m_outFd, buffer, sizeof(buffer));
        if (count <= 0)
            return false;
        m_output.append(buffer, static_cast<size_t>(count));
        return true;
    }

    pid_t m_pid { -1 };
    int m_outFd { -1 };
    bool m_exited { false };
    std::string m_output;
};

class ProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quarvel-main-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_workDir = m_root / "work";
        m_userDir = m_root / "user";
        fs::create_directories(m_workDir);
        fs::create_directories(m_root / "home");
        ASSERT_TRUE(fs::exists(ProgramPath)) << ProgramPath;
    }

    void TearDown() override
    {
        m_display.reset();
        std::error_code error;
        fs::remove_all(m_root, error);
    }

    void writeInit(const std::string& script) const { std::ofstream(m_workDir / "init.lua") << script; }

    std::unique_ptr<ProgramRun> start(std::vector<std::string> args = {}) const
    {
        args.push_back("--user-dir=" + m_userDir.string());
        return std::make_unique<ProgramRun>(m_workDir, args, m_root / "home", m_display ? m_display->name() : "");
    }

    void requireDisplay()
    {
        m_display = std::make_unique<PrivateDisplay>();
        if (m_display->name().empty())
            GTEST_SKIP() << "needs Xvfb to give the program a display";
    }

    static size_t count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
            ++n;
        return n;
    }

    fs::path m_root;
    fs::path m_workDir;
    fs::path m_userDir;
    std::unique_ptr<PrivateDisplay> m_display;
};

// Ends the run once the frame loop works, from a scheduled event.
const std::string ExitSoon = "g_dispatcher.scheduleEvent(function() g_app.exit() end, 300)\n";

TEST_F(ProgramTest, HelpPrintsTheUsageTextExactly)
{
    writeInit("error('init.lua must not run for --help')\n");
    for (const std::string option : { "--help", "-h", "/?" }) {
        auto run = start({ option });
        ASSERT_TRUE(run->started());
        EXPECT_EQ(run->wait(), 0) << run->output();
        const std::string expected = "Usage: " + ProgramPath
            + " [options]\n\nGeneral options:\n  --help, -h, /?              Show this help message and exit\n"
              "  --user-dir=<path>           Use <path> for configs/profiles instead of the default user dir\n"
              "  --encrypt <password>        Encrypt assets (requires ENABLE_ENCRYPTION == 1 && "
              "ENABLE_ENCRYPTION_BUILDER == 1 build)\n\nDAT debugging:\n"
              "  --dump-dat-to-json=<path|ver> Dump the specified Vorlen DAT file or version as JSON (requires "
              "FRAMEWORK_EDITOR build)\n    --dump-dat-output=<path>    Write JSON to file instead of stdout\n"
              "    --dump-dat-compact          Emit compact (single-line) JSON\n";
        const size_t at = run->output().find("Usage: ");
        ASSERT_NE(at, std::string::npos) << run->output();
        EXPECT_EQ(run->output().substr(at), expected) << option;
        EXPECT_EQ(run->output().find("init.lua must not run"), std::string::npos);
    }
}

TEST_F(ProgramTest, MissingWorkDirectoryIsFatalEvenWithHelp)
{
    auto run = start({ "--help" });
    EXPECT_EQ(run->wait(), 255);
    EXPECT_NE(
        run->output().find("Unable to find work directory, the application cannot be initialized."), std::string::npos)
        << run->output();
    EXPECT_EQ(run->output().find("Usage: "), std::string::npos);
}

TEST_F(ProgramTest, FailingInitScriptIsFatal)
{
    requireDisplay();
    writeInit("g_logger.info('init begins')\nerror('broken start-up script')\n");
    auto run = start();
    EXPECT_EQ(run->wait(), 255);
    const std::string& out = run->output();
    EXPECT_NE(out.find("init begins"), std::string::npos) << out;
    EXPECT_NE(out.find("broken start-up script"), std::string::npos) << out;
    EXPECT_NE(out.find("Unable to run script init.lua!"), std::string::npos) << out;
}

TEST_F(ProgramTest, FatalMessageFromTheLogicTaskEndsTheProgram)
{
    requireDisplay();
    writeInit(
        "function g_app.onRun() g_dispatcher.scheduleEvent(function() g_logger.fatal('fatal from the logic task') "
        "end, 200) end\n");
    auto run = start();
    EXPECT_EQ(run->wait(), 255) << run->output();
    EXPECT_NE(run->output().find("fatal from the logic task"), std::string::npos) << run->output();
}

TEST_F(ProgramTest, RestartStartsTheProgramAgainWithTheSameOptions)
{
    requireDisplay();
    writeInit("g_resources.setupUserWriteDir(g_app.getCompactName())\n"
              "g_logger.info('OPTIONS[' .. g_app.getStartupOptions() .. ']')\n"
              "function g_app.onRestart() g_logger.info('MARK onRestart') end\n"
              "function g_app.onExit() g_logger.info('MARK onExit') end\n"
              "if g_resources.fileExists('/restarted') then\n"
              "  g_logger.info('MARK second run')\n"
              "  function g_app.onTerminate() g_logger.info('frame loop ended') end\n"
              "  g_dispatcher.scheduleEvent(function() g_app.exit() end, 200)\n"
              "else\n"
              "  g_resources.writeFileContents('/restarted', 'yes')\n"
              "  g_dispatcher.scheduleEvent(function() g_app.restart() end, 200)\n"
              "end\n");
    auto run = start({ "--keep-me" });
    // The new process writes to the same output and ends on its own; the output ends with it.
    const bool second = run->waitFor("MARK second run", std::chrono::seconds(15));
    EXPECT_EQ(run->wait(std::chrono::seconds(15)), 0);
    const std::string out = run->output();
    ASSERT_TRUE(second) << out;
    EXPECT_NE(out.find("frame loop ended"), std::string::npos);
    EXPECT_LT(out.find("MARK onRestart"), out.find("MARK onExit")) << out;
    const std::string options = "OPTIONS[ --keep-me --user-dir=" + m_userDir.string() + "]";
    EXPECT_EQ(count(out, options), 2u) << out;
}

TEST_F(ProgramTest, SignalsCloseOnceInOrder)
{
    requireDisplay();
    writeInit("function g_app.onRun() g_logger.info('MARK running') end\n"
              "function g_app.onClose() g_logger.info('MARK onClose') end\n"
              "function g_app.onExit() g_logger.info('MARK onExit') end\n"
              "function g_app.onTerminate() g_logger.info('MARK onTerminate') end\n");
    for (const int number : { SIGTERM, SIGINT }) {
        auto run = start({ "--signal-test" });
        ASSERT_TRUE(run->waitFor("MARK running")) << run->output();
        // Both signals before the close request is handled: the second must change nothing.
        run->signal(number);
        run->signal(number);
        EXPECT_EQ(run->wait(), 0) << run->output();
        const std::string& out = run->output();
        EXPECT_EQ(count(out, "MARK onClose"), 1u) << out;
        EXPECT_EQ(count(out, "MARK onExit"), 1u) << out;
        EXPECT_EQ(count(out, "MARK onTerminate"), 1u) << out;
        const size_t close = out.find("MARK onClose");
        const size_t exit = out.find("MARK onExit");
        const size_t terminate = out.find("MARK onTerminate");
        EXPECT_LT(close, exit);
        EXPECT_LT(exit, terminate);
        EXPECT_NE(out.find("Startup options:  --signal-test"), std::string::npos) << out;
    }
}

TEST_F(ProgramTest, OnCloseReturningTrueKeepsRunning)
{
    requireDisplay();
    writeInit("local asked = 0\n"
              "function g_app.onRun() g_logger.info('MARK running') end\n"
              "function g_app.onClose() asked = asked + 1 g_logger.info('MARK kept') "
              "g_dispatcher.scheduleEvent(function() g_logger.info('MARK alive') g_app.exit() end, 200) "
              "return true end\n");
    auto run = start();
    ASSERT_TRUE(run->waitFor("MARK running")) << run->output();
    run->signal(SIGTERM);
    EXPECT_EQ(run->wait(), 0) << run->output();
    EXPECT_NE(run->output().find("MARK alive"), std::string::npos) << run->output();
}

TEST_F(ProgramTest, ErrorsInApplicationEventsAreLoggedAndTheProgramGoesOn)
{
    requireDisplay();
    writeInit("local fps = 0\n"
              "function g_app.onRun() error('onRun failed on purpose') end\n"
              "function g_app.onFps(n) fps = fps + 1 if fps == 1 then error('onFps failed on purpose') end "
              "if fps == 2 then g_logger.info('MARK second fps') g_app.exit() end end\n");
    auto run = start();
    EXPECT_EQ(run->wait(std::chrono::seconds(15)), 0) << run->output();
    const std::string& out = run->output();
    EXPECT_NE(out.find("onRun failed on purpose"), std::string::npos) << out;
    EXPECT_NE(out.find("onFps failed on purpose"), std::string::npos) << out;
    EXPECT_NE(out.find("MARK second fps"), std::string::npos) << out;
}

// Width and height from a PNG file's header; 0, 0 when it is no PNG.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string header(24, '\0');
    if (!in.read(header.data(), 24) || header.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0
        || header.compare(12, 4, "IHDR") != 0)
        return { 0, 0 };
    const auto be32 = [&](const size_t at) {
        return (uint32_t(uint8_t(header[at])) << 24) | (uint32_t(uint8_t(header[at + 1])) << 16)
            | (uint32_t(uint8_t(header[at + 2])) << 8) | uint32_t(uint8_t(header[at + 3]));
    };
    return { be32(16), be32(20) };
}

TEST_F(ProgramTest, ScreenshotHasTheWindowSize)
{
    requireDisplay();
    writeInit("g_resources.setupUserWriteDir(g_app.getCompactName())\n"
              "function g_app.onRun()\n"
              "  g_dispatcher.scheduleEvent(function() g_app.doScreenshot('shot.png') end, 500)\n"
              "  g_dispatcher.scheduleEvent(function()\n"
              "    local size = g_window.getSize()\n"
              "    g_logger.info('SIZE ' .. size.width .. ' ' .. size.height)\n"
              "    g_app.exit()\n"
              "  end, 1500)\n"
              "end\n");
    auto run = start();
    EXPECT_EQ(run->wait(std::chrono::seconds(15)), 0) << run->output();
    const std::string& out = run->output();
    const size_t at = out.find("SIZE ");
    ASSERT_NE(at, std::string::npos) << out;
    std::istringstream sizeText(out.substr(at + 5));
    uint32_t width = 0;
    uint32_t height = 0;
    sizeText >> width >> height;
    EXPECT_GT(width, 0u);
    EXPECT_GT(height, 0u);
    const auto [pngWidth, pngHeight] = pngSize(m_userDir / "shot.png");
    EXPECT_EQ(pngWidth, width) << out;
    EXPECT_EQ(pngHeight, height) << out;
}

TEST_F(ProgramTest, SettingsWrittenByInitScriptReachTheUserDirectory)
{
    requireDisplay();
    writeInit("g_resources.setupUserWriteDir(g_app.getCompactName())\n"
              "g_configs.loadSettings('/settings.qvml')\n"
              "g_configs.getSettings():setValue('volume', '42')\n"
              "g_configs.getSettings():setList('servers', { 'alpha', 'beta' })\n"
        + ExitSoon);
    auto run = start();
    EXPECT_EQ(run->wait(), 0) << run->output();
    std::ifstream in(m_userDir / "settings.qvml");
    ASSERT_TRUE(in) << run->output();
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("volume: 42"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("alpha"), std::string::npos) << text.str();
}

TEST_F(ProgramTest, SecretOptionsAreMaskedInTheLog)
{
    requireDisplay();
    writeInit("g_logger.info('OPTIONS[' .. g_app.getStartupOptions() .. ']')\n" + ExitSoon);
    auto run = start({ "--encrypt", "hunter2", "--login-password=swordfish", "-x" });
    EXPECT_EQ(run->wait(), 0) << run->output();
    const std::string& out = run->output();
    const size_t logged = out.find("Startup options: ");
    ASSERT_NE(logged, std::string::npos) << out;
    const std::string line = out.substr(logged, out.find('\n', logged) - logged);
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    EXPECT_EQ(line.find("swordfish"), std::string::npos) << line;
    EXPECT_NE(line.find("--encrypt *** --login-password=*** -x"), std::string::npos) << line;
    // Scripts still see the options as given.
    EXPECT_NE(out.find("OPTIONS[ --encrypt hunter2 --login-password=swordfish -x --user-dir="), std::string::npos)
        << out;
}

// Asks every top-level window of the display titled title to close, as a window manager does
// for the close button. True when one was found.
bool pressCloseButton(const std::string& display, const std::string& title)
{
    Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    bool found = false;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
        const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
        const Atom deleteWindow = XInternAtom(x, "WM_DELETE_WINDOW", False);
        for (unsigned int i = 0; i < count; ++i) {
            char* name = nullptr;
            if (!XFetchName(x, children[i], &name) || !name)
                continue;
            const bool match = title == name;
            XFree(name);
            if (!match)
                continue;
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(x, children[i], False, NoEventMask, &event);
            found = true;
        }
        XFree(children);
    }
    XSync(x, False);
    XCloseDisplay(x);
    return found;
}

TEST_F(ProgramTest, SampleWorkDirectoryAnswersTheCloseButton)
{
    requireDisplay();
    fs::copy(fs::path(QUARVEL_SOURCE_DIR) / "sample", m_workDir,
        fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    auto run = start();
    ASSERT_TRUE(run->waitFor("frame loop running")) << run->output();
    bool pressed = false;
    for (int attempt = 0; attempt < 50 && !pressed; ++attempt) {
        pressed = pressCloseButton(m_display->name(), "Quarvel - Sarvoth");
        if (!pressed)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(pressed) << run->output();
    EXPECT_EQ(run->wait(), 0) << run->output();
    EXPECT_NE(run->output().find("close requested, ending"), std::string::npos) << run->output();
    EXPECT_TRUE(fs::exists(m_userDir / "settings.qvml")) << run->output();
}

} // namespace
