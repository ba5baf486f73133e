/*
 * Keeps one TCP connection to a relay alive and carries the frames of many sessions over it. A
 * periodic check drives the state from Disconnected through Connecting and Connected to Active; a
 * failed or overdue step falls back to Disconnected, and a later check connects again. Reading is
 * a chain of header, body, dispatch by frame kind and next header, while writing drains a queue.
 * Asynchronous completions carry the generation they were started under and are dropped once it
 * has moved on. start and terminate post their work to the manager's context, where the
 * completions run too.
 */
#include "proxy.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include <framework/core/logger.h>

#include "relayframe.h"
#include "session.h"

namespace {

template <typename T> void addRelaxed(std::atomic<T>& counter, const T value)
{
    // Relaxed order is enough because these counters publish no other data; a negative value
    // counts down, as closeSession does.
    counter.fetch_add(value, std::memory_order_relaxed);
}

} // namespace

// Opens nothing yet: the asynchronous steps need shared_from_this, which does not work inside a
// constructor, so the first one waits for start.
Proxy::Proxy(ProxyManager& manager, std::string host, const uint16_t port, const int priority)
    : m_manager(manager)
    , m_timings(manager.getTimings())
    , m_host(std::move(host))
    , m_port(port)
    , m_priority(static_cast<uint32_t>(priority))
    , m_checkTimer(manager.getContext())
    , m_socket(manager.getContext())
{ }

void Proxy::start()
{
    // The posted handler owns a reference, which keeps the relay alive until it has run. The empty
    // error code makes check act as on an ordinary timer expiry, so the first connect does not
    // wait for a period to pass.
    asio::post(m_manager.getContext(), [self = shared_from_this()] {
        self->m_manager.m_activeProxies.insert(self);
        self->check({});
    });
}

void Proxy::terminate()
{
    // The exchange lets the first call alone post the teardown. The flag is set before the post,
    // so a check or resolve completion that runs in between already stops.
    if (m_terminated.exchange(true))
        return;
    asio::post(m_manager.getContext(), [self = shared_from_this()] {
        self->m_manager.m_activeProxies.erase(self);
        self->disconnect();
        if (self->m_resolver)
            self->m_resolver->cancel();
        // The cancelled wait completes with an error, on which check returns without scheduling
        // another; that ends the timer chain and the reference it holds.
        self->m_checkTimer.cancel();
    });
}

std::string Proxy::getDebugInfo()
{
    std::string address;
    {
        // onResolve replaces this string under the same lock; copying it keeps the formatting
        // outside the lock.
        const std::lock_guard lock(m_addressMutex);
        address = m_resolvedAddress;
    }
    return fmt::format("P: {} RP: {} In: {} ({})  Out: {} ({}) Conns: {} Sess: {} R: {}", getRank(), getRealPing(),
        m_packetsIn.load(std::memory_order_relaxed), m_bytesIn.load(std::memory_order_relaxed),
        m_packetsOut.load(std::memory_order_relaxed), m_bytesOut.load(std::memory_order_relaxed),
        m_connects.load(std::memory_order_relaxed), m_sessionCount.load(std::memory_order_relaxed), address);
}

uint32_t Proxy::elapsedSincePing() const
{
    const auto elapsed
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_pingSentTime);
    // A longer gap is capped at the largest value instead of wrapping round to a small one.
    return static_cast<uint32_t>(std::min<int64_t>(elapsed.count(), UINT32_MAX));
}

