// Items drawn into a draw pool, from files the fixture maker writes: between their attached effects
// below and on top, hidden by an effect that hides its owner, marked or highlighted in a second pass,
// their lights alone for the light pass, and an effect that has shown its last loop detached at the
// next poll.
#include <gtest/gtest.h>

#include <client/objects/attachedeffect.h>
#include <client/objects/item.h>
#include <framework/graphics/image.h>
#include <framework/graphics/particlemanager.h>
#include <framework/qvml/qvmldocument.h>

#include <sstream>
#include <string>

#include "../things/thingtexturesupport.h"
#include "objectsfixture.h"

using namespace texturetest;

namespace {

constexpr uint16_t Plain = 100;
constexpr uint16_t Lit = 101;
constexpr uint16_t Spell = 1; // a magic effect of four phases

class ItemDraw : public objectstest::ObjectsTest
{
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        if (HasFatalFailure())
            return;
        enterGame();
        fixtures::FrameGroupSpec spell;
        spell.phases = 4;
        spell.sprites = { 3, 4, 5, 6 };
        fixtures::FrameGroupSpec one;
        one.sprites = { 1 };
        fixtures::FrameGroupSpec two;
        two.sprites = { 2 };
        std::vector<std::vector<uint8_t>> pictures;
        for (uint32_t id = 1; id <= 6; ++id)
            pictures.push_back(solid(colorOf(id)));
        loadFiles(m_vfs.root(), { thing(one), thing(two, { { ThingAttrLight, { 4, 30 }, {} } }) }, pictures, {},
            { thing(spell) });
    }
    void TearDown() override
    {
        leaveGame();
        ObjectsTest::TearDown();
    }

    static const Texture* textureOf(const ThingCategory category, const uint16_t id)
    {
        const PhaseTexturePtr record = g_things.getThingType(id, category)->getPhaseTexture(0);
        return record ? record->texture.get() : nullptr;
    }

    static AttachedEffectPtr spell() { return AttachedEffect::create(Spell, ThingCategoryEffect); }

    thingstest::ScopedVfs m_vfs;
};

} // namespace

// The effects below the item come first, then the item in its colour, then those on top at their
// direction's offset; the effect follows the owner's destination.
TEST_F(ItemDraw, AnItemIsDrawnBetweenItsAttachedEffects)
{
    const ItemPtr item = Item::create(Plain);
    item->setColor(Color(1.0f, 1.0f, 1.0f, 0.5f));
    const AttachedEffectPtr below = spell();
    const AttachedEffectPtr above = spell();
    above->setOnTop(true);
    above->setOffset(5, 7);
    item->attachEffect(below);
    item->attachEffect(above);

    const Point dest(64, 64);
    const auto drawn = drawOnce([&] { item->draw(dest); }, 1.0f, FOREGROUND);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].texture, textureOf(ThingCategoryEffect, Spell));
    EXPECT_EQ(drawn[0].dest, Rect(dest, Size(32, 32)));
    EXPECT_EQ(drawn[1].texture, textureOf(ThingCategoryItem, Plain));
    EXPECT_EQ(drawn[1].dest, Rect(dest, Size(32, 32)));
    EXPECT_EQ(drawn[1].color, Color(1.0f, 1.0f, 1.0f, 0.5f));
    EXPECT_EQ(drawn[2].texture, textureOf(ThingCategoryEffect, Spell));
    EXPECT_EQ(drawn[2].dest, Rect(dest - Point(5, 7), Size(32, 32)));
}

