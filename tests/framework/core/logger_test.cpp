/*
 * Exercises the global logger together with the event dispatcher, the logic thread marker and the
 * thread pool. LoggerTest collects what the log callback reports and gives each test its own
 * folder, while LoggerDeathTest runs fatal messages in a child process and reads the log file that
 * the child leaves behind. Messages are written at once on the logic thread, or on any thread when
 * none is claimed; otherwise they wait for a poll. The callback always waits for a poll, apart
 * from a replay of old messages. Because the logger is shared by all tests, the fixture restores
 * its level, callback and traceback source.
 */
#include <framework/core/logger.h>
#include <framework/core/logicthread.h>
#include <framework/core/threadpool.h>
#include <framework/events/eventdispatcher.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

using Record = std::tuple<int, std::string>;

// A missing file gives an empty string, so a test sees a failed text match and not an exception.
std::string readFile(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Whether exactly this message was written during the running test.
bool inHistory(const std::string& text)
{
    for (const auto& record : testLog().messages())
        if (record.message == text)
            return true;
    return false;
}

class LoggerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_dispatcher.init();
        g_logger.setLevel(Fw::LogDebug);
        // The callback captures this fixture, so it must be removed before the fixture goes away.
        g_logger.setOnLog([this](const Fw::LogLevel level, const std::string_view text, int64_t) {
            reported.emplace_back(level, std::string(text));
        });
        // The process id and the test name together keep test processes running side by side out
        // of each other's folder.
        dir = fs::temp_directory_path()
            / ("quarvel-logger-" + std::to_string(::getpid()) + "-"
                + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }

    void TearDown() override
    {
        // Events still queued have to run while the callback and the list it fills exist, so the
        // poll comes before the callback is cleared.
        g_dispatcher.poll();
        g_logger.setOnLog(nullptr);
        g_logger.setLevel(Fw::LogDebug);
        g_logger.setTracebackSource(nullptr);
        // Runs even when a test stops early on a failed assertion, so a claimed logic thread does
        // not leak into the next test.
        LogicThread::release();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    std::vector<Record> reported;
    fs::path dir;
};

TEST_F(LoggerTest, DebugIsNeverEmittedAndTheFilterDropsLowerLevels)
{
    const LogCapture log;
    // Even the lowest filter lets no debug line through, and a message logged at LogNone is
    // dropped as well.
    g_logger.setLevel(Fw::LogNone);
    g_logger.debug("debug line");
    g_logger.traceDebug("traced debug line");
    g_logger.log(Fw::LogNone, "level zero line");
    EXPECT_FALSE(g_logger.isDebugEnabled());

    g_logger.setLevel(Fw::LogError);
    g_logger.warning("filtered warning");
    g_logger.info("filtered info");
    g_logger.error("kept error {}", 4);
    g_dispatcher.poll();

    // The capture counts everything written since its construction, so one message means that the
    // five other attempts above left nothing.
    EXPECT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(inHistory("kept error 4"));
    EXPECT_FALSE(inHistory("filtered warning"));
    EXPECT_EQ(reported, (std::vector<Record> { { Fw::LogError, "kept error 4" } }));
}

TEST_F(LoggerTest, TheCallbackRunsFromTheDispatcherAndTheHistoryKeeps1000)
{
    g_logger.info("first");
    EXPECT_TRUE(reported.empty()); // never inside log
    g_dispatcher.poll();
    EXPECT_EQ(reported, (std::vector<Record> { { Fw::LogInfo, "first" } }));

    // This writes messages 0 to 1000, which is 1001 lines. With room for 1000 the history drops
    // "first" and "message 0", so it now starts at "message 1".
    for (int i = 0; i < 1001; ++i)
        g_logger.warning("message {}", i);
    const auto& history = g_logger.getHistory();
    ASSERT_EQ(history.size(), 1000u);
    EXPECT_EQ(history.front().message, "message 1");
    EXPECT_EQ(history.back().message, "message 1000");
    EXPECT_EQ(history.back().level, Fw::LogWarning);
    // The timestamp counts whole seconds since the epoch; five seconds of slack cover a slow run.
    EXPECT_NEAR(static_cast<double>(history.back().when), static_cast<double>(std::time(nullptr)), 5.0);

    reported.clear();
    // Nothing has polled since the warnings were logged, so these thousand reports come from the
    // replay itself, which calls back directly and leaves the history as it was.
    g_logger.fireOldMessages();
    ASSERT_EQ(reported.size(), 1000u);
    EXPECT_EQ(reported.front(), Record(Fw::LogWarning, "message 1"));
    EXPECT_EQ(reported.back(), Record(Fw::LogWarning, "message 1000"));
    EXPECT_EQ(history.size(), 1000u);
}

TEST_F(LoggerTest, OtherThreadsMessagesWaitForTheLogicThreadsPoll)
{
    // With the test's thread claimed as the logic thread, the worker's two messages are held back
    // until the poll below.
    LogicThread::claim();
    std::thread([] {
        g_logger.warning("from a worker");
        g_logger.traceError("traced from a worker");
    }).join();
    EXPECT_FALSE(inHistory("from a worker"));

    g_logger.info("from the logic thread");
    g_dispatcher.poll();
    EXPECT_TRUE(inHistory("from a worker"));
    EXPECT_TRUE(inHistory("traced from a worker\nat:\n\t[C++]: Logger::traceError"));
    // Written after the logic thread's own message of the same moment.
    const auto& history = g_logger.getHistory();
    ASSERT_GE(history.size(), 3u);
    // The last three entries are the logic thread's own line and then the two from the worker,
    // although the worker logged first.
    EXPECT_EQ(history[history.size() - 3].message, "from the logic thread");

    // Without a logic thread every thread writes directly.
    LogicThread::release();
    // No poll follows: the message is in the history as soon as the thread has ended.
    std::thread([] { g_logger.warning("direct from a worker"); }).join();
    EXPECT_TRUE(inHistory("direct from a worker"));
}

TEST_F(LoggerTest, TracedMessagesCarryTheNativeLocationAndTheScriptTraceback)
{
    // An empty function name adds no location at all, while a name without parentheses is taken
    // over as it stands.
    g_logger.logFunc(Fw::LogWarning, "plain", "");
    EXPECT_EQ(g_logger.getHistory().back().message, "plain");
    g_logger.logFunc(Fw::LogWarning, "no parenthesis", "justAName");
    EXPECT_EQ(g_logger.getHistory().back().message, "no parenthesis\nat:\n\t[C++]: justAName");
    g_logger.traceWarning("traced");
    EXPECT_EQ(g_logger.getHistory().back().message, "traced\nat:\n\t[C++]: Logger::traceWarning");
    g_logger.traceError("formatted {} of {}", 1, "two");
    EXPECT_EQ(g_logger.getHistory().back().message, "formatted 1 of two\nat:\n\t[C++]: Logger::traceError");

    // The traceback brings its own leading newline and is placed between the message and the
    // native location.
    g_logger.setTracebackSource([] { return std::string("\nstack traceback:\n\t[string \"x\"]:1: in main chunk"); });
    // The return type and the argument list are cut off, which leaves Game::walk as the location.
    g_logger.logFunc(Fw::LogError, "with script", "static void Game::walk(int)");
    EXPECT_EQ(g_logger.getHistory().back().message,
        "with script\nstack traceback:\n\t[string \"x\"]:1: in main chunk\nat:\n\t[C++]: Game::walk");
}

TEST_F(LoggerTest, LogFilesAreTruncatedAndReplacedAndKeepTheFilePattern)
{
    const fs::path first = dir / "first.log";
    const fs::path second = dir / "second.log";
    std::ofstream(first) << "left from an earlier run\n";

    g_logger.setLogFile(first.string());
    g_logger.warning("into the first");
    // Level 7 has no name of its own and is written under the info label, yet it passes the
    // filter.
    g_logger.log(static_cast<Fw::LogLevel>(7), "a level above fatal");
    g_logger.setLogFile(second.string());
    g_logger.error("into the second");

    const std::string firstText = readFile(first);
    // This log file is still open, so the error line must have reached the disk without a flush
    // being asked for.
    const std::string secondText = readFile(second);
    EXPECT_THAT(firstText, testing::Not(testing::HasSubstr("earlier run")));
    EXPECT_THAT(firstText,
        testing::ContainsRegex("^\\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\\] \\[warning\\] "
                               "into the first\n"));
    EXPECT_THAT(firstText, testing::HasSubstr("] [info] a level above fatal\n"));
    EXPECT_THAT(firstText, testing::Not(testing::HasSubstr("into the second")));
    EXPECT_THAT(secondText, testing::HasSubstr("] [error] into the second\n"));
    EXPECT_THAT(secondText, testing::Not(testing::HasSubstr("into the first")));

    // A file that cannot be made is reported and the current one stays.
    const fs::path blocked = dir / "second.log" / "inside-a-file.log";
    g_logger.setLogFile(blocked.string());
    EXPECT_THAT(g_logger.getHistory().back().message,
        testing::StartsWith("Unable to save log to '" + blocked.string() + "' using spdlog: "));
    g_logger.warning("still into the second");
    EXPECT_THAT(readFile(second), testing::HasSubstr("] [warning] still into the second\n"));
}

TEST_F(LoggerTest, ConsoleLinesHaveTheColouredPattern)
{
    testing::internal::CaptureStdout();
    g_logger.warning("to the console");
    const std::string out = testing::internal::GetCapturedStdout();
    // Colours are always on, so only the text around the level is matched.
    EXPECT_THAT(out, testing::ContainsRegex("\\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}\\.[0-9]{3}\\] \\["));
    EXPECT_THAT(out, testing::HasSubstr("warning"));
    // The escape character followed by a bracket starts a terminal colour code.
    EXPECT_THAT(out, testing::HasSubstr("\x1b["));
    EXPECT_THAT(out, testing::HasSubstr("] to the console\n"));
}

// The fatal level: message box hook, every sink flushed, status 255, from any thread.
class LoggerDeathTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The threadsafe style starts the program afresh for the child. A plain fork would copy
        // the calling thread alone, without the pool's workers that two of these tests use.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The child is a new run of this program, so the path must not depend on the process.
        logFile = fs::path(QUARVEL_BINARY_DIR) / "test-output"
            / (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log");
        fs::create_directories(logFile.parent_path());
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove(logFile, ignored);
    }

    // Runs in the child: a log file, a handler that reports on stderr, and a lot of output that a
    // missing flush would lose.
    void prepareChild() const
    {
        g_dispatcher.init();
        g_logger.setLogFile(logFile.string());
        g_logger.setFatalErrorHandler([](const std::string_view text) {
            // A string_view need not end in a NUL byte, so its length is passed along with the
            // pointer.
            std::fprintf(stderr, "handler saw <%.*s>\n", static_cast<int>(text.size()), text.data());
        });
        for (int i = 0; i < 200; ++i)
            g_logger.info("filler line {}", i); // info lines wait for a flush
    }

    void expectFlushed(const std::string& message) const
    {
        const std::string text = readFile(logFile);
        EXPECT_THAT(text, testing::HasSubstr("filler line 199\n"));
        EXPECT_THAT(text, testing::HasSubstr("] [critical] " + message + "\n"));
    }

    fs::path logFile;
};

