// A game-protocol message being built: a fixed 64 KiB buffer filled by typed writers behind a header
// reserve, into which the frame codec then prepends the frame header, so that the finished frame is one
// contiguous run of bytes. Every write is bounds-checked. Used on the logic thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <framework/luaengine/luaobject.h>

#include "declarations.h"

class OutputMessage : public LuaObject
{
public:
    static constexpr uint32_t BufferSize = 65536;
    static constexpr uint32_t MaxStringLength = 65536;

    OutputMessage();
    ~OutputMessage() override = default;

    static OutputMessagePtr create();

    void reset();
    void setBuffer(std::string_view bytes);
    std::string getBuffer() const;

    void addU8(uint8_t value);
    void addU16(uint16_t value);
    void addU32(uint32_t value);
    void addU64(uint64_t value);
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
    void writeMessageSize();
    void writeBlockCount();
    void writePaddingAmount();
    void writeHeaderU8(uint8_t value);
    void writeHeaderU16(uint16_t value);

    bool canWrite(uint32_t size) const;
    void checkWrite(uint32_t size) const;

    uint8_t getHeaderReserve() const { return m_headerReserve; }
    uint32_t getHeaderPos() const { return m_headerPos; }
    // The frame as it goes to the socket: from the header position for the message size.
    const uint8_t* getHeaderBuffer() const { return m_buffer.data() + m_headerPos; }

private:
    friend class FrameCodec;

    template <typename T> void addLittleEndian(T value);
    template <typename T> void prependLittleEndian(T value);
    // The message bytes must lie inside the buffer; the unchecked setters can claim otherwise.
    void checkMessageRange() const;

    uint8_t m_headerReserve { 8 };
    uint32_t m_headerPos { 0 };
    uint32_t m_writePos { 0 };
    uint32_t m_messageSize { 0 };
    std::array<uint8_t, BufferSize> m_buffer {};
};
