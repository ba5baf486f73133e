// The test's WebSocket peer over plain TCP.
#include "echoserversession.h"

boost::asio::awaitable<void> serveEchoPlain(EchoServer::State& state, boost::asio::ip::tcp::socket socket)
{
    co_await serveEcho(state, boost::beast::websocket::stream<boost::beast::tcp_stream>(std::move(socket)));
}
