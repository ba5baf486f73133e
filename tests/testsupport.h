// Helpers shared by the tests: byte strings, a free loopback port, the text of a thrown framework
// exception, and look-ups in the logger's history of messages.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <framework/core/logger.h>
#include <framework/stdext/exception.h>

// The message of the framework exception the call throws, or "" when it throws none.
template <typename F> std::string errorOf(F&& call)
{
    try {
        call();
    } catch (const stdext::exception& e) {
        return e.what();
    }
    return {};
}

// Whether a message holding the text was logged (at the level, when one is given). The history
// keeps the text with or without its level prefix, depending on the log back end.
inline bool logged(const std::string_view text, const Fw::LogLevel level = Fw::LogNone)
{
    const auto& history = g_logger.getHistory();
    return std::any_of(history.begin(), history.end(), [&](const Logger::LogMessage& m) {
        return (level == Fw::LogNone || m.level == level) && m.message.find(text) != std::string::npos;
    });
}

// Whether exactly this error text (with or without the prefix) was logged.
inline bool loggedErrorExactly(const std::string_view text)
{
    const auto& history = g_logger.getHistory();
    return std::any_of(history.begin(), history.end(), [&](const Logger::LogMessage& m) {
        return m.level == Fw::LogError && (m.message == text || m.message == "ERROR: " + std::string(text));
    });
}

// Whether a message holding the text was logged after the history had `mark` entries. The history
// is bounded; once it has rolled over past the mark, all of it is searched.
inline bool loggedSince(const size_t mark, const std::string_view text)
{
    const auto& history = g_logger.getHistory();
    const auto holds = [&](const Logger::LogMessage& m) { return m.message.find(text) != std::string::npos; };
    if (mark >= history.size())
        return std::any_of(history.begin(), history.end(), holds);
    return std::any_of(history.begin() + static_cast<std::ptrdiff_t>(mark), history.end(), holds);
}

// A byte string written as a list of byte values.
inline std::string bytes(const std::initializer_list<int> values)
{
    std::string out;
    for (const int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// A loopback port that was free a moment ago and has nothing listening on it now.
inline uint16_t freeLoopbackPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}
