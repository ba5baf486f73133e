// Thing-type textures from files the fixture maker writes: the grid a phase's frames are laid out in,
// the frames trimmed to their visible pixels, the rectangles and lights a drawing adds to the current
// draw pool, failed and busy builds, building on the thread pool, and the sweep of textures not drawn
// for a minute, on the test's clock.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include <framework/core/threadpool.h>
#include <framework/graphics/texture.h>

#include <tools/fixturemaker/sheetwriter.h>

#include "thingtexturesupport.h"

using namespace texturetest;

namespace {

class ThingTexture : public testing::Test
{
protected:
    void SetUp() override { enterGame(); }
    void TearDown() override { leaveGame(); }

    static void setMillis(const int64_t millis) { g_clock.set(millis * 1000); }

    thingstest::ScopedVfs m_vfs;
};

} // namespace

// The grid of a phase: the smallest power-of-two grid that holds its frames, the squarer one on equal
// area; each frame's cell at its index's place in it.
TEST_F(ThingTexture, PhasesAreLaidOutInTheSmallestGridThatHoldsTheirFrames)
{
    struct Case
    {
        uint8_t width, height, patternX, patternY;
        Size texture;
    };
    const std::vector<Case> cases = {
        { 1, 1, 1, 1, { 32, 32 } },
        { 1, 1, 4, 1, { 64, 64 } }, // four frames: 2 x 2 cells, not 1 x 4
        { 1, 1, 5, 1, { 64, 128 } },
        { 2, 2, 3, 1, { 128, 128 } },
        { 3, 1, 1, 1, { 128, 32 } }, // a width of 3 takes a 4-tile row
        { 1, 2, 2, 2, { 64, 128 } },
    };
    std::vector<fixtures::ThingSpec> items;
    size_t sprites = 0;
    for (const Case& c : cases) {
        fixtures::FrameGroupSpec group;
        group.width = c.width;
        group.height = c.height;
        group.exactSize = 32;
        group.patternX = c.patternX;
        group.patternY = c.patternY;
        sprites += group.spriteCount();
        items.push_back(thing(group));
    }
    std::vector<std::vector<uint8_t>> pictures;
    for (uint32_t id = 1; id <= sprites; ++id)
        pictures.push_back(solid(colorOf(id)));
    loadFiles(m_vfs.root(), items, pictures);

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        ThingType& type = item(static_cast<uint16_t>(100 + i));
        const PhaseTexturePtr record = type.getTexture(0);
        ASSERT_TRUE(record->texture);
        EXPECT_EQ(record->texture->getSize(), c.texture);
        ASSERT_EQ(record->frames.size(), size_t { c.patternX } * c.patternY);
        const int perRow = c.texture.width() / S / c.width;
        for (size_t f = 0; f < record->frames.size(); ++f) {
            const Rect cell(S * c.width * static_cast<int>(f % perRow), S * c.height * static_cast<int>(f / perRow),
                S * c.width, S * c.height);
            EXPECT_EQ(record->frames[f].cell, cell) << "frame " << f;
            EXPECT_EQ(record->frames[f].rect, cell) << "frame " << f; // opaque sprites: nothing trimmed
            EXPECT_EQ(record->frames[f].offset, Point()) << "frame " << f;
        }
    }
}

