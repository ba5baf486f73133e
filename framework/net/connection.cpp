/*
 * Drives one TCP socket through resolve, connect, batched writes, timed reads and close, all by
 * asynchronous operations whose handlers run when poll is called. Each handler captures a shared
 * pointer to its connection, so the object outlives whatever it has pending. Resolving, connecting
 * and reading share one timer, while a batch on the wire has its own. Outside a close, failures
 * and time-outs meet in handleError, which tells the owner and then closes. A close with output
 * still pending drops the callbacks at once but leaves the socket open until that output is sent
 * or fails.
 */
#include "connection.h"

#include <deque>

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include <framework/core/logger.h>
#include <framework/stdext/time.h>

namespace {

asio::io_context& ioService()
{
    static asio::io_context service;
    return service;
}

// Output buffers are recycled between batches instead of being allocated for each one.
std::deque<std::shared_ptr<std::vector<uint8_t>>> outputBufferFreeList;

std::chrono::milliseconds operationTimeout { 30000 };

constexpr size_t ReadSomeLimit = 65536;

// Cancelled operations still call their handlers, with this error; the handlers use it to leave
// without reporting a failure.
bool aborted(const boost::system::error_code& error)
{
    return error == asio::error::operation_aborted;
}

} // namespace

Connection::Connection()
    : m_readTimer(ioService())
    , m_writeTimer(ioService())
    , m_delayedWriteTimer(ioService())
    , m_resolver(ioService())
    , m_socket(ioService())
    , m_lastReadTime(stdext::micros())
{ }

Connection::~Connection()
{
    // Every pending operation holds a reference, so nothing is in flight here: no output to flush.
    m_connected = m_connecting = false;
    m_resolver.cancel();
    cancelTimer(m_readTimer, m_readTimerGeneration);
    cancelTimer(m_writeTimer, m_writeTimerGeneration);
    m_delayedWriteTimer.cancel();
    shutdownSocket();
}

void Connection::poll()
{
    auto& service = ioService();
    // A context that ran out of work counts as stopped, and poll would then return without running
    // anything queued since.
    service.restart();
    service.poll();
}

void Connection::terminate()
{
    ioService().stop();
    outputBufferFreeList.clear();
}

asio::io_context& Connection::getService()
{
    return ioService();
}

void Connection::setTimeout(const std::chrono::milliseconds timeout)
{
    operationTimeout = timeout;
}

// Resolving, connecting and the callback follow one another through onResolve and onConnect. The
// old error is cleared because close flushes output only while none is recorded.
void Connection::connect(const std::string_view host, const uint16_t port, std::function<void()> connectCallback)
{
    m_connected = false;
    m_connecting = true;
    m_error.clear();
    m_connectCallback = std::move(connectCallback);

    m_resolver.async_resolve(std::string(host), std::to_string(port), asio::ip::tcp::resolver::address_configured,
        [self = self()](const boost::system::error_code& error, const asio::ip::tcp::resolver::results_type& results) {
            self->onResolve(error, results);
        });
    startReadTimer();
}

void Connection::onResolve(const boost::system::error_code& error, const asio::ip::tcp::resolver::results_type& results)
{
    cancelTimer(m_readTimer, m_readTimerGeneration);
    // A close can come after the result was already queued, which then still arrives as a success;
    // m_connecting tells the two apart.
    if (aborted(error) || !m_connecting)
        return;
    if (error || results.empty()) {
        handleError(error ? error : asio::error::host_not_found);
        return;
    }

    // Only the first address is tried, as the server list names one host per world.
    const auto endpoint = results.begin()->endpoint();
    boost::system::error_code openError;
    if (!m_socket.is_open())
        m_socket.open(endpoint.protocol(), openError);
    if (openError) {
        // Posted rather than called, because the read timer is armed below: onConnect run here
        // would cancel it too early, and it would later fire for a connect that had already
        // failed.
        asio::post(ioService(), [self = self(), openError] { self->onConnect(openError); });
    } else {
        m_socket.async_connect(endpoint,
            [self = self()](const boost::system::error_code& connectError) { self->onConnect(connectError); });
    }
    startReadTimer();
}

