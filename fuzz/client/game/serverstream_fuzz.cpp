// Reads the input as a whole stream of server messages to one game session, at one of the stand-in's
// profiles (the first byte picks it): the session logs in once and every message after it is read by
// the same protocol and game, so what one message leaves behind (creatures, containers, the map, open
// windows, the login phase) is what the next one reads against. The thing types are the stand-in
// world's as the profile's client loads them, from the asset folder where the profile has one, so
// items carry their classifications and a message's item ids decide its layout as they do in play.
// Nothing may crash or leak; a handler may end the session in the middle of the stream.
#include "streamsession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = (fuzz::quietLogs(), true);
    (void)ready;
    if (size < 1)
        return 0;
    streamsession::play(serverstream::profileOf(data[0]), fuzz::asText(data + 1, size - 1));
    return 0;
}
