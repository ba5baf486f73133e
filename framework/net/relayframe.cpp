/*
 * Builds outgoing relay frames as byte vectors and turns a received body into a typed frame. The
 * builders share one helper for the length and the three words, then append what their kind adds.
 * Receiving takes two steps: readBodySize yields the length, and parseBody gets the body without
 * those two bytes. Values are put together by shifts, so the host's byte order plays no part.
 */
#include "relayframe.h"

#include <fmt/format.h>

namespace relay {

namespace {

void putU16(std::vector<uint8_t>& out, const uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putU32(std::vector<uint8_t>& out, const uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t getU32(std::span<const uint8_t> data, const size_t offset)
{
    return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8
        | static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
}

// Writes only the first 14 bytes; the caller appends the rest of bodySize itself. A ping announces
// 16 and adds one more word, 18 bytes in all.
std::vector<uint8_t> frame(
    const size_t bodySize, const uint32_t sessionId, const uint32_t packetId, const uint32_t third)
{
    std::vector<uint8_t> out;
    out.reserve(HeaderSize + bodySize);
    putU16(out, static_cast<uint16_t>(bodySize));
    putU32(out, sessionId);
    putU32(out, packetId);
    putU32(out, third);
    return out;
}

} // namespace

std::vector<uint8_t> buildPing(const uint32_t instanceId, const uint32_t realPing)
{
    auto out = frame(MinBodySize + 4, PingSessionId, 0, instanceId);
    putU32(out, realPing);
    return out;
}

std::vector<uint8_t> buildOpen(const uint32_t sessionId, const uint16_t port)
{
    return frame(MinBodySize, sessionId, 0, port);
}

std::vector<uint8_t> buildClose(const uint32_t sessionId)
{
    return frame(MinBodySize, sessionId, EndOfSession, 0);
}

std::vector<uint8_t> buildData(
    const uint32_t sessionId, const uint32_t packetId, const uint32_t ack, const std::span<const uint8_t> message)
{
    // The upper limit keeps the 16-bit length from wrapping: 12 + 65521 = 65533 still fits.
    if (message.empty() || message.size() > MaxMessageSize)
        return {};
    auto out = frame(MinBodySize + message.size(), sessionId, packetId, ack);
    out.insert(out.end(), message.begin(), message.end());
    return out;
}

uint16_t readBodySize(const std::span<const uint8_t, HeaderSize> header)
{
    // Low byte first: 2C 01 gives 300.
    return static_cast<uint16_t>(header[0] | header[1] << 8);
}

std::optional<IncomingFrame> parseBody(const std::span<const uint8_t> body, std::string* error)
{
    const auto fail = [error](std::string message) -> std::optional<IncomingFrame> {
        if (error)
            *error = std::move(message);
        return std::nullopt;
    };

    if (body.size() < MinBodySize)
        return fail(fmt::format("relay frame of {} bytes is shorter than its header", body.size()));

    IncomingFrame frame;
    frame.sessionId = getU32(body, 0);
    frame.packetId = getU32(body, 4);
    frame.ack = getU32(body, 8);

    // Tested before the packet id, so a body for session 0 is a ping reply whatever its other
    // words hold.
    if (frame.sessionId == PingSessionId) {
        frame.kind = FrameKind::PingReply;
        return frame;
    }
    if (frame.packetId == EndOfSession) {
        frame.kind = FrameKind::SessionEnded;
        return frame;
    }

    frame.kind = FrameKind::Data;
    if (body.size() < MinBodySize + 2)
        return fail("relay data frame has no message size");
    const size_t messageSize = body[MinBodySize] | body[MinBodySize + 1] << 8;
    // The embedded message is passed on whole, its own size field included.
    const size_t embedded = messageSize + 2;
    // A size field of 5 makes 7 embedded bytes, so the body needs at least 19. Bytes beyond the
    // message are ignored.
    if (MinBodySize + embedded > body.size())
        return fail(fmt::format(
            "relay data frame holds {} bytes but its message claims {}", body.size() - MinBodySize, embedded));
    frame.message.assign(body.begin() + MinBodySize, body.begin() + MinBodySize + embedded);
    return frame;
}

} // namespace relay
