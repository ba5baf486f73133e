// Texts on the screen: a clipped text drawn through the map pool shows the very texels the
// unclipped one shows at each pixel it keeps, straight and from the atlas, and a cached text builds
// its quads again only when something it was drawn with changed.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/cachedtext.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/textureatlas.h>

#include "drawpoolfixture.h"
#include "fontfixture.h"
#include "glfixture.h"

namespace {

using DrawnFont = FontFilesOn<GraphicsTest>;

constexpr Rect Screen { 0, 0, 64, 48 };

} // namespace

TEST_F(DrawnFont, AClippedTextKeepsOneTexelPerPixelAtEveryEdge)
{
    const ScopedDrawPools pools;
    g_graphics.resize(Target);
    g_drawPool.get(MAP)->resize(Target);
    const BitmapFontPtr font = loadFont();
    const auto drawn = [&](const Rect& rect, const Fw::AlignmentFlag align) {
        g_drawPool.preDraw(
            MAP, [&] { font->drawText("AB", rect, Color::white, align); }, Screen, Screen);
        g_drawPool.draw();
        // Colours only: what the screen keeps of alpha is the driver's business.
        std::vector<uint32_t> colours = pixels();
        for (uint32_t& pixel : colours)
            pixel &= 0xFFFFFFu;
        return colours;
    };
    const auto texel = [](const int x, const int y) { return fixtures::glyphSheetTexel(x, y) & 0xFFFFFFu; };

    // "AB" is 11 x 10 at (20, 20); centred in 7 x 6 at (22, 22) it starts at the same place and
    // loses two pixels on every side.
    const Rect clip(22, 22, 7, 6);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "the whole text from the font texture" : "both from the atlas");
        const std::vector<uint32_t> whole = drawn(Rect(20, 20, 40, 20), Fw::AlignTopLeft);
        // 'A' is the cell at (8, 20) of the sheet, 'B' at (16, 20); ink in their first 5 and 6
        // columns.
        EXPECT_EQ(whole[20 * Target.width() + 20], texel(8, 20));
        EXPECT_EQ(whole[29 * Target.width() + 30], texel(21, 29));
        EXPECT_EQ(whole[20 * Target.width() + 31], 0u);

        const std::vector<uint32_t> clipped = drawn(clip, Fw::AlignCenter);
        int kept = 0;
        for (int y = 0; y < Target.height(); ++y) {
            for (int x = 0; x < Target.width(); ++x) {
                const size_t at = static_cast<size_t>(y) * Target.width() + x;
                if (clip.contains(Point(x, y))) {
                    ASSERT_EQ(clipped[at], whole[at]) << "at " << x << ", " << y;
                    kept += clipped[at] != 0;
                } else {
                    ASSERT_EQ(clipped[at], 0u) << "outside at " << x << ", " << y;
                }
            }
        }
        EXPECT_EQ(kept, 7 * 6);
        // The first draw put the font texture into the map's atlas.
        ASSERT_NE(TextureAtlas::usableRegion(*font->getTexture(), Texture::MapAtlas), nullptr);
    }
}

