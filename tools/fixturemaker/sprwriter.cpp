/*
 * Writes sprite files, either with single-coloured sprites made from their ids or with given
 * pictures and ready-made records. Both writers put out the header, reserve an address table of
 * zeros and fill in a slot when its record is about to be written, because only then is the
 * position known. Ids start at 1, so a sprite's address sits in slot id - 1.
 */
#include "sprwriter.h"

#include <algorithm>
#include <stdexcept>

#include "bytewriter.h"

namespace fixtures {

// Spreads the id over the colour bytes so that a mixed-up sprite shows: id 0x0102 gives 2, 1, 128,
// 255. The top bit of blue is always set, so colours repeat only from id 0x800000 on.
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
    // The record length has 16 bits and counts the 4 bytes of the run header too. A 128 x 128
    // sprite fits with 3 bytes a pixel (49156) but not with 4 (65540).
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
        // The whole sprite is one coloured run, so the length is its two 16-bit counts plus the
        // pixels.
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

// Splits the picture into pairs of a transparent and a coloured run, where an alpha other than 0
// counts as coloured. Alphas 0, 0, 255, 255, 255, 0 give one pair of 2 and 3. A fully transparent
// picture becomes a record of length 0. The colour key is not included; writeSprImages puts it in
// front.
std::vector<uint8_t> encodeSprRecord(const std::vector<uint8_t>& rgba, const bool alpha)
{
    const size_t pixels = rgba.size() / 4;
    const uint32_t bytesPerPixel = alpha ? 4 : 3;
    ByteWriter runs;
    size_t p = 0;
    while (p < pixels) {
        size_t transparent = 0;
        while (p + transparent < pixels && rgba[(p + transparent) * 4 + 3] == 0)
            ++transparent;
        size_t coloured = 0;
        while (p + transparent + coloured < pixels && rgba[(p + transparent + coloured) * 4 + 3] != 0)
            ++coloured;
        if (coloured == 0)
            break; // trailing transparent pixels are left to the reader
        runs.addU16(static_cast<uint16_t>(transparent));
        runs.addU16(static_cast<uint16_t>(coloured));
        for (size_t i = 0; i < coloured; ++i) {
            const uint8_t* pixel = &rgba[(p + transparent + i) * 4];
            for (uint32_t c = 0; c < bytesPerPixel; ++c)
                runs.addU8(pixel[c]);
        }
        // coloured is at least 1 here, so the loop always moves on.
        p += transparent + coloured;
    }
    // Checked once the runs are complete, as their size depends on how the picture is broken up.
    if (runs.size() > UINT16_MAX)
        throw std::invalid_argument("sprite too large for one record");
    ByteWriter record;
    record.addU16(static_cast<uint16_t>(runs.size()));
    const auto& bytes = runs.bytes();
    for (const uint8_t byte : bytes)
        record.addU8(byte);
    return record.take();
}

std::vector<uint8_t> writeSprImages(const SprImagesSpec& spec)
{
    const auto count = static_cast<uint32_t>(spec.sprites.size());
    // The override changes only the count in the header; the table and the records follow the real
    // number of sprites.
    const uint32_t writtenCount = spec.countOverride.value_or(count);
    if (!spec.countU32 && writtenCount > UINT16_MAX)
        throw std::invalid_argument("sprite count too large for a 16-bit count");
    const size_t pictureBytes = size_t { spec.spriteSize } * spec.spriteSize * 4;

    ByteWriter out;
    out.addU32(spec.signature);
    if (spec.countU32)
        out.addU32(writtenCount);
    else
        out.addU16(static_cast<uint16_t>(writtenCount));
    const size_t table = out.size();
    for (uint32_t i = 0; i < count; ++i)
        out.addU32(0);

    for (uint32_t id = 1; id <= count; ++id) {
        // A raw record takes the place of the picture and skips its size check and encoding. With
        // several for one id, the first is used.
        const auto raw = std::find_if(
            spec.rawRecords.begin(), spec.rawRecords.end(), [id](const auto& entry) { return entry.first == id; });
        const std::vector<uint8_t>& picture = spec.sprites[id - 1];
        // The slot keeps address 0, and no bytes are written for this sprite.
        if (raw == spec.rawRecords.end() && picture.empty())
            continue;
        if (raw == spec.rawRecords.end() && picture.size() != pictureBytes)
            throw std::invalid_argument("a sprite picture of the wrong size");
        out.putU32At(table + (id - 1) * 4, static_cast<uint32_t>(out.size()));
        out.addU8(0xFF);
        out.addU8(0x00);
        out.addU8(0xFF);
        const std::vector<uint8_t> record
            = raw != spec.rawRecords.end() ? raw->second : encodeSprRecord(picture, spec.alpha);
        for (const uint8_t byte : record)
            out.addU8(byte);
    }
    // Done last, so that these addresses replace the ones set above. Each id has to have a slot in
    // the table.
    for (const auto& [id, address] : spec.addressOverrides)
        out.putU32At(table + (id - 1) * 4, address);
    return out.take();
}

} // namespace fixtures
