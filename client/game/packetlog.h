// The record of server messages that failed to parse ("packet.log"), kept in the log folder of the
// user's write directory. Its size is capped: a server that keeps sending broken messages fills one
// file, which then moves aside to "packet.log.1" (replacing the one before) and a new one starts.
// Logic thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class PacketLog
{
public:
    static constexpr uintmax_t DefaultLimit = 1024 * 1024;

    // The file records go to; a folder given here replaces the write directory's log folder.
    static std::string getPath();
    static void setFolder(std::string folder);
    static void setLimit(uintmax_t bytes);

    // Appends one record; a file that cannot be opened takes nothing, and nothing is reported.
    static void append(std::string_view record);
};
