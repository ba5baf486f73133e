// Thing-type textures on the GL of the tests' window: the uploaded texture of a multi-tile item holds
// every sprite written, at its tile in its frame's cell, and a frame drawn through the map's draw pool
// puts those pixels on the screen where the thing stands.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <framework/graphics/paintershaderprogram.h>
#include <framework/graphics/texture.h>

#include "thingtextureglfixture.h"

using namespace texturetest;

namespace {

uint32_t rgb(const uint32_t pixel)
{
    return pixel & 0xFFFFFF;
}

} // namespace

TEST_F(ThingTextureGl, TheTextureOfAMultiTileItemHoldsItsSpritesAtTheirTiles)
{
    const MultiTileItem multi;
    loadFiles(m_root, { multi.spec }, multi.pictures);
    const PhaseTexturePtr record = item(100).getTexture(0);
    ASSERT_TRUE(record->texture);
    ASSERT_EQ(record->texture->getSize(), Size(128, 128));
    record->texture->create();
    ASSERT_NE(record->texture->getId(), 0u);

    // What the sprites make: frame x's cell at (0, 0), (64, 0) and (0, 64); in it, the tile of row r
    // and column c (from the bottom-right) at ((1 - c) * 32, (1 - r) * 32); the second sprite layer
    // over the first.
    std::vector<uint32_t> expected(128 * 128, 0);
    const std::array<Point, 3> cells = { Point(0, 0), Point(64, 0), Point(0, 64) };
    for (int x = 0; x < 3; ++x)
        for (int layer = 0; layer < 2; ++layer)
            for (int row = 0; row < 2; ++row)
                for (int column = 0; column < 2; ++column) {
                    const auto& picture = multi.pictures[MultiTileItem::spriteId(row, column, layer, x) - 1];
                    if (picture.empty())
                        continue;
                    const Point at = cells[x] + Point((1 - column) * S, (1 - row) * S);
                    for (int py = 0; py < S; ++py)
                        for (int px = 0; px < S; ++px) {
                            const uint8_t* p = &picture[(static_cast<size_t>(py) * S + px) * 4];
                            if (p[3] != 0)
                                expected[static_cast<size_t>(at.y + py) * 128 + at.x + px]
                                    = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
                        }
                }

    std::vector<uint32_t> actual(128 * 128, 0);
    glBindTexture(GL_TEXTURE_2D, record->texture->getId());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, actual.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    size_t wrong = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i] && wrong++ < 5)
            ADD_FAILURE() << "pixel (" << i % 128 << ", " << i / 128 << ") is " << std::hex << actual[i]
                          << " instead of " << expected[i];
    }
    EXPECT_EQ(wrong, 0u);
}

// Drawn with the tile it stands on at (32, 32), the 2 x 2 item covers (0, 0) to (63, 63): each tile's
// sprite where that tile lies, the mark of the second layer inside the top-left tile.
TEST_F(ThingTextureGl, ADrawnItemPutsItsSpritesPixelsWhereItStands)
{
    const MultiTileItem multi;
    loadFiles(m_root, { multi.spec }, multi.pictures);
    g_graphics.resize(Target);
    g_drawPool.get(MAP)->resize(Target);
    const Rect screen(0, 0, Target.width(), Target.height());
    g_drawPool.preDraw(
        MAP, [] { item(100).draw(Point(32, 32), 0, 0, 0, 0, 0); }, screen, screen);
    g_drawPool.draw();

    const auto tileColor
        = [](const int row, const int column) { return rgb(colorOf(MultiTileItem::spriteId(row, column, 0, 0))); };
    EXPECT_EQ(rgb(pixelAt(20, 20)), tileColor(1, 1));
    EXPECT_EQ(rgb(pixelAt(40, 10)), tileColor(1, 0));
    EXPECT_EQ(rgb(pixelAt(10, 40)), tileColor(0, 1));
    EXPECT_EQ(rgb(pixelAt(40, 40)), tileColor(0, 0));
    EXPECT_EQ(rgb(pixelAt(6, 6)), rgb(MultiTileItem::MarkColor));
    EXPECT_EQ(rgb(pixelAt(12, 12)), tileColor(1, 1)) << "the mark is 8 x 8 from (4, 4)";
}

// A shader that works on a frame buffer gets the frame in a square buffer of two tiles' side around
// it: the frame drawn into the buffer, the buffer into the pool with the shader, the shader only once.
// Shader programs are GL objects.
TEST_F(ThingTextureGl, AFrameBufferShaderDrawsTheFrameThroughABufferAroundIt)
{
    fixtures::FrameGroupSpec one;
    one.sprites = { 1 };
    loadFiles(m_root, { thing(one) }, { solid(colorOf(1)) });
    const auto shader = std::make_shared<PainterShaderProgram>();
    shader->setUseFramebuffer(true);

    const DrawPoolSelection selection(FOREGROUND_MAP);
    DrawPool& pool = *g_drawPool.get(FOREGROUND_MAP);
    pool.resetState();
    g_drawPool.setShaderProgram(shader, true);
    item(100).draw({ 200, 100 }, 0, 0, 0, 0, 0);
    EXPECT_FALSE(pool.getShaderProgram()) << "the shader was for this drawing only";
    const auto drawn = drawnRects(pool);
    ASSERT_EQ(drawn.size(), 1u);
    // The frame (200, 100) to (231, 131) is centred in a 64 x 64 buffer placed at (184, 84).
    EXPECT_EQ(drawn[0].dest, Rect(16, 16, 32, 32));
    size_t actions = 0;
    for (const auto& record : pool.getRecords(0))
        actions += record.action ? 1 : 0;
    EXPECT_EQ(actions, 2u) << "the buffer's bind and its release";
    pool.publishFrame();
    pool.takeFrame();
}
