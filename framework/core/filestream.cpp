/*
 * Moves typed values between callers and either a PhysicsFS handle or the byte vector m_data, with
 * m_caching choosing the path in each operation. In cached mode m_pos is the position and never
 * passes the end of m_data, which lets the remaining size be computed by plain unsigned
 * subtraction. In direct mode the library keeps the position and m_pos is not consulted. Bytes
 * written to the cache reach the file only through flush; close and the destructor drop them, so
 * flush has to come first.
 */
#include "filestream.h"

#include <algorithm>
#include <limits>

#include <physfs.h>

#include <framework/core/binarytree.h>
#include <framework/core/logger.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

namespace {
constexpr uint8_t NodeStart = 0xFE;
constexpr uint8_t NodeEnd = 0xFF;

// Fetching the code also resets it inside the library, so ask once per failure. The text may be
// null for an unknown code, hence the fallback.
std::string lastLibraryError()
{
    return PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode()) ?: "unknown error";
}
} // namespace

FileStream::FileStream(std::string name, PHYSFS_File* fileHandle, const bool writeable)
    : m_name(std::move(name))
    , m_fileHandle(fileHandle)
    , m_writeable(writeable)
{ }

FileStream::FileStream(std::string name, const std::string_view bytes)
    : m_data(bytes.begin(), bytes.end())
    , m_name(std::move(name))
    , m_caching(true)
{ }

FileStream::~FileStream()
{
    // Once the library is shut down its handles are gone with it; closing one then would touch freed state.
    if (!m_fileHandle || !PHYSFS_isInit())
        return;
    // An exception leaving a destructor would end the program, so a failed close is only logged
    // here.
    try {
        close();
    } catch (const std::exception& e) {
        g_logger.error(e.what());
    }
}

// Failures found in the cache alone leave the flag off: no library call failed, so its last error
// would be unrelated.
void FileStream::throwError(const std::string_view text, const bool withLibraryError) const
{
    std::string message = stdext::format("in file '{}': {}", m_name, text);
    if (withLibraryError)
        message += ": " + lastLibraryError();
    throw stdext::exception(std::move(message));
}

// A readable stream is copied whole and gives up its handle; a repeated call then finds no handle
// and returns. A writeable stream keeps its handle as the target for flush and collects its bytes
// in memory, without loading what the file holds.
void FileStream::cache()
{
    m_caching = true;
    if (m_writeable || !m_fileHandle)
        return;

    // A failed read leaves the stream direct, as it was, rather than serving a partial copy.
    const auto fail = [this](const bool withLibraryError) {
        m_caching = false;
        m_data.clear();
        throwError("unable to read file data", withLibraryError);
    };
    // Taken before the rewind below, so that reading goes on where it was: at byte 100 of 300, the
    // cache starts with m_pos 100.
    const PHYSFS_sint64 position = PHYSFS_tell(m_fileHandle);
    const PHYSFS_sint64 length = PHYSFS_fileLength(m_fileHandle);
    if (position < 0 || length < 0)
        fail(true);
    // The cache counts in 32 bits; a larger file is refused rather than read short.
    if (length > MaxCacheSize)
        fail(false);
    if (!PHYSFS_seek(m_fileHandle, 0))
        fail(true);

    m_data.resize(static_cast<size_t>(length));
    if (length > 0 && PHYSFS_readBytes(m_fileHandle, m_data.data(), static_cast<PHYSFS_uint64>(length)) != length)
        fail(true);

    m_pos = static_cast<uint32_t>(std::min<PHYSFS_sint64>(position, length));
    PHYSFS_close(m_fileHandle);
    m_fileHandle = nullptr;
}

void FileStream::close()
{
    bool closed = true;
    if (m_fileHandle && PHYSFS_isInit())
        closed = PHYSFS_close(m_fileHandle) != 0;
    // State is reset before the throw, so a failed close is reported once and the destructor finds
    // no handle left.
    m_fileHandle = nullptr;
    m_data.clear();
    m_pos = 0;
    if (!closed)
        throwError("close failed", true);
}