// More frames than the largest grid holds (32 x 32 cells of a 1 x 1 type): the last frames have
// nothing to show, which is logged once for the type, and the others are built as usual.
TEST_F(ThingTexture, FramesPastTheLargestGridAreEmptyAndLoggedOnce)
{
    fixtures::FrameGroupSpec crowded;
    crowded.patternX = 32;
    crowded.patternY = 33;
    crowded.phases = 2;
    std::vector<std::vector<uint8_t>> pictures;
    for (uint32_t id = 1; id <= crowded.spriteCount(); ++id)
        pictures.push_back(solid(colorOf(id)));
    loadFiles(m_vfs.root(), { thing(crowded) }, pictures);

    const thingstest::LogWatch log;
    const std::string message = "has more frames than its texture holds";
    for (const int phase : { 0, 1 }) {
        const PhaseTexturePtr record = item(100).getTexture(phase);
        ASSERT_TRUE(record->texture);
        EXPECT_EQ(record->texture->getSize(), Size(1024, 1024));
        ASSERT_EQ(record->frames.size(), 32u * 33u);
        EXPECT_EQ(record->frames[1023].rect, Rect(992, 992, 32, 32));
        for (size_t f = 1024; f < record->frames.size(); ++f)
            ASSERT_FALSE(record->frames[f].rect.isValid()) << f;
    }
    EXPECT_EQ(log.count(message), 1);
    EXPECT_TRUE(drawOnce([] { item(100).draw({ 0, 0 }, 0, 31, 32, 0, 0); }).empty());
    EXPECT_EQ(drawOnce([] { item(100).draw({ 0, 0 }, 0, 31, 31, 0, 0); }).size(), 1u);
}

// Frames are trimmed to their visible pixels, in the cell of their frame; a frame of empty sprites
// keeps an empty rectangle. Tiles count from the bottom-right tile.
TEST_F(ThingTexture, FramesAreTrimmedToTheirVisiblePixels)
{
    const MultiTileItem multi;
    loadFiles(m_vfs.root(), { multi.spec }, multi.pictures);
    const PhaseTexturePtr record = item(100).getTexture(0);
    ASSERT_TRUE(record->texture);
    ASSERT_EQ(record->frames.size(), 3u);
    EXPECT_EQ(record->frames[0].rect, Rect(0, 0, 64, 64));
    EXPECT_EQ(record->frames[1].cell, Rect(64, 0, 64, 64));
    // The block at (5, 20) of the bottom-right tile, which sits at (32, 32) of the cell.
    EXPECT_EQ(record->frames[1].rect, Rect(64 + 37, 52, 10, 6));
    EXPECT_EQ(record->frames[1].offset, Point(37, 52));
    EXPECT_EQ(record->frames[2].cell, Rect(0, 64, 64, 64));
    EXPECT_FALSE(record->frames[2].rect.isValid());
    EXPECT_EQ(item(100).getOpaqueState(), 0) << "a sprite with transparent pixels makes the texture transparent";
}

