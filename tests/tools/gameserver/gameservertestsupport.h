// Byte strings in the stand-in's tests are written in hexadecimal with blanks between the fields; the writers
// give them without.
#pragma once

#include <string>
#include <string_view>

#include <tools/gameserver/bytes.h>

namespace gameservertest {

inline std::string plain(const std::string_view spaced)
{
    return gameserver::hex(gameserver::fromHex(spaced));
}

} // namespace gameservertest
