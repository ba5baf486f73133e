// Shared set-up of the sprite tests: the game's version and features and a virtual file system
// over a temporary folder that the tests fill with generated files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <framework/graphics/image.h>

#include <client/core/gameconfig.h>
#include <client/game/game.h>
#include <client/things/spriteappearances.h>
#include <client/things/spritemanager.h>

#include <tools/fixturemaker/fixtureset.h>

#include "thingsfixture.h"

namespace spritestest {

// Sprites read from the file: protocol below the sheets, sprite size 32 unless a test changes it.
class SpriteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_gameConfig.setLastSupportedVersion(2000);
        g_gameConfig.setSpriteSize(32);
        g_game.setClientVersion(1098);
        g_game.setProtocolVersion(1098);
        g_game.enableFeature(Qrv::GameSpritesU32);
        g_sprites.setAsyncTextureCheck({});
    }
    void TearDown() override
    {
        g_sprites.terminate();
        g_sprites.setAsyncTextureCheck({});
        g_spriteAppearances.terminate();
        g_gameConfig.setSpriteSize(32);
        g_game.setProtocolVersion(0);
        g_game.setClientVersion(0);
    }

    void write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        fixtures::writeFile(m_vfs.root() / name, bytes);
    }

    thingstest::ScopedVfs m_vfs;
};

inline std::array<uint8_t, 4> pixelAt(const Image& image, const int x, const int y)
{
    const uint8_t* p = image.getPixelData() + (static_cast<size_t>(y) * image.getWidth() + x) * 4;
    return { p[0], p[1], p[2], p[3] };
}

} // namespace spritestest
