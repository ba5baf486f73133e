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

#include <tools/fixturemaker/oggwriter.h>

#include "framework/sound/waveoutput.h"

#include "programrun.h"

namespace fs = std::filesystem;

namespace {

const std::string KeepScheduledCallbacks = R"(do
  local kept = {}
  for _, name in ipairs({ 'addEvent', 'scheduleEvent', 'cycleEvent' }) do
    local native = g_dispatcher[name]
    g_dispatcher[name] = function(f, ...) kept[#kept + 1] = f return native(f, ...) end
  end
end
)";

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

    // Native code holds the callbacks it is handed weakly, so a collection before an event runs
    // would lose its function: every test script keeps the functions it schedules for the run.
    void writeInit(const std::string& script) const
    {
        std::ofstream(m_workDir / "init.lua") << KeepScheduledCallbacks << script;
    }

    std::unique_ptr<ProgramRun> start(std::vector<std::string> args = {}, const bool dialogs = false) const
    {
        return startOn(m_display ? m_display->name() : "", std::move(args), dialogs);
    }

    std::unique_ptr<ProgramRun> startOn(
        const std::string& display, std::vector<std::string> args = {}, const bool dialogs = false) const
    {
        args.push_back("--user-dir=" + m_userDir.string());
        return std::make_unique<ProgramRun>(m_workDir, args, m_root / "home", display, dialogs, m_environment);
    }

    // Starts the test's own display server; the test is skipped when Xvfb is not installed and
    // fails when it is but does not come up. Use it through REQUIRE_DISPLAY.
    void startDisplay()
    {
        m_display = std::make_unique<PrivateDisplay>();
        if (m_display->missing())
            GTEST_SKIP() << "needs Xvfb to give the program a display";
        ASSERT_FALSE(m_display->name().empty()) << m_display->failure();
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
    // Set for the runs a test starts after.
    ProgramRun::Environment m_environment;
};

#define REQUIRE_DISPLAY()                                                                                              \
    do {                                                                                                               \
        startDisplay();                                                                                                \
        if (HasFatalFailure() || IsSkipped())                                                                          \
            return;                                                                                                    \
    } while (false)

// Ends the run once the frame loop works, from a scheduled event.
// Native code holds a script's function weakly: the script keeps it, or a garbage collection before
// the event runs would leave nothing to call.
const std::string ExitSoon = "EXIT_SOON = function() g_app.exit() end\n"
                             "g_dispatcher.scheduleEvent(EXIT_SOON, 300)\n";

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
    REQUIRE_DISPLAY();
    // The fatal message, which the box shows, carries the error's first line with its file and
    // line, for an error raised by the script and for one in its syntax.
    struct Case
    {
        std::string script;
        std::string headline;
    };
    for (const Case& c : std::vector<Case> {
             { "g_logger.info('init begins')\nerror('broken start-up script')\n", ":2: broken start-up script" },
             { "g_logger.info('init begins')\nlocal = 1\n", ":2: '<name>' expected near '='" } }) {
        std::ofstream(m_workDir / "init.lua") << c.script;
        auto run = start();
        EXPECT_EQ(run->wait(), 255);
        const std::string& out = run->output();
        EXPECT_NE(out.find(c.headline), std::string::npos) << out;
        const size_t fatal = out.find("Unable to run script init.lua!\n");
        ASSERT_NE(fatal, std::string::npos) << out;
        const std::string box = out.substr(fatal, out.find('\n', out.find('\n', fatal) + 1) - fatal);
        EXPECT_NE(box.find("init.lua" + c.headline), std::string::npos) << box;
    }
}

TEST_F(ProgramTest, FatalMessageFromTheLogicTaskEndsTheProgram)
{
    REQUIRE_DISPLAY();
    writeInit("FATAL_LATER = function() g_logger.fatal('fatal from the logic task') end\n"
              "function g_app.onRun() g_dispatcher.scheduleEvent(FATAL_LATER, 200) end\n");
    auto run = start();
    EXPECT_EQ(run->wait(), 255) << run->output();
    EXPECT_NE(run->output().find("fatal from the logic task"), std::string::npos) << run->output();
}

