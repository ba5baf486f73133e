// A relay server for tests, on 127.0.0.1 with its own context and thread. It answers pings (at once,
// later or never), records every frame a client sends, and sends frames of its own on the newest
// connection. Test threads read what it saw through copies taken under its lock.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <framework/net/relayframe.h>

#include "../../testsupport.h"

namespace nettest {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

class FakeRelay
{
public:
    struct Frame
    {
        int connection;
        uint16_t length;
        uint32_t sessionId;
        uint32_t packetId;
        uint32_t third;
        std::vector<uint8_t> rest;

        bool isPing() const { return sessionId == 0; }
        bool isOpen() const { return sessionId != 0 && packetId == 0; }
        bool isClose() const { return sessionId != 0 && packetId == relay::EndOfSession; }
        bool isData() const { return sessionId != 0 && packetId != 0 && packetId != relay::EndOfSession; }
    };

    FakeRelay()
        : m_acceptor(m_context, tcp::endpoint(asio::ip::address_v4::loopback(), 0))
        , m_guard(asio::make_work_guard(m_context))
    {
        m_port = m_acceptor.local_endpoint().port();
        accept();
        m_thread = std::thread([this] { m_context.run(); });
    }

    ~FakeRelay()
    {
        asio::post(m_context, [this] {
            boost::system::error_code ignored;
            m_acceptor.close(ignored);
            closeAll();
            m_guard.reset();
        });
        m_thread.join();
    }

    uint16_t port() const { return m_port; }

    void setAnswerPings(const bool answer)
    {
        const std::lock_guard lock(m_mutex);
        m_answerPings = answer;
    }
    void setPingDelay(const std::chrono::milliseconds delay)
    {
        const std::lock_guard lock(m_mutex);
        m_pingDelay = delay;
    }

    // Stops listening and closes every connection: the relay is gone.
    void shutDown()
    {
        run([this] {
            boost::system::error_code ignored;
            m_acceptor.close(ignored);
            closeAll();
        });
    }

    // Sends bytes as they are on the newest connection.
    void sendRaw(std::vector<uint8_t> bytes)
    {
        run([this, bytes = std::move(bytes)] {
            if (m_connections.empty())
                return;
            boost::system::error_code ignored;
            asio::write(m_connections.back()->socket, asio::buffer(bytes), ignored);
        });
    }

    void sendData(
        const uint32_t sessionId, const uint32_t packetId, const uint32_t ack, const std::vector<uint8_t>& message)
    {
        // The relay's data frame carries the game message whole, its own size field first.
        std::vector<uint8_t> embedded { static_cast<uint8_t>(message.size()),
            static_cast<uint8_t>(message.size() >> 8) };
        embedded.insert(embedded.end(), message.begin(), message.end());
        sendRaw(relay::buildData(sessionId, packetId, ack, embedded));
    }

    void sendClose(const uint32_t sessionId) { sendRaw(relay::buildClose(sessionId)); }

    std::vector<Frame> frames() const
    {
        const std::lock_guard lock(m_mutex);
        return m_frames;
    }
    int accepted() const
    {
        const std::lock_guard lock(m_mutex);
        return m_accepted;
    }
    // Connections the client closed (the relay read the end of the stream).
    int closedByClient() const
    {
        const std::lock_guard lock(m_mutex);
        return m_closedByClient;
    }

    // Waits until the frames seen so far satisfy the predicate.
    bool waitFor(const std::function<bool(const std::vector<Frame>&)>& done,
        const std::chrono::milliseconds limit = std::chrono::seconds(5)) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return done(m_frames); });
    }
    // Waits, polling, for a condition that reads the relay through its own locked getters.
    static bool waitUntil(
        const std::function<bool()>& done, const std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        return pollUntil(done, limit, {}, std::chrono::milliseconds(2));
    }

