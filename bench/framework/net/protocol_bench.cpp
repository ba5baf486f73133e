// Round trips per second of a framed message through the protocol (send with the checksum, with or
// without XTEA, an echo peer on 127.0.0.1, two reads per frame, decode, handler), beside the same round
// trip with bare blocking socket calls (the limit). The difference is what the protocol, the codec and
// the polled network context add per message.
#include <framework/net/protocol.h>

#include <atomic>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <framework/net/clientversion.h>
#include <framework/net/connection.h>
#include <framework/net/outputmessage.h>

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Sends back every byte it gets, on a thread of its own, for one connection.
class EchoPeer
{
public:
    EchoPeer()
        : m_acceptor(m_context, tcp::endpoint(asio::ip::address_v4::loopback(), 0))
        , m_port(m_acceptor.local_endpoint().port())
        , m_thread([this] {
            tcp::socket socket(m_context);
            m_acceptor.accept(socket);
            socket.set_option(tcp::no_delay(true));
            std::vector<uint8_t> buffer(65536);
            boost::system::error_code error;
            while (!error) {
                const size_t size = socket.read_some(asio::buffer(buffer), error);
                if (!error)
                    asio::write(socket, asio::buffer(buffer.data(), size), error);
            }
        })
    { }
    ~EchoPeer() { m_thread.join(); }
    uint16_t port() const { return m_port; }

private:
    asio::io_context m_context;
    tcp::acceptor m_acceptor;
    uint16_t m_port;
    std::thread m_thread;
};

// A native game protocol that only counts: the client's frames come back as frames of the same layout.
class CountingProtocol : public Protocol
{
public:
    bool connected { false };
    bool failed { false };
    uint64_t received { 0 };

protected:
    void onConnect() override
    {
        connected = true;
        recv();
    }
    void onRecv(const InputMessagePtr&) override
    {
        ++received;
        recv();
    }
    void onError(const boost::system::error_code&) override { failed = true; }
};

void BM_ProtocolRoundTrip(benchmark::State& state)
{
    net::setClientVersion(1100);
    const auto size = static_cast<size_t>(state.range(0));
    EchoPeer peer;
    const auto protocol = std::make_shared<CountingProtocol>();
    protocol->enableChecksum();
    if (state.range(1) != 0)
        protocol->enableXteaEncryption();
    protocol->generateXteaKey();
    protocol->connect("127.0.0.1", peer.port());
    while (!protocol->connected && !protocol->failed)
        Connection::poll();
    const std::string body(size, 'x');
    const auto message = OutputMessage::create();
    for (auto _ : state) {
        const uint64_t before = protocol->received;
        message->addBytes(body);
        protocol->send(message);
        while (protocol->received == before && !protocol->failed)
            Connection::poll();
    }
    if (protocol->failed)
        state.SkipWithError("the connection failed");
    protocol->disconnect();
    for (int i = 0; i < 10; ++i)
        Connection::poll();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
// Message size, XTEA off or on.
BENCHMARK(BM_ProtocolRoundTrip)->Args({ 100, 0 })->Args({ 100, 1 })->Args({ 8192, 0 })->Args({ 8192, 1 });

void BM_RawSocketRoundTrip(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    EchoPeer peer;
    asio::io_context context;
    tcp::socket socket(context);
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), peer.port()));
    socket.set_option(tcp::no_delay(true));
    std::vector<uint8_t> out(size + 8, 'x'), in(size + 8);
    for (auto _ : state) {
        asio::write(socket, asio::buffer(out));
        asio::read(socket, asio::buffer(in));
    }
    socket.close();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_RawSocketRoundTrip)->Arg(100)->Arg(8192);

} // namespace
