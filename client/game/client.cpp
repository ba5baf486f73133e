#include "client.h"

#include <client/core/fontmanagersource.h>
#include <client/core/gameconfig.h>
#include <client/map/map.h>
#include <client/map/mapview.h>
#include <client/things/spriteappearances.h>
#include <client/things/spritemanager.h>
#include <client/things/thingtypemanager.h>

#include <framework/app/configmanager.h>
#include <framework/app/graphicalapplication.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/sound/soundmanager.h>
#include <framework/ui/uimanager.h>

#include "game.h"
#include "gamesounds.h"

Client g_client;

namespace {
FontManagerSource s_fontSource;
} // namespace

uint8_t g_clientDrawFlag = 0;

void Client::init(std::vector<std::string>&)
{
    // The sound catalogue's folder follows the session's protocol version, and its load failures
    // are reported from the versions that come with a catalogue.
    g_sounds.setVersionSources(
        [] { return uint32_t { g_game.getProtocolVersion() }; }, [] { return uint32_t { g_game.getClientVersion() }; });
    gamesounds::install();
    if (m_luaRegistration)
        m_luaRegistration();
    g_things.init();
    g_sprites.init();
    g_spriteAppearances.init();
    // Thing textures are prepared on the thread pool as the application's setting says, and those
    // not drawn for a while are let go of by the frame loop's sweep.
    g_sprites.setAsyncTextureCheck([] { return g_app.isLoadingAsyncTexture(); });
    g_app.getPeriodicJobs().setTextureSweep([] { g_things.releaseUnusedTextures(); });
    g_gameConfig.init({ .widget = g_configs.getWidgetFont(),
        .staticText = g_configs.getStaticTextFont(),
        .animatedText = g_configs.getAnimatedTextFont(),
        .creatureText = g_configs.getCreatureTextFont(),
        .itemCount = g_configs.getItemCountFont() });
    g_gameConfig.setFontSource(&s_fontSource);
    // The map's floors and range come from the configuration just read.
    g_map.init();
    g_game.init();
}

void Client::terminate()
{
    g_app.getPeriodicJobs().setTextureSweep({});
    g_sprites.setAsyncTextureCheck({});
    g_game.terminate();
    g_map.terminate();
    gamesounds::uninstall();
    g_gameConfig.terminate();
    g_gameConfig.setFontSource(nullptr);
    g_spriteAppearances.terminate();
    g_sprites.terminate();
    g_things.terminate();
}

void Client::preLoad()
{
    const MapViewPtr view = m_gameMapView.lock();
    if (!view) {
        m_gameMapView.reset();
        return;
    }
    view->updateRect(view->getDestRect());
    view->preLoad();
}

void Client::draw(const DrawPoolType type)
{
    if (type == FOREGROUND) {
        g_ui.render(FOREGROUND);
        return;
    }
    // The map and its layers are drawn by the game map widget, which does not exist yet: their
    // frames are built empty and handed over.
    g_drawPool.preDraw(type, [] {});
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
    return g_game.isUsingProtobuf();
}

void Client::onLoadingAsyncTextureChanged()
{
    // The sprite file's handles follow the threading mode: one per pool worker when textures are
    // built on the pool.
    g_sprites.onAsyncTextureChanged();
}

void Client::doMapScreenshot(std::string)
{
    // Without a game map widget there is nothing to save.
}

bool Client::isOnline() const
{
    return g_game.isOnline();
}
