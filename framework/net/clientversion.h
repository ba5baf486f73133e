// The game session's client version as the network layer sees it: the message buffers take their header
// reserve from it and the frame codec its layout. The game layer sets it whenever its own version changes;
// the network code reads it on the logic thread.
#pragma once

#include <cstdint>

namespace net {

// From this client version on, frames count their size in 8-byte blocks and carry a padding count.
inline constexpr uint16_t BlockFrameVersion = 1405;

uint16_t getClientVersion();
void setClientVersion(uint16_t version);

} // namespace net
