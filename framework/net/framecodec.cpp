/*
 * Turns outgoing messages into wire frames and incoming frames back into messages. The client
 * version picks between two layouts, one with a plain byte size and one counting 8-byte blocks;
 * the codec's own switches add encryption and a four-byte word holding a sequence number or a
 * checksum. Encoding pads, encrypts, then writes the word and the size in front. Decoding undoes
 * this through readSize and readBody, which must be called in that order on the same message, and
 * inflates last. One zlib stream serves all messages, so frames must be decoded in the order they
 * arrived.
 */
#include "framecodec.h"

#include <cstring>

#include <zlib.h>

#include <framework/core/logger.h>
#include <framework/stdext/exception.h>

#include "clientversion.h"
#include "inputmessage.h"
#include "outputmessage.h"

namespace {

constexpr uint32_t SizeFieldBytes = 2;
constexpr uint32_t WordFieldBytes = 4;
constexpr uint32_t CompressedFlag = 0x80000000u;
constexpr uint8_t SyncFlushTail[4] = { 0x00, 0x00, 0xFF, 0xFF };

// Asked anew on each call, so the version must not change between a message's readSize and
// readBody.
bool blockFrames()
{
    return net::getClientVersion() >= net::BlockFrameVersion;
}

// Inflated data lands here before it is copied back into the message. Allocated once, on first use, by
// the thread that decodes (the logic thread in the program).
uint8_t* inflateBuffer()
{
    thread_local std::unique_ptr<uint8_t[]> buffer;
    if (!buffer)
        buffer = std::make_unique<uint8_t[]>(FrameCodec::InflateBufferSize);
    return buffer.get();
}

std::string_view zlibMessage(const z_stream& stream)
{
    return stream.msg ? std::string_view(stream.msg) : std::string_view();
}

} // namespace

std::string_view frameStatusText(const FrameStatus status)
{
    switch (status) {
        case FrameStatus::Ok:
            return "ok";
        case FrameStatus::InvalidSize:
            return "invalid frame size";
        case FrameStatus::Truncated:
            return "frame length does not match its size field";
        case FrameStatus::InvalidChecksum:
            return "invalid frame checksum";
        case FrameStatus::DecryptFailed:
            return "frame decryption failed";
        case FrameStatus::DecompressFailed:
            return "frame decompression failed";
        case FrameStatus::Malformed:
            return "malformed frame";
    }
    return "unknown frame status";
}

FrameCodec::FrameCodec()
    : m_zstream(std::make_unique<z_stream>())
{
    // The negative window size selects raw deflate data, with no zlib header or trailer.
    if (inflateInit2(m_zstream.get(), -MAX_WBITS) != Z_OK)
        throw stdext::exception("unable to set up the inflate stream: {}", zlibMessage(*m_zstream));
}

FrameCodec::~FrameCodec()
{
    inflateEnd(m_zstream.get());
}

void FrameCodec::encodeFramed(OutputMessage& message)
{
    const bool blocks = blockFrames();
    const bool wordField = m_sequenced || m_checksum;

    // Everything that can fail is checked first, so that a refused message leaves the counter and the
    // message as they were.
    const uint32_t size = message.m_messageSize;
    uint32_t padding = 0;
    uint32_t headerRoom = SizeFieldBytes + (wordField ? WordFieldBytes : 0);
    if (blocks) {
        // The count byte joins the body before it is rounded up to 8: 5 bytes need 2 of padding (1
        // + 5 + 2), 7 need none, and an empty body gets 7.
        padding = 7 - size % 8;
        headerRoom += 1;
    } else if (m_xtea) {
        // Here the inner length takes two bytes: 5 bytes of body need 1 of padding, 6 need none.
        // xteaEncrypt repeats this formula and both must agree.
        padding = (8 - (size + 2) % 8) % 8;
        headerRoom += 2;
    }
    // Headers are written backwards from m_headerPos, so the room has to lie in front of it:
    // checksum and XTEA without blocks need 2 + 4 + 2 = 8 bytes.
    if (!message.canWrite(padding) || message.m_headerPos < headerRoom)
        throw stdext::exception("OutputMessage max buffer size reached");

    // The padding count goes in before encryption because readBody finds it only after decrypting;
    // the word goes on afterwards, since it is read while the body is still encrypted.
    if (blocks)
        message.writePaddingAmount();
    if (m_xtea)
        xteaEncrypt(message);
    if (m_sequenced)
        message.writeSequence(m_packetCounter++);
    else if (m_checksum)
        message.writeChecksum();
    if (blocks)
        message.writeBlockCount();
    else
        message.writeMessageSize();
}

