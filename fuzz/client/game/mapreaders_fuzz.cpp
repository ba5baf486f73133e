// Reads the input with the map and thing readers at one of the stand-in's profiles (the first byte
// picks it): as a map description whose floor and size come from the next bytes, or as a server
// message of map, tile, effect and missile messages. Nothing may crash, hang or leak; the readers'
// own errors end the input as they end a message.
#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <framework/events/eventdispatcher.h>
#include <framework/net/inputmessage.h>
#include <framework/stdext/exception.h>

#include "worldfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    worldfuzz::startOnce();
    if (size < 6 || size > InputMessage::BufferSize - 16)
        return 0;

    worldfuzz::useProfile(data[0]);

    const auto protocol = ProtocolGame::create();
    const auto message = InputMessage::create();
    message->reset();
    message->setHeaderSize(0);
    message->fillBuffer(data + 5, static_cast<uint32_t>(size - 5));
    if (data[1] & 1) {
        try {
            protocol->setMapDescription(message, 100, 100, data[2] % 20, 1 + data[3] % 18, 1 + data[4] % 14);
        } catch (const stdext::exception&) { }
    } else {
        protocol->dispatchServerMessage(message);
    }

    g_map.setCentralPosition(Position());
    g_map.clean();
    g_dispatcher.poll();
    g_lua.collectGarbage();
    return 0;
}
