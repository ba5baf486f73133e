#include "protocol.h"

#include <random>

#include <boost/asio/post.hpp>

#include <framework/core/logger.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/time.h>

#include "clientversion.h"
#include "connection.h"
#include "inputmessage.h"
#include "outputmessage.h"
#include "packetplayer.h"
#include "packetrecorder.h"
#include "protocolerror.h"
#include "proxymanager.h"

namespace {

constexpr uint16_t SizeFieldBytes = 2;
constexpr uint8_t LineFeed = 10;

// The reference that a relay session's callbacks keep on their protocol. The session lets go of its
// callbacks on the relay worker thread; the protocol (a script object) must not end there, so the last
// reference is handed back to the logic thread and released in its network poll.
class LogicThreadHold
{
public:
    explicit LogicThreadHold(ProtocolPtr protocol)
        : m_protocol(std::move(protocol))
    { }
    ~LogicThreadHold()
    {
        asio::post(Connection::getService(), [protocol = std::move(m_protocol)] {});
    }
    LogicThreadHold(const LogicThreadHold&) = delete;
    LogicThreadHold& operator=(const LogicThreadHold&) = delete;

    const ProtocolPtr& get() const { return m_protocol; }

private:
    ProtocolPtr m_protocol;
};

bool goesThroughRelays(const std::string_view host)
{
    if (host == "proxy" || host == "0.0.0.0")
        return true;
    return host == "127.0.0.1" && g_proxy.isActive();
}

} // namespace

Protocol::Protocol()
    : m_inputMessage(InputMessage::create())
{ }

Protocol::~Protocol()
{
    m_disconnected = true;
    releaseTransport();
}

ProtocolPtr Protocol::create()
{
    return std::make_shared<Protocol>();
}

void Protocol::connect(const std::string_view host, const uint16_t port)
{
    // Whatever this object was connected to before is ended first: a connection left open would keep
    // its pending read and its time-outs, and could still end the session that replaces it.
    releaseTransport();
    m_disconnected = false;
    const uint32_t transport = ++m_transport;

    if (goesThroughRelays(host)) {
        const auto hold = std::make_shared<LogicThreadHold>(self());
        m_relaySessionId = g_proxy.addSession(
            port, [hold, transport](const SharedBuffer& frame) { hold->get()->onProxyPacket(transport, frame); },
            [hold, transport](const boost::system::error_code& error) { hold->get()->onProxyError(transport, error); });
        guardReceive([this] { onConnect(); });
        return;
    }

    const std::weak_ptr<Protocol> weak = self();
    m_connection = std::make_shared<Connection>();
    m_connection->setErrorCallback([weak, transport](const boost::system::error_code& error) {
        const auto protocol = weak.lock();
        if (protocol && protocol->isCurrent(transport))
            protocol->guardReceive([&] { protocol->onError(error); });
    });
    m_connection->connect(host, port, [weak, transport] {
        const auto protocol = weak.lock();
        if (protocol && protocol->isCurrent(transport))
            protocol->guardReceive([&] { protocol->onConnect(); });
    });
}

void Protocol::disconnect()
{
    m_disconnected = true;
    ++m_transport;
    releaseTransport();
}

void Protocol::releaseTransport()
{
    if (isRelayed())
        g_proxy.removeSession(m_relaySessionId);
    if (m_connection) {
        m_connection->close();
        m_connection.reset();
    }
    // The player's callbacks hold this protocol; letting go of it here ends that cycle with the replay.
    m_player.reset();
}

bool Protocol::isConnected() const
{
    if (isRelayed())
        return !m_disconnected;
    return m_connection && m_connection->isConnected();
}

bool Protocol::isConnecting() const
{
    if (isRelayed())
        return false;
    return m_connection && m_connection->isConnecting();
}

void Protocol::setConnection(const ConnectionPtr& connection)
{
    // Events of the connection it replaces no longer concern this protocol.
    ++m_transport;
    m_connection = connection;
}

void Protocol::send(const OutputMessagePtr& message, const bool raw)
{
    if (!message)
        throw stdext::exception("Protocol::send: no message to send");

    if (!raw) {
        sendFramed(*message);
        return;
    }
    if (m_player || m_recorder || isRelayed()) [[unlikely]] {
        sendOtherwise(*message, raw);
        return;
    }
    onSend();
    if (m_connection)
        writeToConnection(*message);
    message->reset();
}

