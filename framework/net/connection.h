// One outgoing (or accepted) TCP connection on the process-wide network I/O context. The context
// is polled by the logic thread only, so every callback of a connection runs there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>

#include <framework/luaengine/luaobject.h>

#include "declarations.h"

namespace asio = boost::asio;

class Connection : public LuaObject
{
public:
    using ErrorCallback = std::function<void(const boost::system::error_code&)>;
    using RecvCallback = std::function<void(uint8_t*, uint16_t)>;

    Connection();
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs the ready handlers of the network context once, without blocking.
    static void poll();
    // Stops the network context and drops the recycled output buffers; called at shutdown.
    static void terminate();
    static asio::io_context& getService();

    // Time-out of resolving, connecting, reading and writing; 30 seconds unless a test shortens it.
    static void setTimeout(std::chrono::milliseconds timeout);

    void connect(std::string_view host, uint16_t port, std::function<void()> connectCallback);
    void close();

    void write(const uint8_t* buffer, size_t size);
    void read(uint16_t bytes, RecvCallback callback);
    void readUntil(const std::string& delimiter, RecvCallback callback);
    void readSome(RecvCallback callback);

    void setErrorCallback(ErrorCallback errorCallback) { m_errorCallback = std::move(errorCallback); }

    // The remote IPv4 address with its first octet in the lowest byte; 0 (and an error line) when unknown.
    int getIp();
    const boost::system::error_code& getError() const { return m_error; }
    bool isConnecting() const { return m_connecting; }
    bool isConnected() const { return m_connected; }
    // stdext::micros() of the last completed connect or read.
    int64_t getLastReadTime() const { return m_lastReadTime; }

    // For the TCP server: the socket an accept completes into, and the state after it.
    asio::ip::tcp::socket& getSocket() { return m_socket; }
    void setConnecting(const bool connecting) { m_connecting = connecting; }
    void setConnected(const bool connected) { m_connected = connected; }

private:
    using Buffer = std::vector<uint8_t>;

    ConnectionPtr self() { return std::static_pointer_cast<Connection>(shared_from_this()); }
    using BufferPtr = std::shared_ptr<Buffer>;

    void onResolve(const boost::system::error_code& error, const asio::ip::tcp::resolver::results_type& results);
    void onConnect(const boost::system::error_code& error);
    void onRecv(const boost::system::error_code& error, size_t recvSize);
    void onWrite(const boost::system::error_code& error, size_t writeSize, const BufferPtr& buffer);
    void onTimeout(const boost::system::error_code& error, bool current);
    static void cancelTimer(asio::steady_timer& timer, uint32_t& generation);
    void startReadTimer();
    void startBatchWrite();
    void handleError(const boost::system::error_code& error);
    void shutdownSocket();

    std::function<void()> m_connectCallback;
    ErrorCallback m_errorCallback;
    RecvCallback m_recvCallback;

    asio::steady_timer m_readTimer;
    asio::steady_timer m_writeTimer;
    asio::steady_timer m_delayedWriteTimer;
    asio::ip::tcp::resolver m_resolver;
    asio::ip::tcp::socket m_socket;

    BufferPtr m_outputBuffer;
    asio::streambuf m_inputStream;
    Buffer m_received;

    bool m_connected { false };
    bool m_connecting { false };
    // A batch is on the wire; the next one waits for it so that two batches never interleave.
    bool m_writing { false };
    // Closed by the owner while output was still pending: the socket is shut once that output is out.
    bool m_closingAfterWrite { false };
    uint32_t m_readTimerGeneration { 0 };
    uint32_t m_writeTimerGeneration { 0 };
    boost::system::error_code m_error;
    int64_t m_lastReadTime { 0 };
};