void FileStream::flush()
{
    if (!m_writeable)
        throwError("filestream is not writeable");
    if (!m_fileHandle)
        return;

    // The cache is written again in full from offset 0 at each flush, which carries bytes patched
    // since the last one. m_pos stays where it is.
    if (m_caching) {
        if (!PHYSFS_seek(m_fileHandle, 0))
            throwError("flush seek failed", true);
        const auto written = PHYSFS_writeBytes(m_fileHandle, m_data.data(), m_data.size());
        if (written < 0 || static_cast<size_t>(written) != m_data.size())
            throwError("flush write failed", true);
    }
    if (!PHYSFS_flush(m_fileHandle))
        throwError("flush failed", true);
}

uint32_t FileStream::read(void* buffer, const uint32_t size, const uint32_t count)
{
    if (!m_caching) {
        if (!m_fileHandle)
            throwError("read failed");
        // Multiplied in 64 bits: 65536 items of 65536 bytes would wrap to 0 in 32 bits.
        const uint64_t wanted = static_cast<uint64_t>(size) * count;
        const PHYSFS_sint64 got = PHYSFS_readBytes(m_fileHandle, buffer, wanted);
        if (got < 0)
            throwError("read failed", true);
        return static_cast<uint32_t>(std::min<PHYSFS_sint64>(got, std::numeric_limits<uint32_t>::max()));
    }

    if (size == 0)
        return m_pos <= m_data.size() ? count : 0;
    // Whole items only, as many as fit into what is left.
    const uint32_t items = std::min<uint64_t>(count, (m_data.size() - m_pos) / size);
    // With 10 bytes left, a request for 5 items of 4 bytes copies 2 items, advances by 8 and
    // leaves 2 bytes unread.
    const size_t bytes = static_cast<size_t>(items) * size;
    if (bytes > 0)
        std::memcpy(buffer, m_data.data() + m_pos, bytes);
    m_pos += static_cast<uint32_t>(bytes);
    return items;
}

// Overwrites at the position and grows the cache only past its end: with 10 bytes held and m_pos
// 8, writing 4 replaces two bytes and appends two.
void FileStream::writeCached(const void* buffer, const uint32_t count)
{
    const uint64_t end = static_cast<uint64_t>(m_pos) + count;
    if (end > MaxCacheSize)
        throwError("write failed");
    if (end > m_data.size())
        m_data.resize(static_cast<size_t>(end));
    // An empty string_view may carry a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0)
        std::memcpy(m_data.data() + m_pos, buffer, count);
    m_pos = static_cast<uint32_t>(end);
}

void FileStream::write(const void* buffer, const uint32_t count)
{
    if (m_caching) {
        writeCached(buffer, count);
        return;
    }
    if (!m_fileHandle || PHYSFS_writeBytes(m_fileHandle, buffer, count) != count)
        throwError("write failed", true);
}

void FileStream::seek(const uint32_t pos)
{
    if (m_caching) {
        // A position equal to the size is accepted and means the end.
        if (pos > m_data.size())
            throwError("seek failed");
        m_pos = pos;
        return;
    }
    if (!m_fileHandle || !PHYSFS_seek(m_fileHandle, pos))
        throwError("seek failed", true);
}

void FileStream::skip(const uint32_t len)
{
    if (m_caching) {
        // In 32 bits, m_pos 10 plus 0xFFFFFFFF would wrap to 9 and pass the check as a step
        // backwards.
        const uint64_t target = static_cast<uint64_t>(m_pos) + len;
        if (target > m_data.size())
            throwError("seek failed");
        m_pos = static_cast<uint32_t>(target);
        return;
    }
    const PHYSFS_sint64 current = m_fileHandle ? PHYSFS_tell(m_fileHandle) : -1;
    if (current < 0 || !PHYSFS_seek(m_fileHandle, static_cast<PHYSFS_uint64>(current) + len))
        throwError("seek failed", true);
}

uint32_t FileStream::tell() const
{
    if (m_caching)
        return m_pos;
    const PHYSFS_sint64 position = m_fileHandle ? PHYSFS_tell(m_fileHandle) : -1;
    if (position < 0)
        throwError("tell failed", true);
    return static_cast<uint32_t>(position);
}