void FrameCodec::xteaEncrypt(OutputMessage& message) const
{
    if (!blockFrames()) {
        const uint32_t padding = (8 - (message.m_messageSize + 2) % 8) % 8;
        message.checkWrite(padding);
        // Written before the padding, so it names the real length, by which xteaDecrypt later cuts
        // the padding off.
        message.writeHeaderU16(static_cast<uint16_t>(message.m_messageSize));
        message.addPaddingBytes(static_cast<int>(padding), 0);
    } else if (message.m_messageSize % 8 != 0) {
        message.addPaddingBytes(static_cast<int>(8 - message.m_messageSize % 8), 0);
    }
    if (message.m_messageSize == 0)
        return;
    message.checkMessageRange();
    xtea::encrypt(message.m_buffer.data() + message.m_headerPos, message.m_messageSize, m_xteaKey);
}

// Gives readSize the number of bytes that precede the payload: 2 + 4 + 1 = 7 for a block frame
// with sequencing, 2 + 2 = 4 for XTEA alone without blocks.
uint32_t FrameCodec::getHeaderSize() const
{
    // The 4-byte field is there whenever sequencing or the checksum is on, so it is counted for either;
    // counting it for the checksum alone would put the body four bytes off when only sequencing is on.
    const uint32_t word = (m_sequenced || m_checksum) ? WordFieldBytes : 0;
    if (blockFrames())
        return SizeFieldBytes + word + 1;
    return SizeFieldBytes + word + (m_xtea ? 2 : 0);
}

// Resets the message and then loads the size field, so whatever it held is lost. bodySize stays 0
// on failure; on Ok it is the exact number of bytes readBody has to be given.
FrameStatus FrameCodec::readSize(InputMessage& message, const uint8_t* sizeField, uint32_t& bodySize) const
{
    bodySize = 0;
    message.reset();
    message.setHeaderSize(getHeaderSize());
    message.fillBuffer(sizeField, SizeFieldBytes);
    const uint16_t field = message.getU16();
    // The block count leaves out the four-byte word: 2 blocks mean 2 * 8 + 4 = 20 bytes. A count
    // of 8191 gives 65532 and passes, 8192 gives 65540 and is refused below.
    const uint32_t size = blockFrames() ? field * 8u + WordFieldBytes : field;
    if (size == 0 || size > 65535) {
        g_logger.error("invalid packet size = {}", size);
        return FrameStatus::InvalidSize;
    }
    if (message.getReadPos() + size > InputMessage::BufferSize) {
        g_logger.traceError(fmt::format("network message of {} bytes does not fit the buffer", size));
        return FrameStatus::InvalidSize;
    }
    bodySize = size;
    return FrameStatus::Ok;
}