// Where a frame lands: its trimmed corner, less the type's extra tiles and displacement, from the
// tile the thing stands on, all scaled by the pool's factor; what a draw that cannot show its frame
// does; the type's opacity in the colour; and the light at the middle of the drawn rectangle, also
// when only lights are drawn.
TEST_F(ThingTexture, DrawingAddsTheFramesRectangleAndTheLight)
{
    MultiTileItem displaced;
    displaced.spec.attrs = { { ThingAttrDisplacement, { 8, 8 }, {} }, { ThingAttrLight, { 5, 180 }, {} } };
    fixtures::FrameGroupSpec animated;
    animated.phases = 3;
    animated.sprites = { 25, 26, 27 };
    fixtures::FrameGroupSpec plain;
    plain.sprites = { 28 };
    std::vector<std::vector<uint8_t>> pictures = displaced.pictures;
    for (int i = 0; i < 4; ++i)
        pictures.push_back(solid(colorOf(static_cast<uint32_t>(30 + i))));
    loadFiles(m_vfs.root(), { displaced.spec, thing(animated), thing(plain) }, pictures);
    ThingType& multi = item(100);
    ThingType& phased = item(101);
    ThingType& single = item(102);
    single.setOpacity(0.5f);
    const Point dest(200, 100);

    struct Case
    {
        const char* name;
        ThingType* type;
        int xPattern;
        int phase;
        float scale;
        Rect expected; // empty: nothing drawn
    };
    const std::vector<Case> cases = {
        // (64 + 37, 52) trimmed corner in a cell at (64, 0): offset (37, 52); less (32 + 8, 32 + 8).
        { "trimmed and displaced", &multi, 1, 0, 1.0f, Rect(dest + Point(-3, 12), Size(10, 6)) },
        { "scaled", &multi, 1, 0, 2.0f, Rect(dest + Point(-6, 24), Size(20, 12)) },
        { "whole frame", &multi, 0, 0, 1.0f, Rect(dest + Point(-40, -40), Size(64, 64)) },
        { "empty frame", &multi, 2, 0, 1.0f, Rect() },
        { "pattern past the frames", &multi, 3, 0, 1.0f, Rect() },
        { "one tile", &single, 0, 0, 1.0f, Rect(dest, Size(32, 32)) },
        { "phase 7 of 3", &phased, 0, 7, 1.0f, Rect(dest, Size(32, 32)) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawn
            = drawOnce([&] { c.type->draw(dest, 0, c.xPattern, 0, 0, c.phase, Color::white, true, nullptr); }, c.scale);
        if (!c.expected.isValid()) {
            EXPECT_TRUE(drawn.empty());
            continue;
        }
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].dest, c.expected);
    }

    // Phase 7 of 3 phases is phase 1, built on its own.
    const auto phaseOne = drawOnce([&] { phased.draw(dest, 0, 0, 0, 0, 7); });
    ASSERT_EQ(phaseOne.size(), 1u);
    ASSERT_TRUE(phased.getPhaseTexture(1));
    EXPECT_EQ(phaseOne[0].texture, phased.getPhaseTexture(1)->texture.get());
    EXPECT_FALSE(phased.getPhaseTexture(0)) << "a drawing builds only the phase it shows";

    const auto translucent = drawOnce([&] { single.draw(dest, 0, 0, 0, 0, 0, Color(1.0f, 0.0f, 0.0f, 0.8f)); });
    ASSERT_EQ(translucent.size(), 1u);
    EXPECT_EQ(translucent[0].color, Color(1.0f, 0.0f, 0.0f, 0.4f));

    RecordingLights lights;
    const auto lit = drawOnce([&] { multi.draw(dest, 0, 0, 0, 0, 0, Color::white, true, &lights); });
    ASSERT_EQ(lit.size(), 1u);
    ASSERT_EQ(lights.sources.size(), 1u);
    EXPECT_EQ(lights.sources[0].center, lit[0].dest.center());
    EXPECT_EQ(lights.sources[0].light.intensity, 5);
    EXPECT_EQ(lights.sources[0].light.color, 180);
    EXPECT_EQ(lights.sources[0].brightness, 1.0f);

    // Only the light: nothing is drawn. A type without light adds none.
    lights.sources.clear();
    EXPECT_TRUE(drawOnce([&] { multi.draw(dest, 0, 0, 0, 0, 0, Color::white, false, &lights); }).empty());
    EXPECT_EQ(lights.sources.size(), 1u);
    single.draw(dest, 0, 0, 0, 0, 0, Color::white, true, &lights);
    EXPECT_EQ(lights.sources.size(), 1u);
}

// A draw that shows nothing still ends what was set for one draw only.
TEST_F(ThingTexture, ADrawThatShowsNothingEndsTheOneShotState)
{
    const MultiTileItem multi;
    loadFiles(m_vfs.root(), { multi.spec }, multi.pictures);
    const auto drawn = drawOnce([&] {
        g_drawPool.setOpacity(0.25f, true);
        item(100).draw({ 0, 0 }, 0, 2, 0, 0, 0); // the empty frame
        item(100).draw({ 0, 0 }, 0, 0, 0, 0, 0);
    });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(g_drawPool.get(FOREGROUND_MAP)->getRecords(0).front().state.opacity, 1.0f);
}

