// The texture atlas under Xvfb: its size rule, placement into layers and a second layer when one is
// full, the reuse of a removed texture's cell, its statistics text, and a scene of a thousand sprites
// that looks the same drawn from the atlas as from the textures themselves, in one draw call.
#include <GL/glew.h>

#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/framebuffer.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/textureatlas.h>

#include "drawpoolfixture.h"
#include "glcallcounter.h"
#include "glfixture.h"

namespace {

// A texture of the size filled with the colour, eligible for atlases and made on the render thread.
TexturePtr solidTexture(const int width, const int height, const uint32_t rgba, const bool smooth = false)
{
    auto image = std::make_shared<Image>(Size(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->setPixel(x, y, rgba);
    auto texture = std::make_shared<Texture>(image);
    texture->allowAtlasCache();
    if (smooth)
        texture->setSmooth(true);
    texture->create();
    return texture;
}

// A thousand sprites of sixteen textures, drawn from the foreground-map pool straight to the screen.
class SpriteScene
{
public:
    static constexpr Size Screen { 256, 256 };

    SpriteScene()
    {
        for (uint32_t i = 0; i < 16; ++i) {
            // Each texture has a pattern of its own, so that a wrong cell or row order shows.
            auto image = std::make_shared<Image>(Size(8, 8));
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    image->setPixel(x, y, 0xFF000000u | (i * 16) | (x * 30) << 8 | (y * 30) << 16);
            auto texture = std::make_shared<Texture>(image);
            texture->allowAtlasCache();
            m_textures.push_back(std::move(texture));
        }
    }

    void build() const
    {
        g_drawPool.preDraw(FOREGROUND_MAP, [this] {
            for (int i = 0; i < 1000; ++i) {
                // Side by side: the pool groups draws by state, which changes their order.
                const int x = (i % 32) * 8;
                const int y = (i / 32) * 8;
                g_drawPool.addTexturedRect(Rect(x, y, 8, 8), m_textures[i % 16], Rect(0, 0, 8, 8));
            }
        });
    }

private:
    std::vector<TexturePtr> m_textures;
};

class AtlasTest : public GraphicsTest
{
protected:
    // The scene's pixels after its second frame, and the draw calls of that frame.
    static std::vector<uint32_t> drawScene(const SpriteScene& scene, const bool withAtlas, uint64_t& drawCalls)
    {
        const ScopedDrawPools pools;
        if (!withAtlas)
            g_drawPool.get(FOREGROUND_MAP)->setAtlas(nullptr);
        // Two frames: the first places the textures in the atlas, the second draws from it.
        for (int frame = 0; frame < 2; ++frame) {
            scene.build();
            g_painter->setResolution(SpriteScene::Screen);
            g_painter->clear(Color::black);
            glcalls::GlCallCounter counter;
            g_drawPool.drawPool(FOREGROUND_MAP);
            drawCalls = counter.count(glcalls::DrawArrays);
        }
        return pixels(SpriteScene::Screen);
    }
};

TEST_F(AtlasTest, TheSizeRuleRefusesTooSmallAndTooLargeTextures)
{
    TextureAtlas atlas(Texture::ForegroundAtlas, 1024, true);
    struct Case
    {
        int width, height;
        bool smooth;
        bool placed;
    };
    const Case cases[] = {
        { 7, 7, false, false },
        { 8, 8, false, true },
        { 4, 4, true, true }, // padded to 8 x 8
        { 600, 600, false, true },
        { 620, 600, false, false }, // 372,000 pixels, above 0.35 of the layer
        { 1025, 8, false, false },
    };
    for (const Case& test : cases) {
        const TexturePtr texture = solidTexture(test.width, test.height, 0xFF0000FF, test.smooth);
        EXPECT_EQ(atlas.canAdd(*texture), test.placed) << test.width << "x" << test.height;
        atlas.addTexture(texture);
        EXPECT_EQ(texture->getAtlasRegion(Texture::ForegroundAtlas) != nullptr, test.placed)
            << test.width << "x" << test.height;
    }
    // The smooth texture sits inside its padding.
    const TexturePtr smooth = solidTexture(4, 4, 0xFF00FF00, true);
    atlas.addTexture(smooth);
    const AtlasRegion* region = smooth->getAtlasRegion(Texture::ForegroundAtlas);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->pool, TextureAtlas::Linear);
    EXPECT_EQ(region->x % 8, 2);
}

TEST_F(AtlasTest, AFullLayerOpensAnotherAndARemovedCellIsReused)
{
    TextureAtlas atlas(Texture::MapAtlas, 256, false);
    EXPECT_EQ(atlas.getStats(),
        "size=256x256 cached=0 | nearest:layers=1 textures=0 free=1 inactive=0 | linear:layers=0 textures=0 free=0 "
        "inactive=0");

    // Four 128 x 128 cells fill the layer; the fifth texture opens a second one.
    std::vector<TexturePtr> textures;
    for (int i = 0; i < 5; ++i) {
        textures.push_back(solidTexture(128, 128, 0xFF000000 | (40 * i)));
        atlas.addTexture(textures.back());
    }
    EXPECT_EQ(atlas.getLayerCount(TextureAtlas::Nearest), 2u);
    EXPECT_EQ(textures[4]->getAtlasRegion(Texture::MapAtlas)->layer, 1);
    EXPECT_EQ(atlas.getStats(),
        "size=256x256 cached=5 | nearest:layers=2 textures=5 free=3 inactive=0 | linear:layers=0 textures=0 free=0 "
        "inactive=0");

    atlas.flush();
    EXPECT_NE(TextureAtlas::usableRegion(*textures[1], Texture::MapAtlas), nullptr);
    EXPECT_EQ(atlas.getStats(),
        "size=256x256 cached=5 | nearest:layers=2 textures=0 free=3 inactive=0 | linear:layers=0 textures=0 free=0 "
        "inactive=0");

    const AtlasRegion* removed = textures[1]->getAtlasRegion(Texture::MapAtlas);
    const uint16_t x = removed->x;
    const uint16_t y = removed->y;
    atlas.removeTexture(textures[1]->getId(), false);
    EXPECT_EQ(TextureAtlas::usableRegion(*textures[1], Texture::MapAtlas), nullptr);
    EXPECT_EQ(atlas.getStats(),
        "size=256x256 cached=4 | nearest:layers=2 textures=0 free=3 inactive=1 | linear:layers=0 textures=0 free=0 "
        "inactive=0");

    const TexturePtr same = solidTexture(128, 128, 0xFFFFFFFF);
    atlas.addTexture(same);
    const AtlasRegion* reused = same->getAtlasRegion(Texture::MapAtlas);
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused, removed);
    EXPECT_EQ(reused->x, x);
    EXPECT_EQ(reused->y, y);
    EXPECT_EQ(atlas.getLayerCount(TextureAtlas::Nearest), 2u);
    // The texture that left keeps no claim on the cell that another now holds.
    EXPECT_EQ(TextureAtlas::usableRegion(*textures[1], Texture::MapAtlas), nullptr);
}

TEST_F(AtlasTest, ASmoothTextureInAnAtlasWithoutALinearPoolIsPaddedAndFilteredLinearly)
{
    TextureAtlas atlas(Texture::MapAtlas, 64, false);
    // Left half black, right half white.
    auto image = std::make_shared<Image>(Size(8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image->setPixel(x, y, x < 4 ? 0xFF000000u : 0xFFFFFFFFu);
    const auto texture = std::make_shared<Texture>(image);
    texture->allowAtlasCache();
    texture->setSmooth(true);
    texture->create();
    atlas.addTexture(texture);
    const AtlasRegion* region = texture->getAtlasRegion(Texture::MapAtlas);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->pool, TextureAtlas::Linear);
    EXPECT_EQ(region->x, 2);
    EXPECT_EQ(region->y, 2);
    EXPECT_EQ(atlas.getLayerCount(TextureAtlas::Linear), 1u);
    atlas.flush();
    ASSERT_NE(TextureAtlas::usableRegion(*texture, Texture::MapAtlas), nullptr);

    // Stretched eight times across, the step from black to white passes through greys.
    const Size screen(64, 8);
    g_painter->setResolution(screen);
    g_painter->clear(Color::black);
    CoordsBuffer coords;
    coords.addRect(Rect(0, 0, 64, 8), Rect(region->x, region->y, 8, 8));
    g_painter->setColor(Color::white);
    g_painter->setTexture(region->layerTexture);
    g_painter->drawCoords(coords);
    const std::vector<uint32_t> row = pixels(screen);
    int greys = 0;
    for (int x = 0; x < 64; ++x) {
        const uint32_t red = row[static_cast<size_t>(4 * 64 + x)] & 0xFF;
        greys += red > 0x20 && red < 0xE0;
    }
    EXPECT_GE(greys, 4);
    // The far edges keep their own colour: the padding repeats the texture's edge.
    EXPECT_EQ(row[4 * 64] & 0xFF, 0u);
    EXPECT_EQ(row[4 * 64 + 63] & 0xFF, 0xFFu);
}

TEST_F(AtlasTest, AtlasPixelsReachTheLayer)
{
    TextureAtlas atlas(Texture::ForegroundAtlas, 64, true);
    const TexturePtr red = solidTexture(8, 8, 0xFF0000FF);
    atlas.addTexture(red);
    atlas.flush();
    const AtlasRegion* region = TextureAtlas::usableRegion(*red, Texture::ForegroundAtlas);
    ASSERT_NE(region, nullptr);
    // Frame-buffer textures are stored bottom row first.
    glBindTexture(GL_TEXTURE_2D, region->layerTexture->getId());
    std::vector<uint32_t> pixels(64 * 64);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, g_painter->getTextureId());
    EXPECT_EQ(pixels[static_cast<size_t>(63 - region->y) * 64 + region->x], 0xFF0000FFu);
    EXPECT_EQ(pixels[static_cast<size_t>(63 - region->y - 7) * 64 + region->x + 7], 0xFF0000FFu);
    EXPECT_EQ(pixels[static_cast<size_t>(63 - region->y - 8) * 64 + region->x + 8], 0u);
}

TEST_F(AtlasTest, SpritesLookTheSameFromTheAtlasInOneDrawCall)
{
    g_graphics.resize(SpriteScene::Screen);
    const SpriteScene scene;
    uint64_t plainCalls = 0;
    uint64_t atlasCalls = 0;
    const std::vector<uint32_t> plain = drawScene(scene, false, plainCalls);
    const std::vector<uint32_t> fromAtlas = drawScene(scene, true, atlasCalls);
    ASSERT_EQ(plain.size(), fromAtlas.size());
    size_t differing = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        differing += (plain[i] & 0xFFFFFF) != (fromAtlas[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0u);
    // Something was drawn at all.
    EXPECT_GT(std::count_if(plain.begin(), plain.end(), [](const uint32_t pixel) { return (pixel & 0xFFFFFF) != 0; }),
        50'000);
    EXPECT_EQ(plainCalls, 16u);
    EXPECT_EQ(atlasCalls, 1u);
}

} // namespace
