// A scripted server for protocol tests: accepts one connection on 127.0.0.1 and runs the test's script on
// it, on a thread of its own with blocking socket calls. The frames it reads and writes are the game-server
// stand-in's, written from the wire layout and not by the client's codec. The script's results are read
// after the server is joined.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <tools/gameserver/framing.h>

namespace nettest {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Bytes = gameserver::Bytes;
using Wire = gameserver::Framing;
using Deflater = gameserver::Deflater;

class ScriptedServer
{
public:
    using Script = std::function<void(tcp::socket&)>;

    explicit ScriptedServer(Script script)
        : m_acceptor(m_context, tcp::endpoint(asio::ip::address_v4::loopback(), 0))
        , m_port(m_acceptor.local_endpoint().port())
    {
        m_thread = std::thread([this, script = std::move(script)] {
            tcp::socket socket(m_context);
            boost::system::error_code error;
            m_acceptor.accept(socket, error);
            if (error || m_stopping)
                return;
            m_accepted = true;
            try {
                script(socket);
            } catch (const std::exception& e) {
                m_failure = e.what();
            }
        });
    }

    // Joins the script; a server that was never reached is reached by a connection of its own.
    ~ScriptedServer() { join(); }

    void join()
    {
        if (!m_thread.joinable())
            return;
        if (!m_accepted) {
            m_stopping = true;
            asio::io_context context;
            tcp::socket poke(context);
            boost::system::error_code ignored;
            poke.connect(tcp::endpoint(asio::ip::address_v4::loopback(), m_port), ignored);
        }
        m_thread.join();
    }

    uint16_t port() const { return m_port; }
    // Read after join.
    const std::string& failure() const { return m_failure; }

    static std::string readLine(tcp::socket& socket)
    {
        std::string line;
        char c = 0;
        while (asio::read(socket, asio::buffer(&c, 1)) == 1 && c != '\n')
            line += c;
        return line;
    }

    static Bytes readFrame(tcp::socket& socket, Wire& wire)
    {
        uint8_t size[2];
        asio::read(socket, asio::buffer(size, 2));
        Bytes rest(wire.followingBytes(static_cast<uint16_t>(size[0] | size[1] << 8)));
        asio::read(socket, asio::buffer(rest));
        return wire.unframe(std::move(rest));
    }

    static void write(tcp::socket& socket, const Bytes& bytes) { asio::write(socket, asio::buffer(bytes)); }

    // Reads past whatever else the client sends until it ends the connection, for at most the limit;
    // whether it ended it cleanly.
    static bool readsEnd(tcp::socket& socket, const std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        auto& context = static_cast<asio::io_context&>(socket.get_executor().context());
        uint8_t bytes[512];
        boost::system::error_code result;
        bool ended = false;
        std::function<void()> next = [&] {
            socket.async_read_some(asio::buffer(bytes), [&](const boost::system::error_code& error, size_t) {
                if (!error)
                    return next();
                result = error;
                ended = true;
            });
        };
        next();
        context.restart();
        context.run_for(limit);
        if (!ended) {
            boost::system::error_code ignored;
            socket.cancel(ignored);
            context.restart();
            context.run();
        }
        return result == asio::error::eof || result == asio::error::connection_reset;
    }

private:
    asio::io_context m_context;
    tcp::acceptor m_acceptor;
    uint16_t m_port;
    std::thread m_thread;
    std::atomic<bool> m_stopping { false };
    std::atomic<bool> m_accepted { false };
    std::string m_failure;
};

} // namespace nettest