FrameStatus FrameCodec::readBody(InputMessage& message, const uint8_t* body, const uint32_t size)
{
    // No exception may leave here: this runs inside the network handlers, where it would end the program.
    try {
        message.fillBuffer(body, size);

        bool compressed = false;
        if (m_sequenced) {
            // Only the top bit is examined; the server's counter in the other bits is not checked.
            compressed = (message.getU32() & CompressedFlag) != 0;
        } else if (m_checksum && !message.readChecksum()) {
            std::string header;
            for (uint32_t i = message.m_headerPos; i < message.m_headerReserve; ++i)
                header += fmt::format("{:02X} ", message.m_buffer[i]);
            g_logger.traceError(fmt::format(
                "got a network message with invalid checksum, header: {}, size: {}", header, message.m_messageSize));
            return FrameStatus::InvalidChecksum;
        }

        if (m_xtea) {
            if (!xteaDecrypt(message)) {
                g_logger.traceError("failed to decrypt message");
                return FrameStatus::DecryptFailed;
            }
        } else if (blockFrames()) {
            // Block frames carry the padding count even when they travel unencrypted.
            const auto available = static_cast<uint32_t>(std::max(message.getUnreadSize(), 0));
            if (!stripBlockPadding(message, available)) {
                g_logger.traceError(fmt::format("invalid padding in a network message of {} bytes", available));
                return FrameStatus::Malformed;
            }
        }

        if (compressed)
            return inflate(message);
        return FrameStatus::Ok;
    } catch (const std::exception& e) {
        g_logger.traceError(fmt::format("dropped a malformed network message: {}", e.what()));
        return FrameStatus::Malformed;
    }
}

FrameStatus FrameCodec::decode(InputMessage& message, const std::span<const uint8_t> frame)
{
    if (frame.size() < SizeFieldBytes) {
        g_logger.traceError(fmt::format("network frame of {} bytes has no size field", frame.size()));
        return FrameStatus::Truncated;
    }
    uint32_t size = 0;
    const FrameStatus status = readSize(message, frame.data(), size);
    if (status != FrameStatus::Ok)
        return status;
    // A whole frame must match exactly; both a short one and one with bytes left over are refused.
    if (frame.size() - SizeFieldBytes != size) {
        g_logger.traceError(fmt::format(
            "network frame holds {} bytes where its size field names {}", frame.size() - SizeFieldBytes, size));
        return FrameStatus::Truncated;
    }
    return readBody(message, frame.data() + SizeFieldBytes, size);
}

bool FrameCodec::xteaDecrypt(InputMessage& message) const
{
    const auto available = static_cast<uint32_t>(std::max(message.getUnreadSize(), 0));
    // A cut-off block cannot be decrypted, so the length is checked before the buffer is touched.
    if (available % 8 != 0) {
        g_logger.traceError("invalid encrypted network message");
        return false;
    }
    xtea::decrypt(message.m_buffer.data() + message.m_readPos, available, m_xteaKey);

    if (blockFrames()) {
        if (!stripBlockPadding(message, available)) {
            g_logger.traceError("invalid decrypted network message");
            return false;
        }
        return true;
    }
    if (available < 2) {
        g_logger.traceError("invalid decrypted network message");
        return false;
    }
    const uint16_t length = message.getU16();
    // With 16 bytes decrypted, a length of up to 14 passes; 15 would reach past them. The 2 is the
    // length field itself.
    if (length + 2u > available) {
        g_logger.traceError("invalid decrypted network message");
        return false;
    }
    message.m_messageSize = static_cast<uint32_t>(message.getReadSize()) + length;
    return true;
}

bool FrameCodec::stripBlockPadding(InputMessage& message, const uint32_t available) const
{
    // A padding count that claims more bytes than follow it would cut the message size below the read
    // position, and every later read would run past the frame.
    if (available < 1)
        return false;
    const uint8_t padding = message.getU8();
    if (padding > available - 1)
        return false;
    // From 16 available bytes, a count of 3 leaves 12 of payload: one byte was the count itself.
    message.m_messageSize = static_cast<uint32_t>(message.getReadSize()) + (available - 1 - padding);
    return true;
}