void Protocol::writeToConnection(const OutputMessage& message)
{
    writeToConnection(message.getHeaderBuffer(), message.getMessageSize());
}

void Protocol::writeToConnection(const uint8_t* frame, const size_t size)
{
    m_connection->write(frame, size);
}

void Protocol::sendOtherwise(OutputMessage& message, const bool raw)
{
    if (m_player) {
        m_player->onOutputPacket(message);
        return;
    }
    if (m_recorder)
        m_recorder->addOutputPacket(message, raw);
    if (!raw)
        m_codec.encode(message);
    onSend();

    if (isRelayed()) {
        const uint8_t* frame = message.getHeaderBuffer();
        g_proxy.send(
            m_relaySessionId, std::make_shared<const std::vector<uint8_t>>(frame, frame + message.getMessageSize()));
    } else if (m_connection) {
        m_connection->write(message.getHeaderBuffer(), message.getMessageSize());
    }
    message.reset();
}

void Protocol::recv()
{
    if (isRelayed())
        return;
    prepareInputMessage();
    if (!m_connection)
        return;
    const std::weak_ptr<Protocol> weak = self();
    m_connection->read(SizeFieldBytes, [weak, transport = m_transport](uint8_t* bytes, const uint16_t count) {
        const auto protocol = weak.lock();
        if (protocol && protocol->isCurrent(transport))
            protocol->guardReceive([&] { protocol->internalRecvHeader(bytes, count); });
    });
}

void Protocol::prepareInputMessage()
{
    m_inputMessage->reset();
    m_inputMessage->setHeaderSize(m_codec.getHeaderSize());
}

void Protocol::internalRecvHeader(const uint8_t* bytes, const uint16_t count)
{
    if (count != SizeFieldBytes) {
        failReceive(net::makeProtocolError(FrameStatus::Truncated));
        return;
    }
    uint32_t bodySize = 0;
    const FrameStatus status = m_codec.readSize(*m_inputMessage, bytes, bodySize);
    if (status != FrameStatus::Ok) {
        failReceive(net::makeProtocolError(status));
        return;
    }
    if (!m_connection)
        return;
    const std::weak_ptr<Protocol> weak = self();
    m_connection->read(
        static_cast<uint16_t>(bodySize), [weak, transport = m_transport](uint8_t* body, const uint16_t size) {
            const auto protocol = weak.lock();
            if (protocol && protocol->isCurrent(transport))
                protocol->guardReceive([&] { protocol->internalRecvData(body, size); });
        });
}

void Protocol::internalRecvData(const uint8_t* bytes, const uint16_t count)
{
    if (!isConnected()) {
        g_logger.traceError("received data while disconnected");
        return;
    }
    const FrameStatus status = m_codec.readBody(*m_inputMessage, bytes, count);
    if (status != FrameStatus::Ok) {
        failReceive(net::makeProtocolError(status));
        return;
    }
    if (m_recorder)
        m_recorder->addInputPacket(*m_inputMessage);
    onRecv(m_inputMessage);
}

void Protocol::onProxyPacket(const uint32_t transport, const SharedBuffer& frame)
{
    // Relay worker thread: nothing here but the flag and the post.
    if (m_disconnected)
        return;
    asio::post(Connection::getService(), [protocol = self(), transport, frame] {
        if (!protocol->isCurrent(transport))
            return;
        protocol->guardReceive([&] {
            if (frame->size() < SizeFieldBytes || frame->size() - SizeFieldBytes > UINT16_MAX) {
                g_logger.traceError(fmt::format("relayed frame of {} bytes", frame->size()));
                protocol->failReceive(net::makeProtocolError(net::ProtocolError::InvalidRelayFrame));
                return;
            }
            // The relay delivers whole frames: the size field is read past, not used.
            protocol->prepareInputMessage();
            protocol->m_inputMessage->fillBuffer(frame->data(), SizeFieldBytes);
            protocol->m_inputMessage->getU16();
            protocol->internalRecvData(
                frame->data() + SizeFieldBytes, static_cast<uint16_t>(frame->size() - SizeFieldBytes));
        });
    });
}

