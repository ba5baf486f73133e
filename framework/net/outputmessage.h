// A game-protocol message being built: a fixed 64 KiB buffer filled by typed writers behind a header
// reserve, into which the frame codec then prepends the frame header, so that the finished frame is one
// contiguous run of bytes. Every add is bounds-checked; a builder that knows its whole size checks it
// once with reserve and writes the fields with the unchecked put writers. Used on the logic thread.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <framework/luaengine/luaobject.h>
#include <framework/net/clientversion.h>

#include "declarations.h"

class OutputMessage : public LuaObject
{
public:
    static constexpr uint32_t BufferSize = 65536;
    static constexpr uint32_t MaxStringLength = 65536;

    OutputMessage();
    ~OutputMessage() override = default;

    static OutputMessagePtr create();

    // Empties the message; the header reserve follows the client version's frame layout.
    void reset() { resetFor(net::getClientVersion()); }
    // The same, with the client version the caller read.
    void resetFor(const uint16_t clientVersion)
    {
        m_headerReserve = clientVersion >= net::BlockFrameVersion ? 7 : 8;
        m_headerPos = m_writePos = m_headerReserve;
        m_messageSize = 0;
    }
    void setBuffer(std::string_view bytes);
    std::string getBuffer() const;

    // The writers are inline: every client message is a handful of them.
    void addU8(const uint8_t value) { addLittleEndian(value); }
    void addU16(const uint16_t value) { addLittleEndian(value); }
    void addU32(const uint32_t value) { addLittleEndian(value); }
    void addU64(const uint64_t value) { addLittleEndian(value); }
    void addString(std::string_view text);
    void addBytes(std::string_view bytes);
    void addPaddingBytes(int count, uint8_t byte = 0);

    // Encrypts in place, with the RSA public key, the block of key-size bytes that ends at the write position.
    void encryptRsa();

    uint16_t getMessageSize() const { return static_cast<uint16_t>(m_messageSize); }
    void setMessageSize(uint16_t size) { m_messageSize = size; }
    uint16_t getWritePos() const { return static_cast<uint16_t>(m_writePos); }
    void setWritePos(uint16_t position) { m_writePos = position; }

    // Header fields, each prepended in front of the header position; used by the frame codec.
    void writeChecksum();
    void writeSequence(uint32_t sequence);
    [[gnu::always_inline]] void writeMessageSize() { prependLittleEndian(static_cast<uint16_t>(m_messageSize)); }
    void writeBlockCount();
    void writePaddingAmount();
    void writeHeaderU8(uint8_t value);
    void writeHeaderU16(uint16_t value);

    // The next bytes of the message, claimed at once by a builder that knows their number: the
    // fields go through a cursor of its own, with no check and no update of the message per field
    // (a byte written through the buffer makes the compiler read the positions again).
    class Span
    {
    public:
        void addU8(const uint8_t value) { *m_at++ = value; }
        void addU16(const uint16_t value)
        {
            m_at[0] = static_cast<uint8_t>(value);
            m_at[1] = static_cast<uint8_t>(value >> 8);
            m_at += 2;
        }
        // At most MaxStringLength bytes (stringSize checked it), after their 16-bit length.
        void addString(const std::string_view text)
        {
            addU16(static_cast<uint16_t>(text.size()));
            if (text.empty())
                return; // an empty view may have no data pointer at all
            std::memcpy(m_at, text.data(), text.size());
            m_at += text.size();
        }

    private:
        friend class OutputMessage;
        explicit Span(uint8_t* at)
            : m_at(at)
        { }
        uint8_t* m_at;
    };
    // A whole plain frame written in one go into an empty message's buffer, for a sender that hands
    // it to the transport at once: the size field, then the body's bodySize bytes through the span,
    // which must be filled exactly. The message's positions are neither moved nor read back (it stays
    // empty), so that a message costs no stores to them and no loads of what was just stored.
    struct PlainFrame
    {
        Span body;
        const uint8_t* bytes;
        size_t size;
    };
    // Throws as the writers do when the body does not fit.
    [[gnu::always_inline]] PlainFrame claimPlainFrame(const size_t bodySize)
    {
        if (bodySize > BufferSize - m_headerReserve)
            throwFull();
        uint8_t* frame = m_buffer.data() + m_headerReserve - 2;
        frame[0] = static_cast<uint8_t>(bodySize);
        frame[1] = static_cast<uint8_t>(bodySize >> 8);
        return { Span(frame + 2), frame, bodySize + 2 };
    }

