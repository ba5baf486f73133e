// Writes JQZ sprite containers: a version byte, the sprite count, and entries naming each payload
// (normally a PNG file) by its sprite id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

struct JqzEntrySpec
{
    std::string name; // the sprite id in decimal, as stored
    std::vector<uint8_t> payload;
    std::optional<uint32_t> sizeOverride; // a size field that disagrees with the payload
};

struct JqzSpec
{
    uint8_t version { 1 };
    uint16_t spriteCount { 0 };
    std::vector<JqzEntrySpec> entries; // payloads are stored one after the other in this order
};

std::vector<uint8_t> writeJqz(const JqzSpec& spec);

} // namespace fixtures
