/*
 * Turns a DatSpec into the bytes of a thing-type file in one forward pass. writeDat puts the
 * signature and four counts first, then the records category by category: attributes, normally
 * ended by 255, then the frame groups with their sprite ids. Attribute codes go through
 * fileAttrCode for the version's file byte and writePayload for the values, while DatFormat
 * decides which optional fields are present. One sprite counter runs through all categories, so
 * list order fixes the ids handed out. The checks throw while the bytes are still in a local
 * buffer, so a rejected spec yields no partial result.
 */
#include "datwriter.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "bytewriter.h"

namespace fixtures {

namespace {

[[noreturn]] void unexpressible(const int code, const uint16_t version)
{
    throw std::invalid_argument(fmt::format("attribute {} cannot be written for client version {}", code, version));
}

// File code of an attribute in the files of 740 to 754, which number most attributes one lower,
// swap multi-use and force-use, and keep light, floor change and the rest in their own places.
int fileCode740(const int code)
{
    switch (code) {
        case 0:
            return 0;
        case 6:
            return 6; // force use
        case 7:
            return 5; // multi use
        case 21:
            return 16; // light
        case 252:
            return 17; // floor change
        case 30:
            return 18; // full ground
        case 25:
            return 19; // elevation
        case 24:
            return 20; // displacement
        case 28:
            return 22; // minimap colour
        case 20:
            return 23; // rotateable
        case 26:
            return 24; // lying corpse
        case 17:
            return 25; // hangable
        case 18:
            return 26; // hook south
        case 19:
            return 27; // hook east
        case 27:
            return 28; // animate always
        default:
            break;
    }
    // Codes 6 and 7 have returned above, so this shifts only the others: 2 becomes 1, 8 becomes 7,
    // 16 becomes 15.
    if (code >= 2 && code <= 16)
        return code - 1;
    // Codes 30 and 252 never get here, as the switch gives them bytes of their own.
    if (code > 28 && code < 255)
        return code;
    // Codes such as 1, 22 and 23 have no byte in these files; fileAttrCode turns the -1 into an
    // exception.
    return -1;
}

// How many numbers a code carries in the given format. This has to agree with what writePayload
// emits, since a reader finds the next attribute only by knowing the length of this one.
size_t payloadValues(const int code, const DatFormat& format)
{
    switch (code) {
        case 0:
        case 8:
        case 9:
        case 25:
        case 28:
        case 29:
        case 32:
        case 251:
            return 1;
        case 21:
            return 2;
        case 24:
            // Before 755 the attribute is a bare flag, so a spec for those versions must leave its
            // values empty.
            return format.clientVersion < 755 ? 0 : 2;
        case 33:
            return 5; // category, trade-as, show-as, restrict vocation, required level
        default:
            return 0;
    }
}

// The count is verified before the first value is written. Codes without a payload pass with an
// empty list and write nothing.
void writePayload(ByteWriter& out, const AttrSpec& attr, const DatFormat& format)
{
    const size_t expected = payloadValues(attr.code, format);
    if (attr.values.size() != expected)
        throw std::invalid_argument(
            fmt::format("attribute {} takes {} values, {} given", attr.code, expected, attr.values.size()));
    // The text sits between the third and fourth numbers, so this code cannot use the plain loop
    // below.
    if (attr.code == 33) {
        out.addU16(static_cast<uint16_t>(attr.values[0]));
        out.addU16(static_cast<uint16_t>(attr.values[1]));
        out.addU16(static_cast<uint16_t>(attr.values[2]));
        out.addString(attr.text);
        out.addU16(static_cast<uint16_t>(attr.values[3]));
        out.addU16(static_cast<uint16_t>(attr.values[4]));
        return;
    }
    for (const int value : attr.values) {
        if (attr.code == 24 && format.negativeOffset)
            out.add16(static_cast<int16_t>(value));
        else
            out.addU16(static_cast<uint16_t>(value));
    }
}

// Called only for groups of more than one phase in formats with animators.
void writeAnimation(ByteWriter& out, const FrameGroupSpec& group)
{
    AnimationSpec animation;
    if (group.animation) {
        animation = *group.animation;
    } else {
        // Without an animation, each phase lasts exactly 100, and the default flags of
        // AnimationSpec apply.
        animation.durations.assign(group.phases, { 100, 100 });
    }
    // No count of durations is written, so a reader relies on the phase byte before them; a
    // different number of pairs would shift everything that follows.
    if (animation.durations.size() != group.phases)
        throw std::invalid_argument("an animation needs one duration pair per phase");
    // The byte is the inverse of the field: async writes 0, synchronous writes 1.
    out.addU8(animation.async ? 0 : 1);
    out.add32(animation.loopCount);
    out.add8(animation.startPhase);
    for (const auto& [minimum, maximum] : animation.durations) {
        out.addU32(minimum);
        out.addU32(maximum);
    }
}

} // namespace

DatFormat DatFormat::forVersion(const uint16_t version)
{
    DatFormat format;
    format.clientVersion = version;
    format.spritesU32 = version >= 960;
    format.enhancedAnimations = version >= 1050;
    format.idleAnimations = version >= 1057;
    // No version switches this on; a caller that needs signed displacement sets it after this
    // call.
    format.negativeOffset = false;
    return format;
}

int fileAttrCode(const int code, const uint16_t version)
{
    // Stays as it is for versions below 740 and for codes that no rule in the chosen branch moves.
    int file = code;
    if (version >= 1000) {
        // Byte 16 belongs to code 253 here, so codes from 16 move up by one: 21 is written as 22.
        // Code 34 would land on 35, which belongs to 251, and therefore takes 254.
        if (code == 253)
            file = 16;
        else if (code == 251)
            file = 35;
        else if (code == 34)
            file = 254;
        else if (code >= 16 && code < 254)
            file = code + 1;
        else if (code >= 254)
            file = -1;
        if (file == 35 && code != 251)
            file = -1; // file byte 35 always means the default action
    } else if (version >= 860) {
        file = code;
    } else if (version >= 780) {
        // Byte 8 belongs to code 254, which pushes codes from 8 up by one: 16 is written as 17,
        // while 0 to 7 keep their numbers.
        if (code == 254)
            file = 8;
        else if (code >= 8 && code < 254)
            file = code + 1;
    } else if (version >= 755) {
        // Byte 23 stands for code 252 in these versions, which leaves code 23 without a byte.
        if (code == 252)
            file = 23;
        else if (code == 23)
            file = -1;
    } else if (version >= 740) {
        file = fileCode740(code);
    }
    // 255 is refused as well because it ends the attribute list; written as an attribute it would
    // cut the record short.
    if (file < 0 || file >= 255)
        unexpressible(code, version);
    return file;
}

DatResult writeDat(const DatSpec& spec)
{
    const DatFormat& format = spec.format;
    ByteWriter out;
    DatResult result;
    uint32_t nextSprite = 1;

    out.addU32(spec.signature);
    for (int category = 0; category < 4; ++category) {
        const size_t listed = spec.categories[category].size();
        // The header holds highest ids, not lengths. Items start at 100, so 200 items give 299 and
        // an empty list gives 99; three effects simply give 3.
        const size_t highest = category == 0 ? (listed == 0 ? 99 : 99 + listed) : listed;
        if (highest > UINT16_MAX)
            throw std::invalid_argument("too many types in one category");
        // Given counts replace only these header fields. The records below still follow the lists,
        // so the two can be made to disagree.
        out.addU16(spec.headerCounts ? (*spec.headerCounts)[category] : static_cast<uint16_t>(highest));
    }

    for (int category = 0; category < 4; ++category) {
        for (const ThingSpec& thing : spec.categories[category]) {
            if (thing.rawAttributes) {
                for (const uint8_t byte : *thing.rawAttributes)
                    out.addU8(byte);
            } else {
                for (const AttrSpec& attr : thing.attrs) {
                    out.addU8(static_cast<uint8_t>(fileAttrCode(attr.code, format.clientVersion)));
                    writePayload(out, attr, format);
                }
                out.addU8(255);
            }

            // Only creatures have the group count and the type byte per group; other records have
            // no place for a count and must hold exactly one group.
            const bool withGroups = category == 1 && format.idleAnimations;
            if (withGroups)
                out.addU8(static_cast<uint8_t>(thing.groups.size()));
            else if (thing.groups.size() != 1)
                throw std::invalid_argument("only creatures with frame groups have more than one group");

            for (const FrameGroupSpec& group : thing.groups) {
                if (withGroups)
                    out.addU8(group.type);
                out.addU8(group.width);
                out.addU8(group.height);
                // A 1x1 group has no size byte, so its exactSize is dropped.
                if (group.width > 1 || group.height > 1)
                    out.addU8(group.exactSize);
                out.addU8(group.layers);
                out.addU8(group.patternX);
                out.addU8(group.patternY);
                if (format.clientVersion >= 755)
                    out.addU8(group.patternZ);
                else if (group.patternZ != 1)
                    throw std::invalid_argument("files before 755 have one z pattern");
                out.addU8(group.phases);
                if (group.phases > 1 && format.enhancedAnimations)
                    writeAnimation(out, group);

                // Two by two tiles with patternX 4 and 3 phases make 2 * 2 * 4 * 3 = 48 ids. No
                // count is written; it follows from the fields above.
                const uint64_t count = group.spriteCount();
                if (!group.sprites.empty() && group.sprites.size() != count)
                    throw std::invalid_argument(
                        fmt::format("a group of {} sprites lists {} ids", count, group.sprites.size()));
                for (uint64_t i = 0; i < count; ++i) {
                    // Listed ids do not advance nextSprite, so a spec mixing listed and fresh ids
                    // may use the same id twice.
                    const uint32_t id = group.sprites.empty() ? nextSprite++ : group.sprites[i];
                    if (!format.spritesU32 && id > UINT16_MAX)
                        throw std::invalid_argument("sprite id too large for 16-bit ids");
                    if (format.spritesU32)
                        out.addU32(id);
                    else
                        out.addU16(static_cast<uint16_t>(id));
                    // The highest id, not the number of references: a single group listing id 500
                    // gives 500.
                    result.spriteCount = std::max(result.spriteCount, id);
                }
            }
        }
    }
    result.bytes = out.take();
    return result;
}

// Types are derived from their index alone, so equal arguments give equal specs.
DatSpec makeBulkDat(const uint16_t clientVersion, const uint16_t items, const uint16_t creatures,
    const uint16_t effects, const uint16_t missiles)
{
    DatSpec spec;
    spec.format = DatFormat::forVersion(clientVersion);
    const bool hasDisplacementPayload = clientVersion >= 755;

    auto& itemList = spec.categories[0];
    itemList.reserve(items);
    for (uint32_t i = 0; i < items; ++i) {
        ThingSpec thing;
        // The cycles of 5, 7, 11 and 3 used in this loop share no factor, so a combination of
        // attribute kinds, size, phases and pattern returns only after 1155 items.
        switch (i % 5) {
            case 0:
                thing.attrs = { { 0, { static_cast<int>(100 + i % 200) }, {} } };
                break;
            case 1:
                thing.attrs = { { 5, {}, {} }, { 16, {}, {} } };
                break;
            case 2:
                thing.attrs = { { 21, { 3, 215 }, {} }, { 12, {}, {} } };
                break;
            case 3:
                // The values must match payloadValues, which expects none before 755; otherwise
                // writePayload would throw.
                thing.attrs = { { 24, hasDisplacementPayload ? std::vector<int> { 8, 8 } : std::vector<int> {}, {} },
                    { 25, { 8 }, {} } };
                break;
            default:
                thing.attrs = { { 4, {}, {} }, { 28, { 86 }, {} } };
                break;
        }
        FrameGroupSpec& group = thing.groups.front();
        if (i % 7 == 0) {
            group.width = 2;
            group.height = 2;
            group.exactSize = 64;
        }
        if (i % 11 == 0) {
            group.phases = 4;
            // One pair per phase, as writeAnimation demands. Formats without animators write the
            // four phases and ignore the rest.
            group.animation = AnimationSpec { true, 0, 0, { { 100, 100 }, { 100, 200 }, { 150, 150 }, { 100, 100 } } };
        }
        group.patternX = i % 3 == 0 ? 4 : 1;
        itemList.push_back(std::move(thing));
    }

    auto& creatureList = spec.categories[1];
    for (uint32_t i = 0; i < creatures; ++i) {
        ThingSpec thing;
        FrameGroupSpec idle;
        idle.width = 2;
        idle.height = 2;
        idle.exactSize = 64;
        idle.patternX = 4;
        idle.phases = 1;
        // With frame groups a creature takes 16 idle and 128 moving sprites; otherwise one group
        // of three phases takes 48.
        if (spec.format.idleAnimations) {
            FrameGroupSpec moving = idle;
            moving.type = 1;
            moving.phases = 8;
            thing.groups = { idle, moving };
        } else {
            idle.phases = 3;
            thing.groups = { idle };
        }
        creatureList.push_back(std::move(thing));
    }

    for (int category = 2; category < 4; ++category) {
        const uint16_t count = category == 2 ? effects : missiles;
        for (uint32_t i = 0; i < count; ++i) {
            ThingSpec thing;
            thing.groups.front().phases = category == 2 ? 6 : 1;
            thing.groups.front().patternX = category == 3 ? 3 : 1;
            thing.groups.front().patternY = category == 3 ? 3 : 1;
            spec.categories[category].push_back(std::move(thing));
        }
    }
    return spec;
}

} // namespace fixtures
