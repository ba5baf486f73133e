// One direction of a game connection's frame layout: the size field (bytes before client version 1405,
// 8-byte blocks from it), the sequence number or Adler-32 checksum word, the XTEA block with its inner
// length or padding count, and the compressed-body mark of sequenced frames. Plain values; the server
// keeps one for each direction.
#pragma once

#include <cstdint>

#include <zlib.h>

#include "bytes.h"
#include "xtea.h"

namespace gameserver {

struct Framing
{
    uint16_t version { 1100 };
    bool checksum { false };
    bool sequenced { false };
    bool xtea { false };
    xtea::Key key {};
    uint32_t counter { 0 };

    bool blocks() const { return version >= 1405; }
    bool wordField() const { return checksum || sequenced; }

    // A whole frame, size field first. compressed only marks the sequence word: the body must already be
    // deflated.
    Bytes frame(const Bytes& body, bool compressed = false);
    // The number of bytes that follow a size field of this value.
    size_t followingBytes(uint16_t sizeField) const { return blocks() ? sizeField * 8u + 4 : sizeField; }
    // The body of a frame given without its size field, the word field checked; throws WireError on a
    // mismatch. Sets compressed when the sequence word marks the body so (it is returned as sent).
    Bytes unframe(Bytes rest, bool* compressed = nullptr);
};

// Raw deflate as the server side writes it: each body a whole stream, or all bodies sync-flushed pieces of
// one stream whose four-byte flush tail is left off for the receiver to put back.
class Deflater
{
public:
    explicit Deflater(bool oneStream);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    Bytes deflate(const Bytes& data);

private:
    bool m_oneStream;
    z_stream m_stream {};
};

// Raw inflate of one whole stream, for reading what a Deflater wrote.
Bytes inflateWhole(const Bytes& data);

} // namespace gameserver
