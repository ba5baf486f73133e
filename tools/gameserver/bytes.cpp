/*
 * Turns protocol values into little-endian bytes and back. The writer's numbers go through add,
 * which appends the low byte first; the reader's go through need, which throws WireError before
 * anything past the end is touched, and then move m_position on, peekU16 excepted. A reader keeps
 * a reference to its buffer, so the buffer must outlive it.
 */
#include "bytes.h"

#include <cmath>

#include <fmt/format.h>

namespace gameserver {

void ByteWriter::add(const uint64_t value, const int count)
{
    for (int i = 0; i < count; ++i)
        m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void ByteWriter::addString(const std::string_view text)
{
    // 65535 bytes is the longest text. The check runs before anything is appended, so a refused
    // string leaves the buffer unchanged.
    if (text.size() > UINT16_MAX)
        throw WireError("a string longer than its 16-bit length");
    addU16(text.size());
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
}

void ByteWriter::addPosition(const Position& position)
{
    addU16(static_cast<uint16_t>(position.x));
    addU16(static_cast<uint16_t>(position.y));
    addU8(static_cast<uint8_t>(position.z));
}

void ByteWriter::addDouble(const double value, const uint8_t precision)
{
    // The offset makes room for negative values: 1.5 at precision 2 becomes 150 + 2147483647 =
    // 2147483797, and -1.5 becomes 2147483497. getDouble undoes this, with only the digits the
    // precision kept.
    const double scaled = std::round(value * std::pow(10.0, precision)) + 0x7FFFFFFF;
    if (scaled < 0 || scaled > UINT32_MAX)
        throw WireError(fmt::format("{} does not fit the protocol's double at precision {}", value, precision));
    addU8(precision);
    addU32(static_cast<uint32_t>(scaled));
}

void ByteReader::need(const size_t count) const
{
    if (remaining() < count)
        throw WireError(
            fmt::format("read of {} bytes at {} past the end of a {}-byte body", count, m_position, m_bytes.size()));
}

uint64_t ByteReader::get(const int count)
{
    // Checked before the loop, so a failed read leaves m_position where it was.
    need(count);
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= uint64_t { m_bytes[m_position + i] } << (8 * i);
    m_position += count;
    return value;
}

uint16_t ByteReader::peekU16() const
{
    need(2);
    return static_cast<uint16_t>(m_bytes[m_position] | m_bytes[m_position + 1] << 8);
}

std::string ByteReader::getString()
{
    const uint16_t length = getU16();
    // The length is already consumed here, so when the text is cut short the reader stays just
    // past the two length bytes.
    need(length);
    std::string text(
        m_bytes.begin() + static_cast<long>(m_position), m_bytes.begin() + static_cast<long>(m_position + length));
    m_position += length;
    return text;
}

Bytes ByteReader::getBytes(const size_t count)
{
    need(count);
    Bytes out(m_bytes.begin() + static_cast<long>(m_position), m_bytes.begin() + static_cast<long>(m_position + count));
    m_position += count;
    return out;
}

Position ByteReader::getPosition()
{
    Position position;
    position.x = getU16();
    position.y = getU16();
    position.z = getU8();
    return position;
}

double ByteReader::getDouble()
{
    const uint8_t precision = getU8();
    const uint32_t raw = getU32();
    return (static_cast<double>(raw) - 0x7FFFFFFF) / std::pow(10.0, precision);
}

std::string hex(const Bytes& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const uint8_t byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

Bytes fromHex(const std::string_view text)
{
    Bytes out;
    // The high digit waiting for its low one, or -1 for none. Blanks leave it alone, so "1f" and
    // "1 f" both give 0x1F.
    int pending = -1;
    for (const char c : text) {
        if (c == ' ')
            continue;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            throw WireError(fmt::format("'{}' is not a hexadecimal digit", c));
        if (pending < 0) {
            pending = digit;
        } else {
            out.push_back(static_cast<uint8_t>(pending << 4 | digit));
            pending = -1;
        }
    }
    if (pending >= 0)
        throw WireError("an odd number of hexadecimal digits");
    return out;
}

} // namespace gameserver