void Protocol::onProxyError(const uint32_t transport, const boost::system::error_code& error)
{
    // Relay worker thread, or the logic thread for a replay.
    if (m_disconnected)
        return;
    asio::post(Connection::getService(), [protocol = self(), transport, error] {
        if (!protocol->isCurrent(transport))
            return;
        protocol->m_disconnected = true;
        protocol->guardReceive([&] { protocol->onError(error); });
    });
}

void Protocol::playRecord(const PacketPlayerPtr& player)
{
    if (!player)
        throw stdext::exception("Protocol::playRecord: no recording to play");
    releaseTransport();
    m_disconnected = false;
    const uint32_t transport = ++m_transport;
    m_player = player;
    const auto protocol = self();
    player->start([protocol, transport](const SharedBuffer& packet) { protocol->onPlayerPacket(transport, packet); },
        [protocol, transport](const boost::system::error_code& error) { protocol->onProxyError(transport, error); });
    guardReceive([this] { onConnect(); });
}

void Protocol::onPlayerPacket(const uint32_t transport, const SharedBuffer& packet)
{
    if (m_disconnected)
        return;
    asio::post(Connection::getService(), [protocol = self(), transport, packet] {
        if (!protocol->isCurrent(transport))
            return;
        protocol->guardReceive([&] {
            // A recorded message is a decoded body: it goes to the handler as it is.
            const auto& message = protocol->m_inputMessage;
            message->reset();
            message->setHeaderSize(0);
            message->fillBuffer(packet->data(), static_cast<uint32_t>(packet->size()));
            protocol->onRecv(message);
        });
    });
}

int Protocol::getElapsedSinceLastRead() const
{
    if (!m_connection || !m_connection->isConnected())
        return -1;
    return static_cast<int>((stdext::micros() - m_connection->getLastReadTime()) / 1000);
}

void Protocol::setXteaKey(const uint32_t k0, const uint32_t k1, const uint32_t k2, const uint32_t k3)
{
    m_codec.setXteaKey({ k0, k1, k2, k3 });
}

std::vector<uint32_t> Protocol::getXteaKey() const
{
    const auto& key = m_codec.getXteaKey();
    return { key.begin(), key.end() };
}

void Protocol::generateXteaKey()
{
    // The key protects the session: it comes from the system's entropy source, never a seeded generator.
    std::random_device device;
    xtea::Key key;
    for (auto& word : key)
        word = device();
    m_codec.setXteaKey(key);
}

void Protocol::onConnect()
{
    if (net::getClientVersion() >= net::SequencedPacketsVersion) {
        const auto message = OutputMessage::create();
        message->addBytes(net::getWorldName());
        message->addU8(LineFeed);
        send(message, true);
        m_codec.enableSequencedPackets(true);
    }
    callLuaField("onConnect");
}

void Protocol::onRecv(const InputMessagePtr& inputMessage)
{
    callLuaField("onRecv", inputMessage);
}

void Protocol::onError(const boost::system::error_code& error)
{
    callLuaField("onError", error.message(), error.value());
    disconnect();
}

void Protocol::failReceive(const boost::system::error_code& error)
{
    if (m_disconnected)
        return;
    const uint32_t transport = m_transport;
    onError(error);
    // A derived protocol may report the error without ending the connection; it must end anyway, unless
    // the handler has already moved on to a new one.
    if (transport == m_transport && !m_disconnected)
        disconnect();
}

template <typename F> void Protocol::guardReceive(const F& step)
{
    try {
        step();
        return;
    } catch (const std::exception& e) {
        g_logger.error("Protocol: a network event could not be handled: {}", e.what());
    }
    try {
        // A transport that already counts as ended (a relay or replay error being reported) is only
        // ended for good; anything else is reported first.
        if (m_disconnected)
            disconnect();
        else
            failReceive(net::makeProtocolError(net::ProtocolError::HandlerFailed));
    } catch (const std::exception& e) {
        g_logger.error("Protocol: reporting a failed network event failed too: {}", e.what());
        disconnect();
    }
}
