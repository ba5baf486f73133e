// The frames exchanged with a relay server: a u16 body length, then a body of three u32 words
// (session id, packet id, a word whose meaning depends on the kind) and the rest. Little endian.
// Pure building and parsing; the proxy manager owns the connections and the timing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace relay {

constexpr uint32_t PingSessionId = 0;
constexpr uint32_t EndOfSession = 0xFFFFFFFF;
constexpr size_t HeaderSize = 2;
constexpr size_t MinBodySize = 12;
// A game message carried in one data frame, its own u16 size included.
constexpr size_t MaxMessageSize = 65521;

std::vector<uint8_t> buildPing(uint32_t instanceId, uint32_t realPing);
std::vector<uint8_t> buildOpen(uint32_t sessionId, uint16_t port);
std::vector<uint8_t> buildClose(uint32_t sessionId);
// The message must be 1 to MaxMessageSize bytes; anything else gives an empty frame.
std::vector<uint8_t> buildData(uint32_t sessionId, uint32_t packetId, uint32_t ack, std::span<const uint8_t> message);

enum class FrameKind
{
    PingReply,
    SessionEnded,
    Data,
};

struct IncomingFrame
{
    FrameKind kind { FrameKind::PingReply };
    uint32_t sessionId { 0 };
    uint32_t packetId { 0 };
    uint32_t ack { 0 };
    // A data frame's embedded game message, its u16 size included.
    std::vector<uint8_t> message;
};

// The body length announced by a frame header (the two bytes in front of the body).
uint16_t readBodySize(std::span<const uint8_t, HeaderSize> header);

// Parses a body received from a relay. A body shorter than MinBodySize, or a data frame whose
// embedded message runs past the body, is refused: the caller drops the connection.
std::optional<IncomingFrame> parseBody(std::span<const uint8_t> body, std::string* error = nullptr);

} // namespace relay
