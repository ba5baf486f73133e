// A WebSocket over TLS (wss://): the peer's chain must lead to a trusted root and name the host.
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "websocketstreamsession.h"

namespace {

using namespace websocketdetail;
namespace ssl = asio::ssl;

class WebSocketTlsSession final : public WebSocketStreamSession<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>
{
public:
    WebSocketTlsSession(WebSocket::Core& core, WebSocketEndpoint endpoint)
        : WebSocketStreamSession(core, std::move(endpoint))
        , m_tls(ssl::context::tls_client)
    {
        m_stream.emplace(core.io(), m_tls);
    }
    // The stream's TLS session was made from the context: it goes first.
    ~WebSocketTlsSession() override { m_stream.reset(); }

private:
    error_code prepare() override
    {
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
        return error;
    }

    void onConnected() override
    {
        beast::get_lowest_layer(*m_stream).expires_at(m_deadline);
        m_stream->next_layer().async_handshake(ssl::stream_base::client,
            [self = std::static_pointer_cast<WebSocketTlsSession>(shared_from_this())](
                const error_code& error) { self->onTlsHandshake(error); });
    }

    void onTlsHandshake(const error_code& error)
    {
        if (m_ended)
            return;
        if (error)
            return fail(error);
        upgrade();
    }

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

    ssl::context m_tls;
};

} // namespace

std::shared_ptr<WebSocketSession> makeTlsWebSocketSession(WebSocket::Core& core, WebSocketEndpoint endpoint)
{
    return std::make_shared<WebSocketTlsSession>(core, std::move(endpoint));
}
