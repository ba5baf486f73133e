// A Lua state with the framework's API registered, over a running event dispatcher, for tests of
// what scripts see; game-layer tests register their own API on top of it.
#pragma once

#include <exception>
#include <string>

#include <gtest/gtest.h>

#include <framework/app/graphicalapplication.h>
#include <framework/events/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>

// The dispatchers and the Lua state with the framework's API, for fixtures of their own.
inline void startLuaApi()
{
    g_dispatcher.init(2);
    g_mapDispatcher.init(2);
    g_lua.init();
    g_app.registerLuaFunctions();
}

inline void stopLuaApi()
{
    g_lua.terminate();
    g_mapDispatcher.shutdown();
    g_dispatcher.shutdown();
}

// Runs a chunk; a Lua error fails the test with its message.
inline void runLuaChunk(const std::string& chunk)
{
    try {
        g_lua.runBuffer(chunk, "test");
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

class LuaApiTest : public testing::Test
{
protected:
    void SetUp() override { startLuaApi(); }
    void TearDown() override { stopLuaApi(); }

    static void run(const std::string& chunk) { runLuaChunk(chunk); }
};
