// Feeds arbitrary bytes to the animated PNG reader. Chunk checksums are recomputed first, so that
// mutations reach the chunk and frame checks instead of stopping at the checksum.
#include <cstdint>
#include <string>

#include <zlib.h>

#include <framework/graphics/apngdecoder.h>

namespace {
void fixChecksums(std::string& bytes)
{
    size_t pos = 8;
    while (pos + 12 <= bytes.size()) {
        const uint32_t length = (static_cast<uint32_t>(static_cast<uint8_t>(bytes[pos])) << 24)
            | (static_cast<uint32_t>(static_cast<uint8_t>(bytes[pos + 1])) << 16)
            | (static_cast<uint32_t>(static_cast<uint8_t>(bytes[pos + 2])) << 8) | static_cast<uint8_t>(bytes[pos + 3]);
        if (length > bytes.size() - pos - 12)
            return;
        const uint32_t crc
            = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + pos + 4), length + 4));
        for (int i = 0; i < 4; ++i)
            bytes[pos + 8 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
        pos += 12 + length;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // Half of the inputs keep their checksums, so that the checksum test is fuzzed as well.
    if (size > 0 && (data[size - 1] & 1))
        fixChecksums(bytes);

    ApngDecoder::Result result;
    std::string error;
    if (ApngDecoder::decode(bytes, result, error)) {
        const size_t canvas = static_cast<size_t>(result.width) * result.height * 4;
        if (result.defaultImage.size() != canvas || result.frames.size() != result.delays.size())
            __builtin_trap();
        for (const auto& frame : result.frames) {
            if (frame.size() != canvas)
                __builtin_trap();
        }
    }
    return 0;
}
