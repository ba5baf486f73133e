/*
 * Builds the list of mode and byte pairs for a protocol version and searches it in both
 * directions. Versions up to 899 get literal lists; later ones are put together from runs of
 * consecutive modes with a fixed shift, plus single pairs where a run breaks. Both lookups rebuild
 * the list on each call and take the first match, so the order of the pairs decides which mode a
 * shared byte gives back.
 */
#include "messagemodes.h"

namespace gameserver {

namespace {

using Table = std::vector<std::pair<int, uint8_t>>;

// Both ends are included: first 11, last 42 and shift 1 add the pairs from (11, 12) to (42, 43).
void same(Table& table, const int first, const int last, const int shift = 0)
{
    for (int mode = first; mode <= last; ++mode)
        table.emplace_back(mode, static_cast<uint8_t>(mode + shift));
}

Table pairs(std::initializer_list<std::pair<int, int>> list)
{
    Table table;
    for (const auto& [mode, byte] : list)
        table.emplace_back(mode, static_cast<uint8_t>(byte));
    return table;
}

} // namespace

std::vector<std::pair<int, uint8_t>> messageModeTable(const uint16_t v)
{
    if (v < 740)
        return {};
    // Modes 4 and 5 share byte 4, and 14 and 15 share byte 11; the lower mode stands first, so
    // messageModeOf returns it.
    if (v <= 839)
        return pairs({ { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 4 }, { 7, 5 }, { 47, 6 }, { 48, 7 },
            { 49, 8 }, { 12, 9 }, { 13, 10 }, { 14, 11 }, { 15, 11 }, { 8, 12 }, { 44, 16 }, { 43, 17 }, { 17, 18 },
            { 18, 19 }, { 16, 20 }, { 28, 21 }, { 20, 22 }, { 19, 23 }, { 46, 24 }, { 45, 25 } });
    if (v <= 860)
        return pairs({ { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 11, 4 }, { 51, 5 }, { 4, 6 }, { 5, 6 }, { 7, 7 },
            { 6, 8 }, { 47, 9 }, { 48, 10 }, { 49, 11 }, { 12, 12 }, { 13, 13 }, { 14, 14 }, { 15, 14 }, { 8, 15 },
            { 45, 18 }, { 44, 19 }, { 43, 20 }, { 17, 21 }, { 18, 22 }, { 16, 23 }, { 28, 24 }, { 20, 25 }, { 19, 26 },
            { 46, 27 } });
    if (v <= 899)
        return pairs({ { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 11, 4 }, { 10, 5 }, { 4, 6 }, { 5, 6 }, { 7, 7 },
            { 6, 8 }, { 12, 9 }, { 13, 10 }, { 14, 11 }, { 15, 11 }, { 8, 12 }, { 44, 13 }, { 43, 14 }, { 17, 15 },
            { 18, 16 }, { 16, 17 }, { 28, 18 }, { 20, 19 }, { 19, 20 }, { 46, 21 }, { 45, 22 } });
    Table table;
    if (v <= 1035) {
        same(table, 0, 42);
    } else if (v <= 1040) {
        same(table, 0, 10);
        same(table, 11, 42, 1);
    } else if (v <= 1054) {
        // Mode 51 takes byte 10, which moves modes 10 to 37 to bytes 11 to 38. Modes 41 and 42
        // have no pair in this range, so messageModeByte gives nullopt for them.
        same(table, 0, 9);
        table.emplace_back(51, 10);
        same(table, 10, 37, 1);
        table.insert(table.end(), { { 38, 49 }, { 39, 40 }, { 40, 41 } });
    } else {
        // Two inserted modes, 51 at byte 10 and 50 at byte 20, raise the shift in steps: mode 9 is
        // byte 9, 18 is 19 and 19 is 21.
        same(table, 0, 9);
        table.emplace_back(51, 10);
        same(table, 10, 18, 1);
        table.emplace_back(50, 20);
        same(table, 19, 42, 2);
        table.insert(table.end(), { { 52, 48 }, { 53, 49 }, { 54, 50 }, { 55, 51 }, { 56, 52 } });
    }
    return table;
}

std::optional<uint8_t> messageModeByte(const uint16_t protocolVersion, const int mode)
{
    for (const auto& [m, byte] : messageModeTable(protocolVersion))
        if (m == mode)
            return byte;
    return std::nullopt;
}

std::optional<int> messageModeOf(const uint16_t protocolVersion, const uint8_t byte)
{
    for (const auto& [mode, b] : messageModeTable(protocolVersion))
        if (b == byte)
            return mode;
    return std::nullopt;
}

} // namespace gameserver
