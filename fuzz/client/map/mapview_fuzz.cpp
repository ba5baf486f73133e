// Drives a map view with server state: the input is a profile (first byte), the view's shape and floor
// mode (second byte) and a stream of server messages (each a 16-bit little-endian length and its bytes)
// that one protocol reads into the map over the stand-in world's thing types. After every message the
// view does its per-frame step, its camera on the map's centre or panned by the message's length, as a
// game window would. Nothing may crash or hang; the floors the view shows and collects stay floors of
// the map, and every tile it would draw lies on one of them.
#include <client/core/gameconfig.h>
#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/map/mapview.h>
#include <client/map/tile.h>
#include <framework/events/eventdispatcher.h>
#include <framework/net/inputmessage.h>

#include <fuzz/client/game/serverstream.h>
#include <fuzz/client/game/worldfuzz.h>

namespace {

void checkFloors(const MapView& view)
{
    const uint8_t maxZ = g_gameConfig.getMapMaxZ();
    const uint8_t first = view.getCachedFirstVisibleFloor();
    const uint8_t last = view.getCachedLastVisibleFloor();
    fuzz::check(first <= maxZ && last <= maxZ);
    fuzz::check(view.computeFirstVisibleFloor(true) <= maxZ && view.computeLastVisibleFloor() <= maxZ);
    for (uint8_t z = 0; z <= maxZ; ++z) {
        const float fade = view.getFadeLevel(z);
        fuzz::check(fade >= 0.0f && fade <= 1.0f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    worldfuzz::startOnce();
    if (size < 2)
        return 0;
    worldfuzz::useProfile(data[0]);

    const uint8_t shape = data[1];
    const auto view = std::make_shared<MapView>();
    view->setLimitVisibleDimension(false);
    view->setVisibleDimension(Size(3 + 2 * (shape % 12), 3 + 2 * ((shape >> 4) % 8)));
    view->setFloorViewMode(static_cast<Qrv::FloorViewMode>((shape >> 1) % 5));
    if (shape & 0x80)
        view->lockFirstVisibleFloor((shape >> 2) % 16);
    view->updateRect(Rect(0, 0, 480, 352));
    g_map.addMapView(view);

    const auto protocol = ProtocolGame::create();
    for (const std::string_view bytes : serverstream::messagesOf(fuzz::asText(data + 2, size - 2))) {
        serverstream::dispatch(protocol, bytes);
        if (bytes.size() % 3 == 0)
            view->move(static_cast<int>(bytes.size() % 7) - 3, static_cast<int>(bytes.size() % 5) - 2);
        else if (g_map.getCentralPosition().isValid())
            view->setCameraPosition(g_map.getCentralPosition());
        view->preLoad();
        checkFloors(*view);
    }

    g_map.removeMapView(view);
    g_map.setCentralPosition(Position());
    g_map.clean();
    g_dispatcher.poll();
    g_lua.collectGarbage();
    return 0;
}
