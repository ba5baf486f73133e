// A received game-protocol message: a fixed 64 KiB buffer that the frame codec fills, checks and strips in
// place, and that the game protocol then reads field by field. Every read is bounds-checked against both the
// buffer and the message. Used on the logic thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <framework/luaengine/luaobject.h>

#include "declarations.h"

class InputMessage : public LuaObject
{
public:
    static constexpr uint32_t BufferSize = 65536;

    InputMessage();
    ~InputMessage() override = default;

    static InputMessagePtr create();

    void reset();
    void setBuffer(std::string_view bytes);
    std::string getBuffer() const;

    void skipBytes(uint16_t count);
    // Moves the read position back or forth inside the buffer, to a position taken from getReadPos.
    void setReadPos(uint32_t position);

    uint8_t getU8();
    uint16_t getU16();
    uint32_t getU32();
    uint64_t getU64();
    std::string getString();
    double getDouble();

    uint8_t peekU8() const;
    uint16_t peekU16() const;
    uint32_t peekU32() const;
    uint64_t peekU64() const;

    // Decrypts the next size bytes in place with the RSA private key and reports whether the block opened
    // to a leading zero byte. False, with nothing consumed, when the key refuses the block.
    bool decryptRsa(int size);

    int getReadSize() const { return static_cast<int>(m_readPos) - static_cast<int>(m_headerPos); }
    int getUnreadSize() const { return static_cast<int>(m_messageSize) - getReadSize(); }
    uint16_t getMessageSize() const { return static_cast<uint16_t>(m_messageSize); }
    bool eof() const { return getReadSize() >= static_cast<int>(m_messageSize); }

    // Used by the frame codec and the protocol.
    void setHeaderSize(uint32_t size);
    void fillBuffer(const uint8_t* bytes, uint32_t size);
    bool readChecksum();
    bool canRead(uint32_t size) const;
    void checkRead(uint32_t size) const;
    static void checkWrite(uint32_t size);

    uint8_t getHeaderReserve() const { return m_headerReserve; }
    uint32_t getHeaderPos() const { return m_headerPos; }
    uint32_t getReadPos() const { return m_readPos; }
    const uint8_t* getReadBuffer() const { return m_buffer.data() + m_readPos; }

private:
    friend class FrameCodec;

    template <typename T> T peekLittleEndian() const;

    // Positions never pass BufferSize, so every byte they name lies in the buffer; they are 32-bit only so
    // that "one past the last byte" can be told apart from position 0.
    uint8_t m_headerReserve { 8 };
    uint32_t m_headerPos { 0 };
    uint32_t m_readPos { 0 };
    uint32_t m_messageSize { 0 };
    std::array<uint8_t, BufferSize> m_buffer {};
};
