/*
 * Accepts local connections and serves them as coroutines on one background thread. The
 * constructor prepares TLS if asked, queues the accept loop and then starts the thread. The
 * destructor stops the I/O context and joins before the state is freed.
 */
#include "echoserver.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "echoserverstate.h"

namespace {

namespace asio = boost::asio;

asio::awaitable<void> acceptLoop(EchoServer::State& state)
{
    for (;;) {
        asio::ip::tcp::socket socket = co_await state.acceptor.async_accept(asio::use_awaitable);
        if (state.mode == EchoServer::Mode::Silent) {
            // Keeping the socket holds the connection open; destroying it would close it.
            state.silent.push_back(std::move(socket));
            continue;
        }
        if (state.tls)
            asio::co_spawn(state.io, serveEchoTls(state, std::move(socket)), asio::detached);
        else
            asio::co_spawn(state.io, serveEchoPlain(state, std::move(socket)), asio::detached);
    }
}

} // namespace

EchoServer::EchoServer(const httptest::Certificate* certificate, const Mode mode)
    : m_state(std::make_unique<State>(mode))
{
    if (certificate)
        m_state->tls = makeEchoTlsContext(*certificate);
    // Queued before the thread starts, since run() returns at once when there is no work.
    asio::co_spawn(m_state->io, acceptLoop(*m_state), asio::detached);
    m_state->thread = std::thread([state = m_state.get()] { state->io.run(); });
}

EchoServer::~EchoServer()
{
    m_state->io.stop();
    m_state->thread.join();
}

std::string EchoServer::url(const std::string& path) const
{
    return fmt::format(
        "{}://127.0.0.1:{}{}", m_state->tls ? "wss" : "ws", m_state->acceptor.local_endpoint().port(), path);
}

std::string EchoServer::lastHeader(const std::string& name)
{
    std::lock_guard lock(m_state->mutex);
    // A header that was not sent gives an empty string, and the lookup adds that entry.
    return m_state->lastRequest[name];
}