private:
    struct Connection
    {
        explicit Connection(asio::io_context& context, const int number)
            : socket(context)
            , number(number)
        { }
        tcp::socket socket;
        int number;
        std::array<uint8_t, 2 + 65535> buffer {};
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    // Runs a step on the relay's thread and waits for it.
    void run(std::function<void()> step)
    {
        std::promise<void> done;
        asio::post(m_context, [&] {
            step();
            done.set_value();
        });
        done.get_future().wait();
    }

    void accept()
    {
        auto connection = std::make_shared<Connection>(m_context, m_nextNumber++);
        m_acceptor.async_accept(connection->socket, [this, connection](const boost::system::error_code& error) {
            if (error)
                return;
            {
                const std::lock_guard lock(m_mutex);
                ++m_accepted;
            }
            m_changed.notify_all();
            m_connections.push_back(connection);
            readHeader(connection);
            accept();
        });
    }

    void closeAll()
    {
        for (const auto& connection : m_connections) {
            boost::system::error_code ignored;
            connection->socket.close(ignored);
        }
        m_connections.clear();
    }

    void readHeader(const ConnectionPtr& connection)
    {
        asio::async_read(connection->socket, asio::buffer(connection->buffer.data(), 2),
            [this, connection](const boost::system::error_code& error, size_t) {
                if (error)
                    return lost(connection, error);
                const uint16_t length = connection->buffer[0] | connection->buffer[1] << 8;
                asio::async_read(connection->socket, asio::buffer(connection->buffer.data() + 2, length),
                    [this, connection, length](const boost::system::error_code& error, size_t) {
                        if (error)
                            return lost(connection, error);
                        received(connection, length);
                        readHeader(connection);
                    });
            });
    }

    void lost(const ConnectionPtr& connection, const boost::system::error_code& error)
    {
        if (error == asio::error::eof || error == asio::error::connection_reset) {
            const std::lock_guard lock(m_mutex);
            ++m_closedByClient;
        }
        m_changed.notify_all();
        std::erase(m_connections, connection);
    }

    static uint32_t word(const uint8_t* data)
    {
        return data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
    }

    void received(const ConnectionPtr& connection, const uint16_t length)
    {
        const uint8_t* body = connection->buffer.data() + 2;
        Frame frame { connection->number, length, 0, 0, 0, {} };
        if (length >= 12) {
            frame.sessionId = word(body);
            frame.packetId = word(body + 4);
            frame.third = word(body + 8);
            frame.rest.assign(body + 12, body + length);
        }
        bool answer = false;
        std::chrono::milliseconds delay {};
        {
            const std::lock_guard lock(m_mutex);
            m_frames.push_back(frame);
            answer = frame.isPing() && m_answerPings;
            delay = m_pingDelay;
        }
        m_changed.notify_all();
        if (!answer)
            return;

        // The shortest valid reply: a bare header whose session id is 0.
        auto reply = std::make_shared<std::vector<uint8_t>>(2 + relay::MinBodySize, 0);
        (*reply)[0] = relay::MinBodySize;
        if (delay.count() == 0) {
            boost::system::error_code ignored;
            asio::write(connection->socket, asio::buffer(*reply), ignored);
            return;
        }
        auto timer = std::make_shared<asio::steady_timer>(m_context, delay);
        timer->async_wait([connection, reply, timer](const boost::system::error_code& error) {
            if (error)
                return;
            boost::system::error_code ignored;
            asio::write(connection->socket, asio::buffer(*reply), ignored);
        });
    }

    asio::io_context m_context;
    tcp::acceptor m_acceptor;
    asio::executor_work_guard<asio::io_context::executor_type> m_guard;
    uint16_t m_port { 0 };
    std::thread m_thread;
    int m_nextNumber { 1 };
    std::vector<ConnectionPtr> m_connections;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Frame> m_frames;
    bool m_answerPings { true };
    std::chrono::milliseconds m_pingDelay { 0 };
    int m_accepted { 0 };
    int m_closedByClient { 0 };
};

} // namespace nettest
