// A game server for protocol tests: accepts one connection on 127.0.0.1 and runs the test's script on
// it, on a thread of its own with blocking socket calls. The frames it reads and writes are built here
// from the wire layout itself, not by the client's codec. The script's results are read after the
// server is joined.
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
#include <zlib.h>

#include <framework/net/xtea.h>

namespace nettest {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Bytes = std::vector<uint8_t>;

// One side's view of the frame layout of a connection.
struct Wire
{
    uint16_t version { 1100 };
    bool checksum { false };
    bool sequenced { false };
    bool xtea { false };
    xtea::Key key {};
    uint32_t counter { 0 };

    bool blocks() const { return version >= 1405; }
    bool wordField() const { return checksum || sequenced; }

    static void putU16(Bytes& out, const uint32_t value)
    {
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(value >> 8));
    }
    static void putU32(Bytes& out, const uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<uint8_t>(value >> shift));
    }
    static uint32_t word(const uint8_t* data)
    {
        return data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
    }

    // A whole frame, size field first. compressed only marks the sequence word: the body must already
    // be deflated.
    Bytes frame(const Bytes& body, const bool compressed = false)
    {
        Bytes inner;
        if (blocks()) {
            const size_t padding = 7 - body.size() % 8;
            inner.push_back(static_cast<uint8_t>(padding));
            inner.insert(inner.end(), body.begin(), body.end());
            inner.resize(inner.size() + padding, 0);
        } else if (xtea) {
            putU16(inner, static_cast<uint32_t>(body.size()));
            inner.insert(inner.end(), body.begin(), body.end());
            inner.resize((inner.size() + 7) / 8 * 8, 0);
        } else {
            inner = body;
        }
        if (xtea)
            xtea::encrypt(inner.data(), inner.size(), key);

        Bytes field;
        if (sequenced)
            putU32(field, counter++ | (compressed ? 0x80000000u : 0u));
        else if (checksum)
            putU32(field, static_cast<uint32_t>(adler32(1, inner.data(), static_cast<uInt>(inner.size()))));

        Bytes out;
        const size_t following = field.size() + inner.size();
        putU16(out, static_cast<uint32_t>(blocks() ? (following - 4) / 8 : following));
        out.insert(out.end(), field.begin(), field.end());
        out.insert(out.end(), inner.begin(), inner.end());
        return out;
    }

    // The bytes that follow a size field of this value.
    size_t followingBytes(const uint16_t sizeField) const { return blocks() ? sizeField * 8u + 4 : sizeField; }

    // The body of a frame (without its size field), its word field checked; throws on a mismatch.
    Bytes unframe(Bytes rest)
    {
        size_t at = 0;
        if (wordField()) {
            const uint32_t value = word(rest.data());
            at = 4;
            if (sequenced) {
                if (value != counter)
                    throw std::runtime_error(
                        "sequence " + std::to_string(value) + " where " + std::to_string(counter) + " was due");
                ++counter;
            } else if (value != adler32(1, rest.data() + 4, static_cast<uInt>(rest.size() - 4))) {
                throw std::runtime_error("bad checksum");
            }
        }
        Bytes inner(rest.begin() + static_cast<long>(at), rest.end());
        if (xtea)
            xtea::decrypt(inner.data(), inner.size(), key);
        if (blocks())
            return Bytes(inner.begin() + 1, inner.end() - inner[0]);
        if (xtea)
            return Bytes(inner.begin() + 2, inner.begin() + 2 + (inner[0] | inner[1] << 8));
        return inner;
    }
};

// Raw deflate, either each message a whole stream or all of them sync-flushed pieces of one stream.
class Deflater
{
public:
    explicit Deflater(const bool oneStream)
        : m_oneStream(oneStream)
    {
        deflateInit2(&m_stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    }
    ~Deflater() { deflateEnd(&m_stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    Bytes deflate(const Bytes& data)
    {
        Bytes out(data.size() + 64);
        m_stream.next_in = const_cast<uint8_t*>(data.data());
        m_stream.avail_in = static_cast<uInt>(data.size());
        m_stream.next_out = out.data();
        m_stream.avail_out = static_cast<uInt>(out.size());
        ::deflate(&m_stream, m_oneStream ? Z_SYNC_FLUSH : Z_FINISH);
        out.resize(out.size() - m_stream.avail_out);
        if (!m_oneStream)
            deflateReset(&m_stream);
        else
            out.resize(out.size() - 4); // the receiver adds the flush marker back
        return out;
    }

private:
    bool m_oneStream;
    z_stream m_stream {};
};

class GameServerStandIn
{
public:
    using Script = std::function<void(tcp::socket&)>;

    explicit GameServerStandIn(Script script)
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
    ~GameServerStandIn() { join(); }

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