void Connection::onConnect(const boost::system::error_code& error)
{
    cancelTimer(m_readTimer, m_readTimerGeneration);
    m_lastReadTime = stdext::micros();
    if (aborted(error))
        return;

    if (error) {
        handleError(error);
    } else {
        boost::system::error_code optionError;
        // The batches made by write already gather small pieces, so the system's own delay for
        // small segments would only add latency.
        m_socket.set_option(asio::ip::tcp::no_delay(true), optionError);
        if (optionError) {
            // Reported like any other failure of the connect, rather than thrown out of the poll.
            handleError(optionError);
        } else {
            // Set before the callback, which may write or read at once; both return early without
            // it.
            m_connected = true;
            if (m_connectCallback)
                m_connectCallback();
        }
    }
    // Cleared last, since handleError closes only while one of the two flags is set, and after a
    // failed connect this is the one.
    m_connecting = false;
}

void Connection::close()
{
    if (!m_connected && !m_connecting)
        return;

    const bool hasOutput = m_outputBuffer && !m_outputBuffer->empty();
    // handleError records m_error before it closes, so a failed connection is not flushed.
    const bool flush = m_connected && !m_error && (hasOutput || m_writing);

    m_connected = false;
    m_connecting = false;
    m_connectCallback = nullptr;
    m_errorCallback = nullptr;
    m_recvCallback = nullptr;

    m_resolver.cancel();
    cancelTimer(m_readTimer, m_readTimerGeneration);
    m_delayedWriteTimer.cancel();

    if (flush) {
        // Shutting the socket now would abort what the owner wrote last; the socket is shut
        // when that output is out, or when the write timer gives up on it.
        m_closingAfterWrite = true;
        if (!m_writing)
            startBatchWrite();
        // The write timer stays armed here, as it bounds how long the flush can take.
        return;
    }
    cancelTimer(m_writeTimer, m_writeTimerGeneration);
    shutdownSocket();
}

void Connection::shutdownSocket()
{
    m_closingAfterWrite = false;
    if (!m_socket.is_open())
        return;
    boost::system::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
}

// The first write after a batch was taken arms a zero-delay timer; later ones only append, so
// writes of 10, 20 and 30 bytes before the next poll leave as one batch of 60. If a batch is still
// out when the timer fires, the new buffer waits and onWrite sends it.
void Connection::write(const uint8_t* buffer, const size_t size)
{
    if (!m_connected)
        return;

    if (!m_outputBuffer) {
        if (outputBufferFreeList.empty()) {
            m_outputBuffer = std::make_shared<Buffer>();
        } else {
            m_outputBuffer = std::move(outputBufferFreeList.front());
            outputBufferFreeList.pop_front();
        }
        // Everything written before the next poll leaves in one batch.
        m_delayedWriteTimer.cancel();
        m_delayedWriteTimer.expires_after(std::chrono::milliseconds(0));
        m_delayedWriteTimer.async_wait([self = self()](const boost::system::error_code& error) {
            if (!aborted(error) && self->m_connected)
                self->startBatchWrite();
        });
    }
    m_outputBuffer->insert(m_outputBuffer->end(), buffer, buffer + size);
}

void Connection::startBatchWrite()
{
    // A batch still on the wire is finished first: two batches in flight could interleave their bytes.
    if (m_writing || !m_outputBuffer || m_outputBuffer->empty())
        return;

    // Taking the buffer away makes later writes start a new one. The bytes on the wire must not
    // move, and the handler's copy of the pointer keeps them alive.
    BufferPtr buffer = std::move(m_outputBuffer);
    m_outputBuffer.reset();
    m_writing = true;
    asio::async_write(m_socket, asio::buffer(*buffer),
        [self = self(), buffer](
            const boost::system::error_code& error, const size_t size) { self->onWrite(error, size, buffer); });

    cancelTimer(m_writeTimer, m_writeTimerGeneration);
    m_writeTimer.expires_after(operationTimeout);
    m_writeTimer.async_wait(
        [self = self(), generation = m_writeTimerGeneration](const boost::system::error_code& error) {
            self->onTimeout(error, generation == self->m_writeTimerGeneration);
        });
}

void Connection::onWrite(const boost::system::error_code& error, size_t, const BufferPtr& buffer)
{
    cancelTimer(m_writeTimer, m_writeTimerGeneration);
    m_writing = false;
    if (aborted(error))
        return;

    buffer->clear();
    outputBufferFreeList.push_back(buffer);

    // A closed connection has no callbacks left, so an error here ends the flush instead of being
    // reported.
    if (m_closingAfterWrite) {
        if (!error && m_outputBuffer && !m_outputBuffer->empty())
            startBatchWrite();
        else
            shutdownSocket();
        return;
    }
    if (!m_connected)
        return;
    if (error)
        handleError(error);
    else
        startBatchWrite();
}

