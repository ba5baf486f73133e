// Carries game connections through relay servers. Scripts register relays; the manager keeps one
// connection to each, ranks them by measured ping plus priority, and runs every game connection
// (a session) over the best of them, numbering, acknowledging and reordering its messages so that a
// relay can be swapped without the game noticing. The lists below are the logic thread's; all
// socket work, timers and the registries run on the manager's own worker thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/error_code.hpp>

#include "declarations.h"

namespace asio = boost::asio;

// Every timing of the relay connections and sessions. The defaults are the protocol's values; tests
// shorten them so that failover and time-outs can be seen quickly.
struct ProxyTimings
{
    using ms = std::chrono::milliseconds;

    // Period of a relay's check: connect, time-outs, pings.
    ms checkPeriod { 2500 };
    // A connect is given up at a check once this much has passed since it was issued.
    ms connectTimeout { 12451 };
    // An unanswered ping ends the connection once elapsed + pingMargin exceeds these.
    ms firstPingTimeout { 12500 };
    ms pingTimeout { 7500 };
    ms pingMargin { 50 };
    // Period of a session's check: relay selection and the idle limit.
    ms sessionCheckPeriod { 500 };
    // A session without any data for this long ends with a time-out.
    ms sessionIdleTimeout { 30001 };
};

class ProxyManager
{
public:
    using ReceiveCallback = std::function<void(const SharedBuffer&)>;
    using DisconnectCallback = std::function<void(const boost::system::error_code&)>;

    ProxyManager();
    ~ProxyManager();
    ProxyManager(const ProxyManager&) = delete;
    ProxyManager& operator=(const ProxyManager&) = delete;

    // Starts and stops the worker thread. terminate ends every session and relay first and returns
    // once their last completions have run.
    void init();
    void terminate();

    // Script calls, on the logic thread.
    void addProxy(const std::string& host, uint16_t port, int priority);
    void removeProxy(const std::string& host, uint16_t port);
    void clear();
    void setMaxActiveProxies(int value);
    int getMaxActiveProxies() const { return m_maxActiveProxies; }
    std::map<std::string, uint32_t> getProxies();
    std::map<std::string, std::string> getProxiesDebugInfo();
    int getPing();

    // Protocol calls, on the logic thread. The callbacks run on the worker thread.
    bool isActive() const { return !m_proxies.empty(); }
    uint32_t addSession(uint16_t port, ReceiveCallback receiveCallback, DisconnectCallback disconnectCallback);
    void removeSession(uint32_t id);
    void send(uint32_t id, const SharedBuffer& buffer);

    // Applies to relays and sessions created afterwards.
    void setTimings(const ProxyTimings& timings) { m_timings = timings; }
    const ProxyTimings& getTimings() const { return m_timings; }

    asio::io_context& getContext() { return m_context; }
    // Sent in every ping so that a relay can tell client processes apart.
    static uint32_t getInstanceId();

private:
    friend class Proxy;
    friend class Session;

    asio::io_context m_context;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> m_work;
    bool m_started { false };
    std::thread m_thread;

    // Logic thread only.
    int m_maxActiveProxies { 2 };
    ProxyTimings m_timings;
    std::vector<std::weak_ptr<Proxy>> m_proxies;
    std::vector<std::weak_ptr<Session>> m_sessions;

    // Worker thread only. The active set is what keeps a relay alive from its start to its end; it
    // is ordered by address, which is also the order relays are considered in.
    std::set<ProxyPtr> m_activeProxies;
    std::map<uint32_t, std::weak_ptr<Session>> m_sessionRegistry;
};

extern ProxyManager g_proxy;