// One step of the keep-alive. A disconnect made here is followed by the connect one check period
// later, which also spaces out the attempts on a relay that stays down.
void Proxy::check(const boost::system::error_code& error)
{
    if (error || isTerminated())
        return;

    // Sums are taken in 64 bits: in 32 bits an elapsed time capped at 4294967295 plus a margin of
    // 1 would wrap to 0 and look fresh.
    const uint64_t elapsed = elapsedSincePing();
    const uint64_t margin = m_timings.pingMargin.count();
    switch (m_state) {
        case Disconnected:
            connect();
            break;
        case Connecting:
            if (elapsed >= static_cast<uint64_t>(m_timings.connectTimeout.count()))
                disconnect();
            break;
        case Connected:
            // The margin makes a ping count as overdue early: with a limit of 1000 ms and a margin
            // of 50, 950 ms still passes and 951 drops the connection.
            if (m_waitingPing && elapsed + margin > static_cast<uint64_t>(m_timings.firstPingTimeout.count()))
                disconnect();
            break;
        case Active:
            // A new ping waits until the last one is answered, since there is a single time stamp
            // to measure a reply against.
            if (!m_waitingPing)
                sendPing();
            else if (elapsed + margin > static_cast<uint64_t>(m_timings.pingTimeout.count()))
                disconnect();
            break;
    }
    scheduleCheck();
}

void Proxy::scheduleCheck()
{
    m_checkTimer.expires_after(m_timings.checkPeriod);
    m_checkTimer.async_wait(
        [self = shared_from_this()](const boost::system::error_code& error) { self->check(error); });
}

void Proxy::connect()
{
    // Frames meant for the dropped connection must not reach the new one. Entries left here would
    // also block sending, because send starts a write only when it finds the queue empty.
    m_sendQueue.clear();
    m_waitingPing = false;
    m_state = Connecting;
    addRelaxed(m_connects, 1);
    m_sessionCount.store(0, std::memory_order_relaxed);
    const uint32_t generation = ++m_generation;

    // The old resolver's pending work completes as cancelled and is ignored by its generation.
    if (m_resolver)
        m_resolver->cancel();
    m_resolver = std::make_unique<asio::ip::tcp::resolver>(m_manager.getContext());
    m_resolver->async_resolve(m_host, std::to_string(m_port), asio::ip::tcp::resolver::numeric_service,
        [self = shared_from_this(), generation](const boost::system::error_code& error,
            const asio::ip::tcp::resolver::results_type& results) { self->onResolve(generation, error, results); });
}

// Takes the first resolved address and tries no others. When resolving fails, the host is read as
// a literal IPv4 address; if it is not one either, the state returns to Disconnected and a later
// check starts over.
void Proxy::onResolve(const uint32_t generation, const boost::system::error_code& error,
    const asio::ip::tcp::resolver::results_type& results)
{
    if (generation != m_generation || isTerminated() || error == asio::error::operation_aborted)
        return;

    asio::ip::tcp::endpoint endpoint;
    if (!error && !results.empty()) {
        endpoint = results.begin()->endpoint();
    } else {
        boost::system::error_code parseError;
        const auto address = asio::ip::make_address_v4(m_host, parseError);
        if (parseError) {
            m_state = Disconnected;
            return;
        }
        endpoint = asio::ip::tcp::endpoint(address, m_port);
    }
    endpoint.port(m_port);

    {
        const std::lock_guard lock(m_addressMutex);
        m_resolvedAddress = endpoint.address().to_string();
    }
    boost::system::error_code ignored;
    m_socket.close(ignored);
    // The new socket is not open yet; async_connect opens it for the endpoint's own address
    // family, so IPv4 and IPv6 results both work.
    m_socket = asio::ip::tcp::socket(m_manager.getContext());
    // check measures the connect timeout from the same stamp that sendPing later restarts for the
    // replies.
    m_pingSentTime = std::chrono::steady_clock::now();
    m_socket.async_connect(endpoint, [self = shared_from_this(), generation](const boost::system::error_code& error) {
        self->onConnect(generation, error);
    });
}

