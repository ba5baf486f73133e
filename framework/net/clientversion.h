// The game session's client version and world name as the network layer sees them: the message buffers
// take their header reserve from the version, the frame codec its layout, and the protocol sends the world
// name first from SequencedPacketsVersion on. The game layer sets both whenever its own change; the network
// code reads them on the logic thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace net {

// From this client version on, frames count their size in 8-byte blocks and carry a padding count.
inline constexpr uint16_t BlockFrameVersion = 1405;
// From this client version on, a connection begins with the world name on a line of its own, and every
// frame after it carries a sequence number.
inline constexpr uint16_t SequencedPacketsVersion = 1200;

namespace detail {
// Atomic so that a recorder or a test thread reading it never races the session's write; inline
// because every outgoing message reads it.
inline std::atomic<uint16_t> clientVersion { 0 };
} // namespace detail

inline uint16_t getClientVersion()
{
    return detail::clientVersion.load(std::memory_order_relaxed);
}
inline void setClientVersion(const uint16_t version)
{
    detail::clientVersion.store(version, std::memory_order_relaxed);
}

std::string getWorldName();
void setWorldName(std::string name);

} // namespace net