TEST_F(ProgramTest, DriverBelowOpenGl2IsRefusedAsAFailedStart)
{
    REQUIRE_DISPLAY();
    writeInit("g_logger.info('init.lua ran')\n");
    m_environment = { { "MESA_GL_VERSION_OVERRIDE", "1.4" } };
    auto run = start();
    EXPECT_EQ(run->wait(std::chrono::seconds(30)), 255) << run->output();
    const std::string& out = run->output();
    EXPECT_NE(
        out.find("OpenGL 2.0 or newer is required; use the DirectX build.\n\nDetected: OpenGL 1.4"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("init.lua ran"), std::string::npos) << out;
}

TEST_F(ProgramTest, RestartStartsTheProgramAgainWithTheSameOptions)
{
    REQUIRE_DISPLAY();
    writeInit("g_resources.setupUserWriteDir(g_app.getCompactName())\n"
              "g_logger.info('OPTIONS[' .. g_app.getStartupOptions() .. ']')\n"
              "function g_app.onRestart() g_logger.info('MARK onRestart') end\n"
              "function g_app.onExit() g_logger.info('MARK onExit') end\n"
              "if g_resources.fileExists('/restarted') then\n"
              "  g_logger.info('MARK second run')\n"
              "  function g_app.onTerminate() g_logger.info('frame loop ended') end\n"
              "  EXIT_LATER = function() g_app.exit() end\n"
              "  g_dispatcher.scheduleEvent(EXIT_LATER, 200)\n"
              "else\n"
              "  g_resources.writeFileContents('/restarted', 'yes')\n"
              "  RESTART_LATER = function() g_app.restart() end\n"
              "  g_dispatcher.scheduleEvent(RESTART_LATER, 200)\n"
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
    REQUIRE_DISPLAY();
    writeInit("function g_app.onRun() g_logger.info('MARK running') end\n"
              "function g_app.onClose() g_logger.info('MARK onClose') end\n"
              "function g_app.onExit() g_logger.info('MARK onExit') end\n"
              "function g_app.onTerminate() g_logger.info('MARK onTerminate') end\n");
    for (const int number : { SIGTERM, SIGINT }) {
        auto run = start({ "--signal-test" });
        ASSERT_TRUE(run->waitFor("MARK running")) << run->output();
        run->signal(number);
        EXPECT_EQ(run->wait(), 0) << run->output();
        const std::string& out = run->output();
        EXPECT_NE(out.find(std::string(number == SIGINT ? "SIGINT" : "SIGTERM")
                      + " received: the application is "
                        "asked to close"),
            std::string::npos)
            << out;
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

TEST_F(ProgramTest, OnCloseReturningTrueKeepsRunningAndLaterSignalsChangeNothing)
{
    REQUIRE_DISPLAY();
    // "MARK kept" comes from an event after the close request's own, so the request is served by
    // then. The program ends itself once the test says its second signal has been sent.
    writeInit("function g_app.onRun() g_logger.info('MARK running') end\n"
              "function g_app.onClose()\n"
              "  KEPT = function() g_logger.info('MARK kept') end\n"
              "  g_dispatcher.addEvent(KEPT)\n"
              "  ALIVE = function()\n"
              "    if g_resources.fileExists('/second-sent') then g_logger.info('MARK alive') g_app.exit() end\n"
              "  end\n"
              "  g_dispatcher.cycleEvent(ALIVE, 20)\n"
              "  return true\n"
              "end\n");
    auto run = start();
    ASSERT_TRUE(run->waitFor("MARK running")) << run->output();
    run->signal(SIGTERM);
    ASSERT_TRUE(run->waitFor("MARK kept")) << run->output();
    // The close request was served; one signal a run asks for a close, so this one does nothing.
    run->signal(SIGTERM);
    std::ofstream(m_workDir / "second-sent") << "yes";
    EXPECT_EQ(run->wait(), 0) << run->output();
    const std::string& out = run->output();
    EXPECT_NE(out.find("MARK alive"), std::string::npos) << out;
    EXPECT_EQ(count(out, "MARK kept"), 1u) << out;
    EXPECT_EQ(out.find("ends at once"), std::string::npos) << out;
}

// The settings a script set before it got stuck; the forced end writes them.
const std::string SettingsBeforeTheLoop = "g_resources.setupUserWriteDir(g_app.getCompactName())\n"
                                          "g_configs.loadSettings('/settings.qvml')\n"
                                          "g_configs.getSettings():setValue('volume', '42')\n";

TEST_F(ProgramTest, SecondSignalEndsAScriptInAnEndlessLoop)
{
#if defined(__SANITIZE_THREAD__)
    // The thread checker holds a signal back until the thread it landed on calls into the C library,
    // which a script spinning in compiled Lua code never does.
    GTEST_SKIP() << "signals to a thread in a compiled Lua loop wait for ever under the thread checker";
#endif
    REQUIRE_DISPLAY();
    writeInit(SettingsBeforeTheLoop
        + "print('PRINTED before the loop')\n"
          "g_logger.info('MARK looping')\n"
          "while true do end\n");
    for (const int number : { SIGINT, SIGTERM }) {
        const std::string name = number == SIGINT ? "SIGINT" : "SIGTERM";
        fs::remove(m_userDir / "settings.qvml");
        auto run = start();
        ASSERT_TRUE(run->waitFor("MARK looping")) << run->output();
        run->signal(number);
        ASSERT_TRUE(run->waitFor(name + " received: the application is asked to close")) << run->output();
        // The program says when a second signal would end it; one sent then does.
        ASSERT_TRUE(run->waitFor("The close request waits unserved for 2 s")) << run->output();
        run->signal(number);
        EXPECT_EQ(run->wait(), 128 + number) << run->output();
        const std::string& out = run->output();
        EXPECT_NE(out.find(name + " received again before the close request was served: the program ends at once"),
            std::string::npos)
            << out;
        // What the script printed before it got stuck is not lost in a buffer, nor what it set.
        EXPECT_NE(out.find("PRINTED before the loop"), std::string::npos) << out;
        EXPECT_NE(out.find("The settings were written to '/settings.qvml'"), std::string::npos) << out;
        std::ifstream in(m_userDir / "settings.qvml");
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("volume: 42"), std::string::npos) << out;
    }
}

// Signals that come together, as a process-group kill or a terminal and a timeout send them, are
// one close request, however long the logic thread then takes to serve it: the program closes in
// order and keeps its settings.
TEST_F(ProgramTest, SignalsThatArriveTogetherAreOneCloseRequest)
{
    REQUIRE_DISPLAY();
    writeInit(SettingsBeforeTheLoop
        + "function g_app.onClose() g_logger.info('MARK onClose') end\n"
          "g_logger.info('MARK busy')\n"
          "while not g_resources.fileExists('/go') do end\n"
          "g_logger.info('MARK free')\n");
    auto run = start();
    ASSERT_TRUE(run->waitFor("MARK busy")) << run->output();
    // Two different signals, so that neither can merge into the other while pending.
    run->signal(SIGTERM);
    run->signal(SIGINT);
    ASSERT_TRUE(run->waitFor("received with the first: taken as the same close request")) << run->output();
    std::ofstream(m_workDir / "go") << "go";
    EXPECT_EQ(run->wait(), 0) << run->output();
    const std::string& out = run->output();
    EXPECT_EQ(count(out, "MARK onClose"), 1u) << out;
    EXPECT_EQ(out.find("ends at once"), std::string::npos) << out;
    std::ifstream in(m_userDir / "settings.qvml");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("volume: 42"), std::string::npos) << out;
}

TEST_F(ProgramTest, ErrorsInApplicationEventsAreLoggedAndTheProgramGoesOn)
{
    REQUIRE_DISPLAY();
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
    REQUIRE_DISPLAY();
    // The picture is taken at the next frame and saved on a worker under a temporary name, so its
    // final name appears only once it is whole: the script ends when it sees it.
    writeInit("g_resources.setupUserWriteDir(g_app.getCompactName())\n"
              "local function whenSaved()\n"
              "  if not g_resources.fileExists('/shot.png') then\n"
              "    g_dispatcher.scheduleEvent(whenSaved, 50)\n"
              "    return\n"
              "  end\n"
              "  local size = g_window.getSize()\n"
              "  g_logger.info('SIZE ' .. size.width .. ' ' .. size.height)\n"
              "  g_app.exit()\n"
              "end\n"
              "function g_app.onRun()\n"
              "  SHOOT = function() g_app.doScreenshot('shot.png') whenSaved() end\n"
              "  g_dispatcher.scheduleEvent(SHOOT, 500)\n"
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
    REQUIRE_DISPLAY();
    writeInit("g_resources.setupUserWriteDir(g_app.getCompactName())\n"
              "g_configs.loadSettings('/settings.qvml')\n"
              "g_configs.getSettings():setValue('volume', '42')\n"
              "g_configs.getSettings():setList('servers', { 'alpha', 'beta' })\n"
              // A sealed text kept in the settings opens again in the same installation.
              "local sealed = g_crypt.encrypt('remembered')\n"
              "g_configs.getSettings():setValue('sealed', sealed)\n"
              "if g_crypt.decrypt(sealed) ~= 'remembered' then g_logger.error('sealed text did not open') end\n"
        + ExitSoon);
    auto run = start();
    EXPECT_EQ(run->wait(), 0) << run->output();
    EXPECT_EQ(run->output().find("sealed text did not open"), std::string::npos) << run->output();
    // The secret behind sealed texts lies in the user's folder, readable by the user alone.
    ASSERT_TRUE(fs::exists(m_userDir / "crypt.key")) << run->output();
    EXPECT_EQ(fs::status(m_userDir / "crypt.key").permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write);
    std::ifstream in(m_userDir / "settings.qvml");
    ASSERT_TRUE(in) << run->output();
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("volume: 42"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("alpha"), std::string::npos) << text.str();
}

TEST_F(ProgramTest, SecretOptionsAreMaskedInTheLog)
{
    REQUIRE_DISPLAY();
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

// The stretches of a wave file in which the channels' mean is above a level, in windows of 50 ms,
// with the median level of each stretch's inner windows.
struct AudibleStretch
{
    size_t first { 0 };
    size_t last { 0 };
    float level { 0 };
};

std::vector<AudibleStretch> audibleStretches(const WaveAudio& audio, const float audible)
{
    const std::vector<float> rms = audio.windowRms(static_cast<size_t>(audio.rate / 20));
    std::vector<AudibleStretch> stretches;
    for (size_t i = 0; i < rms.size(); ++i) {
        if (rms[i] <= audible)
            continue;
        if (stretches.empty() || stretches.back().last + 1 < i)
            stretches.push_back({ i, i });
        else
            stretches.back().last = i;
    }
    for (auto& stretch : stretches) {
        // The edges hold part of a window of silence, or a fade.
        if (stretch.last < stretch.first + 2)
            continue;
        std::vector<float> inner(
            rms.begin() + static_cast<long>(stretch.first) + 1, rms.begin() + static_cast<long>(stretch.last));
        std::nth_element(inner.begin(), inner.begin() + static_cast<long>(inner.size() / 2), inner.end());
        stretch.level = inner[inner.size() / 2];
    }
    return stretches;
}

TEST_F(ProgramTest, ScriptsPlayOnAChannelThroughTheWaveWriter)
{
    REQUIRE_DISPLAY();
    // Ten seconds of a 440 Hz tone at half of full scale: streamed, since it is far too long to
    // preload.
    std::ofstream(m_workDir / "tone.ogg", std::ios::binary)
        << fixtures::encodeOggVorbis(fixtures::sineTone(440, 44100 * 10, 1, 44100), 1, 44100);
    const fs::path wave = m_root / "out.wav";
    std::ofstream(m_root / "alsoft.conf") << "[general]\ndrivers = wave\n[wave]\nfile = " << wave.string() << "\n";
    m_environment = { { "ALSOFT_DRIVERS", "wave" }, { "ALSOFT_CONF", (m_root / "alsoft.conf").string() } };
    // The channel at half gain loops its queue until it is stopped; after a pause, the same file
    // plays at full gain beside any channel, for the level to compare with. Streams open in the
    // background, so under the sanitizers, which slow everything several times, each step is
    // given as many times longer.
#if defined(__SANITIZE_THREAD__)
    constexpr int Slowdown = 4;
#elif defined(__SANITIZE_ADDRESS__)
    constexpr int Slowdown = 2;
#else
    constexpr int Slowdown = 1;
#endif
    const auto at = [](const int ms) { return std::to_string(ms * Slowdown); };
    writeInit("g_logger.info('DEVICES ' .. table.concat(g_sounds.getAudioDevices(), ','))\n"
              "local channel = g_sounds.getChannel(1)\n"
              "channel:setGain(0.5)\n"
              "channel:enqueue('/tone')\n"
              "local source\n"
              "STOP_CHANNEL = function()\n"
              "  channel:stop()\n"
              "  g_logger.info('CHANNEL ' .. tostring(channel:getId()) .. ' ' .. tostring(channel:getGain()))\n"
              "end\n"
              "PLAY = function()\n"
              "  source = g_sounds.play('/tone')\n"
              "  g_logger.info('CLASS ' .. source:getClassName())\n"
              "end\n"
              "STOP_SOURCE = function() source:stop() end\n"
              "EXIT_LATER = function() g_app.exit() end\n"
              "g_dispatcher.scheduleEvent(STOP_CHANNEL, "
        + at(1600) + ")\ng_dispatcher.scheduleEvent(PLAY, " + at(2400) + ")\ng_dispatcher.scheduleEvent(STOP_SOURCE, "
        + at(3800) + ")\ng_dispatcher.scheduleEvent(EXIT_LATER, " + at(4300) + ")\n");
    auto run = start();
    EXPECT_EQ(run->wait(std::chrono::seconds(30 * Slowdown)), 0) << run->output();
    const std::string& out = run->output();
    EXPECT_NE(out.find("DEVICES Wave File Writer"), std::string::npos) << out;
    EXPECT_NE(out.find("CHANNEL 1 0.5"), std::string::npos) << out;
    EXPECT_NE(out.find("CLASS StreamSoundSource"), std::string::npos) << out;

    const auto audio = readWave(wave);
    ASSERT_TRUE(audio) << out;
    const auto stretches = audibleStretches(*audio, 0.01f);
    // The channel's sound, silence once it is stopped with its queue, then the full-gain play.
    ASSERT_EQ(stretches.size(), 2u) << out;
    EXPECT_GE(stretches[1].first - stretches[0].last, 5u) << "the channel went on after its stop";
    // Streams open in the background, so under load a sound may begin a good part of a second
    // late; a fifth of a second is still enough for its level.
    for (const auto& stretch : stretches)
        EXPECT_GE(stretch.last - stretch.first, 4u);
    // A mono tone of RMS 0.354 in the middle of a stereo output: each side gets between half and
    // all of it.
    const float full = stretches[1].level;
    EXPECT_GT(full, 0.5f * 0.354f);
    EXPECT_LT(full, 1.05f * 0.354f);
    EXPECT_NEAR(stretches[0].level / full, 0.5f, 0.05f);
}

TEST_F(ProgramTest, WithoutAnAudioDeviceScriptsRunSilent)
{
    REQUIRE_DISPLAY();
    std::ofstream(m_workDir / "tone.ogg", std::ios::binary)
        << fixtures::encodeOggVorbis(fixtures::sineTone(440, 4410, 1, 44100), 1, 44100);
    // A driver list that names no output the library has: no device opens.
    m_environment = { { "ALSOFT_DRIVERS", "none-such" } };
    writeInit("local function say(...) g_logger.info(table.concat({ ... }, ' ')) end\n"
              "say('STATE', tostring(g_sounds.isAudioEnabled()), '[' .. g_sounds.getAudioDevice() .. ']',\n"
              "  #g_sounds.getAudioDevices())\n"
              "g_sounds.preload('/tone')\n"
              "local played = g_sounds.play('/tone', 0.5, 0.7, 1.2)\n"
              "if played then played:setGain(0.3) played:setPosition({ x = 1, y = 2 }) played:stop() end\n"
              "local channel = g_sounds.getChannel(3)\n"
              "channel:enqueue('/tone')\n"
              "channel:setGain(0.2)\n"
              "local onChannel = channel:play('/tone')\n"
              "channel:disable() channel:enable() channel:stop(1.0)\n"
              "g_sounds.setPosition({ x = 10, y = 20 })\n"
              "g_sounds.setAudioEnabled(false) g_sounds.enableAudio()\n"
              "say('SWITCH', tostring(g_sounds.setAudioDevice('auto')), tostring(g_sounds.isEaxEnabled()))\n"
              "local effect = g_sounds.createSoundEffect()\n"
              "effect:setPreset('generic')\n"
              "say('CATALOGUE', tostring(g_sounds.loadClientFiles('/sounds/')), #g_sounds.getRandomSoundIds(5),\n"
              "  g_sounds.getSoundEffectType(5), '[' .. g_sounds.getAudioFileNameById(5) .. ']')\n"
              "g_sounds.refreshProtocolSoundSettings()\n"
              "g_sounds.stopAll()\n"
              "say('DONE', tostring(onChannel == nil), channel:getId())\n"
              // The frame loop polls the closed manager until the exit.
              "EXIT_LATER = function() say('STILL RUNNING') g_app.exit() end\n"
              "g_dispatcher.scheduleEvent(EXIT_LATER, 500)\n");
    auto run = start();
    EXPECT_EQ(run->wait(std::chrono::seconds(20)), 0) << run->output();
    const std::string& out = run->output();
    EXPECT_NE(out.find("Unable to open audio device"), std::string::npos) << out;
    EXPECT_NE(out.find("STATE false [] 0"), std::string::npos) << out;
    EXPECT_NE(out.find("SWITCH false "), std::string::npos) << out;
    EXPECT_NE(out.find("CATALOGUE false 0 0 []"), std::string::npos) << out;
    EXPECT_NE(out.find("DONE true 3"), std::string::npos) << out;
    EXPECT_NE(out.find("STILL RUNNING"), std::string::npos) << out;
    EXPECT_EQ(out.find("Lua"), std::string::npos) << out;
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

// Whether a top-level window titled title is mapped on the display, or gets mapped within the
// limit. The root window's map notifications wake the wait; nothing is polled on a timer.
bool waitForWindow(
    const std::string& display, const std::string& title, const std::chrono::milliseconds limit = LeastProgramWait)
{
    Display* x = XOpenDisplay(display.c_str());
    if (!x)
        return false;
    // A window can go away between its notification and the look at its name.
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window root = DefaultRootWindow(x);
    // Selected before the first look, so a window mapped in between is still reported.
    XSelectInput(x, root, SubstructureNotifyMask);
    XSync(x, False);
    const auto titled = [&](const Window window) {
        char* name = nullptr;
        const bool match = XFetchName(x, window, &name) && name && title == name;
        if (name)
            XFree(name);
        return match;
    };

    bool found = false;
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes {};
            found = XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable
                && titled(children[i]);
        }
        if (children)
            XFree(children);
    }

    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!found) {
        while (!found && XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            found = event.type == MapNotify && titled(event.xmap.window);
        }
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (found || left.count() <= 0)
            break;
        pollfd entry { ConnectionNumber(x), POLLIN, 0 };
        ::poll(&entry, 1, static_cast<int>(left.count()));
    }
    XSetErrorHandler(previous);
    XCloseDisplay(x);
    return found;
}

TEST_F(ProgramTest, ScriptsReadTheGameConfigurationAndSetFeaturesAndVersions)
{
    REQUIRE_DISPLAY();
    fs::create_directories(m_workDir / "data");
    std::ofstream(m_workDir / "data" / "setup.qvml") << "game\n  sprite-size: 64\n  map\n    max-z: 12\n";
    writeInit(
        "g_logger.info('SPRITE ' .. g_gameConfig.getSpriteSize())\n"
        "g_gameConfig.setLastSupportedVersion(1098)\n"
        "function g_game.onClientVersionChange(v) g_logger.info('CLIENT ' .. v) end\n"
        "g_game.setClientVersion(1098)\n"
        "g_game.setProtocolVersion(1098)\n"
        "g_game.enableFeature(137)\n"
        "local ok, err = pcall(g_game.setProtocolVersion, 1099)\n"
        "g_logger.info('STATE ' .. g_game.getProtocolVersion() .. ' ' .. tostring(g_game.getFeature(137)) .. ' '\n"
        "  .. tostring(ok) .. ' ' .. g_game.getOs())\n"
        "g_logger.info('REFUSED ' .. tostring(err))\n"
        + ExitSoon);
    auto run = start();
    EXPECT_EQ(run->wait(), 0) << run->output();
    const std::string& out = run->output();
    EXPECT_NE(out.find("SPRITE 64"), std::string::npos) << out;
    EXPECT_NE(out.find("CLIENT 1098"), std::string::npos) << out;
    EXPECT_NE(out.find("STATE 1098 true false 10"), std::string::npos) << out;
    EXPECT_NE(out.find("REFUSED"), std::string::npos) << out;
    EXPECT_NE(out.find("Protocol version 1099 not supported"), std::string::npos) << out;
    EXPECT_EQ(out.find("Unable to read the game configuration"), std::string::npos) << out;
}

TEST_F(ProgramTest, SampleWorkDirectoryAnswersTheCloseButton)
{
    REQUIRE_DISPLAY();
    fs::copy(fs::path(QUARVEL_SOURCE_DIR) / "sample", m_workDir,
        fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    auto run = start();
    ASSERT_TRUE(run->waitFor("frame loop running")) << run->output();
    ASSERT_TRUE(waitForWindow(m_display->name(), "Quarvel - Sarvoth")) << run->output();
    ASSERT_TRUE(pressCloseButton(m_display->name(), "Quarvel - Sarvoth")) << run->output();
    EXPECT_EQ(run->wait(), 0) << run->output();
    EXPECT_NE(run->output().find("close requested, ending"), std::string::npos) << run->output();
    EXPECT_TRUE(fs::exists(m_userDir / "settings.qvml")) << run->output();
    EXPECT_EQ(run->output().find("Unable to read the game configuration"), std::string::npos) << run->output();
}

TEST_F(ProgramTest, FatalErrorBoxClosesOnSignalsAndWhenTheDisplayGoes)
{
    writeInit("this is no Lua (\n");
    enum class Ending
    {
        Term,
        Int,
        DisplayGone
    };
    for (const Ending ending : { Ending::Term, Ending::Int, Ending::DisplayGone }) {
        REQUIRE_DISPLAY();
        auto run = start({}, true);
        ASSERT_TRUE(waitForWindow(m_display->name(), "FATAL ERROR")) << run->output();
        if (ending == Ending::DisplayGone)
            m_display->stop();
        else
            run->signal(ending == Ending::Term ? SIGTERM : SIGINT);
        // The fatal status, as when the user closes the box.
        EXPECT_EQ(run->wait(), 255) << run->output();
        EXPECT_NE(run->output().find("Unable to run script init.lua!"), std::string::npos) << run->output();
    }
}

TEST_F(ProgramTest, LosingTheDisplayEndsTheProgramInOrder)
{
    REQUIRE_DISPLAY();
    writeInit("g_resources.setupUserWriteDir(g_app.getCompactName())\n"
              "g_configs.loadSettings('/settings.qvml')\n"
              "g_configs.getSettings():setValue('volume', '7')\n"
              "function g_app.onRun() g_logger.info('MARK running') end\n"
              "function g_app.onClose() g_logger.info('MARK onClose') return true end\n"
              "function g_app.onTerminate() g_logger.info('MARK onTerminate') end\n");
    auto run = start();
    ASSERT_TRUE(run->waitFor("MARK running")) << run->output();
    m_display->stop();
    // A failure, but an orderly one: no hang, no crash, no sanitizer report, the settings kept.
    EXPECT_EQ(run->wait(), 1) << run->output();
    const std::string& out = run->output();
    EXPECT_NE(out.find("Lost the connection to the X display '" + m_display->name() + "'"), std::string::npos) << out;
    EXPECT_NE(out.find("MARK onTerminate"), std::string::npos) << out;
    // onClose could keep the program running without a window; it is not asked.
    EXPECT_EQ(out.find("MARK onClose"), std::string::npos) << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    std::ifstream in(m_userDir / "settings.qvml");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("volume: 7"), std::string::npos) << out;
}

TEST_F(ProgramTest, WithoutADisplayTheMessageSaysHowToRunHeadless)
{
    writeInit(ExitSoon);
    // Nothing listens on that display number.
    const struct
    {
        std::string display;
        std::string reason;
    } cases[] = {
        { "", "DISPLAY is not set" },
        { ":65123", "no X server answers at DISPLAY ':65123'" },
    };
    for (const auto& c : cases) {
        auto run = startOn(c.display);
        EXPECT_EQ(run->wait(), 255) << run->output();
        const std::string& out = run->output();
        EXPECT_NE(out.find("Unable to open X display: " + c.reason), std::string::npos) << out;
        EXPECT_NE(out.find("xvfb-run -a " + ProgramPath), std::string::npos) << out;
    }
}

} // namespace
