// The connection of a WebSocket over one kind of stream: resolving, connecting, the upgrade, then
// reading and writing text frames with keep-alive pings. The plain and the TLS session each build
// one kind in a source file of their own; the template is only included there.
#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "websocketsession.h"

namespace websocketdetail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using SteadyClock = std::chrono::steady_clock;

template <class Stream>
class WebSocketStreamSession : public WebSocketSession,
                               public std::enable_shared_from_this<WebSocketStreamSession<Stream>>
{
public:
    void start() override
    {
        m_deadline = SteadyClock::now() + std::chrono::seconds(std::max(m_core.settings().handshakeTimeout, 1));
        if (const error_code error = prepare())
            return fail(error);
        m_resolver.async_resolve(m_endpoint.host, m_endpoint.port,
            [self = this->shared_from_this()](const error_code& error, const tcp::resolver::results_type& results) {
                self->onResolve(error, results);
            });
    }

    void send(std::string text) override
    {
        if (m_ended)
            return;
        m_outbox.push_back(std::move(text));
        if (m_open)
            writeNext();
    }

    void close(const uint16_t code, std::string reason) override
    {
        if (m_ended || m_closing)
            return;
        m_closing = true;
        if (!m_open) {
            // Still opening: break it off; the pending step then ends the socket as closed.
            error_code ignored;
            beast::get_lowest_layer(*m_stream).socket().close(ignored);
            m_resolver.cancel();
            return;
        }
        websocket::close_reason closeReason;
        closeReason.code = code;
        closeReason.reason = reason;
        m_stream->async_close(closeReason, [self = this->shared_from_this()](const error_code& error) {
            // The pending read learns how the handshake ended; only a failed close is handled here.
            if (error)
                self->end(WebSocket::MessageType::Close, {});
        });
    }

    void abort() override
    {
        m_ended = true;
        m_resolver.cancel();
        error_code ignored;
        beast::get_lowest_layer(*m_stream).socket().close(ignored);
    }

protected:
    // The derived session makes the stream: a TLS stream needs its context first.
    WebSocketStreamSession(WebSocket::Core& core, WebSocketEndpoint endpoint)
        : m_core(core)
        , m_endpoint(std::move(endpoint))
        , m_resolver(core.io())
    { }

    // Before resolving: what the transport must set up; an error fails the opening.
    virtual error_code prepare() { return {}; }
    // Once connected: what the transport does before the upgrade, which it then starts.
    virtual void onConnected() { upgrade(); }

    void onResolve(const error_code& error, const tcp::resolver::results_type& results)
    {
        if (m_ended)
            return;
        if (error)
            return fail(error);
        auto& layer = beast::get_lowest_layer(*m_stream);
        layer.expires_at(m_deadline);
        layer.async_connect(results, [self = this->shared_from_this()](const error_code& error, const tcp::endpoint&) {
            self->onConnect(error);
        });
    }

    void onConnect(const error_code& error)
    {
        if (m_ended)
            return;
        if (error)
            return fail(error);
        onConnected();
    }

    void upgrade()
    {
        // From here the stream's own timers apply: what is left of the opening time for the upgrade,
        // then pings after a quiet interval and an end when the peer stays silent for two.
        beast::get_lowest_layer(*m_stream).expires_never();
        const auto left
            = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - SteadyClock::now()),
                std::chrono::milliseconds(1));
        websocket::stream_base::timeout timeout {};
        timeout.handshake_timeout = left;
        timeout.idle_timeout = std::chrono::seconds(2 * std::max(m_core.settings().pingInterval, 1));
        timeout.keep_alive_pings = true;
        m_stream->set_option(timeout);
        m_stream->set_option(
            websocket::stream_base::decorator([headers = m_core.settings().headers](websocket::request_type& request) {
                for (const auto& [name, value] : headers)
                    if (!isWebSocketUpgradeHeader(name))
                        request.set(name, value);
            }));
        m_stream->async_handshake(m_endpoint.hostHeader, m_endpoint.target,
            [self = this->shared_from_this()](const error_code& error) { self->onUpgrade(error); });
    }

    void onUpgrade(const error_code& error)
    {
        if (m_ended)
            return;
        if (error)
            return fail(error);
        // The upgrade's limit was for the opening; the close handshake gets the same allowance again.
        websocket::stream_base::timeout timeout {};
        timeout.handshake_timeout = std::chrono::seconds(std::max(m_core.settings().handshakeTimeout, 1));
        timeout.idle_timeout = std::chrono::seconds(2 * std::max(m_core.settings().pingInterval, 1));
        timeout.keep_alive_pings = true;
        m_stream->set_option(timeout);
        m_stream->text(true);
        m_open = true;
        m_core.report(WebSocket::MessageType::Open, {});
        if (m_closing) {
            m_closing = false;
            close(1000, "Normal closure");
        }
        readNext();
        writeNext();
    }

    void readNext()
    {
        m_stream->async_read(
            m_inbox, [self = this->shared_from_this()](const error_code& error, size_t) { self->onRead(error); });
    }

    void onRead(const error_code& error)
    {
        if (m_ended)
            return;
        if (error) {
            if (error == websocket::error::closed || m_closing)
                return end(WebSocket::MessageType::Close, {});
            return fail(error);
        }
        const std::string message = beast::buffers_to_string(m_inbox.data());
        m_inbox.consume(m_inbox.size());
        m_core.report(WebSocket::MessageType::Message, message);
        readNext();
    }

    void writeNext()
    {
        if (m_writing || m_outbox.empty() || m_ended || m_closing)
            return;
        m_writing = true;
        m_stream->async_write(asio::buffer(m_outbox.front()),
            [self = this->shared_from_this()](const error_code& error, size_t) { self->onWrite(error); });
    }

    void onWrite(const error_code& error)
    {
        m_writing = false;
        if (m_ended)
            return;
        m_outbox.pop_front();
        // A failed write also fails the pending read, which reports it.
        if (!error)
            writeNext();
    }

    void fail(const error_code& error)
    {
        // A close we asked for ends as a close, however the opening was broken off.
        if (m_closing)
            return end(WebSocket::MessageType::Close, {});
        end(WebSocket::MessageType::Error, error.message());
    }

    void end(const WebSocket::MessageType type, const std::string& text)
    {
        if (m_ended)
            return;
        m_ended = true;
        m_outbox.clear();
        error_code ignored;
        beast::get_lowest_layer(*m_stream).socket().close(ignored);
        m_core.report(type, text);
    }

    WebSocket::Core& m_core;
    const WebSocketEndpoint m_endpoint;
    tcp::resolver m_resolver;
    std::optional<Stream> m_stream;
    beast::flat_buffer m_inbox;
    std::deque<std::string> m_outbox;
    SteadyClock::time_point m_deadline;
    bool m_open { false };
    bool m_closing { false };
    bool m_writing { false };
    bool m_ended { false };
};

} // namespace websocketdetail
