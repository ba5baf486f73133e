/*
 * Holds the logic thread's lists of relays and sessions, and runs the worker thread on whose
 * io_context their socket work is done. The lists keep weak pointers, so they own nothing: each
 * walk locks an entry first and skips or drops one that is gone. init starts the worker and
 * terminate winds it down, after which init may be called again. Messages reach a session through
 * the id that addSession returned.
 */
#include "proxymanager.h"

#include <algorithm>
#include <exception>

#include <framework/core/logger.h>

#include "proxy.h"
#include "session.h"

ProxyManager g_proxy;

namespace {

// Taken once while static objects are built, so every ping of this process carries the same value.
const uint32_t instanceId = static_cast<uint32_t>(
    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());

} // namespace

ProxyManager::ProxyManager()
    : m_work(asio::make_work_guard(m_context))
{ }

ProxyManager::~ProxyManager()
{
    terminate();
}

uint32_t ProxyManager::getInstanceId()
{
    return instanceId;
}

void ProxyManager::init()
{
    if (m_started)
        return;
    if (!m_work) {
        // Started again after a terminate: the context's run loop had returned.
        m_context.restart();
        // Without the guard, run() would return as soon as no handler was pending, and the thread
        // would end before the first relay is added.
        m_work.emplace(asio::make_work_guard(m_context));
    }
    m_thread = std::thread([this] {
        for (;;) {
            try {
                // Returns normally only when the guard is gone and no work is left. After an
                // exception the loop may enter it again without a restart().
                m_context.run();
                return;
            } catch (const std::exception& e) {
                // Handlers are written not to throw; should one do so anyway, the relays keep running.
                g_logger.error("Relay worker: {}", e.what());
            }
        }
    });
    m_started = true;
}

void ProxyManager::terminate()
{
    if (!m_started)
        return;
    m_started = false;
    // The order matters: relays and sessions are told to end while the guard still holds the
    // context open, releasing the guard lets run() return once the remaining work has drained, and
    // join() waits for that. Must not be called on the worker, which cannot join itself.
    clear();
    m_work.reset();
    m_thread.join();
}

void ProxyManager::addProxy(const std::string& host, const uint16_t port, const int priority)
{
    // Host and port together identify a relay, so adding a known one again changes nothing, not
    // even its priority. An expired entry does not count, so its address can be added anew.
    const bool known = std::any_of(m_proxies.begin(), m_proxies.end(), [&](const std::weak_ptr<Proxy>& entry) {
        const auto proxy = entry.lock();
        return proxy && proxy->getHost() == host && proxy->getPort() == port;
    });
    if (known)
        return;
    const auto proxy = std::make_shared<Proxy>(*this, host, port, priority);
    proxy->start();
    m_proxies.push_back(proxy);
}

void ProxyManager::removeProxy(const std::string& host, const uint16_t port)
{
    std::erase_if(m_proxies, [&](const std::weak_ptr<Proxy>& entry) {
        const auto proxy = entry.lock();
        if (!proxy)
            return true;
        if (proxy->getHost() != host || proxy->getPort() != port)
            return false;
        proxy->terminate();
        return true;
    });
}

void ProxyManager::clear()
{
    // Sessions first: their close frames are queued on the relays before the relays are dropped.
    for (const auto& entry : m_sessions)
        if (const auto session = entry.lock())
            session->terminate(asio::error::eof);
    for (const auto& entry : m_proxies)
        if (const auto proxy = entry.lock())
            proxy->terminate();
    m_sessions.clear();
    m_proxies.clear();
}

void ProxyManager::setMaxActiveProxies(const int value)
{
    m_maxActiveProxies = value >= 2 ? value : 1;
}

std::map<std::string, uint32_t> ProxyManager::getProxies()
{
    std::map<std::string, uint32_t> result;
    for (const auto& entry : m_proxies)
        if (const auto proxy = entry.lock())
            result[proxy->getHost() + ":" + std::to_string(proxy->getPort())] = proxy->getRealPing();
    return result;
}

std::map<std::string, std::string> ProxyManager::getProxiesDebugInfo()
{
    std::map<std::string, std::string> result;
    for (const auto& entry : m_proxies)
        if (const auto proxy = entry.lock())
            result[proxy->getHost() + ":" + std::to_string(proxy->getPort())] = proxy->getDebugInfo();
    return result;
}

int ProxyManager::getPing()
{
    // Zero means not measured, for a relay as for the result: pings of 0, 80 and 45 give 45, and
    // no measured relay gives 0.
    uint32_t best = 0;
    for (const auto& entry : m_proxies) {
        const auto proxy = entry.lock();
        if (!proxy)
            continue;
        const uint32_t ping = proxy->getRealPing();
        if (ping != 0 && (best == 0 || ping < best))
            best = ping;
    }
    return static_cast<int>(best);
}

uint32_t ProxyManager::addSession(
    const uint16_t port, ReceiveCallback receiveCallback, DisconnectCallback disconnectCallback)
{
    // Sessions that ended without removeSession leave expired entries behind; sweeping them here
    // keeps the list from growing with every connection.
    std::erase_if(m_sessions, [](const std::weak_ptr<Session>& entry) { return entry.expired(); });
    const auto session
        = std::make_shared<Session>(*this, port, std::move(receiveCallback), std::move(disconnectCallback));
    session->start(m_maxActiveProxies);
    m_sessions.push_back(session);
    return session->getId();
}

void ProxyManager::removeSession(const uint32_t id)
{
    std::erase_if(m_sessions, [id](const std::weak_ptr<Session>& entry) {
        const auto session = entry.lock();
        if (!session)
            return true;
        if (session->getId() != id)
            return false;
        session->terminate(asio::error::eof);
        return true;
    });
}

void ProxyManager::send(const uint32_t id, const SharedBuffer& buffer)
{
    // A message for an id that is no longer listed is dropped without any report.
    for (const auto& entry : m_sessions) {
        const auto session = entry.lock();
        if (session && session->getId() == id) {
            session->send(buffer);
            return;
        }
    }
}