TEST_F(DrawnFont, ACachedTextBuildsItsQuadsOnlyWhenSomethingChanged)
{
    const ScopedDrawPools pools;
    const BitmapFontPtr font = loadFont();
    const BitmapFontPtr other = loadFont({ "spacing: 1 0" });
    const DrawPoolSelection selection(FOREGROUND);
    DrawPool& pool = *g_drawPool.get(FOREGROUND);

    CachedText text;
    EXPECT_EQ(text.getAlign(), Fw::AlignCenter);
    EXPECT_EQ(text.getTextSize(), Size(-1, -1));
    // Without a font nothing is drawn.
    text.setText("AB");
    text.draw(Rect(0, 0, 40, 20), Color::white);
    EXPECT_EQ(pool.getRecordCount(), 0u);

    // A marker quad added to the cached quads shows whether the next draw built them again.
    const auto marked = [&] {
        text.getCoordsBuffer()->addRect(Rect(0, 0, 1, 1), Rect(0, 0, 1, 1));
        return text.getCoordsBuffer()->getVertexCount();
    };
    const auto rebuiltBy = [&](const auto& change, const Rect& rect = Rect(0, 0, 40, 20)) {
        const size_t before = marked();
        change();
        pool.resetState();
        text.draw(rect, Color::white);
        return text.getCoordsBuffer()->getVertexCount() != before;
    };

    text.setFont(font);
    EXPECT_EQ(text.getTextSize(), Size(11, 10));
    pool.resetState();
    const size_t records = pool.getRecordCount();
    text.draw(Rect(0, 0, 40, 20), Color::white);
    EXPECT_EQ(pool.getRecordCount(), records + 1);
    EXPECT_EQ(text.getCoordsBuffer()->getVertexCount(), 12u);
    // Centred in 40 x 20: 'A' at (14, 5).
    EXPECT_EQ(fontfixture::quadsOf(*text.getCoordsBuffer()).front().dest, Rect(14, 5, 5, 10));

    EXPECT_FALSE(rebuiltBy([] {}));
    EXPECT_FALSE(rebuiltBy([&] { text.setText("AB"); }));
    EXPECT_FALSE(rebuiltBy([&] { text.setFont(font); }));
    EXPECT_FALSE(rebuiltBy([&] { text.setAlign(Fw::AlignCenter); }));
    EXPECT_TRUE(rebuiltBy([&] { text.setText("ABD"); }));
    EXPECT_EQ(text.getCoordsBuffer()->getVertexCount(), 18u);
    EXPECT_TRUE(rebuiltBy([] {}, Rect(1, 0, 40, 20)));
    EXPECT_TRUE(rebuiltBy([&] { text.setAlign(Fw::AlignTopLeft); }, Rect(1, 0, 40, 20)));
    EXPECT_EQ(fontfixture::quadsOf(*text.getCoordsBuffer()).front().dest, Rect(1, 0, 5, 10));
    EXPECT_TRUE(rebuiltBy([&] { text.setFont(other); }, Rect(1, 0, 40, 20)));
    EXPECT_EQ(text.getTextSize(), Size(17, 10));

    // The font texture entering the atlas moves the quads' sources into the layer; leaving it
    // moves them back.
    const auto& atlas = g_drawPool.getForegroundAtlas();
    ASSERT_TRUE(atlas);
    other->getTexture()->create();
    atlas->addTexture(other->getTexture());
    atlas->flush();
    const AtlasRegion* region = TextureAtlas::usableRegion(*other->getTexture(), Texture::ForegroundAtlas);
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(rebuiltBy([] {}, Rect(1, 0, 40, 20)));
    EXPECT_EQ(fontfixture::quadsOf(*text.getCoordsBuffer()).front().src, Rect(8 + region->x, 20 + region->y, 5, 10));
    // Drawn with the layer, whose texels the quads now name.
    EXPECT_EQ(pool.getRecords(0).back().state.texture, region->layerTexture);
    atlas->removeTexture(other->getTexture()->getId(), false);
    EXPECT_TRUE(rebuiltBy([] {}, Rect(1, 0, 40, 20)));
    EXPECT_EQ(fontfixture::quadsOf(*text.getCoordsBuffer()).front().src, Rect(8, 20, 5, 10));
    EXPECT_EQ(pool.getRecords(0).back().state.texture, other->getTexture());

    // Wrapping replaces the text.
    text.wrapText(13);
    EXPECT_EQ(text.getText(), "AB\nD");
}

TEST_F(DrawnFont, AFontLoadedOffTheRenderThreadGetsItsTextureThereAndLaysOutOnAnyThread)
{
    BitmapFontPtr font;
    std::thread loader([&] { font = loadFont(); });
    loader.join();
    ASSERT_NE(font->getTexture(), nullptr);
    EXPECT_EQ(font->getTexture()->getId(), 0u);
    pollRenderThread();
    EXPECT_NE(font->getTexture()->getId(), 0u);

    // Builders lay text out at once, each in its own scratch lists.
    const std::string texts[] = { "AB\nD", "BDA BDA BDA", "\nA\nB\nD", std::string(300, 'B') };
    std::vector<Point> expected[4];
    Size boxes[4];
    for (int i = 0; i < 4; ++i) {
        font->calculateGlyphsPositions(texts[i], Fw::AlignCenter, expected[i], nullptr);
        boxes[i] = font->calculateTextBoxSize(texts[i]);
    }
    std::vector<std::thread> builders;
    std::atomic<int> mismatches { 0 };
    for (int i = 0; i < 4; ++i) {
        builders.emplace_back([&, i] {
            for (int pass = 0; pass < 500; ++pass) {
                std::vector<Point> positions;
                font->calculateGlyphsPositions(texts[i], Fw::AlignCenter, positions, nullptr);
                const int other = (i + pass) % 4;
                if (positions != expected[i] || font->calculateTextBoxSize(texts[other]) != boxes[other])
                    ++mismatches;
            }
        });
    }
    for (std::thread& builder : builders)
        builder.join();
    EXPECT_EQ(mismatches.load(), 0);
}
