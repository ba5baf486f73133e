#include "client.h"

#include <client/core/fontmanagersource.h>
#include <client/core/gameconfig.h>
#include <client/map/map.h>
#include <client/map/mapview.h>
#include <client/objects/paperdollmanager.h>
#include <client/objects/thingworld.h>
#include <client/things/spriteappearances.h>
#include <client/things/spritemanager.h>
#include <client/things/thingtypemanager.h>

#include <framework/app/configmanager.h>
#include <framework/app/graphicalapplication.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/framebuffer.h>
#include <framework/sound/soundmanager.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiwidget.h>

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
    // Scripts see the whole game API before any game service starts.
    if (m_luaRegistration)
        m_luaRegistration();
    g_gameConfig.init({ .widget = g_configs.getWidgetFont(),
        .staticText = g_configs.getStaticTextFont(),
        .animatedText = g_configs.getAnimatedTextFont(),
        .creatureText = g_configs.getCreatureTextFont(),
        .itemCount = g_configs.getItemCountFont() });
    g_gameConfig.setFontSource(&s_fontSource);
    // The map's floors and range come from the configuration just read; the map starts the
    // minimap with the same floors.
    g_map.init();
    g_game.init();
    // The shader manager is started by the graphics start-up, on the thread that owns the GL
    // context.
    g_sprites.init();
    g_spriteAppearances.init();
    g_things.init();
    // Thing textures are prepared on the thread pool as the application's setting says, and those
    // not drawn for a while are let go of by the frame loop's sweep.
    g_sprites.setAsyncTextureCheck([] { return g_app.isLoadingAsyncTexture(); });
    g_app.getPeriodicJobs().setTextureSweep([] { g_things.releaseUnusedTextures(); });
}

void Client::terminate()
{
    {
        const std::lock_guard lock(m_mapWidgetMutex);
        m_mapWidget.reset();
    }
    g_app.getPeriodicJobs().setTextureSweep({});
    g_sprites.setAsyncTextureCheck({});
    g_game.terminate();
    // The map ends the minimap with it.
    g_map.terminate();
    g_things.terminate();
    g_sprites.terminate();
    g_spriteAppearances.terminate();
    g_paperdolls.clear();
    gamesounds::uninstall();
    g_gameConfig.terminate();
    g_gameConfig.setFontSource(nullptr);
}

std::shared_ptr<GameMapWidget> Client::getGameMapWidget() const
{
    const std::lock_guard lock(m_mapWidgetMutex);
    return m_mapWidget;
}

void Client::dropMapWidget()
{
    std::shared_ptr<GameMapWidget> old;
    {
        const std::lock_guard lock(m_mapWidgetMutex);
        old.swap(m_mapWidget);
    }
    if (old)
        g_dispatcher.addEvent([old = std::move(old)] {});
}

void Client::preLoad()
{
    const std::shared_ptr<GameMapWidget> widget = getGameMapWidget();
    if (!widget)
        return;
    if (widget->isMapWidgetDestroyed()) {
        dropMapWidget();
        return;
    }
    widget->updateMapRect();
    widget->getMapView()->preLoad();
}

void Client::draw(const DrawPoolType type)
{
    if (type == FOREGROUND) {
        g_ui.render(FOREGROUND);
        if (!g_game.isOnline())
            dropMapWidget();
        return;
    }
    if (!g_game.isOnline()) {
        dropMapWidget();
        return;
    }

    std::shared_ptr<GameMapWidget> widget = getGameMapWidget();
    if (widget && widget->isMapWidgetDestroyed()) {
        // The pool threads leave the change to the logic thread's map draw.
        if (type == MAP)
            dropMapWidget();
        widget.reset();
    }
    switch (type) {
        case MAP:
            if (!widget) {
                const UIWidgetPtr& root = g_ui.getRootWidget();
                const UIWidgetPtr found = root ? root->recursiveGetChildById("gameMapPanel") : nullptr;
                widget = std::dynamic_pointer_cast<GameMapWidget>(found);
                if (!widget)
                    return;
                const std::lock_guard lock(m_mapWidgetMutex);
                m_mapWidget = widget;
            }
            widget->draw(MAP);
            break;
        case CREATURE_INFORMATION:
        case LIGHT:
            if (widget)
                widget->draw(type);
            break;
        case FOREGROUND_MAP:
            if (!widget)
                return;
            // The map's text lists change only here, so the text pass never sees them change.
            g_mapDispatcher.poll();
            widget->draw(CREATURE_INFORMATION);
            widget->draw(FOREGROUND_MAP);
            break;
        default:
            break;
    }
}

bool Client::canDraw(const DrawPoolType type) const
{
    switch (type) {
        case MAP:
            return g_game.isOnline();
        case CREATURE_INFORMATION:
        case FOREGROUND_MAP:
            return g_game.isOnline() && g_drawPool.canRepaint(type);
        case LIGHT: {
            if (!g_game.isOnline())
                return false;
            const std::shared_ptr<GameMapWidget> widget = getGameMapWidget();
            return widget && widget->isDrawingLights();
        }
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

void Client::doMapScreenshot(std::string fileName)
{
    if (!getGameMapWidget())
        return;
    if (fileName.empty())
        fileName = "screenshot_map.png";
    // The frame buffer's border: the tiles drawn beyond the visible ones on each side.
    const auto border = static_cast<uint16_t>(3 * g_gameConfig.getSpriteSize());
    // The pixels are read on the render thread, which owns the frame buffer.
    g_renderDispatcher.addEvent([fileName = std::move(fileName), border] {
        if (const DrawPool* pool = g_drawPool.get(MAP); pool && pool->getFrameBuffer())
            pool->getFrameBuffer()->doScreenshot(fileName, border, border);
    });
}

bool Client::isOnline() const
{
    return g_game.isOnline();
}

void Client::setEffectAlpha(const float alpha)
{
    ThingWorld::setEffectAlpha(0, alpha);
}

void Client::setOwnSpellEffectAlpha(const float alpha)
{
    ThingWorld::setEffectAlpha(1, alpha);
}

void Client::setOtherPlayerSpellEffectAlpha(const float alpha)
{
    ThingWorld::setEffectAlpha(2, alpha);
}

void Client::setCreatureSpellEffectAlpha(const float alpha)
{
    ThingWorld::setEffectAlpha(3, alpha);
}

void Client::setBossAreaCreatureEffectAlpha(const float alpha)
{
    ThingWorld::setEffectAlpha(4, alpha);
}

void Client::setMissileAlpha(const float alpha)
{
    ThingWorld::setMissileAlpha(alpha);
}
