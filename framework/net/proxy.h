// One relay server and the manager's TCP connection to it: connects and reconnects, measures the
// round trip with pings, reads the relay's frames and hands session traffic to the sessions. Lives on
// the proxy manager's worker thread; the logic thread only creates it, ends it and reads its figures.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "proxymanager.h"

class Proxy : public std::enable_shared_from_this<Proxy>
{
public:
    enum State : uint32_t
    {
        Disconnected = 0,
        Connecting = 1,
        // Connected, the first ping not answered yet.
        Connected = 2,
        // Ping answered: only now does the relay carry sessions.
        Active = 3,
    };

    // The round trip shown while the connection is down.
    static constexpr uint32_t DownPing = 5000;

    Proxy(ProxyManager& manager, std::string host, uint16_t port, int priority);

    // Logic thread.
    void start();
    void terminate();
    std::string getDebugInfo();

    // Worker thread.
    void send(const SharedBuffer& buffer);
    void openSession(uint32_t sessionId, uint16_t port);
    void closeSession(uint32_t sessionId);
    State getState() const { return m_state; }
    // Counts the connections made; a session opened on an earlier one must announce itself again.
    uint32_t getConnection() const { return m_connection; }

    // Any thread.
    const std::string& getHost() const { return m_host; }
    uint16_t getPort() const { return m_port; }
    uint32_t getPriority() const { return m_priority; }
    uint32_t getRealPing() const { return m_realPing.load(std::memory_order_relaxed); }
    // Priority is a penalty in milliseconds on top of the ping; lower is better. Unsigned 32-bit.
    uint32_t getRank() const { return m_priority + getRealPing(); }
    bool isTerminated() const { return m_terminated.load(); }
    int getConnects() const { return m_connects.load(std::memory_order_relaxed); }

private:
    void check(const boost::system::error_code& error);
    void scheduleCheck();
    void connect();
    void onResolve(uint32_t generation, const boost::system::error_code& error,
        const asio::ip::tcp::resolver::results_type& results);
    void onConnect(uint32_t generation, const boost::system::error_code& error);
    void readHeader();
    void onHeader(uint32_t generation, const boost::system::error_code& error);
    void onBody(uint32_t generation, const boost::system::error_code& error, size_t size);
    void writeFront();
    void onWrite(uint32_t generation, const boost::system::error_code& error, size_t count, size_t size);
    void sendPing();
    void disconnect();
    uint32_t elapsedSincePing() const;

    // What one gathered write takes at most (the system's limit on a vector write is 1024).
    static constexpr size_t MaxBuffersPerWrite = 64;

    ProxyManager& m_manager;
    const ProxyTimings m_timings;
    const std::string m_host;
    const uint16_t m_port;
    const uint32_t m_priority;

    asio::steady_timer m_checkTimer;
    asio::ip::tcp::socket m_socket;
    std::unique_ptr<asio::ip::tcp::resolver> m_resolver;

    std::atomic<bool> m_terminated { false };
    State m_state { Disconnected };
    // Every connect and every drop starts a new generation; completions of an older one are stale
    // (a replaced resolver, a closed socket) and are ignored.
    uint32_t m_generation { 0 };
    uint32_t m_connection { 0 };

    // One frame at a time: the length, then up to 65535 body bytes.
    std::array<uint8_t, 2 + 65535> m_buffer {};
    std::deque<SharedBuffer> m_sendQueue;

    bool m_waitingPing { false };
    std::chrono::steady_clock::time_point m_pingSentTime {};

    // Written on the worker, read by the logic thread for the script figures.
    std::atomic<uint32_t> m_realPing { 0 };
    std::atomic<int32_t> m_packetsIn { 0 };
    std::atomic<int32_t> m_bytesIn { 0 };
    std::atomic<int32_t> m_packetsOut { 0 };
    std::atomic<int32_t> m_bytesOut { 0 };
    std::atomic<int32_t> m_connects { 0 };
    std::atomic<int32_t> m_sessionCount { 0 };
    std::mutex m_addressMutex;
    std::string m_resolvedAddress;
};