// The visible height of the first frame: the cell's height less the trimmed top; 0 for the null type.
TEST_F(ThingTexture, ExactSizeIsTheVisibleHeightOfTheFirstFrame)
{
    fixtures::FrameGroupSpec tall;
    tall.width = 2;
    tall.height = 2;
    tall.exactSize = 64;
    fixtures::FrameGroupSpec low;
    std::vector<std::vector<uint8_t>> pictures;
    pictures.push_back(block(colorOf(1), 0, 0, 4, 4)); // bottom-right tile: its top row at 32
    pictures.push_back({});
    pictures.push_back({});
    pictures.push_back({});
    pictures.push_back(block(colorOf(5), 3, 10, 20, 4)); // from row 10
    loadFiles(m_vfs.root(), { thing(tall), thing(low) }, pictures);
    EXPECT_EQ(item(100).getExactSize(), 32);
    EXPECT_EQ(item(100).getExactSizeCache(), 32);
    EXPECT_EQ(item(101).getExactSize(), 22);
    EXPECT_EQ(g_things.getNullThingType()->getExactSize(), 0);
}

// From protocol 1281 a frame is one sprite of the sheets, which may cover several tiles: it is put
// with its bottom-right corner at the frame's, so a one-tile sprite of a 2 x 2 type fills its
// bottom-right tile.
TEST_F(ThingTexture, SheetSpritesSitInTheBottomRightCornerOfTheirFrame)
{
    const auto addSheet = [this](const std::string& file, const int spriteType, const int first) {
        fixtures::writeFile(m_vfs.root() / file, fixtures::writeSheet({ fixtures::sheetCanvas(spriteType, first) }));
        return std::make_shared<SpriteSheet>(
            first, first + fixtures::spritesPerSheet(spriteType) - 1, spriteType, file);
    };
    g_spriteAppearances.setSheets("/", { addSheet("small.lzma", 0, 1), addSheet("big.lzma", 3, 1000) });
    fixtures::FrameGroupSpec big;
    big.width = 2;
    big.height = 2;
    big.exactSize = 64;
    big.sprites = { 1000, 0, 0, 0 };
    fixtures::FrameGroupSpec small = big;
    small.sprites = { 5, 0, 0, 0 };
    loadFiles(m_vfs.root(), { thing(big), thing(small) }, { solid(colorOf(1)) });
    g_game.setProtocolVersion(1281);

    const PhaseTexturePtr covering = item(100).getTexture(0);
    ASSERT_TRUE(covering->texture);
    EXPECT_EQ(covering->frames[0].rect, Rect(0, 0, 64, 64));
    // The sheet's fifth sprite has its first four pixels cut away; its top row still shows.
    const PhaseTexturePtr corner = item(101).getTexture(0);
    ASSERT_TRUE(corner->texture);
    EXPECT_EQ(corner->frames[0].rect, Rect(32, 32, 32, 32));
    EXPECT_EQ(corner->frames[0].offset, Point(32, 32));
}

// A masked outfit has five texture layers: the outfit, then white where its second sprite layer has
// the red, green, blue and yellow of each mask, transparent elsewhere.
TEST_F(ThingTexture, OutfitsWithColourMasksGetFiveTextureLayers)
{
    fixtures::FrameGroupSpec outfit;
    outfit.layers = 2;
    outfit.patternX = 4;
    std::vector<std::vector<uint8_t>> pictures;
    for (uint32_t id = 1; id <= 8; ++id)
        pictures.push_back(id % 2 == 1 ? solid(colorOf(id)) : block(Color::green.rgba(), 0, 0, 4, 2));
    loadFiles(m_vfs.root(), {}, pictures, { thing(outfit) });
    ThingType& type = *g_things.getThingType(1, ThingCategoryCreature);
    EXPECT_EQ(type.getTextureLayers(), 5);
    const PhaseTexturePtr record = type.getTexture(0);
    ASSERT_TRUE(record->texture);
    ASSERT_EQ(record->frames.size(), 20u);
    // Layer 2 (green) of pattern 1 keeps the 4 x 2 block; the other masks of it are empty.
    EXPECT_EQ(record->frames[type.getTextureIndex(2, 1, 0, 0)].rect.size(), Size(4, 2));
    for (const int layer : { 1, 3, 4 })
        EXPECT_FALSE(record->frames[type.getTextureIndex(layer, 1, 0, 0)].rect.isValid()) << layer;
    EXPECT_EQ(record->frames[type.getTextureIndex(0, 1, 0, 0)].rect.size(), Size(S, S));
}

