#include <framework/net/connection.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "testsupport.h"

namespace {

using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// A peer on 127.0.0.1 with its own context and thread; it runs one scripted exchange with the
// first client it accepts. Stopping the context ends a peer that was never reached.
class LoopbackPeer
{
public:
    explicit LoopbackPeer(std::function<void(tcp::socket&)> script)
        : m_acceptor(m_context, tcp::endpoint(asio::ip::address_v4::loopback(), 0))
        , m_socket(m_context)
    {
        m_acceptor.async_accept(m_socket, [this, script = std::move(script)](const boost::system::error_code& error) {
            if (!error)
                script(m_socket);
        });
        m_thread = std::thread([this] { m_context.run(); });
    }
    ~LoopbackPeer()
    {
        m_context.stop();
        m_thread.join();
    }
    uint16_t port() const { return m_acceptor.local_endpoint().port(); }

private:
    asio::io_context m_context;
    tcp::acceptor m_acceptor;
    tcp::socket m_socket;
    std::thread m_thread;
};

bool pollUntil(const std::function<bool()>& done, const std::chrono::milliseconds limit = 5s)
{
    return ::pollUntil(done, limit, &Connection::poll);
}

class ConnectionTest : public testing::Test
{
protected:
    void TearDown() override { Connection::setTimeout(30s); }
};

TEST_F(ConnectionTest, ExactReadsAcrossSplitPacketsAndBatchedWrites)
{
    std::promise<std::string> peerGot;
    LoopbackPeer peer([&](tcp::socket& socket) {
        char request[6];
        asio::read(socket, asio::buffer(request));
        peerGot.set_value(std::string(request, sizeof(request)));
        asio::write(socket, asio::buffer("he", 2));
        std::this_thread::sleep_for(30ms);
        asio::write(socket, asio::buffer("llo!", 4));
        std::this_thread::sleep_for(100ms);
    });

    auto connection = std::make_shared<Connection>();
    bool connected = false;
    std::vector<std::string> reads;
    connection->setErrorCallback([](const auto& error) { ADD_FAILURE() << error.message(); });
    connection->connect("127.0.0.1", peer.port(), [&] {
        connected = true;
        // Two writes in one pass leave as one batch, in order.
        connection->write(reinterpret_cast<const uint8_t*>("abc"), 3);
        connection->write(reinterpret_cast<const uint8_t*>("def"), 3);
        connection->read(5, [&](uint8_t* data, const uint16_t size) {
            reads.emplace_back(reinterpret_cast<char*>(data), size);
            connection->read(1, [&](uint8_t* more, const uint16_t moreSize) {
                reads.emplace_back(reinterpret_cast<char*>(more), moreSize);
            });
        });
    });
    ASSERT_TRUE(pollUntil([&] { return reads.size() == 2; }));
    EXPECT_TRUE(connected);
    EXPECT_EQ(reads[0], "hello");
    EXPECT_EQ(reads[1], "!");
    EXPECT_NE(connection->getIp(), 0);
    EXPECT_EQ(connection->getIp() & 0xFF, 127);
    connection->close();
    EXPECT_EQ(peerGot.get_future().get(), "abcdef");

    // A write after close is dropped silently.
    connection->write(reinterpret_cast<const uint8_t*>("x"), 1);
    EXPECT_FALSE(connection->isConnected());
}

TEST_F(ConnectionTest, FailuresReachTheErrorCallbackOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(tcp::socket&)> peer;
        boost::system::error_code expected;
    };
    const Case cases[] = {
        { "silent peer times out", [](tcp::socket&) { std::this_thread::sleep_for(600ms); }, asio::error::timed_out },
        { "peer closes mid-message",
            [](tcp::socket& socket) {
                asio::write(socket, asio::buffer("ab", 2));
                socket.close();
            },
            asio::error::eof },
    };
    Connection::setTimeout(200ms);
    for (const auto& c : cases) {
        LoopbackPeer peer(c.peer);
        auto connection = std::make_shared<Connection>();
        int errors = 0;
        boost::system::error_code got;
        bool readDone = false;
        connection->setErrorCallback([&](const auto& error) {
            ++errors;
            got = error;
        });
        connection->connect(
            "127.0.0.1", peer.port(), [&] { connection->read(5, [&](uint8_t*, uint16_t) { readDone = true; }); });
        ASSERT_TRUE(pollUntil([&] { return errors > 0; })) << c.name;
        pollUntil([] { return false; }, 50ms);
        EXPECT_EQ(errors, 1) << c.name;
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.message();
        EXPECT_FALSE(readDone) << c.name;
        EXPECT_FALSE(connection->isConnected()) << c.name;
    }
}

TEST_F(ConnectionTest, RefusedAndCancelledConnects)
{
    auto refused = std::make_shared<Connection>();
    boost::system::error_code got;
    refused->setErrorCallback([&](const auto& error) { got = error; });
    refused->connect("127.0.0.1", freeLoopbackPort(), [] { ADD_FAILURE() << "connected"; });
    EXPECT_TRUE(refused->isConnecting());
    ASSERT_TRUE(pollUntil([&] { return bool(got); }));
    EXPECT_EQ(got, asio::error::connection_refused);
    EXPECT_FALSE(refused->isConnecting());

    // Closing while the connect is under way gives no callback at all.
    LoopbackPeer peer([](tcp::socket&) {});
    auto cancelled = std::make_shared<Connection>();
    bool called = false;
    cancelled->setErrorCallback([&](const auto&) { called = true; });
    cancelled->connect("127.0.0.1", peer.port(), [&] { called = true; });
    cancelled->close();
    pollUntil([] { return false; }, 100ms);
    EXPECT_FALSE(called);
    EXPECT_EQ(cancelled->getIp(), 0);
}

TEST_F(ConnectionTest, CloseSendsThePendingOutputFirst)
{
    const std::string payload(2 * 1024 * 1024, 'q');
    std::atomic<size_t> received = 0;
    LoopbackPeer peer([&](tcp::socket& socket) {
        std::array<char, 65536> chunk;
        boost::system::error_code error;
        // Read slowly at first so that the client's socket buffer fills up.
        std::this_thread::sleep_for(100ms);
        while (!error)
            received += socket.read_some(asio::buffer(chunk), error);
    });

    auto connection = std::make_shared<Connection>();
    bool connected = false;
    connection->connect("127.0.0.1", peer.port(), [&] { connected = true; });
    ASSERT_TRUE(pollUntil([&] { return connected; }));
    connection->write(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    connection->close();
    EXPECT_FALSE(connection->isConnected());
    std::weak_ptr<Connection> weak = connection;
    connection.reset();
    // The flush keeps the connection alive until its output is out.
    ASSERT_TRUE(pollUntil([&] { return weak.expired(); }));
    pollUntil([&] { return received == payload.size(); }, 2s);
    EXPECT_EQ(received, payload.size());
}

} // namespace
