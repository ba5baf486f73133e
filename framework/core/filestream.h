// Binary file of the virtual file system read or written as little-endian typed values, either
// straight through the library or through an in-memory copy of the whole file (the cache).
// A stream is used by one thread at a time; it has no lock. Every failure throws stdext::exception.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <framework/core/declarations.h>

struct PHYSFS_File;

class FileStream : public std::enable_shared_from_this<FileStream>
{
public:
    // A stream over a library file handle; the stream owns and closes the handle.
    FileStream(std::string name, PHYSFS_File* fileHandle, bool writeable);
    // A read-only stream over a copy of the bytes, cached from the start.
    FileStream(std::string name, std::string_view bytes);
    ~FileStream();

    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    void cache();
    void close();
    void flush();

    uint32_t read(void* buffer, uint32_t size, uint32_t count = 1);
    void write(const void* buffer, uint32_t count);
    void seek(uint32_t pos);
    void skip(uint32_t len);
    uint32_t tell() const;
    uint32_t size() const;
    bool eof() const;

    uint8_t getU8() { return getValue<uint8_t>(); }
    uint16_t getU16() { return getValue<uint16_t>(); }
    uint32_t getU32() { return getValue<uint32_t>(); }
    uint64_t getU64() { return getValue<uint64_t>(); }
    int8_t get8() { return static_cast<int8_t>(getValue<uint8_t>()); }
    int16_t get16() { return static_cast<int16_t>(getValue<uint16_t>()); }
    int32_t get32() { return static_cast<int32_t>(getValue<uint32_t>()); }
    int64_t get64() { return static_cast<int64_t>(getValue<uint64_t>()); }
    std::string getString();
    BinaryTreePtr getBinaryTree();

    void addU8(uint8_t value);
    void addU16(uint16_t value) { addValue(value); }
    void addU32(uint32_t value) { addValue(value); }
    void addU64(uint64_t value) { addValue(value); }
    void add8(int8_t value) { addU8(static_cast<uint8_t>(value)); }
    void add16(int16_t value) { addValue(static_cast<uint16_t>(value)); }
    void add32(int32_t value) { addValue(static_cast<uint32_t>(value)); }
    void add64(int64_t value) { addValue(static_cast<uint64_t>(value)); }
    // The length goes into a 16-bit field: a longer string is refused before anything is written.
    void addString(std::string_view value);

    void startNode(uint8_t type);
    void endNode();

    const std::string& name() const { return m_name; }
    bool isWriteable() const { return m_writeable; }
    bool isCaching() const { return m_caching; }

    // Largest file the cache holds; its positions are 32-bit.
    static constexpr uint32_t MaxCacheSize = 0x7FFFFFFF;
    // Longest string getString reads back; addString writes up to the 16-bit limit.
    static constexpr uint16_t MaxReadStringLength = 8191;

private:
    [[noreturn]] void throwError(std::string_view text, bool withLibraryError = false) const;

    template <typename T> T getValue()
    {
        if (m_caching) {
            // Reading from memory is the hot path of every loader; keep it inline and branch-light.
            if (m_data.size() - m_pos < sizeof(T))
                throwError("read failed");
            T value;
            std::memcpy(&value, m_data.data() + m_pos, sizeof(T));
            m_pos += sizeof(T);
            return fromLittleEndian(value);
        }
        return readDirect<T>();
    }

    template <typename T> void addValue(T value)
    {
        if (m_caching) {
            const T stored = fromLittleEndian(value);
            writeCached(&stored, sizeof(T));
            return;
        }
        writeDirect(value);
    }

    template <typename T> static T fromLittleEndian(T value)
    {
        if constexpr (std::endian::native == std::endian::big && sizeof(T) == 2)
            return __builtin_bswap16(value);
        else if constexpr (std::endian::native == std::endian::big && sizeof(T) == 4)
            return __builtin_bswap32(value);
        else if constexpr (std::endian::native == std::endian::big && sizeof(T) == 8)
            return __builtin_bswap64(value);
        return value;
    }

    template <typename T> T readDirect();
    template <typename T> void writeDirect(T value);
    void writeCached(const void* buffer, uint32_t count);

    std::vector<uint8_t> m_data;
    std::string m_name;
    PHYSFS_File* m_fileHandle { nullptr };
    uint32_t m_pos { 0 };
    bool m_writeable { false };
    bool m_caching { false };
};
