#include "client.h"

#include <framework/graphics/drawpoolmanager.h>
#include <framework/ui/uimanager.h>

#include "game.h"

Client g_client;
uint8_t g_clientDrawFlag = 0;

void Client::init(std::vector<std::string>&) { }

void Client::terminate() { }

void Client::preLoad()
{
    // The map view that takes this per-frame step does not exist yet.
}

void Client::draw(const DrawPoolType type)
{
    if (type == FOREGROUND)
        g_ui.render(FOREGROUND);
    // The map and its layers are drawn by the game map widget, which does not exist yet.
}

bool Client::canDraw(const DrawPoolType type) const
{
    switch (type) {
        case MAP:
            return g_game.isOnline();
        case CREATURE_INFORMATION:
        case FOREGROUND_MAP:
            return g_game.isOnline() && g_drawPool.canRepaint(type);
        case LIGHT:
            // Lights are drawn by the game map widget, which does not exist yet.
            return false;
        case FOREGROUND:
            return g_drawPool.canRepaint(FOREGROUND);
        default:
            return false;
    }
}

bool Client::isLoadingAsyncTexture() const
{
    return isUsingProtobuf();
}

bool Client::isUsingProtobuf() const
{
    return g_game.getProtocolVersion() >= 1281 && !g_game.getFeature(Qrv::GameLoadSprInsteadProtobuf);
}

void Client::onLoadingAsyncTextureChanged()
{
    // No sprite file reader exists yet whose threading mode would follow the setting.
}

void Client::doMapScreenshot(std::string)
{
    // Without a game map widget there is nothing to save.
}

bool Client::isOnline() const
{
    return g_game.isOnline();
}
