// The program-wide log facility. Any thread may log; while the logic thread runs, other threads'
// messages are handed to it through the main dispatcher and written there.
#pragma once

#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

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
    };

    using OnLogCallback = std::function<void(Fw::LogLevel, std::string_view, int64_t)>;

    void log(Fw::LogLevel level, std::string_view message);
    void logFunc(Fw::LogLevel level, std::string_view message, std::string_view prettyFunction);

    void debug(const std::string_view what) { log(Fw::LogDebug, what); }
    void info(const std::string_view what) { log(Fw::LogInfo, what); }
    void warning(const std::string_view what) { log(Fw::LogWarning, what); }
    void error(const std::string_view what) { log(Fw::LogError, what); }
    [[noreturn]] void fatal(std::string_view what);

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

    void setLevel(const Fw::LogLevel level) { m_level = level; }
    Fw::LogLevel getLevel() const { return m_level; }

    void setOnLog(OnLogCallback onLog) { m_onLog = std::move(onLog); }
    void fireOldMessages();
    void setLogFile(std::string_view file);

    const std::deque<LogMessage>& getHistory() const { return m_logMessages; }

private:
    std::deque<LogMessage> m_logMessages;
    OnLogCallback m_onLog;
    std::ofstream m_outFile;
    Fw::LogLevel m_level { Fw::LogDebug };
};

extern Logger g_logger;
