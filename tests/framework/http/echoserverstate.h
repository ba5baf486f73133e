// The inside of the test's WebSocket peer: its I/O context and acceptor, the sockets it keeps
// silent, the last upgrade request's headers, and the serving of one connection, plain or TLS.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "echoserver.h"

struct EchoServer::State
{
    explicit State(const Mode mode)
        : acceptor(io, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0))
        , mode(mode)
    { }

    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor;
    const Mode mode;
    // The TLS context, made and used by the TLS serving only; none for a plain peer.
    std::shared_ptr<void> tls;
    std::vector<boost::asio::ip::tcp::socket> silent;
    std::mutex mutex;
    std::map<std::string, std::string> lastRequest;
    std::thread thread;
};

boost::asio::awaitable<void> serveEchoPlain(EchoServer::State& state, boost::asio::ip::tcp::socket socket);
boost::asio::awaitable<void> serveEchoTls(EchoServer::State& state, boost::asio::ip::tcp::socket socket);
std::shared_ptr<void> makeEchoTlsContext(const httptest::Certificate& certificate);