// Restores the interval at which the sprite failures report their repeats.
struct FailureIntervalGuard
{
    ~FailureIntervalGuard() { g_sprites.failureLog().setInterval(RepeatedLog::DefaultIntervalMs); }
};

// A sprite that cannot be read stops the build with one error naming it, and the next request tries
// again, counted rather than logged again; a sprite reader busy with another build stops it
// silently, and it is built once free.
TEST_F(ThingTexture, FailedAndBusyBuildsLeaveNoTextureAndAreTriedAgain)
{
    const FailureIntervalGuard guard;
    fixtures::FrameGroupSpec missing;
    missing.patternX = 2;
    missing.sprites = { 1, 7 }; // the file has one sprite
    fixtures::FrameGroupSpec plain;
    plain.sprites = { 1 };
    loadFiles(m_vfs.root(), { thing(missing), thing(plain) }, { solid(colorOf(1)) });

    const thingstest::LogWatch log;
    const std::string message = "Failed to fetch sprite id 7 for thing  (100, item), layer 0, pattern 1x0x0, frame 0";
    EXPECT_FALSE(item(100).getTexture(0)->texture);
    EXPECT_EQ(log.count(message), 1);
    for (int frame = 0; frame < 50; ++frame)
        EXPECT_FALSE(item(100).getTexture(0)->texture);
    EXPECT_EQ(log.count(message), 1);
    // Once the interval has passed, the next failure reports how often the build was tried.
    g_sprites.failureLog().setInterval(0);
    EXPECT_FALSE(item(100).getTexture(0)->texture);
    EXPECT_EQ(log.count(message + " (repeated 51 times in the last"), 1);

    const auto slot = g_sprites.getSlot(0);
    ASSERT_TRUE(slot);
    slot->state.store(SpriteManager::Slot::InUse);
    EXPECT_FALSE(item(101).getTexture(0)->texture);
    EXPECT_EQ(log.count("Failed to fetch"), 2);
    slot->state.store(SpriteManager::Slot::Free);
    EXPECT_TRUE(item(101).getTexture(0)->texture);
}

// Types of no size or pattern count are never built or drawn, whatever the file says.
TEST_F(ThingTexture, TypesWithoutCellsAreNotDrawn)
{
    loadFiles(m_vfs.root(), { thing({}) }, { solid(colorOf(1)) });
    const ThingTypePtr& null = g_things.getNullThingType();
    EXPECT_FALSE(null->getTexture(0)->texture);
    EXPECT_TRUE(drawOnce([&] { null->draw({ 0, 0 }, 0, 0, 0, 0, 0); }).empty());
    EXPECT_FALSE(item(100).getTexture(-1)->texture);
    EXPECT_FALSE(item(100).getTexture(1)->texture);
}

