#include "logger.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "logicthread.h"

Logger g_logger;

namespace {

constexpr size_t MaxLogHistory = 1000;
constexpr std::string_view ConsolePattern = "[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] %v";
constexpr std::string_view FilePattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] %v";

// Shared by every Logger: the console logger (empty when it could not be made) and the current file
// sink. Changed only under the logger's mutex once made.
std::shared_ptr<spdlog::logger> consoleLogger;
std::shared_ptr<spdlog::sinks::sink> fileSink;
std::once_flag consoleLoggerOnce;
std::atomic<bool> fatalExiting { false };
std::atomic<bool> fatalInProgress { false };
thread_local bool fatalOnThisThread = false;

std::string_view levelPrefix(const Fw::LogLevel level)
{
    switch (level) {
        case Fw::LogWarning:
            return "WARNING: ";
        case Fw::LogError:
            return "ERROR: ";
        case Fw::LogFatal:
            return "FATAL ERROR: ";
        default:
            return "";
    }
}

void createConsoleLogger()
{
    std::call_once(consoleLoggerOnce, [] {
        try {
            auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::always);
            sink->set_pattern(std::string(ConsolePattern));
            auto logger = std::make_shared<spdlog::logger>("quarvel", sink);
            logger->set_level(spdlog::level::trace);
            logger->flush_on(spdlog::level::warn);
            spdlog::set_default_logger(logger);
            consoleLogger = std::move(logger);
        } catch (...) {
            // Without a console logger the standard error stream takes its place.
            consoleLogger.reset();
        }
    });
}

spdlog::level::level_enum libraryLevel(const Fw::LogLevel level)
{
    return level <= Fw::LogFatal ? static_cast<spdlog::level::level_enum>(level) : spdlog::level::info;
}

// While a logic thread runs, only it writes; everyone else hands the message over.
bool mustHandOver()
{
    return LogicThread::isClaimed() && !LogicThread::isCurrent();
}

int64_t secondsSinceEpoch()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

void Logger::log(const Fw::LogLevel level, const std::string_view message)
{
    if (level < Fw::LogInfo)
        return;
    // A fatal message ends the process whatever the filter says, so it is never filtered out.
    if (level != Fw::LogFatal && level < getLevel())
        return;
    if (level == Fw::LogInfo && fatalExiting.load())
        return;

    // A fatal message is not handed over: the thread that hit the fatal condition must not go on.
    if (level != Fw::LogFatal && mustHandOver()) {
        LogicThread::post([level, text = std::string(message)] { g_logger.log(level, text); });
        return;
    }

    write(level, message);
}

void Logger::logAndFlush(const Fw::LogLevel level, const std::string_view message)
{
    if (level == Fw::LogFatal) {
        log(level, message);
        return;
    }
    if (level < Fw::LogInfo || level < getLevel())
        return;
    write(level, message);
    flushAll();
}

void Logger::write(const Fw::LogLevel level, const std::string_view message)
{
    createConsoleLogger();

    std::string text;
    const int64_t when = secondsSinceEpoch();
    bool notify = false;
    {
        const std::lock_guard lock(m_mutex);
        if (consoleLogger) {
            text = std::string(message);
            try {
                consoleLogger->log(libraryLevel(level), "{}", message);
                if (level >= Fw::LogError && level <= Fw::LogFatal)
                    consoleLogger->flush();
            } catch (...) {
                // The library reports its own failures; a message it could not write is lost.
            }
        } else {
            text = std::string(levelPrefix(level)) + std::string(message);
            std::cerr << text << std::endl;
        }

        if (m_outFile.is_open() && m_outFile.good())
            m_outFile << text << std::endl;

        m_logMessages.push_back({ level, text, when, m_nextSequence++ });
        if (m_logMessages.size() > MaxLogHistory)
            m_logMessages.pop_front();
        notify = static_cast<bool>(m_onLog);
    }

    // The callback runs later on the logic thread, never inside log, so a callback that logs does
    // not recurse.
    if (notify)
        LogicThread::post([level, text, when] { g_logger.callOnLog(level, text, when); });

    if (level == Fw::LogFatal)
        exitFatally(text);
}

void Logger::callOnLog(const Fw::LogLevel level, const std::string& text, const int64_t when)
{
    OnLogCallback onLog;
    {
        const std::lock_guard lock(m_mutex);
        onLog = m_onLog;
    }
    if (onLog)
        onLog(level, text, when);
}

void Logger::exitFatally(const std::string_view text)
{
    // One fatal exit per process: a second thread waits for the first to end everything, and a
    // fatal message raised by the handler itself goes straight to the exit.
    if (fatalInProgress.exchange(true) && !fatalOnThisThread) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    const bool nested = fatalOnThisThread;
    fatalOnThisThread = true;

    FatalErrorHandler handler;
    {
        const std::lock_guard lock(m_mutex);
        handler = m_fatalErrorHandler;
    }
    if (handler && !nested) {
        try {
            handler(text);
        } catch (...) {
            // The process ends anyway.
        }
    }
    fatalExiting.store(true);
    flushAll();
    // Not exit(): its handlers would join the thread pool, and the logging thread is often one of
    // its workers. Everything written is flushed above.
    std::_Exit(-1);
}