uint32_t FileStream::size() const
{
    if (m_caching)
        return static_cast<uint32_t>(m_data.size());
    const PHYSFS_sint64 length = m_fileHandle ? PHYSFS_fileLength(m_fileHandle) : -1;
    if (length < 0)
        throwError("size failed", true);
    return static_cast<uint32_t>(std::min<PHYSFS_sint64>(length, std::numeric_limits<uint32_t>::max()));
}

bool FileStream::eof() const
{
    if (m_caching)
        return m_pos >= m_data.size();
    return !m_fileHandle || PHYSFS_eof(m_fileHandle);
}

template <typename T> T FileStream::readDirect()
{
    T value {};
    if (!m_fileHandle || PHYSFS_readBytes(m_fileHandle, &value, sizeof(T)) != static_cast<PHYSFS_sint64>(sizeof(T)))
        throwError("read failed", true);
    return fromLittleEndian(value);
}

template <typename T> void FileStream::writeDirect(const T value)
{
    // Swapping bytes is its own inverse, so the conversion used for reading serves writing too.
    const T stored = fromLittleEndian(value);
    if (!m_fileHandle || PHYSFS_writeBytes(m_fileHandle, &stored, sizeof(T)) != static_cast<PHYSFS_sint64>(sizeof(T)))
        throwError("write failed", true);
}

// The header's inline getters and adders call these templates from other translation units, so
// each width used there is instantiated here. Writing has no uint8_t form because addU8 stores its
// byte itself.
template uint8_t FileStream::readDirect<uint8_t>();
template uint16_t FileStream::readDirect<uint16_t>();
template uint32_t FileStream::readDirect<uint32_t>();
template uint64_t FileStream::readDirect<uint64_t>();
template void FileStream::writeDirect<uint16_t>(uint16_t);
template void FileStream::writeDirect<uint32_t>(uint32_t);
template void FileStream::writeDirect<uint64_t>(uint64_t);

std::string FileStream::getString()
{
    const uint16_t length = getU16();
    if (length == 0)
        return {};
    if (length > MaxReadStringLength)
        throwError("[FileStream::getString] - Read failed because string is too big");

    if (m_caching) {
        // A text cut short puts the position back on its length field: with length 5 and 3 bytes
        // left, m_pos returns by 2 to where the call began.
        if (m_data.size() - m_pos < length) {
            m_pos -= sizeof(uint16_t);
            throwError("[FileStream::getString] - Read failed");
        }
        std::string text(reinterpret_cast<const char*>(m_data.data() + m_pos), length);
        m_pos += length;
        return text;
    }

    std::string text(length, '\0');
    if (!m_fileHandle || PHYSFS_readBytes(m_fileHandle, text.data(), length) != length)
        throwError("read failed", true);
    return text;
}

// Consumes the start marker, leaving the node's type byte as the next one for the tree. The stream
// must be owned by a shared_ptr, or shared_from_this throws.
BinaryTreePtr FileStream::getBinaryTree()
{
    const uint8_t byte = getU8();
    if (byte != NodeStart)
        throw stdext::exception("failed to read node start (getBinaryTree): {}", static_cast<int>(byte));
    return std::make_shared<BinaryTree>(shared_from_this());
}

void FileStream::addU8(const uint8_t value)
{
    if (m_caching) {
        // Single bytes always go to the end of the cache; the wider writers patch at the position.
        if (m_data.size() >= MaxCacheSize)
            throwError("write failed");
        m_data.push_back(value);
        ++m_pos;
        return;
    }
    if (!m_fileHandle || PHYSFS_writeBytes(m_fileHandle, &value, 1) != 1)
        throwError("write failed", true);
}

// "abc" is stored as 03 00 61 62 63: the length in little-endian order, then the bytes without a
// terminator.
void FileStream::addString(const std::string_view value)
{
    if (value.size() > std::numeric_limits<uint16_t>::max())
        throwError("string too long");
    addU16(static_cast<uint16_t>(value.size()));
    write(value.data(), static_cast<uint32_t>(value.size()));
}

// Marker and type go out raw, as do the bytes of the other add methods, so data that equals a
// marker has to be escaped by the caller.
void FileStream::startNode(const uint8_t type)
{
    addU8(NodeStart);
    addU8(type);
}

// No depth is tracked; the caller pairs each start with one end.
void FileStream::endNode()
{
    addU8(NodeEnd);
}
