// One game connection carried by relays: its messages are numbered and sent over every relay it
// uses, kept until a relay acknowledges them and resent to each relay that joins; what comes back
// through any relay is put in order and stripped of copies. Lives on the proxy manager's worker
// thread; the logic thread creates it, sends on it and ends it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include <boost/asio/steady_timer.hpp>

#include "proxymanager.h"

namespace relay {

// What a session's relay selection sees of one active relay, in the order the relays are walked.
struct RelayRank
{
    uint32_t rank;
    bool inUse;
};

struct RelayPick
{
    // Index of the relay to add, and of the relay to let go.
    std::optional<size_t> add;
    std::optional<size_t> remove;
};

// Adds one relay per call until maxActive are in use, and swaps the worst relay in use for a better
// idle one only when the gain is more than SwitchMargin. Equal ranks keep the first one walked.
RelayPick pickRelays(std::span<const RelayRank> relays, size_t maxActive);

constexpr uint32_t SwitchMargin = 20;

} // namespace relay

class Session : public std::enable_shared_from_this<Session>
{
public:
    Session(ProxyManager& manager, uint16_t port, ProxyManager::ReceiveCallback receiveCallback,
        ProxyManager::DisconnectCallback disconnectCallback);

    // Logic thread.
    void start(int maxActive);
    void send(const SharedBuffer& buffer);
    // Any thread; the first call wins and the disconnect callback gets its error.
    void terminate(const boost::system::error_code& error);

    // How far past the next message to deliver a relay may number a frame. The frames that come
    // early are held until the gap before them fills, so this bounds what one session holds.
    static constexpr uint32_t MaxHeldAhead = 1024;

    // Worker thread, from a relay. False when the frame is numbered too far ahead: the relay that
    // sent it is not to be trusted with the connection any longer.
    bool onProxyPacket(uint32_t packetId, uint32_t ack, const SharedBuffer& buffer);

    uint32_t getId() const { return m_id; }
    bool isTerminated() const { return m_terminated.load(); }

private:
    void check(const boost::system::error_code& error);
    void selectProxies();
    void addProxy(const ProxyPtr& proxy);
    static bool isAnnouncedOn(const ProxyPtr& proxy, uint32_t connection);

    ProxyManager& m_manager;
    const ProxyTimings m_timings;
    asio::steady_timer m_checkTimer;
    const uint32_t m_id;
    const uint16_t m_port;
    const ProxyManager::ReceiveCallback m_receiveCallback;
    const ProxyManager::DisconnectCallback m_disconnectCallback;
    std::atomic<bool> m_terminated { false };
    // Set before the start is posted, read on the worker.
    size_t m_maxActive { 1 };

    // Worker thread only.
    // Each relay in use with the connection the session was announced on.
    std::map<ProxyPtr, uint32_t> m_proxiesInUse;
    std::map<uint32_t, SharedBuffer> m_received;
    std::map<uint32_t, SharedBuffer> m_unacknowledged;
    uint32_t m_nextReceiveId { 1 };
    uint32_t m_nextSendId { 1 };
    std::chrono::steady_clock::time_point m_lastReceiveTime {};
};
