/*
 * Builds the container in two passes over the entries: first the table of offsets, sizes and
 * names, then the payloads.
 */
#include "jqzwriter.h"

#include "bytewriter.h"

namespace fixtures {

std::vector<uint8_t> writeJqz(const JqzSpec& spec)
{
    ByteWriter out;
    out.addU8(spec.version);
    out.addU16(spec.spriteCount);
    out.addU32(static_cast<uint32_t>(spec.entries.size()));
    uint32_t offset = 0;
    for (const JqzEntrySpec& entry : spec.entries) {
        out.addU32(offset);
        out.addU32(entry.sizeOverride.value_or(static_cast<uint32_t>(entry.payload.size())));
        out.addString(entry.name);
        // Advances by the real payload size even under an override: payloads of 10 and 20 bytes
        // get offsets 0 and 10.
        offset += static_cast<uint32_t>(entry.payload.size());
    }
    std::vector<uint8_t> bytes = out.take();
    for (const JqzEntrySpec& entry : spec.entries)
        bytes.insert(bytes.end(), entry.payload.begin(), entry.payload.end());
    return bytes;
}

} // namespace fixtures