void Proxy::onConnect(const uint32_t generation, const boost::system::error_code& error)
{
    if (generation != m_generation)
        return;
    if (isTerminated()) {
        // Ended while connecting: what this connect opened must not stay open.
        disconnect();
        return;
    }
    if (error) {
        // The state alone is enough for a retry: the failed socket stays until the next onResolve
        // replaces it.
        m_state = Disconnected;
        return;
    }

    boost::system::error_code ignored;
    // Small frames go out at once instead of being held back to be merged. A refused option is
    // ignored, as the connection works without it.
    m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    m_socket.set_option(asio::socket_base::send_buffer_size(65536), ignored);
    m_socket.set_option(asio::socket_base::receive_buffer_size(65536), ignored);
    // An open socket does not make the relay Active yet; the reply to the ping sent below does.
    m_state = Connected;
    ++m_connection;
    readHeader();
    sendPing();
}

void Proxy::readHeader()
{
    // Header and body share m_buffer, so just one read may be pending at a time.
    asio::async_read(m_socket, asio::buffer(m_buffer.data(), relay::HeaderSize),
        [self = shared_from_this(), generation = m_generation](
            const boost::system::error_code& error, size_t) { self->onHeader(generation, error); });
}

void Proxy::onHeader(const uint32_t generation, const boost::system::error_code& error)
{
    if (generation != m_generation)
        return;
    if (error) {
        disconnect();
        return;
    }
    addRelaxed(m_packetsIn, 1);
    addRelaxed(m_bytesIn, static_cast<int32_t>(relay::HeaderSize));

    // The fixed-size span is built from two bytes, so HeaderSize has to stay 2.
    const uint16_t length = relay::readBodySize(std::span<const uint8_t, relay::HeaderSize>(m_buffer.data(), 2));
    if (length < relay::MinBodySize) {
        disconnect();
        return;
    }
    asio::async_read(m_socket, asio::buffer(m_buffer.data() + relay::HeaderSize, length),
        [self = shared_from_this(), generation](
            const boost::system::error_code& error, size_t size) { self->onBody(generation, error, size); });
}

void Proxy::onBody(const uint32_t generation, const boost::system::error_code& error, const size_t size)
{
    if (generation != m_generation)
        return;
    if (error || size < relay::MinBodySize) {
        disconnect();
        return;
    }
    addRelaxed(m_bytesIn, static_cast<int32_t>(size));

    // The body's lengths are the relay's word: a data frame whose message would run past the frame
    // is refused, and a relay that sends one is not trusted with the connection any longer.
    auto frame = relay::parseBody(std::span<const uint8_t>(m_buffer.data() + relay::HeaderSize, size));
    if (!frame) {
        disconnect();
        return;
    }

    switch (frame->kind) {
        case relay::FrameKind::PingReply:
            // This case starts the next read itself and returns; reaching the end of the function
            // would start a second read into the same buffer.
            readHeader();
            if (m_state == Connected)
                m_state = Active;
            m_waitingPing = false;
            // With one ping outstanding, the time since it was sent is the round trip of this
            // reply.
            m_realPing.store(elapsedSincePing(), std::memory_order_relaxed);
            return;
        case relay::FrameKind::SessionEnded: {
            // The registry holds weak references: a frame for a session that is unknown or already
            // gone is skipped, and the relay stays connected.
            const auto it = m_manager.m_sessionRegistry.find(frame->sessionId);
            if (it != m_manager.m_sessionRegistry.end())
                if (const auto session = it->second.lock())
                    session->terminate(asio::error::eof);
            break;
        }
        case relay::FrameKind::Data: {
            const auto it = m_manager.m_sessionRegistry.find(frame->sessionId);
            if (it != m_manager.m_sessionRegistry.end()) {
                if (const auto session = it->second.lock()) {
                    // Shared ownership lets the session keep the message after this call, while
                    // m_buffer is filled by the next read.
                    auto message = std::make_shared<const std::vector<uint8_t>>(std::move(frame->message));
                    if (!session->onProxyPacket(frame->packetId, frame->ack, message)) {
                        g_logger.error("Relay {}:{} sent packet {} of session {}, {} or more past the one it is "
                                       "waiting for; dropping the relay",
                            m_host, m_port, frame->packetId, frame->sessionId, Session::MaxHeldAhead);
                        disconnect();
                        return;
                    }
                }
            }
            break;
        }
    }
    // A session callback may have ended this relay; a dropped connection reads no further.
    if (generation == m_generation)
        readHeader();
}

