// The program-wide log facility g_logger. Any thread may log; while the logic thread runs, other
// threads' messages are handed to it (through the main dispatcher) and written there. A fatal
// message is written and ends the process on the thread that logged it. Each message written gets
// the next sequence number; the last 1000 are kept as the history, which any thread may read.
#pragma once

#include <atomic>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include <framework/const.h>

class Logger
{
public:
    struct LogMessage
    {
        Fw::LogLevel level;
        std::string message;
        int64_t when;
        // Counts every message written in this process, from 0; never reused.
        uint64_t sequence;
    };

    using OnLogCallback = std::function<void(Fw::LogLevel, std::string_view, int64_t)>;
    using FatalErrorHandler = std::function<void(std::string_view)>;
    using TracebackSource = std::function<std::string()>;

    void log(Fw::LogLevel level, std::string_view message);
    void logFunc(Fw::LogLevel level, std::string_view message, std::string_view prettyFunction);

    void debug(const std::string_view what) { log(Fw::LogDebug, what); }
    void info(const std::string_view what) { log(Fw::LogInfo, what); }
    void warning(const std::string_view what) { log(Fw::LogWarning, what); }
    void error(const std::string_view what) { log(Fw::LogError, what); }
    [[noreturn]] void fatal(std::string_view what);
    // A stop that is not reported as a fatal message: the text is written at error level, shown in
    // the fatal-error box and the process ends with the fatal exit code.
    [[noreturn]] void errorAndExit(std::string_view what);

    template <typename... Args>
    requires(sizeof...(Args) > 0) void debug(fmt::format_string<Args...> format, Args&&... args)
    {
        log(Fw::LogDebug, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) void info(fmt::format_string<Args...> format, Args&&... args)
    {
        log(Fw::LogInfo, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) void warning(fmt::format_string<Args...> format, Args&&... args)
    {
        log(Fw::LogWarning, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) void error(fmt::format_string<Args...> format, Args&&... args)
    {
        log(Fw::LogError, fmt::format(format, std::forward<Args>(args)...));
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) [[noreturn]] void fatal(fmt::format_string<Args...> format, Args&&... args)
    {
        fatal(std::string_view(fmt::format(format, std::forward<Args>(args)...)));
    }

    void traceDebug(const std::string_view what) { logFunc(Fw::LogDebug, what, __PRETTY_FUNCTION__); }
    void traceWarning(const std::string_view what) { logFunc(Fw::LogWarning, what, __PRETTY_FUNCTION__); }
    void traceError(const std::string_view what) { logFunc(Fw::LogError, what, __PRETTY_FUNCTION__); }
    template <typename... Args>
    requires(sizeof...(Args) > 0) void traceDebug(fmt::format_string<Args...> format, Args&&... args)
    {
        logFunc(Fw::LogDebug, fmt::format(format, std::forward<Args>(args)...), __PRETTY_FUNCTION__);
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) void traceWarning(fmt::format_string<Args...> format, Args&&... args)
    {
        logFunc(Fw::LogWarning, fmt::format(format, std::forward<Args>(args)...), __PRETTY_FUNCTION__);
    }
    template <typename... Args>
    requires(sizeof...(Args) > 0) void traceError(fmt::format_string<Args...> format, Args&&... args)
    {
        logFunc(Fw::LogError, fmt::format(format, std::forward<Args>(args)...), __PRETTY_FUNCTION__);
    }

    void setLevel(const Fw::LogLevel level) { m_level.store(level, std::memory_order_relaxed); }
    Fw::LogLevel getLevel() const { return m_level.load(std::memory_order_relaxed); }
    // Debug messages are never emitted, whatever the level filter says.
    bool isDebugEnabled() const { return false; }

    // Writes the message on the calling thread, even while the logic thread runs, and flushes every
    // output: for a thread that is about to end the process while the logic thread may never
    // poll its dispatcher again.
    void logAndFlush(Fw::LogLevel level, std::string_view message);

    void setOnLog(OnLogCallback onLog);
    void fireOldMessages();
    void setLogFile(std::string_view file);
    // Stops writing to the log file; the console goes on.
    void closeLogFile();

    // Shows a fatal message to the user before the process ends (the window's error box). Nothing
    // is shown while no handler is set.
    void setFatalErrorHandler(FatalErrorHandler handler);
    // Gives the script traceback that traced messages carry while a native call from a script is in
    // progress. The Lua engine sets it; it returns an empty text when there is nothing to add.
    void setTracebackSource(TracebackSource source);

    // Copies taken under the logger's lock: the whole history, or the messages of it whose sequence
    // number is at least the mark.
    std::vector<LogMessage> getHistory() const;
    std::vector<LogMessage> getHistorySince(uint64_t mark) const;
    // The sequence number the next message will get: a mark for getHistorySince.
    uint64_t getNextSequence() const;

private:
    void write(Fw::LogLevel level, std::string_view message);
    [[noreturn]] void exitFatally(std::string_view text);
    void flushAll();
    void callOnLog(Fw::LogLevel level, const std::string& text, int64_t when);

    std::deque<LogMessage> m_logMessages;
    uint64_t m_nextSequence { 0 };
    OnLogCallback m_onLog;
    std::ofstream m_outFile;
    std::atomic<Fw::LogLevel> m_level { Fw::LogDebug };
    FatalErrorHandler m_fatalErrorHandler;
    TracebackSource m_tracebackSource;
    // Guards the history, the callbacks, the fallback file and the console logger's sink list.
    mutable std::mutex m_mutex;
};

extern Logger g_logger;
