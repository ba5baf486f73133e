/*
 * Listens on a TCP port and reports accepted connections to a script through onAccept. The
 * constructor does the whole setup and throws at the first step that fails. Accepting starts with
 * acceptNext, which yields one connection per call, so it has to be called again for the next.
 */
#include "server.h"

#include <framework/stdext/exception.h>

#include "connection.h"

namespace {

std::string& bindAddress()
{
    static std::string address = "127.0.0.1";
    return address;
}

void check(const char* step, const boost::system::error_code& error)
{
    if (error)
        throw stdext::exception("{}: {}", step, error.message());
}

} // namespace

Server::Server(const int port)
    : m_acceptor(Connection::getService())
{
    using asio::ip::tcp;
    boost::system::error_code error;
    const auto address = asio::ip::make_address_v4(bindAddress(), error);
    check("bind", error);
    const tcp::endpoint endpoint(address, static_cast<uint16_t>(port));

    m_acceptor.open(tcp::v4(), error);
    check("open", error);
    // Has to precede bind(), which is where the option takes effect.
    m_acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    check("set_option", error);
    m_acceptor.bind(endpoint, error);
    check("bind", error);
    m_acceptor.listen(0x7fffffff, error);
    check("listen", error);
}

ServerPtr Server::create(const int port)
{
    return std::make_shared<Server>(port);
}

void Server::setBindAddress(std::string address)
{
    // Read only while a server is constructed, so existing ones keep their address.
    bindAddress() = std::move(address);
}

const std::string& Server::getBindAddress()
{
    return bindAddress();
}

void Server::close()
{
    m_isOpen = false;
    boost::system::error_code error;
    m_acceptor.cancel(error);
    check("cancel", error);
    m_acceptor.close(error);
    check("close", error);
}

void Server::acceptNext()
{
    const auto connection = std::make_shared<Connection>();
    connection->setConnecting(true);
    startAccept(connection);
}

void Server::startAccept(const ConnectionPtr& connection)
{
    // The pending accept keeps the server listening even when no script holds it any more.
    auto self = std::static_pointer_cast<Server>(shared_from_this());
    m_acceptor.async_accept(connection->getSocket(), [self, connection](const boost::system::error_code& error) {
        // A peer that gave up while being accepted is no news for the script.
        if (error == asio::error::connection_aborted) {
            // Waits again with the same connection object, so the acceptNext call still gets its
            // one onAccept.
            self->startAccept(connection);
            return;
        }
        if (!error)
            connection->setConnected(true);
        // Failures are reported too, including the abort that close() causes; the connection is
        // then not marked connected, and a value of 0 means success.
        self->callLuaField("onAccept", connection, error.message(), error.value());
    });
}
