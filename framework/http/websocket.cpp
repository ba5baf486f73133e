// The whole WebSocket protocol machinery lives in this one file: its library is slow to compile.
#include <utility>

#include "websocket.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <optional>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <framework/stdext/net.h>
#include <framework/stdext/string.h>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using SteadyClock = std::chrono::steady_clock;

namespace {

// One connection's state machine. Every member runs on the socket's thread, reached by posting.
class Session
{
public:
    virtual ~Session() = default;
    virtual void start() = 0;
    virtual void send(std::string text) = 0;
    virtual void close(uint16_t code, std::string reason) = 0;
    // Ends everything at once, reporting nothing.
    virtual void abort() = 0;
};

struct Endpoint
{
    bool secure { false };
    std::string host;
    std::string port;
    std::string target;
    std::string hostHeader;
};

bool parseEndpoint(const std::string& url, Endpoint& endpoint)
{
    const stdext::url parts = stdext::parse_url(url);
    std::string scheme = parts.protocol;
    stdext::tolower(scheme);
    if (parts.domain.empty() || (scheme != "ws" && scheme != "wss"))
        return false;
    const long port = std::strtol(parts.port.c_str(), nullptr, 10);
    if (port < 1 || port > 65535)
        return false;
    endpoint.secure = scheme == "wss";
    endpoint.host = parts.domain;
    endpoint.port = parts.port;
    endpoint.target = parts.path.substr(0, parts.path.find('#'));
    const bool defaultPort = parts.port == (endpoint.secure ? "443" : "80");
    endpoint.hostHeader = defaultPort ? parts.domain : parts.domain + ":" + parts.port;
    return true;
}

// The headers that make the request an upgrade; an extra header of the same name would break it.
bool isUpgradeHeader(const std::string& name)
{
    const HeaderNameLess less;
    for (const char* upgrade : { "Host", "Connection", "Upgrade", "Sec-WebSocket-Key", "Sec-WebSocket-Version" })
        if (!less(name, upgrade) && !less(upgrade, name))
            return true;
    return false;
}

} // namespace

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

    asio::io_context& io() { return m_io; }
    const Settings& settings() const { return m_settings; }

    asio::io_context m_io;
    std::shared_ptr<Session> m_session;

private:
    const Settings m_settings;
    const MessageCallback m_callback;
    std::atomic<bool> m_silenced { false };
};

namespace {

using PlainStream = websocket::stream<beast::tcp_stream>;
using TlsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

template <class Stream>
class StreamSession final : public Session, public std::enable_shared_from_this<StreamSession<Stream>>
{
    static constexpr bool Secure = std::is_same_v<Stream, TlsStream>;

public:
    StreamSession(WebSocket::Core& core, Endpoint endpoint)
        : m_core(core)
        , m_endpoint(std::move(endpoint))
        , m_resolver(core.io())
        , m_tls(ssl::context::tls_client)
    {
        if constexpr (Secure)
            m_stream.emplace(core.io(), m_tls);
        else
            m_stream.emplace(core.io());
    }

