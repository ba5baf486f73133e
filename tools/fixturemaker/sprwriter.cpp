#include "sprwriter.h"

#include <stdexcept>

#include "bytewriter.h"

namespace fixtures {

std::array<uint8_t, 4> spriteColor(const uint32_t id)
{
    return { static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(0x80 | (id >> 16)), 255 };
}

std::vector<uint8_t> writeSpr(const SprSpec& spec)
{
    if (!spec.countU32 && spec.spriteCount > UINT16_MAX)
        throw std::invalid_argument("sprite count too large for a 16-bit count");
    const uint32_t pixels = uint32_t { spec.spriteSize } * spec.spriteSize;
    const uint32_t bytesPerPixel = spec.alpha ? 4 : 3;
    if (4 + pixels * bytesPerPixel > UINT16_MAX)
        throw std::invalid_argument("sprite too large for one record");

    ByteWriter out;
    out.addU32(spec.signature);
    if (spec.countU32)
        out.addU32(spec.spriteCount);
    else
        out.addU16(static_cast<uint16_t>(spec.spriteCount));

    const size_t table = out.size();
    for (uint32_t i = 0; i < spec.spriteCount; ++i)
        out.addU32(0);

    for (uint32_t id = 1; id <= spec.spriteCount; ++id) {
        out.putU32At(table + (id - 1) * 4, static_cast<uint32_t>(out.size()));
        out.addU8(0xFF); // the colour key of the record, unused by readers
        out.addU8(0x00);
        out.addU8(0xFF);
        out.addU16(static_cast<uint16_t>(4 + pixels * bytesPerPixel));
        out.addU16(0); // no transparent pixels before the run
        out.addU16(static_cast<uint16_t>(pixels));
        const auto color = spriteColor(id);
        for (uint32_t p = 0; p < pixels; ++p) {
            for (uint32_t c = 0; c < bytesPerPixel; ++c)
                out.addU8(color[c]);
        }
    }
    return out.take();
}

} // namespace fixtures
