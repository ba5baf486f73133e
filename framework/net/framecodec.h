// The game protocol's frame layer: turns a built OutputMessage into a frame in place (padding count, XTEA,
// sequence number or Adler-32 checksum, size field) and a received frame in an InputMessage back into a
// message body (size check, checksum or sequence word, XTEA, raw-deflate inflation). The layout follows
// the client version; which steps apply follows the protocol's three flags. One codec per protocol object,
// used on the logic thread.
//
// A received frame that fails any check is logged and refused with a status other than Ok; the caller
// must drop it and end the connection, since the stream can no longer be trusted to be in step.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "clientversion.h"
#include "declarations.h"
#include "outputmessage.h"
#include "xtea.h"

struct z_stream_s;

enum class FrameStatus : uint8_t
{
    Ok,
    InvalidSize, // the size field names no body, or one that cannot fit the buffer
    Truncated, // fewer (or more) bytes than the size field names were handed in
    InvalidChecksum, // the Adler-32 field does not match the bytes that follow it
    DecryptFailed, // not whole XTEA blocks, or the inner length or padding count lies
    DecompressFailed, // the deflate data is broken or inflates past the buffer
    Malformed, // a field runs past the end of the frame
};

std::string_view frameStatusText(FrameStatus status);

class FrameCodec
{
public:
    // What a compressed message may inflate to at most: the size of the shared output buffer.
    static constexpr uint32_t InflateBufferSize = 65536;

    enum InflateMode : uint8_t
    {
        InflateUnknown = 0,
        InflateWholeStreams = 1, // every compressed message is a complete raw deflate stream
        InflateOneStream = 2, // all compressed messages are sync-flushed pieces of one stream
    };

    FrameCodec();
    ~FrameCodec();
    FrameCodec(const FrameCodec&) = delete;
    FrameCodec& operator=(const FrameCodec&) = delete;

    void enableChecksum(bool on) { m_checksum = on; }
    void enableSequencedPackets(bool on) { m_sequenced = on; }
    void enableXteaEncryption(bool on) { m_xtea = on; }
    void setXteaKey(const xtea::Key& key) { m_xteaKey = key; }
    bool isChecksumEnabled() const { return m_checksum; }
    bool isSequencedPacketsEnabled() const { return m_sequenced; }
    bool isXteaEncryptionEnabled() const { return m_xtea; }
    const xtea::Key& getXteaKey() const { return m_xteaKey; }
    uint32_t getPacketCounter() const { return m_packetCounter; }
    uint8_t getInflateMode() const { return m_inflateMode; }

    // Sending: frames the message in place. Throws stdext::exception ("OutputMessage max buffer size
    // reached") when the padding does not fit; the packet counter then stays as it was.
    void encode(OutputMessage& message) { encodeFor(message, net::getClientVersion()); }
    // The same, with the client version the caller read.
    [[gnu::always_inline]] void encodeFor(OutputMessage& message, const uint16_t clientVersion)
    {
        // A plain frame is only its size field, and most sessions send plain frames: that case stays
        // inline, the other layouts are framed out of line.
        if (isPlainFor(clientVersion))
            message.writeMessageSize();
        else
            encodeFramed(message);
    }
    // Whether a message goes out as a plain frame: its size field, then the body as it is.
    bool isPlainFor(const uint16_t clientVersion) const
    {
        return !(m_xtea || m_sequenced || m_checksum) && clientVersion < net::BlockFrameVersion;
    }
    void xteaEncrypt(OutputMessage& message) const;

    // Receiving, in the two steps in which the bytes arrive.
    // 1. Header bytes in front of the body, then the 2-byte size field: on Ok, bodySize is how many bytes
    //    to read next.
    uint32_t getHeaderSize() const;
    FrameStatus readSize(InputMessage& message, const uint8_t* sizeField, uint32_t& bodySize) const;
    // 2. The body: on Ok the message's unread bytes are the decoded message.
    FrameStatus readBody(InputMessage& message, const uint8_t* body, uint32_t size);
    // Both steps over one whole frame held in memory.
    FrameStatus decode(InputMessage& message, std::span<const uint8_t> frame);

    bool xteaDecrypt(InputMessage& message) const;

private:
    void encodeFramed(OutputMessage& message);
    bool stripBlockPadding(InputMessage& message, uint32_t available) const;
    FrameStatus inflate(InputMessage& message);
    FrameStatus inflateOneStream(InputMessage& message, uint8_t* output);
    FrameStatus deliverInflated(InputMessage& message, const uint8_t* output, uint32_t size);

    bool m_checksum { false };
    bool m_sequenced { false };
    bool m_xtea { false };
    xtea::Key m_xteaKey {};
    uint32_t m_packetCounter { 0 };
    uint8_t m_inflateMode { InflateUnknown };
    std::unique_ptr<z_stream_s> m_zstream;
};
