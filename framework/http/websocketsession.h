// The inside of a WebSocket shared by its source files: the connection's state machine as the
// socket sees it, the parsed address, and the core that owns the socket's I/O context. The plain
// and the TLS sessions are built in files of their own, so that neither pulls in the other's
// protocol library code. Every session member runs on the socket's thread, reached by posting.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>

#include "websocket.h"

// One connection's state machine.
class WebSocketSession
{
public:
    virtual ~WebSocketSession() = default;
    virtual void start() = 0;
    virtual void send(std::string text) = 0;
    virtual void close(uint16_t code, std::string reason) = 0;
    // Ends everything at once, reporting nothing.
    virtual void abort() = 0;
};

struct WebSocketEndpoint
{
    bool secure { false };
    std::string host;
    std::string port;
    std::string target;
    std::string hostHeader;
};

class WebSocket::Core
{
public:
    Core(Settings settings, MessageCallback callback)
        : m_settings(std::move(settings))
        , m_callback(std::move(callback))
    { }

    // Callbacks stop for good once the owner starts to go away.
    void report(const MessageType type, const std::string& text)
    {
        if (!m_silenced.load(std::memory_order_acquire) && m_callback)
            m_callback(type, text);
    }
    void silence() { m_silenced.store(true, std::memory_order_release); }

    boost::asio::io_context& io() { return m_io; }
    const Settings& settings() const { return m_settings; }

    boost::asio::io_context m_io;
    std::shared_ptr<WebSocketSession> m_session;

private:
    const Settings m_settings;
    const MessageCallback m_callback;
    std::atomic<bool> m_silenced { false };
};

// The headers that make the request an upgrade; an extra header of the same name would break it.
bool isWebSocketUpgradeHeader(const std::string& name);

std::shared_ptr<WebSocketSession> makePlainWebSocketSession(WebSocket::Core& core, WebSocketEndpoint endpoint);
std::shared_ptr<WebSocketSession> makeTlsWebSocketSession(WebSocket::Core& core, WebSocketEndpoint endpoint);
