/*
 * Grows a message in both directions from the header reserve: adds append at the write position,
 * header fields are prepended below the header position, and both raise the message size. Header
 * fields must therefore be written from the innermost to the outermost, since the checksum, block
 * count and padding are computed from what the message holds at that moment.
 */
#include "outputmessage.h"

#include <cstring>
#include <memory>

#include <framework/stdext/exception.h>
#include <framework/stdext/string.h>
#include <framework/util/crypt.h>

#include "clientversion.h"

void OutputMessage::throwFull()
{
    throw stdext::exception("OutputMessage max buffer size reached");
}

void OutputMessage::throwStringTooLong()
{
    throw stdext::exception("string length > {}", MaxStringLength);
}

OutputMessage::OutputMessage()
{
    reset();
}

OutputMessagePtr OutputMessage::create()
{
    return std::make_shared<OutputMessage>();
}

// Bytes that do not fit throw after the reset, which leaves the message empty.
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

void OutputMessage::checkMessageRange() const
{
    if (static_cast<uint64_t>(m_headerPos) + m_messageSize > BufferSize)
        throwFull();
}

void OutputMessage::addPaddingBytes(const int count, const uint8_t byte)
{
    // Must come before the casts, which would turn a negative count into a huge unsigned one.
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
    // The block is the last key-size bytes before the write position, so the builder must have
    // filled it completely by now.
    if (!g_crypt.rsaEncrypt(m_buffer.data() + m_writePos - size, static_cast<size_t>(size)))
        throw stdext::exception("rsa encryption failed");
}

void OutputMessage::writeChecksum()
{
    checkMessageRange();
    // Summed before the field is prepended, so the checksum does not cover itself.
    const auto checksum = stdext::adler32(m_buffer.data() + m_headerPos, m_messageSize);
    prependLittleEndian(checksum);
}

void OutputMessage::writeSequence(const uint32_t sequence)
{
    prependLittleEndian(sequence);
}

void OutputMessage::writeBlockCount()
{
    // Leaves out four bytes already in the message: a size of 28 gives (28 - 4) / 8 = 3 blocks.
    prependLittleEndian(static_cast<uint16_t>(m_messageSize >= 4 ? (m_messageSize - 4) / 8 : 0));
}

void OutputMessage::writePaddingAmount()
{
    // Count byte, body and zero padding together fill whole 8-byte blocks.
    const uint8_t padding = static_cast<uint8_t>(7 - (m_messageSize % 8));
    // For a body of 10 bytes the padding is 7 - 2 = 5, and 1 + 10 + 5 = 16. Room at both ends is
    // checked before the zeros are added, so a failure leaves the message unchanged.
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
