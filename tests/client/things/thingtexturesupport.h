// Shared set-up of the thing texture tests: sprite pictures made by the test, a thing-type file and a
// sprite file written by the fixture maker and loaded, and the draw pools without GL.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <framework/core/clock.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>

#include <client/core/gameconfig.h>
#include <client/game/game.h>
#include <client/things/spriteappearances.h>
#include <client/things/spritemanager.h>
#include <client/things/thingtype.h>
#include <client/things/thingtypemanager.h>

#include <tools/fixturemaker/fixtureset.h>
#include <tools/fixturemaker/sprwriter.h>

#include "thingsfixture.h"

namespace texturetest {

constexpr int S = 32;

// A picture of S x S RGBA pixels, transparent but for a block of one colour.
inline std::vector<uint8_t> block(const uint32_t rgba, const int x, const int y, const int width, const int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(S) * S * 4, 0);
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            for (int c = 0; c < 4; ++c)
                pixels[(static_cast<size_t>(row) * S + column) * 4 + c] = static_cast<uint8_t>(rgba >> (8 * c));
    return pixels;
}

inline std::vector<uint8_t> solid(const uint32_t rgba)
{
    return block(rgba, 0, 0, S, S);
}

// An opaque colour made from a number, different for every sprite of a test.
inline uint32_t colorOf(const uint32_t n)
{
    return 0xFF000000u | ((n * 40u + 30u) & 0xFFu) | ((n * 70u + 90u) & 0xFFu) << 8 | ((n * 15u + 5u) & 0xFFu) << 16;
}

inline fixtures::ThingSpec thing(const fixtures::FrameGroupSpec& group, std::vector<fixtures::AttrSpec> attrs = {})
{
    fixtures::ThingSpec spec;
    spec.attrs = std::move(attrs);
    spec.groups = { group };
    return spec;
}

// Client 1098 files with 32-bit sprite ids, read from the sprite file.
inline void useGameFiles()
{
    g_gameConfig.setLastSupportedVersion(2000);
    g_gameConfig.setSpriteSize(S);
    g_game.setClientVersion(1098);
    g_game.setProtocolVersion(1098);
    g_game.enableFeature(Qrv::GameSpritesU32);
    g_game.disableFeature(Qrv::GameSpritesAlphaChannel);
    g_sprites.setAsyncTextureCheck({});
    g_things.init();
}

// The game's files and the draw pools (without atlases when GL is not up, so that their records can
// be read).
inline void enterGame()
{
    useGameFiles();
    g_drawPool.init(0);
    g_clock.set(1'000'000);
}

inline void leaveGame()
{
    g_drawPool.terminate();
    g_things.terminate();
    g_sprites.terminate();
    g_sprites.setAsyncTextureCheck({});
    g_spriteAppearances.terminate();
    g_game.setProtocolVersion(0);
    g_game.setClientVersion(0);
    g_clock.update();
}

// Writes and loads a thing-type file of the items (and creatures) and a sprite file of the pictures
// below a folder the virtual file system searches: sprite id n is pictures[n - 1], an empty picture
// a sprite the file lists as empty.
inline void loadFiles(const std::filesystem::path& root, const std::vector<fixtures::ThingSpec>& items,
    const std::vector<std::vector<uint8_t>>& pictures, const std::vector<fixtures::ThingSpec>& creatures = {},
    const std::vector<fixtures::ThingSpec>& effects = {}, const std::vector<fixtures::ThingSpec>& missiles = {})
{
    fixtures::DatSpec dat;
    dat.format = fixtures::DatFormat::forVersion(1098);
    // Without animators in the file, animated types run on the clock alone.
    dat.format.enhancedAnimations = false;
    dat.categories[ThingCategoryItem] = items;
    dat.categories[ThingCategoryCreature] = creatures;
    dat.categories[ThingCategoryEffect] = effects;
    dat.categories[ThingCategoryMissile] = missiles;
    ASSERT_TRUE(thingstest::loadSpec(dat));
    fixtures::SprImagesSpec spr;
    spr.sprites = pictures;
    fixtures::writeFile(root / "things.spr", fixtures::writeSprImages(spr));
    ASSERT_TRUE(g_sprites.loadSpr("/things"));
}

