// The test's WebSocket peer over TLS, with the certificate it was given.
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "echoserversession.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = asio::ssl;

} // namespace

// Handing back a shared_ptr<void> keeps the TLS type out of the signature; the deleter stored by
// make_shared still destroys a real ssl::context. An unreadable PEM file throws here.
std::shared_ptr<void> makeEchoTlsContext(const httptest::Certificate& certificate)
{
    auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
    context->use_certificate_chain_file(certificate.certFile);
    context->use_private_key_file(certificate.keyFile, ssl::context::pem);
    return context;
}

asio::awaitable<void> serveEchoTls(EchoServer::State& state, asio::ip::tcp::socket socket)
{
    // The void pointer carries no type, so the cast must name exactly what makeEchoTlsContext
    // built, and state.tls must be set beforehand.
    auto& context = *std::static_pointer_cast<ssl::context>(state.tls);
    beast::websocket::stream<beast::ssl_stream<beast::tcp_stream>> stream(std::move(socket), context);
    try {
        // TLS has to be established before serveEcho can use the WebSocket layer above it.
        co_await stream.next_layer().async_handshake(ssl::stream_base::server, asio::use_awaitable);
    } catch (const boost::system::system_error&) {
        co_return; // the client refused the certificate
    }
    co_await serveEcho(state, std::move(stream));
}
