// Little-endian byte buffer that the fixture writers fill.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fixtures {

// Integers go out low byte first on any host, because addLE shifts the bytes out of the value
// instead of copying memory: addU16(0x1234) appends 34 12.
class ByteWriter
{
public:
    void addU8(const uint8_t value) { m_bytes.push_back(value); }
    void add8(const int8_t value) { addU8(static_cast<uint8_t>(value)); }
    void addU16(const uint16_t value) { addLE(value, 2); }
    void add16(const int16_t value) { addLE(static_cast<uint16_t>(value), 2); }
    void addU32(const uint32_t value) { addLE(value, 4); }
    void add32(const int32_t value) { addLE(static_cast<uint32_t>(value), 4); }
    void addString(const std::string_view text)
    {
        // Checked before anything is appended, so a rejected text leaves the buffer unchanged.
        if (text.size() > UINT16_MAX)
            throw std::invalid_argument("string too long for a 16-bit length");
        addU16(static_cast<uint16_t>(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    }
    // Overwrites four bytes that must already exist; it does not grow the buffer, and at() throws
    // std::out_of_range when position + 3 is past the end.
    void putU32At(const size_t position, const uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.at(position + i) = static_cast<uint8_t>(value >> (8 * i));
    }

    size_t size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    // Moves the buffer out without a copy, leaving the writer empty.
    std::vector<uint8_t> take() { return std::move(m_bytes); }

private:
    void addLE(const uint64_t value, const int count)
    {
        for (int i = 0; i < count; ++i)
            m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }

    std::vector<uint8_t> m_bytes;
};

} // namespace fixtures
