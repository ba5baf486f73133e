/*
 * Turns message bodies into the frames of one connection direction and back, and deflates bodies
 * before they are framed. frame() pads and encrypts first, then computes the word field over the
 * encrypted bytes, then puts the size field in front; unframe() undoes these layers from the
 * outside in. On sequenced frames both advance the counter of their Framing, so frames must be
 * built and read in wire order. Malformed input is thrown as WireError.
 */
#include "framing.h"

#include <fmt/format.h>

namespace gameserver {

namespace {

void putU16(Bytes& out, const uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putU32(Bytes& out, const uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Little-endian. The cast keeps a top byte of 0x80 or more from being shifted into the sign bit of
// an int.
uint32_t word(const uint8_t* data)
{
    return data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
}

uint32_t adler(const Bytes& bytes, const size_t from)
{
    return static_cast<uint32_t>(adler32(1, bytes.data() + from, static_cast<uInt>(bytes.size() - from)));
}

} // namespace

Bytes Framing::frame(const Bytes& body, const bool compressed)
{
    Bytes inner;
    if (blocks()) {
        // The count byte, the body and the padding together fill whole 8-byte blocks: a body of 10
        // gives 7 - 2 = 5, and 1 + 10 + 5 = 16. A body of 7 needs none.
        const size_t padding = 7 - body.size() % 8;
        inner.push_back(static_cast<uint8_t>(padding));
        inner.insert(inner.end(), body.begin(), body.end());
        inner.resize(inner.size() + padding, 0);
    } else if (xtea) {
        putU16(inner, static_cast<uint32_t>(body.size()));
        inner.insert(inner.end(), body.begin(), body.end());
        // The inner length is part of what is rounded up: a body of 10 makes 12 bytes, padded to
        // 16.
        inner.resize((inner.size() + 7) / 8 * 8, 0);
    } else {
        inner = body;
    }
    if (xtea)
        xtea::encrypt(inner.data(), inner.size(), key);

    Bytes field;
    // Only 31 bits carry the number, as the top bit is the compression mark; the counter itself
    // runs on unmasked.
    if (sequenced)
        putU32(field, (counter++ & 0x7FFFFFFF) | (compressed ? 0x80000000u : 0u));
    else if (checksum)
        putU32(field, adler(inner, 0));

    const size_t following = field.size() + inner.size();
    // With 16 inner bytes and a 4-byte word, following is 20 and the field is (20 - 4) / 8 = 2,
    // which followingBytes() turns back into 20.
    const size_t sizeField = blocks() ? (following - 4) / 8 : following;
    if (sizeField > UINT16_MAX)
        throw WireError(fmt::format("a body of {} bytes does not fit one frame", body.size()));
    Bytes out;
    putU16(out, static_cast<uint32_t>(sizeField));
    out.insert(out.end(), field.begin(), field.end());
    out.insert(out.end(), inner.begin(), inner.end());
    return out;
}

Bytes Framing::unframe(Bytes rest, bool* compressed)
{
    size_t at = 0;
    if (compressed)
        *compressed = false;
    if (wordField()) {
        if (rest.size() < 4)
            throw WireError("a frame shorter than its word field");
        const uint32_t value = word(rest.data());
        at = 4;
        if (sequenced) {
            // Checked before the counter moves, so a rejected frame leaves the same number due.
            if ((value & 0x7FFFFFFF) != (counter & 0x7FFFFFFF))
                throw WireError(fmt::format("sequence number {} where {} was due", value & 0x7FFFFFFF, counter));
            ++counter;
            if (compressed)
                *compressed = (value & 0x80000000u) != 0;
        } else if (value != adler(rest, 4)) {
            throw WireError("a frame whose checksum does not match its bytes");
        }
    }
    Bytes inner(rest.begin() + static_cast<long>(at), rest.end());
    if (xtea) {
        if (inner.size() % 8 != 0)
            throw WireError("an encrypted frame of no whole number of blocks");
        xtea::decrypt(inner.data(), inner.size(), key);
    }
    if (blocks()) {
        // The count byte takes one byte itself, hence the + 1 in the comparison.
        if (inner.empty() || inner[0] > 7 || inner[0] + 1u > inner.size())
            throw WireError("a padding count beyond the frame");
        return Bytes(inner.begin() + 1, inner.end() - inner[0]);
    }
    if (xtea) {
        if (inner.size() < 2)
            throw WireError("an encrypted frame without its inner length");
        const size_t length = inner[0] | inner[1] << 8;
        if (length + 2 > inner.size())
            throw WireError("an inner length beyond the decrypted bytes");
        return Bytes(inner.begin() + 2, inner.begin() + 2 + static_cast<long>(length));
    }
    return inner;
}

Deflater::Deflater(const bool oneStream)
    : m_oneStream(oneStream)
{
    deflateInit2(&m_stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
}

Deflater::~Deflater()
{
    deflateEnd(&m_stream);
}

Bytes Deflater::deflate(const Bytes& data)
{
    Bytes out(deflateBound(&m_stream, static_cast<uLong>(data.size())) + 64);
    m_stream.next_in = const_cast<uint8_t*>(data.data());
    m_stream.avail_in = static_cast<uInt>(data.size());
    m_stream.next_out = out.data();
    m_stream.avail_out = static_cast<uInt>(out.size());
    ::deflate(&m_stream, m_oneStream ? Z_SYNC_FLUSH : Z_FINISH);
    out.resize(out.size() - m_stream.avail_out);
    // Without the reset the next body may refer back to earlier ones, so the receiver must inflate
    // the pieces in order.
    if (m_oneStream)
        out.resize(out.size() - 4); // the receiver puts the flush tail 00 00 FF FF back
    else
        deflateReset(&m_stream);
    return out;
}

Bytes inflateWhole(const Bytes& data)
{
    z_stream stream {};
    inflateInit2(&stream, -MAX_WBITS);
    // The output is capped at 65536 bytes: a longer result does not reach the end of the stream
    // and throws, as does a sync-flushed piece, which has no final block.
    Bytes out(65536);
    stream.next_in = const_cast<uint8_t*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    out.resize(out.size() - stream.avail_out);
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw WireError("a compressed body that is not one whole raw deflate stream");
    return out;
}

} // namespace gameserver