TEST_F(LoggerDeathTest, FatalOnTheCallingThreadExitsWith255)
{
    EXPECT_EXIT(
        {
            prepareChild();
            g_logger.setLevel(static_cast<Fw::LogLevel>(6)); // a fatal message is never filtered out
            g_logger.fatal("fatal on the caller {}", 1);
        },
        testing::ExitedWithCode(255), "handler saw <fatal on the caller 1>");
    expectFlushed("fatal on the caller 1");
}

TEST_F(LoggerDeathTest, FatalOnAPoolThreadExitsWith255WhileAnotherThreadIsTheLogicThread)
{
    // The claimed logic thread is blocked in wait and cannot poll. Had the worker handed its
    // message over, the child would end with status 3 after the sleep and not with 255.
    EXPECT_EXIT(
        {
            prepareChild();
            LogicThread::claim();
            g_threadPool.submit_task([] { g_logger.fatal("fatal on a worker"); }).wait();
            // Not reached: the worker ended the process itself instead of handing the message over.
            std::this_thread::sleep_for(std::chrono::seconds(30));
            std::_Exit(3);
        },
        testing::ExitedWithCode(255), "handler saw <fatal on a worker>");
    expectFlushed("fatal on a worker");
}

TEST_F(LoggerDeathTest, FatalInTheLogicTaskOnAPoolThreadDoesNotHangTheExit)
{
    // The exit starts on one of the pool's own threads. If it waited for the pool to finish, it
    // would wait for the thread that is calling it, and the endless loop on the main thread would
    // keep the child alive.
    EXPECT_EXIT(
        {
            prepareChild();
            g_threadPool.submit_task([] {
                LogicThread::claim();
                g_logger.fatal("fatal in the logic task");
            });
            // The main thread waits in the pool as the application does.
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        },
        testing::ExitedWithCode(255), "handler saw <fatal in the logic task>");
    expectFlushed("fatal in the logic task");
}

} // namespace
