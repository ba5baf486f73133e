// The root object of the game layer (g_client): it starts and ends the game layer's services and
// answers the frame loop's hooks for the game's draw pools. Lives for the whole run; its hooks
// run on the threads of the frame loop, init and terminate on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <framework/app/clienthooks.h>

#include <client/map/declarations.h>

#include "gamemapwidget.h"

class Client : public ClientHooks
{
public:
    // Registers the game layer's Lua API first, then starts the game layer's services.
    void init(std::vector<std::string>& args);
    void terminate();

    // Binds the game layer's services into Lua. Defined by the game layer's Lua registration,
    // which sits above the session and hands itself over before init runs.
    void registerLuaFunctions();
    void setLuaRegistration(std::function<void()> registration) { m_luaRegistration = std::move(registration); }

    // The game's map widget, the one with the id "gameMapPanel": found on the first map draw of a
    // session, let go of when it is destroyed or the session is offline at a draw. Null while none
    // is held. Any frame thread may take it; only the logic thread's hooks change it.
    std::shared_ptr<GameMapWidget> getGameMapWidget() const;

    // Opacity factors of effects by their source (0 none in particular, 1 own spell, 2 another
    // player's spell, 3 a creature's spell, 4 a boss area's creature) and of missiles.
    void setEffectAlpha(float alpha);
    void setOwnSpellEffectAlpha(float alpha);
    void setOtherPlayerSpellEffectAlpha(float alpha);
    void setCreatureSpellEffectAlpha(float alpha);
    void setBossAreaCreatureEffectAlpha(float alpha);
    void setMissileAlpha(float alpha);

    void preLoad() override;
    void draw(DrawPoolType type) override;
    bool canDraw(DrawPoolType type) const override;
    bool isLoadingAsyncTexture() const override;
    bool isUsingProtobuf() const override;
    void onLoadingAsyncTextureChanged() override;
    void doMapScreenshot(std::string fileName) override;
    bool isOnline() const override;

private:
    // Logic thread: lets go of the held widget. A pool thread of the frame may still hold a copy,
    // so the last reference is handed to the logic thread's next cycle, never released on a pool.
    void dropMapWidget();

    std::function<void()> m_luaRegistration;
    mutable std::mutex m_mapWidgetMutex;
    std::shared_ptr<GameMapWidget> m_mapWidget;
};

extern Client g_client;

// The game layer's drawing choice, handed to the draw pools at start-up.
extern uint8_t g_clientDrawFlag;
