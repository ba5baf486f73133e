// The wire byte of each message mode by protocol version: the stand-in's own copy of the table the client
// keeps, so that talk and text messages carry the bytes a peer of that version sends.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace gameserver {

// (mode, byte) pairs in the table's order; empty below 740.
std::vector<std::pair<int, uint8_t>> messageModeTable(uint16_t protocolVersion);
std::optional<uint8_t> messageModeByte(uint16_t protocolVersion, int mode);
// The first mode of the table that has this byte.
std::optional<int> messageModeOf(uint16_t protocolVersion, uint8_t byte);

} // namespace gameserver
