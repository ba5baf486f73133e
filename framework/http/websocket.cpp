// The socket's public side: the address is parsed here, and the connection runs in the session of
// its kind, each in a file of its own because the protocol library compiles slowly.
#include "websocket.h"

#include <cstdlib>
#include <utility>

#include <boost/asio/post.hpp>

#include <framework/stdext/net.h>
#include <framework/stdext/string.h>

#include "websocketsession.h"

namespace asio = boost::asio;

namespace {

bool parseEndpoint(const std::string& url, WebSocketEndpoint& endpoint)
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

// A socket whose URL cannot be used fails on its own thread like any other opening.
class InvalidSession final : public WebSocketSession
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

bool isWebSocketUpgradeHeader(const std::string& name)
{
    const HeaderNameLess less;
    for (const char* upgrade : { "Host", "Connection", "Upgrade", "Sec-WebSocket-Key", "Sec-WebSocket-Version" })
        if (!less(name, upgrade) && !less(upgrade, name))
            return true;
    return false;
}

WebSocket::WebSocket(Settings settings, MessageCallback callback)
    : m_core(std::make_shared<Core>(std::move(settings), std::move(callback)))
{
    WebSocketEndpoint endpoint;
    if (!parseEndpoint(m_core->settings().url, endpoint))
        m_core->m_session = std::make_shared<InvalidSession>(*m_core);
    else if (endpoint.secure)
        m_core->m_session = makeTlsWebSocketSession(*m_core, std::move(endpoint));
    else
        m_core->m_session = makePlainWebSocketSession(*m_core, std::move(endpoint));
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
