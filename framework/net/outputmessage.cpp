#include "outputmessage.h"

#include <cstring>
#include <memory>

#include <framework/stdext/exception.h>
#include <framework/stdext/string.h>
#include <framework/util/crypt.h>

#include "clientversion.h"

namespace {

[[noreturn]] void throwFull()
{
    throw stdext::exception("OutputMessage max buffer size reached");
}

} // namespace

OutputMessage::OutputMessage()
{
    reset();
}

OutputMessagePtr OutputMessage::create()
{
    return std::make_shared<OutputMessage>();
}

void OutputMessage::reset()
{
    m_headerReserve = net::getClientVersion() >= net::BlockFrameVersion ? 7 : 8;
    m_headerPos = m_writePos = m_headerReserve;
    m_messageSize = 0;
}

void OutputMessage::setBuffer(const std::string_view bytes)
{
    reset();
    addBytes(bytes);
}

std::string OutputMessage::getBuffer() const
{
    checkMessageRange();
    return { reinterpret_cast<const char*>(m_buffer.data() + m_headerPos), m_messageSize };
}

bool OutputMessage::canWrite(const uint32_t size) const
{
    return static_cast<uint64_t>(m_writePos) + size <= BufferSize;
}

void OutputMessage::checkWrite(const uint32_t size) const
{
    if (!canWrite(size))
        throwFull();
}

void OutputMessage::checkMessageRange() const
{
    if (static_cast<uint64_t>(m_headerPos) + m_messageSize > BufferSize)
        throwFull();
}

template <typename T> void OutputMessage::addLittleEndian(const T value)
{
    checkWrite(sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        m_buffer[m_writePos + i] = static_cast<uint8_t>(value >> (8 * i));
    m_writePos += sizeof(T);
    m_messageSize += sizeof(T);
}

template <typename T> void OutputMessage::prependLittleEndian(const T value)
{
    if (m_headerPos < sizeof(T))
        throwFull();
    m_headerPos -= sizeof(T);
    for (size_t i = 0; i < sizeof(T); ++i)
        m_buffer[m_headerPos + i] = static_cast<uint8_t>(value >> (8 * i));
    m_messageSize += sizeof(T);
}

// Checked too: with 16-bit positions one byte at 65535 always fitted, but the position after it would
// wrap to the start of the buffer.
void OutputMessage::addU8(const uint8_t value)
{
    addLittleEndian(value);
}
void OutputMessage::addU16(const uint16_t value)
{
    addLittleEndian(value);
}
void OutputMessage::addU32(const uint32_t value)
{
    addLittleEndian(value);
}
void OutputMessage::addU64(const uint64_t value)
{
    addLittleEndian(value);
}

void OutputMessage::addString(const std::string_view text)
{
    if (text.size() > MaxStringLength)
        throw stdext::exception("string length > {}", MaxStringLength);
    checkWrite(static_cast<uint32_t>(2 + text.size()));
    addU16(static_cast<uint16_t>(text.size()));
    addBytes(text);
}

void OutputMessage::addBytes(const std::string_view bytes)
{
    if (bytes.size() > BufferSize)
        throwFull();
    checkWrite(static_cast<uint32_t>(bytes.size()));
    std::memcpy(m_buffer.data() + m_writePos, bytes.data(), bytes.size());
    m_writePos += static_cast<uint32_t>(bytes.size());
    m_messageSize += static_cast<uint32_t>(bytes.size());
}

void OutputMessage::addPaddingBytes(const int count, const uint8_t byte)
{
    if (count <= 0)
        return;
    checkWrite(static_cast<uint32_t>(count));
    std::memset(m_buffer.data() + m_writePos, byte, static_cast<size_t>(count));
    m_writePos += static_cast<uint32_t>(count);
    m_messageSize += static_cast<uint32_t>(count);
}

void OutputMessage::encryptRsa()
{
    const int size = g_crypt.rsaGetSize();
    // The block must lie within the message: a write position moved by hand before it, or beyond the
    // buffer, is refused like a short message.
    if (m_messageSize < static_cast<uint32_t>(size) || m_writePos > BufferSize
        || m_writePos < m_headerPos + static_cast<uint32_t>(size))
        throw stdext::exception("insufficient bytes in buffer to encrypt");
    if (!g_crypt.rsaEncrypt(m_buffer.data() + m_writePos - size, static_cast<size_t>(size)))
        throw stdext::exception("rsa encryption failed");
}

void OutputMessage::writeChecksum()
{
    checkMessageRange();
    const auto checksum = stdext::adler32(m_buffer.data() + m_headerPos, m_messageSize);
    prependLittleEndian(checksum);
}

void OutputMessage::writeSequence(const uint32_t sequence)
{
    prependLittleEndian(sequence);
}

void OutputMessage::writeMessageSize()
{
    prependLittleEndian(static_cast<uint16_t>(m_messageSize));
}

void OutputMessage::writeBlockCount()
{
    prependLittleEndian(static_cast<uint16_t>(m_messageSize >= 4 ? (m_messageSize - 4) / 8 : 0));
}

void OutputMessage::writePaddingAmount()
{
    // Count byte, body and zero padding together fill whole 8-byte blocks.
    const uint8_t padding = static_cast<uint8_t>(7 - (m_messageSize % 8));
    if (padding > 0) {
        checkWrite(padding);
        if (m_headerPos < 1)
            throwFull();
        addPaddingBytes(padding, 0);
    }
    writeHeaderU8(padding);
}

void OutputMessage::writeHeaderU8(const uint8_t value)
{
    prependLittleEndian(value);
}

void OutputMessage::writeHeaderU16(const uint16_t value)
{
    prependLittleEndian(value);
}