    void start() override
    {
        m_deadline = SteadyClock::now() + std::chrono::seconds(std::max(m_core.settings().handshakeTimeout, 1));
        if constexpr (Secure) {
            // The peer must prove who it is: its chain must lead to a trusted root and name this host.
            error_code error;
            // On the stream itself: its TLS session was made from the context before these settings.
            m_stream->next_layer().set_verify_mode(ssl::verify_peer, error);
            if (!error) {
                if (m_core.settings().caFile.empty())
                    m_tls.set_default_verify_paths(error);
                else
                    m_tls.load_verify_file(m_core.settings().caFile, error);
            }
            if (!error)
                error = bindHostToTls();
            if (error)
                return fail(error);
        }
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

private:
    error_code bindHostToTls()
    {
        SSL* const handle = m_stream->next_layer().native_handle();
        X509_VERIFY_PARAM* const param = SSL_get0_param(handle);
        error_code error;
        asio::ip::make_address(m_endpoint.host, error);
        const bool isAddress = !error;
        const int ok = isAddress ? X509_VERIFY_PARAM_set1_ip_asc(param, m_endpoint.host.c_str())
                                 : X509_VERIFY_PARAM_set1_host(param, m_endpoint.host.c_str(), 0);
        // Server name indication carries host names only.
        if (ok != 1 || (!isAddress && SSL_set_tlsext_host_name(handle, m_endpoint.host.c_str()) != 1))
            return error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category());
        return {};
    }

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
        if constexpr (Secure) {
            beast::get_lowest_layer(*m_stream).expires_at(m_deadline);
            m_stream->next_layer().async_handshake(ssl::stream_base::client,
                [self = this->shared_from_this()](const error_code& error) { self->onTlsHandshake(error); });
        } else {
            upgrade();
        }
    }

    void onTlsHandshake(const error_code& error)
    {
        if (m_ended)
            return;
        if (error)
            return fail(error);
        upgrade();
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
                    if (!isUpgradeHeader(name))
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
    const Endpoint m_endpoint;
    tcp::resolver m_resolver;
    ssl::context m_tls;
    std::optional<Stream> m_stream;
    beast::flat_buffer m_inbox;
    std::deque<std::string> m_outbox;
    SteadyClock::time_point m_deadline;
    bool m_open { false };
    bool m_closing { false };
    bool m_writing { false };
    bool m_ended { false };
};

// A socket whose URL cannot be used fails on its own thread like any other opening.
class InvalidSession final : public Session
{
public:
    explicit InvalidSession(WebSocket::Core& core)
        : m_core(core)
    { }
    void start() override { m_core.report(WebSocket::MessageType::Error, "Invalid url: " + m_core.settings().url); }
    void send(std::string) override { }
    void close(uint16_t, std::string) override { }
    void abort() override { }

private:
    WebSocket::Core& m_core;
};

} // namespace

WebSocket::WebSocket(Settings settings, MessageCallback callback)
    : m_core(std::make_shared<Core>(std::move(settings), std::move(callback)))
{
    Endpoint endpoint;
    if (!parseEndpoint(m_core->settings().url, endpoint))
        m_core->m_session = std::make_shared<InvalidSession>(*m_core);
    else if (endpoint.secure)
        m_core->m_session = std::make_shared<StreamSession<TlsStream>>(*m_core, std::move(endpoint));
    else
        m_core->m_session = std::make_shared<StreamSession<PlainStream>>(*m_core, std::move(endpoint));
}

WebSocket::~WebSocket()
{
    m_core->silence();
    if (!m_thread.joinable())
        return;
    // The stream keeps timers of its own (upgrade, pings) that closing the socket does not end, so the
    // context is stopped outright once the socket is closed.
    asio::post(m_core->io(), [core = m_core.get(), session = m_core->m_session] {
        session->abort();
        core->io().stop();
    });
    if (m_thread.get_id() == std::this_thread::get_id()) {
        // Released by one of its own callbacks: the thread keeps the core alive until it ends.
        m_thread.detach();
        return;
    }
    m_thread.join();
}

void WebSocket::start()
{
    if (m_thread.joinable())
        return;
    asio::post(m_core->io(), [session = m_core->m_session] { session->start(); });
    // The thread shares the core, so a socket released on its own thread can let the thread finish.
    m_thread = std::thread([core = m_core] { core->io().run(); });
}

void WebSocket::send(std::string text)
{
    asio::post(m_core->io(),
        [session = m_core->m_session, text = std::move(text)]() mutable { session->send(std::move(text)); });
}

void WebSocket::close(const uint16_t code, std::string reason)
{
    asio::post(m_core->io(), [session = m_core->m_session, code, reason = std::move(reason)]() mutable {
        session->close(code, std::move(reason));
    });
}
