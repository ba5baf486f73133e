// Base of every game-server protocol, and a script class of its own. It owns the transport of one
// server connection (a direct TCP connection, a session through the relays, or the replay of a
// recording), frames what it sends and unframes what it receives, one frame per recv(), and reports
// the connection's events through virtual operations whose base versions raise the object's Lua
// fields onConnect, onRecv and onError. Lives on the logic thread; only the relay callbacks run on the
// proxy manager's worker thread, and they do no more than post their work back to the logic thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include <boost/system/error_code.hpp>

#include <framework/luaengine/luaobject.h>

#include "declarations.h"
#include "framecodec.h"

class Protocol : public LuaObject
{
public:
    Protocol();
    ~Protocol() override;

    static ProtocolPtr create();

    void connect(std::string_view host, uint16_t port);
    void disconnect();

    bool isConnected() const;
    bool isConnecting() const;

    const ConnectionPtr& getConnection() const { return m_connection; }
    // Replaces the connection as it is: no callbacks are attached to it.
    void setConnection(const ConnectionPtr& connection);

    virtual void send(const OutputMessagePtr& message, bool raw = false);
    virtual void recv();

    void setXteaKey(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3);
    std::vector<uint32_t> getXteaKey() const;
    void generateXteaKey();
    void enableXteaEncryption() { m_codec.enableXteaEncryption(true); }
    void enabledSequencedPackets() { m_codec.enableSequencedPackets(true); }
    void enableChecksum() { m_codec.enableChecksum(true); }

    void playRecord(const PacketPlayerPtr& player);
    void setRecorder(const PacketRecorderPtr& recorder) { m_recorder = recorder; }
    // Milliseconds since the connection last received; -1 without a connected direct connection.
    int getElapsedSinceLastRead() const;

    // The two halves of a receive step.
    void internalRecvHeader(const uint8_t* bytes, uint16_t count);
    void internalRecvData(const uint8_t* bytes, uint16_t count);

    const FrameCodec& getCodec() const { return m_codec; }
    uint32_t getRelaySessionId() const { return m_relaySessionId; }
    bool isRelayed() const { return m_relaySessionId != 0; }

protected:
    virtual void onConnect();
    virtual void onRecv(const InputMessagePtr& inputMessage);
    virtual void onError(const boost::system::error_code& error);
    // Called by send after the framing, before the bytes go to the transport.
    virtual void onSend() { }
    // What send does with a message to frame, without the call through the shared pointer: for a
    // subclass whose own send is this base's. Inline, as every client message takes it. sendHook
    // runs onSend: a subclass that knows its exact type calls its own without the virtual call.
    template <typename SendHook>
    [[gnu::always_inline]] void sendFramed(OutputMessage& message, const SendHook& sendHook)
    {
        // A replay, a recording and the relays are out of line, so that the common send keeps its
        // few steps.
        if (m_player || m_recorder || isRelayed()) [[unlikely]] {
            sendOtherwise(message, false);
            return;
        }
        // The frame and the emptied message follow the same version: it is read once.
        const uint16_t clientVersion = net::getClientVersion();
        m_codec.encodeFor(message, clientVersion);
        sendHook();
        if (m_connection)
            writeToConnection(message);
        message.resetFor(clientVersion);
    }
    void sendFramed(OutputMessage& message)
    {
        sendFramed(message, [this] { onSend(); });
    }
    // Whether a message sent now goes out as a plain frame, straight to the connection (if any): no
    // replay, recording or relay, and no checksum, sequence number or encryption. Such a frame can be
    // written in place by the builder (OutputMessage::claimPlainFrame) and handed over with
    // sendPlainFrame.
    [[gnu::always_inline]] bool sendsPlainFrames() const
    {
        return !(m_player || m_recorder || isRelayed()) && m_codec.isPlainFor(net::getClientVersion());
    }
    // sendHook runs onSend, as in sendFramed.
    template <typename SendHook>
    [[gnu::always_inline]] void sendPlainFrame(const OutputMessage::PlainFrame& frame, const SendHook& sendHook)
    {
        sendHook();
        if (m_connection)
            writeToConnection(frame.bytes, frame.size);
    }

    ProtocolPtr self() { return std::static_pointer_cast<Protocol>(shared_from_this()); }
    // Changes with every connect, replay and disconnect: a handler that compares it before and after a
    // call knows whether the call ended (or replaced) the connection it was handling.
    uint32_t getTransportNumber() const { return m_transport; }

private:
    // Worker thread (relay) or logic thread (replay): both only post to the logic thread.
    void onProxyPacket(uint32_t transport, const SharedBuffer& frame);
    void onProxyError(uint32_t transport, const boost::system::error_code& error);
    void onPlayerPacket(uint32_t transport, const SharedBuffer& packet);

    void prepareInputMessage();
    // send with a replay, a recording or the relays.
    [[gnu::noinline]] void sendOtherwise(OutputMessage& message, bool raw);
    void writeToConnection(const OutputMessage& message);
    void writeToConnection(const uint8_t* frame, size_t size);
    // Whether posted or called-back work still belongs to the transport that is current.
    bool isCurrent(uint32_t transport) const { return transport == m_transport && !m_disconnected; }
    // Ends the connection when a received frame is refused or its handling fails: the stream can no
    // longer be trusted, and a connection that just stopped reading would stay open and silent.
    void failReceive(const boost::system::error_code& error);
    // Runs one step of receiving; an exception inside it ends the connection instead of leaving the
    // network poll.
    template <typename F> void guardReceive(const F& step);
    void releaseTransport();

    // Written on the logic thread, read by the relay worker before it posts.
    std::atomic<bool> m_disconnected { false };
    uint32_t m_relaySessionId { 0 };
    // Numbers each connect, replay and disconnect, so that events of an earlier transport of this
    // object (a connection replaced by a reconnect, a session ended by a disconnect) are ignored.
    uint32_t m_transport { 0 };
    PacketPlayerPtr m_player;
    PacketRecorderPtr m_recorder;
    ConnectionPtr m_connection;
    InputMessagePtr m_inputMessage;
    FrameCodec m_codec;
};
