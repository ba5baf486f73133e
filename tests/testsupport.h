// Helpers shared by the tests: byte strings (also from hexadecimal text), a free loopback port,
// the text of a thrown framework exception, the log capture of a test, the one poll until a condition
// holds, file permissions that hold for root, and HTTP test servers that are running before the
// test goes on.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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

// The messages the logger wrote since the capture was made or restarted. It goes by the messages'
// sequence numbers under the logger's lock, so it never sees lines written before its mark (another
// test's) and still holds after the bounded history has rolled over, as long as fewer lines than
// the history keeps were written since.
class LogCapture
{
public:
    LogCapture()
        : m_mark(g_logger.getNextSequence())
    { }

    void restart() { m_mark = g_logger.getNextSequence(); }
    std::vector<Logger::LogMessage> messages() const { return g_logger.getHistorySince(m_mark); }

    // Whether a message holding the text was logged (at the level, when one is given). The history
    // keeps the text with or without its level prefix, depending on the log back end.
    bool contains(const std::string_view text, const Fw::LogLevel level = Fw::LogNone) const
    {
        return count(text, level) > 0;
    }
    size_t count(const std::string_view text, const Fw::LogLevel level = Fw::LogNone) const
    {
        const auto list = messages();
        return static_cast<size_t>(std::count_if(list.begin(), list.end(), [&](const Logger::LogMessage& m) {
            return (level == Fw::LogNone || m.level == level) && m.message.find(text) != std::string::npos;
        }));
    }
    // Whether exactly this error text (with or without the prefix) was logged.
    bool containsErrorExactly(const std::string_view text) const
    {
        const auto list = messages();
        return std::any_of(list.begin(), list.end(), [&](const Logger::LogMessage& m) {
            return m.level == Fw::LogError && (m.message == text || m.message == "ERROR: " + std::string(text));
        });
    }
    // The last message written since the mark, "" when there is none.
    std::string last() const
    {
        const auto list = messages();
        return list.empty() ? std::string() : list.back().message;
    }

private:
    uint64_t m_mark;
};

// The log of the running test: the test entry restarts it as each test begins.
inline LogCapture& testLog()
{
    static LogCapture capture;
    return capture;
}

inline bool logged(const std::string_view text, const Fw::LogLevel level = Fw::LogNone)
{
    return testLog().contains(text, level);
}

inline bool loggedErrorExactly(const std::string_view text)
{
    return testLog().containsErrorExactly(text);
}

// The one wait of the tests: polls until done holds or the limit has passed, and says whether it
// held. Each round first runs step, the work that makes progress on this thread (a dispatcher, the
// network, a window), then checks done, then gives the processor away for the interval (a bare
// yield when it is zero), so the threads being waited for run on a loaded machine. done is asked
// once more after the limit, so a wait that finished late still counts.
inline bool pollUntil(const std::function<bool()>& done, const std::chrono::milliseconds limit,
    const std::function<void()>& step = {}, const std::chrono::milliseconds interval = std::chrono::milliseconds(1))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (step)
            step();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (interval.count() > 0)
            std::this_thread::sleep_for(interval);
        else
            std::this_thread::yield();
    }
}

// A byte string written as a list of byte values.
inline std::string bytes(const std::initializer_list<int> values)
{
    std::string out;
    for (const int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// The bytes written as pairs of hexadecimal digits, as reproducers of fuzzer findings are kept.
inline std::string fromHex(const std::string_view hex)
{
    const auto digit = [](const char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(digit(hex[i]) << 4 | digit(hex[i + 1])));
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

// While it lives, the calling thread is refused what file permissions refuse, even when the tests
// run as root, whose capabilities would otherwise read and write any file. Capabilities belong to
// the thread, so only calls made on this thread are affected.
class FilePermissionsEnforced
{
public:
    FilePermissionsEnforced()
    {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = { m_saved[0], m_saved[1] };
        for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
            reduced[capability / 32].effective &= ~(1u << (capability % 32));
        m_active = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~FilePermissionsEnforced()
    {
        if (m_active)
            syscall(SYS_capset, &m_header, m_saved);
    }
    FilePermissionsEnforced(const FilePermissionsEnforced&) = delete;
    FilePermissionsEnforced& operator=(const FilePermissionsEnforced&) = delete;

private:
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_saved[2] {};
    bool m_active { false };
};

// Runs the accept loop of an HTTP library server on a thread of its own and returns once the loop
// runs. The library's stop() does nothing before that, so a server stopped too early (a short test
// on a loaded machine) would keep its thread, and the test, waiting for ever.
template <typename HttpServer> std::thread serveInBackground(HttpServer& server)
{
    const auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([&server, ended] {
        server.listen_after_bind();
        ended->store(true);
    });
    pollUntil([&] { return server.is_running() || ended->load(); }, std::chrono::seconds(60));
    return thread;
}