// Messages may each be a deflate stream of their own or pieces of one long stream, and the data
// settles which. Until then a message is tried as a whole stream: if that ends properly the mode
// becomes InflateWholeStreams, otherwise the same bytes, still untouched in the message, are
// decoded again as a piece of one stream. An overflow fails without settling the mode, and nothing
// here changes a settled one.
FrameStatus FrameCodec::inflate(InputMessage& message)
{
    uint8_t* output = inflateBuffer();
    z_stream& stream = *m_zstream;

    if (m_inflateMode != InflateOneStream) {
        stream.next_in = message.m_buffer.data() + message.m_readPos;
        stream.avail_in = static_cast<uInt>(std::max(message.getUnreadSize(), 0));
        stream.next_out = output;
        stream.avail_out = InflateBufferSize;
        const int result = ::inflate(&stream, Z_FINISH);
        const uint32_t produced = InflateBufferSize - stream.avail_out;
        if (result == Z_STREAM_END && produced > 0) {
            m_inflateMode = InflateWholeStreams;
            inflateReset(&stream);
            return deliverInflated(message, output, produced);
        }
        // A full output buffer means the message inflates past it, whichever mode it is in.
        const bool overflow = stream.avail_out == 0;
        if (m_inflateMode == InflateWholeStreams || overflow) {
            if (overflow)
                g_logger.traceError(fmt::format("compressed message inflates past {} bytes", InflateBufferSize));
            else
                g_logger.traceError(fmt::format("failed to decompress message - {}", zlibMessage(stream)));
            // Reset so that the next message starts on a clean stream.
            inflateReset(&stream);
            return FrameStatus::DecompressFailed;
        }
        // Not a whole stream: the server sends one continuous stream in sync-flushed pieces.
        inflateReset(&stream);
        m_inflateMode = InflateOneStream;
    }
    return inflateOneStream(message, output);
}

// The stream is not reset between messages, because later pieces may refer back to output of
// earlier ones. Pieces thus have to arrive complete and in order.
FrameStatus FrameCodec::inflateOneStream(InputMessage& message, uint8_t* output)
{
    z_stream& stream = *m_zstream;
    const uint32_t unread = static_cast<uint32_t>(std::max(message.getUnreadSize(), 0));
    const uint32_t end = message.m_readPos + unread;
    const bool hasTail = unread >= 4 && std::memcmp(message.m_buffer.data() + end - 4, SyncFlushTail, 4) == 0;
    // The marker lets zlib give out everything the piece holds. A message that lacks it gets it
    // behind the unread bytes, so four more must fit in the buffer.
    if (!hasTail) {
        if (end + 4 > InputMessage::BufferSize) {
            g_logger.traceError("compressed message leaves no room for its flush marker");
            return FrameStatus::DecompressFailed;
        }
        std::memcpy(message.m_buffer.data() + end, SyncFlushTail, 4);
        message.m_messageSize += 4;
    }

    stream.next_in = message.m_buffer.data() + message.m_readPos;
    stream.avail_in = static_cast<uInt>(std::max(message.getUnreadSize(), 0));
    stream.next_out = output;
    stream.avail_out = InflateBufferSize;
    stream.total_out = 0;
    const int result = ::inflate(&stream, Z_SYNC_FLUSH);
    if (result != Z_OK && result != Z_STREAM_END) {
        g_logger.traceError(fmt::format("failed to decompress message - {}", zlibMessage(stream)));
        return FrameStatus::DecompressFailed;
    }
    // Output that exactly fills the buffer is refused as well, since it looks the same as a
    // cut-off one.
    if (stream.avail_out == 0) {
        // More output may be pending: the message inflates past the buffer.
        g_logger.traceError(fmt::format("compressed message inflates past {} bytes", InflateBufferSize));
        return FrameStatus::DecompressFailed;
    }
    return deliverInflated(message, output, InflateBufferSize - stream.avail_out);
}

// Inflated bytes overwrite the compressed ones at the read position, so both modes leave a message
// that reads like an uncompressed one. The size can exceed what was there, hence the check against
// the whole buffer.
FrameStatus FrameCodec::deliverInflated(InputMessage& message, const uint8_t* output, const uint32_t size)
{
    if (size == 0) {
        g_logger.traceError(fmt::format("invalid decompressed message size: {}", size));
        return FrameStatus::DecompressFailed;
    }
    if (message.m_readPos + size > InputMessage::BufferSize) {
        g_logger.traceError(fmt::format("decompressed message of {} bytes does not fit the buffer", size));
        return FrameStatus::DecompressFailed;
    }
    std::memcpy(message.m_buffer.data() + message.m_readPos, output, size);
    message.m_messageSize = static_cast<uint32_t>(message.getReadSize()) + size;
    return FrameStatus::Ok;
}