// With asynchronous textures the build runs on the thread pool and the request gets the empty record;
// a second request while it waits starts no second build. Every phase is built in that one task.
TEST_F(ThingTexture, AsynchronousBuildsRunOnceOnThePool)
{
    fixtures::FrameGroupSpec animated;
    animated.phases = 2;
    fixtures::FrameGroupSpec broken;
    broken.sprites = { 9 };
    loadFiles(m_vfs.root(), { thing(animated), thing(broken) }, { solid(colorOf(1)), solid(colorOf(2)) });
    g_sprites.setAsyncTextureCheck([] { return true; });
    g_sprites.onAsyncTextureChanged(); // a handle for every pool worker
    // Every failed build is written, so that the log counts the builds.
    const FailureIntervalGuard guard;
    g_sprites.failureLog().setInterval(0);

    // Every background worker waits, so the builds queue behind them.
    std::promise<void> open;
    const std::shared_future<void> gate = open.get_future().share();
    std::atomic<size_t> waiting { 0 };
    const size_t workers = g_threadPool.get_thread_count();
    std::vector<std::future<void>> blockers;
    for (size_t i = 0; i < workers; ++i)
        blockers.push_back(g_threadPool.submit_task([&waiting, gate] {
            ++waiting;
            gate.wait();
        }));
    while (waiting.load() < workers)
        std::this_thread::yield();

    const thingstest::LogWatch log;
    EXPECT_FALSE(item(100).getTexture(1)->texture);
    EXPECT_FALSE(item(100).getTexture(0)->texture);
    EXPECT_FALSE(item(101).getTexture(0)->texture);
    EXPECT_FALSE(item(101).getTexture(0)->texture);
    open.set_value();
    for (auto& blocker : blockers)
        blocker.wait();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((!item(100).hasTexture() || !item(100).getPhaseTexture(1) || log.count("Failed to fetch") == 0)
        && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The broken type's build ran once: one error, although it was asked for twice.
    ASSERT_TRUE(item(100).getPhaseTexture(1));
    EXPECT_TRUE(item(100).getPhaseTexture(1)->texture);
    EXPECT_TRUE(item(100).hasTexture());
    EXPECT_EQ(log.count("Failed to fetch sprite id 9"), 1);
    // Once the task has let go of the type, a new request builds again.
    while (log.count("Failed to fetch sprite id 9") < 2 && std::chrono::steady_clock::now() < deadline)
        item(101).getTexture(0);
    // A request made just as that build ends may start one more.
    EXPECT_GE(log.count("Failed to fetch sprite id 9"), 2);
    // Such a build must be over before the test's globals are set back: once one task of the
    // barrier runs on every worker, every task queued before them has ended.
    std::atomic<size_t> arrived { 0 };
    std::vector<std::future<void>> barrier;
    for (size_t i = 0; i < workers; ++i)
        barrier.push_back(g_threadPool.submit_task([&arrived, workers] {
            ++arrived;
            while (arrived.load() < workers)
                std::this_thread::yield();
        }));
    for (auto& task : barrier)
        task.wait();
}

// The sweep lets go of the textures of types not drawn for more than 60,000 ms, exactly; their frames
// stay, and the next drawing builds the texture again.
TEST_F(ThingTexture, TheSweepDropsTexturesUnusedForLongerThanAMinute)
{
    const MultiTileItem multi;
    loadFiles(m_vfs.root(), { multi.spec }, multi.pictures);
    ThingType& type = item(100);
    const auto sweepItems = [] {
        // One step per category: items, creatures, effects, missiles.
        for (int category = 0; category < ThingLastCategory; ++category)
            g_things.releaseUnusedTextures();
    };

    setMillis(5'000);
    ASSERT_EQ(drawOnce([&] { type.draw({ 0, 0 }, 0, 0, 0, 0, 0); }).size(), 1u);
    const TexturePtr first = type.getPhaseTexture(0)->texture;
    setMillis(65'000);
    sweepItems();
    EXPECT_EQ(type.getPhaseTexture(0)->texture, first);
    setMillis(65'001);
    sweepItems();
    ASSERT_TRUE(type.getPhaseTexture(0));
    EXPECT_FALSE(type.getPhaseTexture(0)->texture);
    EXPECT_EQ(type.getPhaseTexture(0)->frames.size(), 3u);
    EXPECT_EQ(type.getExactSize(), 64);

    // Drawn again, it is built anew; a drawing restarts the timer.
    ASSERT_EQ(drawOnce([&] { type.draw({ 0, 0 }, 0, 0, 0, 0, 0); }).size(), 1u);
    EXPECT_TRUE(type.getPhaseTexture(0)->texture);
    EXPECT_NE(type.getPhaseTexture(0)->texture, first);
    setMillis(125'001);
    sweepItems();
    EXPECT_TRUE(type.hasTexture());
}
