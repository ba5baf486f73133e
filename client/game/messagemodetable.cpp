/*
 * Builds the two lookup arrays between message modes and wire bytes from compact per-version
 * lists. A fill clears both arrays, picks the list whose version range holds the protocol version
 * and expands its runs in order, writing both directions at once.
 */
#include "messagemodetable.h"

#include <algorithm>
#include <iterator>

MessageModeTable g_messageModes;

namespace {

// Modes first to last map to the bytes from firstByte on.
struct Run
{
    uint8_t first;
    uint8_t last;
    uint8_t firstByte;
};

// A run of one mode, for lists where the bytes do not rise along with the modes.
constexpr Run single(const uint8_t mode, const uint8_t byte)
{
    return { mode, mode, byte };
}

// Modes 4 and 5 share byte 4: both are sent as 4, but a received 4 reads as mode 4 because it is
// listed first. Reordering such entries changes what is read.
constexpr Run TableFrom740[] = { single(0, 0), single(1, 1), single(2, 2), single(3, 3), single(4, 4), single(5, 4),
    single(7, 5), single(47, 6), single(48, 7), single(49, 8), single(12, 9), single(13, 10), single(14, 11),
    single(15, 11), single(8, 12), single(44, 16), single(43, 17), single(17, 18), single(18, 19), single(16, 20),
    single(28, 21), single(20, 22), single(19, 23), single(46, 24), single(45, 25) };
constexpr Run TableFrom840[] = { single(0, 0), single(1, 1), single(2, 2), single(3, 3), single(11, 4), single(51, 5),
    single(4, 6), single(5, 6), single(7, 7), single(6, 8), single(47, 9), single(48, 10), single(49, 11),
    single(12, 12), single(13, 13), single(14, 14), single(15, 14), single(8, 15), single(45, 18), single(44, 19),
    single(43, 20), single(17, 21), single(18, 22), single(16, 23), single(28, 24), single(20, 25), single(19, 26),
    single(46, 27) };
constexpr Run TableFrom861[] = { single(0, 0), single(1, 1), single(2, 2), single(3, 3), single(11, 4), single(10, 5),
    single(4, 6), single(5, 6), single(7, 7), single(6, 8), single(12, 9), single(13, 10), single(14, 11),
    single(15, 11), single(8, 12), single(44, 13), single(43, 14), single(17, 15), single(18, 16), single(16, 17),
    single(28, 18), single(20, 19), single(19, 20), single(46, 21), single(45, 22) };
constexpr Run TableFrom900[] = { { 0, 42, 0 } };
// Byte 11 is skipped: mode 10 is byte 10, mode 11 is byte 12 and mode 42 is byte 43.
constexpr Run TableFrom1036[] = { { 0, 10, 0 }, { 11, 42, 12 } };
constexpr Run TableFrom1041[] = { { 0, 9, 0 }, single(51, 10), { 10, 37, 11 }, single(38, 49), { 39, 40, 40 } };
// Mode 18 becomes 11 + (18 - 10) = 19, mode 50 takes byte 20, and mode 19 goes on at 21.
constexpr Run TableFrom1055[]
    = { { 0, 9, 0 }, single(51, 10), { 10, 18, 11 }, single(50, 20), { 19, 42, 21 }, { 52, 56, 48 } };

struct VersionTable
{
    // Both ends belong to the range, and the ranges follow on without gaps from 740 up, so only a
    // lower version finds no list.
    uint16_t from;
    uint16_t to;
    const Run* begin;
    const Run* end;
};

// By protocol version, inclusive; each list in the order the first match of a byte is taken from.
constexpr VersionTable VersionTables[] = {
    { 740, 839, std::begin(TableFrom740), std::end(TableFrom740) },
    { 840, 860, std::begin(TableFrom840), std::end(TableFrom840) },
    { 861, 899, std::begin(TableFrom861), std::end(TableFrom861) },
    { 900, 1035, std::begin(TableFrom900), std::end(TableFrom900) },
    { 1036, 1040, std::begin(TableFrom1036), std::end(TableFrom1036) },
    { 1041, 1054, std::begin(TableFrom1041), std::end(TableFrom1041) },
    { 1055, 65535, std::begin(TableFrom1055), std::end(TableFrom1055) },
};

} // namespace

void MessageModeTable::clear()
{
    // Entries the chosen list does not mention keep this value, which is also how fill tells a
    // free byte from a taken one.
    m_bytes.fill(Qrv::MessageInvalid);
    m_modes.fill(Qrv::MessageInvalid);
}

void MessageModeTable::fill(const uint16_t protocolVersion)
{
    clear();
    const auto* const table = std::ranges::find_if(VersionTables, [protocolVersion](const VersionTable& entry) {
        return protocolVersion >= entry.from && protocolVersion <= entry.to;
    });
    if (table == std::end(VersionTables))
        return;
    for (const Run* run = table->begin; run != table->end; ++run) {
        for (int mode = run->first; mode <= run->last; ++mode) {
            const auto byte = static_cast<uint8_t>(run->firstByte + (mode - run->first));
            // The index is not checked, so a mode in the lists must stay below
            // Qrv::LastMessageMode.
            m_bytes[mode] = byte;
            if (m_modes[byte] == Qrv::MessageInvalid)
                m_modes[byte] = static_cast<Qrv::MessageMode>(mode);
        }
    }
}