    // Throws as the writers do when size more bytes do not fit; the span must be filled exactly.
    Span claim(const size_t size)
    {
        if (size > BufferSize || !canWrite(static_cast<uint32_t>(size)))
            throwFull();
        uint8_t* at = m_buffer.data() + m_writePos;
        m_writePos += static_cast<uint32_t>(size);
        m_messageSize += static_cast<uint32_t>(size);
        return Span(at);
    }
    // The room a string takes with its length field; throws as addString does for one too long.
    static size_t stringSize(const std::string_view text)
    {
        if (text.size() > MaxStringLength)
            throwStringTooLong();
        return 2 + text.size();
    }

    bool canWrite(const uint32_t size) const { return static_cast<uint64_t>(m_writePos) + size <= BufferSize; }
    void checkWrite(const uint32_t size) const
    {
        if (!canWrite(size))
            throwFull();
    }

    uint8_t getHeaderReserve() const { return m_headerReserve; }
    uint32_t getHeaderPos() const { return m_headerPos; }
    // The frame as it goes to the socket: from the header position for the message size.
    const uint8_t* getHeaderBuffer() const { return m_buffer.data() + m_headerPos; }

private:
    friend class FrameCodec;

    [[noreturn]] static void throwFull();
    [[noreturn]] static void throwStringTooLong();

    // A single byte is checked too: with 16-bit positions one at 65535 always fitted, but the
    // position after it would wrap to the start of the buffer.
    template <typename T> void addLittleEndian(const T value)
    {
        checkWrite(sizeof(T));
        // The positions move first: the bytes written after them cannot make them be read again.
        uint8_t* at = m_buffer.data() + m_writePos;
        m_writePos += sizeof(T);
        m_messageSize += sizeof(T);
        for (size_t i = 0; i < sizeof(T); ++i)
            at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    template <typename T> [[gnu::always_inline]] void prependLittleEndian(const T value)
    {
        if (m_headerPos < sizeof(T))
            throwFull();
        m_headerPos -= sizeof(T);
        m_messageSize += sizeof(T);
        uint8_t* at = m_buffer.data() + m_headerPos;
        for (size_t i = 0; i < sizeof(T); ++i)
            at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    // The message bytes must lie inside the buffer; the unchecked setters can claim otherwise.
    void checkMessageRange() const;

    uint8_t m_headerReserve { 8 };
    // The write position and the size are apart on purpose: side by side, the compiler updates them
    // as one 8-byte pair after 4-byte stores to each, which stalls every write.
    uint32_t m_writePos { 0 };
    uint32_t m_headerPos { 0 };
    uint32_t m_messageSize { 0 };
    std::array<uint8_t, BufferSize> m_buffer {};
};

inline void OutputMessage::addString(const std::string_view text)
{
    if (text.size() > MaxStringLength)
        throwStringTooLong();
    checkWrite(static_cast<uint32_t>(2 + text.size()));
    addU16(static_cast<uint16_t>(text.size()));
    addBytes(text);
}

inline void OutputMessage::addBytes(const std::string_view bytes)
{
    if (bytes.size() > BufferSize)
        throwFull();
    if (bytes.empty())
        return; // an empty view may have no data pointer at all
    checkWrite(static_cast<uint32_t>(bytes.size()));
    std::memcpy(m_buffer.data() + m_writePos, bytes.data(), bytes.size());
    m_writePos += static_cast<uint32_t>(bytes.size());
    m_messageSize += static_cast<uint32_t>(bytes.size());
}
