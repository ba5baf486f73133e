#include "session.h"

#include <boost/asio/post.hpp>

#include "proxy.h"
#include "relayframe.h"

namespace relay {

RelayPick pickRelays(const std::span<const RelayRank> relays, const size_t maxActive)
{
    std::optional<size_t> best, worst, candidate;
    size_t inUse = 0;
    for (size_t i = 0; i < relays.size(); ++i) {
        const uint32_t rank = relays[i].rank;
        if (relays[i].inUse) {
            ++inUse;
            if (!best || rank < relays[*best].rank)
                best = i;
            if (!worst || rank > relays[*worst].rank)
                worst = i;
        } else if (!candidate || rank < relays[*candidate].rank) {
            candidate = i;
        }
    }

    RelayPick pick;
    if (!candidate)
        return pick;

    // In 64 bits, so that a rank near the top of the range does not wrap below the worst one.
    const bool swap
        = worst && worst != best && relays[*worst].rank > static_cast<uint64_t>(relays[*candidate].rank) + SwitchMargin;
    if (swap || inUse != maxActive) {
        pick.add = candidate;
        ++inUse;
    }
    if (inUse > maxActive && worst)
        pick.remove = worst;
    return pick;
}

} // namespace relay

namespace {

uint32_t newSessionId()
{
    const auto count
        = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
    const auto id = static_cast<uint32_t>(count);
    // Session id 0 marks a ping on the wire.
    return id < 2 ? 1 : id;
}

} // namespace

Session::Session(ProxyManager& manager, const uint16_t port, ProxyManager::ReceiveCallback receiveCallback,
    ProxyManager::DisconnectCallback disconnectCallback)
    : m_manager(manager)
    , m_timings(manager.getTimings())
    , m_checkTimer(manager.getContext())
    , m_id(newSessionId())
    , m_port(port)
    , m_receiveCallback(std::move(receiveCallback))
    , m_disconnectCallback(std::move(disconnectCallback))
{ }

void Session::start(const int maxActive)
{
    m_maxActive = static_cast<size_t>(std::max(maxActive, 1));
    asio::post(m_manager.getContext(), [self = shared_from_this()] {
        self->m_manager.m_sessionRegistry[self->m_id] = self;
        self->m_lastReceiveTime = std::chrono::steady_clock::now();
        self->check({});
    });
}

void Session::check(const boost::system::error_code& error)
{
    if (error || isTerminated())
        return;
    if (std::chrono::steady_clock::now() - m_lastReceiveTime >= m_timings.sessionIdleTimeout) {
        terminate(asio::error::timed_out);
        return;
    }
    selectProxies();
    m_checkTimer.expires_after(m_timings.sessionCheckPeriod);
    m_checkTimer.async_wait(
        [self = shared_from_this()](const boost::system::error_code& error) { self->check(error); });
}

void Session::selectProxies()
{
    // A relay that left the active state leaves the session without a close frame: its connection is
    // gone. So does one that was removed (it is no longer walked) and one that reconnected since the
    // session was announced on it (the new connection does not know the session, so it joins anew).
    std::erase_if(m_proxiesInUse, [](const auto& entry) { return !isAnnouncedOn(entry.first, entry.second); });

    std::vector<ProxyPtr> active;
    std::vector<relay::RelayRank> ranks;
    for (const auto& proxy : m_manager.m_activeProxies) {
        if (proxy->getState() != Proxy::Active)
            continue;
        active.push_back(proxy);
        ranks.push_back({ proxy->getRank(), m_proxiesInUse.contains(proxy) });
    }

    const auto pick = relay::pickRelays(ranks, m_maxActive);
    if (pick.add)
        addProxy(active[*pick.add]);
    if (pick.remove) {
        const auto& worst = active[*pick.remove];
        worst->closeSession(m_id);
        m_proxiesInUse.erase(worst);
    }
}

bool Session::isAnnouncedOn(const ProxyPtr& proxy, const uint32_t connection)
{
    // A relay that dropped or reconnected since this session was opened on it does not know the
    // session: nothing goes there until the next selection announces it again (with a resend).
    return proxy->getState() == Proxy::Active && proxy->getConnection() == connection;
}

void Session::addProxy(const ProxyPtr& proxy)
{
    proxy->openSession(m_id, m_port);
    m_proxiesInUse.emplace(proxy, proxy->getConnection());
    for (const auto& [id, frame] : m_unacknowledged)
        proxy->send(frame);
}

void Session::send(const SharedBuffer& buffer)
{
    if (!buffer || buffer->empty() || buffer->size() > relay::MaxMessageSize) {
        terminate(asio::error::eof);
        return;
    }
    asio::post(m_manager.getContext(), [self = shared_from_this(), buffer] {
        if (self->isTerminated())
            return;
        const uint32_t packetId = self->m_nextSendId++;
        auto frame = std::make_shared<const std::vector<uint8_t>>(
            relay::buildData(self->m_id, packetId, self->m_nextReceiveId - 1, *buffer));
        self->m_unacknowledged.emplace(packetId, frame);
        for (const auto& [proxy, connection] : self->m_proxiesInUse)
            if (self->isAnnouncedOn(proxy, connection))
                proxy->send(frame);
    });
}

bool Session::onProxyPacket(const uint32_t packetId, const uint32_t ack, const SharedBuffer& buffer)
{
    if (packetId < m_nextReceiveId)
        return true;
    if (packetId - m_nextReceiveId >= MaxHeldAhead)
        return false;

    m_unacknowledged.erase(m_unacknowledged.begin(), m_unacknowledged.upper_bound(ack));
    m_lastReceiveTime = std::chrono::steady_clock::now();

    if (!m_received.emplace(packetId, buffer).second)
        return true; // the same frame through another relay

    if (packetId != m_nextReceiveId)
        return true;
    while (!m_received.empty() && m_received.begin()->first == m_nextReceiveId) {
        ++m_nextReceiveId;
        const auto delivered = std::move(m_received.begin()->second);
        m_received.erase(m_received.begin());
        if (m_receiveCallback)
            m_receiveCallback(delivered);
    }
    return true;
}

void Session::terminate(const boost::system::error_code& error)
{
    if (m_terminated.exchange(true))
        return;
    asio::post(m_manager.getContext(), [self = shared_from_this(), error] {
        auto& registry = self->m_manager.m_sessionRegistry;
        const auto it = registry.find(self->m_id);
        if (it != registry.end() && (it->second.expired() || it->second.lock() == self))
            registry.erase(it);
        if (self->m_disconnectCallback)
            self->m_disconnectCallback(error);
        for (const auto& [proxy, connection] : self->m_proxiesInUse)
            if (self->isAnnouncedOn(proxy, connection))
                proxy->closeSession(self->m_id);
        self->m_proxiesInUse.clear();
        self->m_checkTimer.cancel();
    });
}