// There is one receive callback, so a second read before the first completes would replace it:
// start the next one from the callback.
void Connection::read(const uint16_t bytes, RecvCallback callback)
{
    if (!m_connected)
        return;
    m_recvCallback = std::move(callback);
    asio::async_read(m_socket, m_inputStream, asio::transfer_exactly(bytes),
        [self = self()](const boost::system::error_code& error, const size_t size) { self->onRecv(error, size); });
    startReadTimer();
}

void Connection::readUntil(const std::string& delimiter, RecvCallback callback)
{
    if (!m_connected)
        return;
    m_recvCallback = std::move(callback);
    asio::async_read_until(m_socket, m_inputStream, delimiter,
        [self = self()](const boost::system::error_code& error, const size_t size) { self->onRecv(error, size); });
    startReadTimer();
}

void Connection::readSome(RecvCallback callback)
{
    if (!m_connected)
        return;
    m_recvCallback = std::move(callback);
    m_socket.async_read_some(m_inputStream.prepare(ReadSomeLimit),
        [self = self()](const boost::system::error_code& error, const size_t size) {
            // Bytes placed in the prepared area become readable only after the commit, so it has
            // to precede onRecv.
            self->m_inputStream.commit(size);
            self->onRecv(error, size);
        });
    startReadTimer();
}

void Connection::onRecv(const boost::system::error_code& error, const size_t recvSize)
{
    cancelTimer(m_readTimer, m_readTimerGeneration);
    m_lastReadTime = stdext::micros();
    if (aborted(error))
        return;

    if (m_connected) {
        if (error) {
            handleError(error);
        } else {
            // The callback usually starts the next read, which may move the stream's storage:
            // hand it a stable copy (in a buffer kept between reads) and release the stream first.
            const auto* data = static_cast<const uint8_t*>(m_inputStream.data().data());
            m_received.assign(data, data + recvSize);
            m_inputStream.consume(recvSize);
            // Called through a copy, because the callback may start another read or close, and
            // both overwrite m_recvCallback while it runs.
            if (const auto callback = m_recvCallback)
                callback(m_received.data(), static_cast<uint16_t>(recvSize));
            return;
        }
    }
    if (!error)
        m_inputStream.consume(recvSize);
}

void Connection::startReadTimer()
{
    cancelTimer(m_readTimer, m_readTimerGeneration);
    m_readTimer.expires_after(operationTimeout);
    // Say arming makes generation 6 and the wait remembers it. When onRecv cancels, the count
    // becomes 7, so a wait that had expired just before no longer matches.
    m_readTimer.async_wait([self = self(), generation = m_readTimerGeneration](const boost::system::error_code& error) {
        self->onTimeout(error, generation == self->m_readTimerGeneration);
    });
}

void Connection::cancelTimer(asio::steady_timer& timer, uint32_t& generation)
{
    ++generation;
    timer.cancel();
}

void Connection::onTimeout(const boost::system::error_code& error, const bool current)
{
    // A wait that had already expired when its timer was cancelled still arrives as a success;
    // only the wait of the timer's current arming counts.
    if (aborted(error) || !current)
        return;

    if (m_closingAfterWrite) {
        shutdownSocket();
        return;
    }
    handleError(asio::error::timed_out);
}

// The error is stored before the callback, so getError already answers there, and the callback
// runs through a copy because closing inside it clears the member. The flags are tested afterwards
// for the same reason.
void Connection::handleError(const boost::system::error_code& error)
{
    if (aborted(error))
        return;
    m_error = error;
    if (const auto callback = m_errorCallback)
        callback(error);
    if (m_connected || m_connecting)
        close();
}

int Connection::getIp()
{
    boost::system::error_code error;
    const auto endpoint = m_socket.remote_endpoint(error);
    if (error) {
        g_logger.error("Getting remote ip");
        return 0;
    }
    // to_v4 raises a bad cast for an IPv6 peer, which the binder reports to the script.
    const auto octets = endpoint.address().to_v4().to_bytes();
    // A first octet of 1 and a second of 2 give 0x0201 in the low half. The casts come before the
    // shifts because an octet above 127 moved by 24 would not fit an int.
    return static_cast<int>(static_cast<uint32_t>(octets[0]) | static_cast<uint32_t>(octets[1]) << 8
        | static_cast<uint32_t>(octets[2]) << 16 | static_cast<uint32_t>(octets[3]) << 24);
}
