// Minimal writer until the console and file sinks are in place: every message goes to the
// standard error stream with its level prefix and into the history.
#include "logger.h"

#include <cstdlib>
#include <iostream>

Logger g_logger;

namespace {
constexpr size_t MaxLogHistory = 1000;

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
} // namespace

void Logger::log(const Fw::LogLevel level, const std::string_view message)
{
    if (level < Fw::LogInfo || level < m_level)
        return;

    std::string text = std::string(levelPrefix(level)) + std::string(message);
    std::cerr << text << std::endl;
    if (m_outFile.is_open() && m_outFile.good())
        m_outFile << text << std::endl;

    m_logMessages.push_back({ level, std::move(text), static_cast<int64_t>(std::time(nullptr)) });
    if (m_logMessages.size() > MaxLogHistory)
        m_logMessages.pop_front();
}

void Logger::logFunc(const Fw::LogLevel level, const std::string_view message, const std::string_view)
{
    log(level, message);
}

void Logger::fatal(const std::string_view what)
{
    log(Fw::LogFatal, what);
    std::exit(-1);
}

void Logger::fireOldMessages()
{
    if (!m_onLog)
        return;
    for (const auto& record : m_logMessages)
        m_onLog(record.level, record.message, record.when);
}

void Logger::setLogFile(const std::string_view file)
{
    m_outFile.open(std::string(file), std::ios::out | std::ios::app);
    if (!m_outFile.is_open() || !m_outFile.good())
        error("Unable to save log to '{}'", file);
}