// A mark draws the frame a second time in the pulsing mark colour, and wins over a highlight; an
// effect that hides its owner leaves nothing of the item, not even its mark.
TEST_F(ItemDraw, MarksAndHighlightsDrawASecondPassAndAHiddenItemNothing)
{
    const ItemPtr item = Item::create(Plain);
    const Point dest(0, 0);
    EXPECT_EQ(drawOnce([&] { item->draw(dest); }).size(), 1u);

    item->setHighlight(Color::green);
    auto drawn = drawOnce([&] { item->draw(dest); });
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].color, item->getHighlightColor());
    EXPECT_EQ(drawn[1].dest, drawn[0].dest);

    item->setMarked(Color::red);
    drawn = drawOnce([&] { item->draw(dest); });
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].color, item->getMarkedColor());
    // Only lights: no second pass either.
    EXPECT_TRUE(drawOnce([&] { item->draw(dest, false); }).empty());

    const AttachedEffectPtr cloak = spell();
    cloak->setHideOwner(true);
    item->attachEffect(cloak);
    EXPECT_TRUE(drawOnce([&] { item->draw(dest); }).empty());
}

// The light pass: the item's light at the middle of its frame and its effects' lights at dest, and
// nothing drawn.
TEST_F(ItemDraw, TheLightPassAddsTheLightsOfTheItemAndItsEffects)
{
    const ItemPtr lamp = Item::create(Lit);
    const AttachedEffectPtr glow = spell();
    glow->setLight({ 7, 90 });
    const AttachedEffectPtr nested = spell();
    nested->setLight({ 2, 10 });
    glow->attachEffect(nested);
    lamp->attachEffect(glow);

    RecordingLights lights;
    const Point dest(32, 64);
    EXPECT_TRUE(drawOnce([&] { lamp->drawLight(dest, &lights); }).empty());
    ASSERT_EQ(lights.sources.size(), 3u);
    EXPECT_EQ(lights.sources[0].center, Point(32 + 15, 64 + 15));
    EXPECT_EQ(lights.sources[0].light.intensity, 4);
    EXPECT_EQ(lights.sources[1].center, dest);
    EXPECT_EQ(lights.sources[1].light.intensity, 7);
    EXPECT_EQ(lights.sources[2].light.intensity, 2);

    lights.sources.clear();
    lamp->drawLight(dest, nullptr);
    Item::create(Plain)->drawLight(dest, &lights);
    EXPECT_TRUE(lights.sources.empty());
}

