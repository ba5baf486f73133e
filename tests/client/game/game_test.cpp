#include <gtest/gtest.h>

#include <framework/stdext/exception.h>

#include <client/game/game.h>
#include <client/game/gameconfig.h>

TEST(Game, ClientVersionWithinTheSupportedRange)
{
    g_gameConfig.setLastSupportedVersion(740);
    g_game.setClientVersion(0);
    g_game.setClientVersion(740);
    EXPECT_EQ(g_game.getClientVersion(), 740);
    try {
        g_game.setClientVersion(1098);
        FAIL() << "1098 is above the last supported version";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "Client version 1098 not supported");
    }
    EXPECT_THROW(g_game.setClientVersion(739), stdext::exception);
    EXPECT_EQ(g_game.getClientVersion(), 740);

    // The same version keeps the features; a new one clears them.
    g_game.enableFeature(Qrv::GameSpritesU32);
    g_game.setClientVersion(740);
    EXPECT_TRUE(g_game.getFeature(Qrv::GameSpritesU32));
    g_gameConfig.setLastSupportedVersion(1098);
    g_game.setClientVersion(1098);
    EXPECT_FALSE(g_game.getFeature(Qrv::GameSpritesU32));
    EXPECT_EQ(g_game.getClientVersion(), 1098);
}