inline ThingType& item(const uint16_t id)
{
    return *g_things.getThingType(id, ThingCategoryItem);
}

// A 2 x 2 item of three x patterns and two sprite layers: the first frame opaque with a mark of its
// second layer on the top-left tile, the second a 10 x 6 block in the bottom-right tile only, the
// third empty. Sprite ids in file order, the picture of each id in pictures.
struct MultiTileItem
{
    fixtures::ThingSpec spec;
    std::vector<std::vector<uint8_t>> pictures;
    static constexpr uint32_t MarkColor = 0xFF20C0E0u;

    // The sprite id of a tile (row and column counted from the bottom-right) of a layer and frame.
    static uint32_t spriteId(const int row, const int column, const int layer, const int x)
    {
        return static_cast<uint32_t>(column + (row + (layer + x * 2) * 2) * 2 + 1);
    }

    MultiTileItem()
    {
        fixtures::FrameGroupSpec group;
        group.width = 2;
        group.height = 2;
        group.exactSize = 64;
        group.layers = 2;
        group.patternX = 3;
        for (uint32_t id = 1; id <= 24; ++id)
            group.sprites.push_back(id);
        spec = thing(group);
        pictures.assign(24, {});
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                pictures[spriteId(row, column, 0, 0) - 1] = solid(colorOf(spriteId(row, column, 0, 0)));
        pictures[spriteId(1, 1, 1, 0) - 1] = block(MarkColor, 4, 4, 8, 8);
        pictures[spriteId(0, 0, 0, 1) - 1] = block(colorOf(99), 5, 20, 10, 6);
    }
};

// The light sources a drawing adds.
class RecordingLights : public LightSink
{
public:
    struct Source
    {
        Point center;
        Light light;
        float brightness;
    };
    void addLightSource(const Point& center, const Light& light, const float brightness) override
    {
        sources.push_back({ center, light, brightness });
    }
    std::vector<Source> sources;
};

// One textured rectangle the pool received: where it goes, its texture and colour.
struct Drawn
{
    Rect dest;
    const Texture* texture;
    Color color;
};

inline std::vector<Drawn> drawnRects(const DrawPool& pool)
{
    std::vector<Drawn> drawn;
    for (uint8_t order = 0; order < DrawPool::DrawOrders; ++order) {
        for (const auto& record : pool.getRecords(order)) {
            if (!record.coords)
                continue;
            const float* v = record.coords->getVertices();
            for (size_t quad = 0; quad + 6 <= record.coords->getVertexCount(); quad += 6) {
                float left = v[quad * 2], top = v[quad * 2 + 1], right = left, bottom = top;
                for (size_t i = quad; i < quad + 6; ++i) {
                    left = std::min(left, v[i * 2]);
                    right = std::max(right, v[i * 2]);
                    top = std::min(top, v[i * 2 + 1]);
                    bottom = std::max(bottom, v[i * 2 + 1]);
                }
                drawn.push_back({ Rect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                                      static_cast<int>(bottom - top)),
                    record.state.texture.get(), record.state.color });
            }
        }
    }
    return drawn;
}

// The rectangles one drawing adds to a pool (the foreground-map pool unless another is named).
inline std::vector<Drawn> drawOnce(
    const std::function<void()>& draw, const float scale = 1.0f, const DrawPoolType type = FOREGROUND_MAP)
{
    const DrawPoolSelection selection(type);
    DrawPool& pool = *g_drawPool.get(type);
    pool.resetState();
    pool.setScaleFactor(scale);
    draw();
    std::vector<Drawn> drawn = drawnRects(pool);
    // Handed over and taken, so that the next drawing starts from empty lists.
    pool.publishFrame();
    pool.takeFrame();
    return drawn;
}

} // namespace texturetest
