/*
 * Reads a received message through three values: where the header starts, where the next read
 * happens and how many bytes count as message. setHeaderSize places the header so that it ends at
 * the reserve, fillBuffer copies bytes in and raises the size, and the getters then move the read
 * position forward. They go through the peeks, which check the range first and throw when the
 * message ends too early.
 */
#include "inputmessage.h"

#include <cmath>
#include <cstring>
#include <memory>

#include <framework/stdext/exception.h>
#include <framework/stdext/string.h>
#include <framework/util/crypt.h>

#include "clientversion.h"

namespace {

[[noreturn]] void throwEof()
{
    throw stdext::exception("InputMessage eof reached");
}
[[noreturn]] void throwFull()
{
    throw stdext::exception("InputMessage max buffer size reached");
}

// The size takes two bytes and the checksum or sequence four, so a two-byte inner length makes 8
// and a one-byte padding count makes 7.
uint8_t headerReserveForVersion()
{
    // The room the frame header takes in front of the body: size, checksum or sequence, and the inner
    // length (before block frames) or the padding count (with them).
    return net::getClientVersion() >= net::BlockFrameVersion ? 7 : 8;
}

} // namespace

InputMessage::InputMessage()
{
    reset();
}

InputMessagePtr InputMessage::create()
{
    return std::make_shared<InputMessage>();
}

// The client version is read again here, so a version change reaches this message at its next
// reset. Old bytes stay in the buffer; a size of zero keeps them unreadable.
void InputMessage::reset()
{
    m_headerReserve = headerReserveForVersion();
    m_headerPos = m_readPos = m_headerReserve;
    m_messageSize = 0;
}

void InputMessage::setBuffer(const std::string_view bytes)
{
    reset();
    if (m_headerReserve + bytes.size() > BufferSize)
        throwFull();
    std::memcpy(m_buffer.data() + m_readPos, bytes.data(), bytes.size());
    // The read position ends up behind the copied bytes, so eof() holds until setReadPos moves it
    // back.
    m_readPos += static_cast<uint32_t>(bytes.size());
    m_messageSize = static_cast<uint32_t>(bytes.size());
}

// Copies from the header position, so bytes already read are included.
std::string InputMessage::getBuffer() const
{
    const uint32_t size = std::min(m_messageSize, BufferSize - m_headerPos);
    return { reinterpret_cast<const char*>(m_buffer.data() + m_headerPos), size };
}

void InputMessage::skipBytes(const uint16_t count)
{
    // Skipping is not checked against the message (a script may skip to its end and beyond), only held
    // inside the buffer; every later read is checked as usual.
    m_readPos = std::min(m_readPos + count, BufferSize);
}

// The lower bound keeps getReadSize from going negative through this call.
void InputMessage::setReadPos(const uint32_t position)
{
    m_readPos = std::min(std::max(position, m_headerPos), BufferSize);
}

bool InputMessage::canRead(const uint32_t size) const
{
    // Widened to 64 bits, so a huge size cannot wrap around and pass.
    return static_cast<uint64_t>(m_readPos) + size <= BufferSize
        && static_cast<int64_t>(getReadSize()) + size <= static_cast<int64_t>(m_messageSize);
}

void InputMessage::checkRead(const uint32_t size) const
{
    if (!canRead(size))
        throwEof();
}

void InputMessage::checkWrite(const uint32_t size)
{
    if (size > BufferSize)
        throwFull();
}

template <typename T> T InputMessage::peekLittleEndian() const
{
    checkRead(sizeof(T));
    T value = 0;
    // Built byte by byte, so host byte order and alignment do not matter: 0x34, 0x12 gives 0x1234.
    // The cast before the shift gives the 64-bit case room for its upper bytes.
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(m_buffer[m_readPos + i]) << (8 * i);
    return value;
}

uint8_t InputMessage::peekU8() const
{
    return peekLittleEndian<uint8_t>();
}
uint16_t InputMessage::peekU16() const
{
    return peekLittleEndian<uint16_t>();
}
uint32_t InputMessage::peekU32() const
{
    return peekLittleEndian<uint32_t>();
}
uint64_t InputMessage::peekU64() const
{
    return peekLittleEndian<uint64_t>();
}

uint8_t InputMessage::getU8()
{
    // The peek throws before the position moves, so a failed read consumes nothing.
    const auto value = peekU8();
    m_readPos += 1;
    return value;
}

uint16_t InputMessage::getU16()
{
    const auto value = peekU16();
    m_readPos += 2;
    return value;
}

uint32_t InputMessage::getU32()
{
    const auto value = peekU32();
    m_readPos += 4;
    return value;
}

uint64_t InputMessage::getU64()
{
    const auto value = peekU64();
    m_readPos += 8;
    return value;
}

std::string InputMessage::getString()
{
    const uint16_t length = getU16();
    // The length field is already consumed if this throws.
    checkRead(length);
    std::string text(reinterpret_cast<const char*>(m_buffer.data() + m_readPos), length);
    m_readPos += length;
    return text;
}

double InputMessage::getDouble()
{
    // Sent as value * 10^precision + 0x7FFFFFFF in an unsigned 32-bit field.
    const uint8_t precision = getU8();
    const uint32_t raw = getU32();
    // With precision 2, a raw value of 0x7FFFFFFF + 150 gives 150 and so 1.5; 150 below the offset
    // wraps to -150 and gives -1.5.
    const auto value = static_cast<int32_t>(raw - 0x7FFFFFFFu);
    return static_cast<double>(value) / std::pow(10.0, precision);
}

bool InputMessage::decryptRsa(const int size)
{
    if (size < 0)
        throwEof();
    checkRead(static_cast<uint32_t>(size));
    if (!g_crypt.rsaDecrypt(m_buffer.data() + m_readPos, static_cast<size_t>(size)))
        return false;
    // The leading byte is consumed whatever its value, so reading continues at the block's second
    // byte.
    return getU8() == 0;
}

void InputMessage::setHeaderSize(const uint32_t size)
{
    if (size > m_headerReserve)
        throw stdext::exception(
            "InputMessage header of {} bytes does not fit the reserve of {}", size, m_headerReserve);
    // With a reserve of 8 and a header of 6, both positions become 2, and the body still starts at
    // 8.
    m_headerPos = m_readPos = m_headerReserve - size;
}

// The read position stays at the first copied byte, so these bytes are read next.
void InputMessage::fillBuffer(const uint8_t* bytes, const uint32_t size)
{
    if (static_cast<uint64_t>(m_readPos) + size > BufferSize
        || static_cast<uint64_t>(m_headerPos) + m_messageSize + size > BufferSize)
        throwFull();
    std::memcpy(m_buffer.data() + m_readPos, bytes, size);
    m_messageSize += size;
}

bool InputMessage::readChecksum()
{
    // Reading the field first moves the position past it, so the sum covers only what follows.
    const uint32_t received = getU32();
    const uint32_t end = std::min(m_headerPos + m_messageSize, BufferSize);
    const uint32_t size = end > m_readPos ? end - m_readPos : 0;
    const auto computed = stdext::adler32(m_buffer.data() + m_readPos, size);
    return received == computed;
}
