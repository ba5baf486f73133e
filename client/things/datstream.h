// A little-endian reader over a thing-type file held in memory; used by the loader on the logic
// thread. Every read past the end throws "read failed", so a short or hostile file ends the load.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <framework/stdext/exception.h>

class DatStream
{
public:
    explicit DatStream(std::vector<uint8_t> data) : m_data(std::move(data)) {}

    uint8_t getU8() { return read<uint8_t>(); }
    uint16_t getU16() { return read<uint16_t>(); }
    uint32_t getU32() { return read<uint32_t>(); }
    int8_t get8() { return read<int8_t>(); }
    int16_t get16() { return read<int16_t>(); }
    int32_t get32() { return read<int32_t>(); }

    std::string getString()
    {
        const uint16_t length = getU16();
        if (length > m_data.size() - m_pos)
            throw stdext::exception("[FileStream::getString] - Read failed");
        std::string text(reinterpret_cast<const char*>(m_data.data() + m_pos), length);
        m_pos += length;
        return text;
    }

    void skip(const uint32_t count)
    {
        if (count > m_data.size() - m_pos)
            throw stdext::exception("seek failed");
        m_pos += count;
    }

    uint32_t tell() const { return static_cast<uint32_t>(m_pos); }
    uint32_t size() const { return static_cast<uint32_t>(m_data.size()); }

private:
    template<typename T>
    T read()
    {
        if (sizeof(T) > m_data.size() - m_pos)
            throw stdext::exception("read failed");
        T value;
        std::memcpy(&value, m_data.data() + m_pos, sizeof(T)); // the files are little-endian, as is the host
        m_pos += sizeof(T);
        return value;
    }

    std::vector<uint8_t> m_data;
    size_t m_pos{ 0 };
};