void Proxy::send(const SharedBuffer& buffer)
{
    // Entries stay queued until their write completes, so a queue that is not empty means a write
    // is in flight, and onWrite will take this buffer along. Two overlapping writes could mix
    // their bytes on the stream.
    const bool idle = m_sendQueue.empty();
    m_sendQueue.push_back(buffer);
    if (idle)
        writeFront();
}

void Proxy::writeFront()
{
    // One write in flight at a time; it takes what is queued so far, so a burst of messages costs one
    // system call rather than one each.
    const size_t count = std::min(m_sendQueue.size(), MaxBuffersPerWrite);
    // The asio buffers merely point at the bytes. The batch moves into the handler to keep them
    // alive, since connect may clear the queue before an old write has completed.
    std::vector<SharedBuffer> batch(m_sendQueue.begin(), m_sendQueue.begin() + static_cast<std::ptrdiff_t>(count));
    std::vector<asio::const_buffer> buffers;
    buffers.reserve(count);
    for (const auto& buffer : batch)
        buffers.emplace_back(buffer->data(), buffer->size());
    asio::async_write(m_socket, buffers,
        [self = shared_from_this(), generation = m_generation, batch = std::move(batch)](
            const boost::system::error_code& error, size_t size) {
            self->onWrite(generation, error, batch.size(), size);
        });
}

void Proxy::onWrite(
    const uint32_t generation, const boost::system::error_code& error, const size_t count, const size_t size)
{
    // A write of an older connection: its queue was emptied by the connect that replaced it.
    if (generation != m_generation)
        return;
    if (error) {
        // The queue keeps its entries; nothing more is written until the next connect empties it.
        disconnect();
        return;
    }
    addRelaxed(m_packetsOut, static_cast<int32_t>(count));
    addRelaxed(m_bytesOut, static_cast<int32_t>(size));
    // Removes just what was written: if 2 buffers arrived during a write of 3, the first 3 of 5 go
    // and the other 2 are written next.
    m_sendQueue.erase(m_sendQueue.begin(), m_sendQueue.begin() + static_cast<std::ptrdiff_t>(count));
    if (!m_sendQueue.empty())
        writeFront();
}

void Proxy::sendPing()
{
    // The stamp is taken when the ping is queued, so time spent behind earlier frames counts
    // towards the measured ping.
    m_pingSentTime = std::chrono::steady_clock::now();
    m_waitingPing = true;
    send(std::make_shared<const std::vector<uint8_t>>(relay::buildPing(ProxyManager::getInstanceId(), getRealPing())));
}

void Proxy::openSession(const uint32_t sessionId, const uint16_t port)
{
    send(std::make_shared<const std::vector<uint8_t>>(relay::buildOpen(sessionId, port)));
    // Counts from the last connect, which sets the number back to 0.
    addRelaxed(m_sessionCount, 1);
}

void Proxy::closeSession(const uint32_t sessionId)
{
    send(std::make_shared<const std::vector<uint8_t>>(relay::buildClose(sessionId)));
    // The count drops once the close is queued, without waiting for the relay to confirm it.
    addRelaxed(m_sessionCount, -1);
}

// Drops the connection from whatever state it is in and leaves reconnecting to check. The queue is
// left as it is until connect clears it.
void Proxy::disconnect()
{
    boost::system::error_code ignored;
    m_socket.close(ignored);
    m_state = Disconnected;
    // The last measured ping no longer holds; DownPing stands until a new connection gets its
    // first reply.
    m_realPing.store(DownPing, std::memory_order_relaxed);
    // Completions of the dropped connection, and a connect or resolve still under way, are stale now.
    ++m_generation;
}
