// Little-endian byte buffers of the game protocol as the stand-in writes and reads them, and the map
// position they carry. Written here from the wire layout, apart from the client's own message buffers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver {

using Bytes = std::vector<uint8_t>;

struct Position
{
    int x { 0 };
    int y { 0 };
    int z { 0 };

    Position translated(const int dx, const int dy, const int dz = 0) const { return { x + dx, y + dy, z + dz }; }
    auto operator<=>(const Position&) const = default;
};

// A read past the end of a body, or a value that does not fit its field.
class WireError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ByteWriter
{
public:
    void addU8(uint64_t value) { add(value, 1); }
    void addU16(uint64_t value) { add(value, 2); }
    void addU32(uint64_t value) { add(value, 4); }
    void addU64(uint64_t value) { add(value, 8); }
    void addString(std::string_view text);
    void addBytes(const Bytes& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    void addPosition(const Position& position);
    // The protocol's double: a precision byte and the value times ten to that power, offset by 0x7FFFFFFF.
    void addDouble(double value, uint8_t precision = 2);

    size_t size() const { return m_bytes.size(); }
    const Bytes& bytes() const { return m_bytes; }
    Bytes take() { return std::move(m_bytes); }

private:
    void add(uint64_t value, int count);

    Bytes m_bytes;
};

class ByteReader
{
public:
    explicit ByteReader(const Bytes& bytes, size_t start = 0)
        : m_bytes(bytes)
        , m_position(start)
    { }

    uint8_t getU8() { return static_cast<uint8_t>(get(1)); }
    uint16_t getU16() { return static_cast<uint16_t>(get(2)); }
    uint32_t getU32() { return static_cast<uint32_t>(get(4)); }
    uint64_t getU64() { return get(8); }
    uint16_t peekU16() const;
    std::string getString();
    Bytes getBytes(size_t count);
    Position getPosition();
    double getDouble();

    size_t position() const { return m_position; }
    size_t remaining() const { return m_bytes.size() - m_position; }

private:
    uint64_t get(int count);
    void need(size_t count) const;

    const Bytes& m_bytes;
    size_t m_position;
};

std::string hex(const Bytes& bytes);
// Two hexadecimal digits a byte; blanks between bytes are allowed.
Bytes fromHex(std::string_view text);

} // namespace gameserver
