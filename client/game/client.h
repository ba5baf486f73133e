// The root object of the game layer (g_client): it starts and ends the game layer's services and
// answers the frame loop's hooks for the game's draw pools. Lives for the whole run; its hooks
// run on the threads of the frame loop, init and terminate on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <framework/app/clienthooks.h>

#include <client/map/declarations.h>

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

    // The view of the game's own map widget takes the per-frame step: its rect is brought up to
    // date and its visible tiles collected. Held weakly, so a view whose widget is gone is dropped.
    void setGameMapView(const MapViewPtr& view) { m_gameMapView = view; }
    MapViewPtr getGameMapView() const { return m_gameMapView.lock(); }

    void preLoad() override;
    void draw(DrawPoolType type) override;
    bool canDraw(DrawPoolType type) const override;
    bool isLoadingAsyncTexture() const override;
    bool isUsingProtobuf() const override;
    void onLoadingAsyncTextureChanged() override;
    void doMapScreenshot(std::string fileName) override;
    bool isOnline() const override;

private:
    std::function<void()> m_luaRegistration;
    std::weak_ptr<MapView> m_gameMapView;
};

extern Client g_client;

// The game layer's drawing choice, handed to the draw pools at start-up.
extern uint8_t g_clientDrawFlag;
