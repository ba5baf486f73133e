// Writes thing-type files of any supported client version from a description in the reader's own
// terms (attribute codes after remapping): the writer applies the version's file coding itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// The file layout of one client version: the version and the game features that change the layout.
struct DatFormat
{
    uint16_t clientVersion { 1098 };
    bool spritesU32 { true }; // sprite ids of 32 bits
    bool enhancedAnimations { true }; // animators in groups of more than one phase
    bool idleAnimations { false }; // creature records start with frame groups
    bool negativeOffset { false }; // signed displacement

    // The features the client turns on for a version: 32-bit sprites from 960, animators from 1050,
    // creature frame groups from 1057.
    static DatFormat forVersion(uint16_t version);
};

struct AnimationSpec
{
    bool async { true };
    int32_t loopCount { 0 };
    int8_t startPhase { 0 };
    std::vector<std::pair<uint32_t, uint32_t>> durations; // one (minimum, maximum) per phase
};

struct FrameGroupSpec
{
    uint8_t type { 0 }; // 0 idle, 1 moving
    uint8_t width { 1 };
    uint8_t height { 1 };
    uint8_t exactSize { 32 }; // written only when width or height is above 1
    uint8_t layers { 1 };
    uint8_t patternX { 1 };
    uint8_t patternY { 1 };
    uint8_t patternZ { 1 }; // written from version 755
    uint8_t phases { 1 };
    // Written when phases is above 1 and the format has animators; a default one is made when absent.
    std::optional<AnimationSpec> animation;
    // The group's sprite ids; when empty, fresh ids are handed out in order.
    std::vector<uint32_t> sprites;

    uint64_t spriteCount() const
    {
        return uint64_t { width } * height * layers * patternX * patternY * patternZ * phases;
    }
};

// One attribute by its code as the reader names it, with the payload the code carries: numbers in
// file order (ground speed; light intensity and colour; displacement x and y; ...), text for a market name.
struct AttrSpec
{
    int code { 0 };
    std::vector<int> values;
    std::string text;
};

struct ThingSpec
{
    std::vector<AttrSpec> attrs;
    std::vector<FrameGroupSpec> groups { FrameGroupSpec {} };
    // Bytes written in place of the attribute list and its end marker, for damaged records.
    std::optional<std::vector<uint8_t>> rawAttributes;
};

struct DatSpec
{
    uint32_t signature { 0x4A10F0E1 };
    DatFormat format;
    // Items have ids 100 and up, the other categories 1 and up, in list order.
    std::array<std::vector<ThingSpec>, 4> categories;
    // The counts written in the header; when absent, the highest id of each category.
    std::optional<std::array<uint16_t, 4>> headerCounts;
};

// The file's code of an attribute for a version; throws when the version's files cannot express it.
int fileAttrCode(int code, uint16_t clientVersion);

struct DatResult
{
    std::vector<uint8_t> bytes;
    uint32_t spriteCount { 0 }; // highest sprite id referenced
};

DatResult writeDat(const DatSpec& spec);

// A description of a whole file of many types, for load tests: every category filled in turn with
// types of varied attributes, sizes and animations.
DatSpec makeBulkDat(uint16_t clientVersion, uint16_t items, uint16_t creatures, uint16_t effects, uint16_t missiles);

} // namespace fixtures