void Logger::flushAll()
{
    {
        const std::lock_guard lock(m_mutex);
        try {
            if (consoleLogger)
                consoleLogger->flush();
        } catch (...) { }
        if (m_outFile.is_open())
            m_outFile.flush();
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
}

void Logger::logFunc(const Fw::LogLevel level, const std::string_view message, const std::string_view prettyFunction)
{
    if (level < Fw::LogInfo)
        return;
    if (level != Fw::LogFatal && mustHandOver()) {
        LogicThread::post([level, text = std::string(message), function = std::string(prettyFunction)] {
            g_logger.logFunc(level, text, function);
        });
        return;
    }

    // "void Logger::traceError(std::string_view)" names "Logger::traceError".
    std::string_view name = prettyFunction.substr(0, prettyFunction.find('('));
    if (const auto blank = name.rfind(' '); blank != std::string_view::npos)
        name = name.substr(blank + 1);

    std::string text(message);
    if (!name.empty()) {
        TracebackSource traceback;
        {
            const std::lock_guard lock(m_mutex);
            traceback = m_tracebackSource;
        }
        // The one place where the script traceback joins a traced message.
        if (traceback)
            text += traceback();
        text += "\nat:";
        text += "\n\t[C++]: ";
        text += name;
    }
    log(level, text);
}

void Logger::fatal(const std::string_view what)
{
    log(Fw::LogFatal, what);
    std::_Exit(-1); // not reached: the fatal level ends the process
}

void Logger::errorAndExit(const std::string_view what)
{
    // Written here and now: the thread that stops the program does not hand its last words over.
    write(Fw::LogError, what);
    exitFatally(what);
}

void Logger::setOnLog(OnLogCallback onLog)
{
    const std::lock_guard lock(m_mutex);
    m_onLog = std::move(onLog);
}

void Logger::fireOldMessages()
{
    OnLogCallback onLog;
    std::deque<LogMessage> history;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_onLog)
            return;
        onLog = m_onLog;
        history = m_logMessages;
    }
    for (const auto& record : history)
        onLog(record.level, record.message, record.when);
}

void Logger::setLogFile(const std::string_view file)
{
    if (mustHandOver()) {
        LogicThread::post([path = std::string(file)] { g_logger.setLogFile(path); });
        return;
    }

    createConsoleLogger();
    if (consoleLogger) {
        std::optional<std::string> failure;
        try {
            auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(std::string(file), true);
            sink->set_pattern(std::string(FilePattern));
            const std::lock_guard lock(m_mutex);
            auto& sinks = consoleLogger->sinks();
            if (fileSink)
                std::erase(sinks, fileSink);
            fileSink = sink;
            sinks.push_back(std::move(sink));
            consoleLogger->flush();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (failure)
            error("Unable to save log to '{}' using spdlog: {}", file, *failure);
        return;
    }

    bool opened = false;
    {
        const std::lock_guard lock(m_mutex);
        m_outFile.open(std::string(file), std::ios::out | std::ios::app);
        opened = m_outFile.is_open() && m_outFile.good();
        // A failed second open leaves the first file in use.
        if (!opened)
            m_outFile.clear();
    }
    if (!opened)
        error("Unable to save log to '{}'", file);
}

std::vector<Logger::LogMessage> Logger::getHistory() const
{
    const std::lock_guard lock(m_mutex);
    return { m_logMessages.begin(), m_logMessages.end() };
}

std::vector<Logger::LogMessage> Logger::getHistorySince(const uint64_t mark) const
{
    const std::lock_guard lock(m_mutex);
    // Sequence numbers rise by one along the history, so the first wanted entry is found by offset.
    const uint64_t first = m_logMessages.empty() ? m_nextSequence : m_logMessages.front().sequence;
    const uint64_t skip = mark > first ? std::min<uint64_t>(mark - first, m_logMessages.size()) : 0;
    return { m_logMessages.begin() + static_cast<std::ptrdiff_t>(skip), m_logMessages.end() };
}

uint64_t Logger::getNextSequence() const
{
    const std::lock_guard lock(m_mutex);
    return m_nextSequence;
}

void Logger::closeLogFile()
{
    const std::lock_guard lock(m_mutex);
    if (consoleLogger && fileSink) {
        consoleLogger->flush();
        std::erase(consoleLogger->sinks(), fileSink);
    }
    fileSink.reset();
    if (m_outFile.is_open())
        m_outFile.close();
    m_outFile.clear();
}

void Logger::setFatalErrorHandler(FatalErrorHandler handler)
{
    const std::lock_guard lock(m_mutex);
    m_fatalErrorHandler = std::move(handler);
}

void Logger::setTracebackSource(TracebackSource source)
{
    const std::lock_guard lock(m_mutex);
    m_tracebackSource = std::move(source);
}