// An effect of one loop over a four-phase magic effect is drawn through its phases, not when its
// first phase comes round again, and is detached at the next poll.
TEST_F(ItemDraw, AnEffectPastItsLastLoopIsDetachedAtTheNextPoll)
{
    setMillis(1'000);
    const ItemPtr item = Item::create(Plain);
    const AttachedEffectPtr once = spell();
    once->setLoop(1);
    item->attachEffect(once);
    const int ticks = g_gameConfig.getEffectTicksPerFrame();
    for (int phase = 0; phase < 4; ++phase) {
        setMillis(1'000 + phase * ticks);
        EXPECT_EQ(drawOnce([&] { item->draw({ 0, 0 }); }).size(), 2u) << "phase " << phase;
    }
    setMillis(1'000 + 3 * ticks + 1);
    EXPECT_EQ(drawOnce([&] { item->draw({ 0, 0 }); }).size(), 1u);
    EXPECT_EQ(item->getAttachedEffects().size(), 1u);
    pollAt(1'000 + 3 * ticks + 2);
    EXPECT_TRUE(item->getAttachedEffects().empty());
}

// An image effect shows its whole picture at its own size, or at the size it was given.
TEST_F(ItemDraw, ImageEffectsShowTheirPictureAtTheirSize)
{
    const std::string png = Image(Size(10, 6)).encodePNG();
    fixtures::writeFile(m_vfs.root() / "itemhalo.png", std::vector<uint8_t>(png.begin(), png.end()));
    ASSERT_TRUE(g_attachedEffects.registerByImage(1, "halo", "/itemhalo", false));
    const ItemPtr item = Item::create(Plain);
    const AttachedEffectPtr plain = g_attachedEffects.getById(1);
    const AttachedEffectPtr sized = g_attachedEffects.getById(1);
    ASSERT_TRUE(plain && sized);
    sized->setSize({ 20, 12 });
    item->attachEffect(plain);
    item->attachEffect(sized);

    const Point dest(50, 40);
    const auto drawn = drawOnce([&] { item->draw(dest); }, 1.0f, FOREGROUND);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].dest, Rect(dest, Size(10, 6)));
    EXPECT_EQ(drawn[1].dest, Rect(dest, Size(20, 12)));
    EXPECT_EQ(drawn[2].texture, textureOf(ThingCategoryItem, Plain));
    EXPECT_EQ(drawOnce([&] { item->draw(dest); }, 2.0f, FOREGROUND)[1].dest, Rect(dest, Size(40, 24)));
}

// At scale 0.125 a bounce of height 1 has a period that truncates to nothing: the effect still
// draws, raised by its minimum alone, whatever the clock says.
TEST_F(ItemDraw, ABouncingEffectDrawsAtTheSmallestViewScale)
{
    const ItemPtr item = Item::create(Plain);
    const AttachedEffectPtr bouncing = spell();
    bouncing->setOnTop(true);
    bouncing->setBounce(8, 1, 100);
    item->attachEffect(bouncing);
    const Point dest(64, 64);
    // Within the first 75 ms phase of the spell, so that its frame stays the first.
    for (const int64_t ms : { 0, 1, 7, 50 }) {
        setMillis(1000 + ms);
        const auto drawn = drawOnce([&] { item->draw(dest); }, 0.125f);
        ASSERT_EQ(drawn.size(), 2u) << ms;
        EXPECT_EQ(drawn[0].texture, textureOf(ThingCategoryItem, Plain));
        EXPECT_EQ(drawn[0].dest, Rect(dest, Size(4, 4)));
        EXPECT_EQ(drawn[1].texture, textureOf(ThingCategoryEffect, Spell)) << ms;
        EXPECT_EQ(drawn[1].dest, Rect(dest - Point(1, 1), Size(4, 4))) << ms;
    }
}

// A particle effect the item carries is drawn after the item and its effects, as one action of the
// frame's quads; the pass for lights alone leaves it out.
TEST_F(ItemDraw, CarriedParticlesDrawAfterTheItemInTheBodyPassOnly)
{
    std::istringstream in("Particle\n  name: dot\n  velocity: 0\n  acceleration: 0\n  duration: 100\n"
                          "  random-size-multiplier: 1\n  size: 4 4\n  colors: #00ff00ff\n"
                          "Effect\n  name: fx\n  description: fx\n  System\n    Emitter\n"
                          "      particle-type: dot\n      burst-count: 2\n      burst-rate: 0\n");
    g_particles.importParticles(QVMLDocument::parse(in, "item.qvps", {}));
    const ItemPtr item = Item::create(Plain);
    item->attachParticleEffect("fx");
    setMillis(1050);
    g_particles.poll();

    const auto actionsOf = [](const std::function<void()>& draw) {
        const DrawPoolSelection selection(FOREGROUND_MAP);
        DrawPool& pool = *g_drawPool.get(FOREGROUND_MAP);
        pool.resetState();
        draw();
        std::vector<std::string> kinds;
        for (uint8_t order = 0; order < DrawPool::DrawOrders; ++order) {
            for (const auto& record : pool.getRecords(order))
                kinds.push_back(record.action ? "action" : "quads");
        }
        pool.publishFrame();
        pool.takeFrame();
        return kinds;
    };
    EXPECT_EQ(actionsOf([&] { item->draw(Point(32, 32)); }), (std::vector<std::string> { "quads", "action" }));
    EXPECT_EQ(actionsOf([&] { item->draw(Point(32, 32), false); }), std::vector<std::string> {});
    item->clearAttachedParticlesEffect();
    EXPECT_EQ(actionsOf([&] { item->draw(Point(32, 32)); }), (std::vector<std::string> { "quads" }));
    g_particles.terminate();
}
