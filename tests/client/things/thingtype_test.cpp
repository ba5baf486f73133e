/*
 * Pins what a ThingType answers when it is empty and when it is filled from generated data. The
 * first two tests need no loaded data: one asks a default-built type, the other the static mapping
 * from attribute codes to bits. The later tests describe things in a DatSpec, load it into the
 * shared g_things and read the resulting type back. Each load follows a g_things.init(), so a test
 * does not depend on the things of the one before.
 */
#include <gtest/gtest.h>

#include <client/things/thingtype.h>

#include "thingsfixture.h"

TEST(ThingType, NullTypeAnswersNothing)
{
    const ThingType type;
    EXPECT_TRUE(type.isNull());
    EXPECT_EQ(type.getCategory(), ThingInvalidCategory);
    EXPECT_EQ(type.getWidth(), -1);
    EXPECT_EQ(type.getHeight(), -1);
    EXPECT_EQ(type.getLight().intensity, 0);
    // The default colour is not zero, so a light that was merely zeroed would fail here although
    // its intensity is right.
    EXPECT_EQ(type.getLight().color, 215);
    EXPECT_FLOAT_EQ(type.getOpacity(), 1.0f);
    EXPECT_EQ(type.getOpaqueState(), 255);
    EXPECT_FALSE(type.isDrawable());
    for (int code = 0; code < 256; ++code)
        EXPECT_FALSE(type.hasAttribute(code)) << code;
}

TEST(ThingType, AttributeCodesSelectTheirBits)
{
    // The irregular part of the table, and the codes that select nothing.
    const struct
    {
        int code;
        int bit; // -1: no bit
    } cases[] = {
        { 0, 0 },
        { 8, 8 },
        { 9, 10 },
        { 10, 11 },
        { 36, 37 },
        { 37, 43 },
        { 38, -1 },
        { 39, 38 },
        { 43, 42 },
        { 44, 45 },
        { 251, 44 },
        { 252, 48 },
        { 253, -1 },
        { 254, 9 },
        { 255, -1 },
        { 45, -1 },
        { 100, -1 },
        { -1, -1 },
    };
    for (const auto& c : cases) {
        // The 1 is widened before the shift because the bits go up to 48, and shifting a 32-bit
        // int that far is undefined, as is shifting by -1.
        const uint64_t expected = c.bit < 0 ? 0 : uint64_t { 1 } << c.bit;
        EXPECT_EQ(ThingType::attrMask(c.code), expected) << "code " << c.code;
    }

    // Every code from 0 to 44 with a bit has its own.
    uint64_t seen = 0;
    // These three lie outside the loop's range and take bits 44, 48 and 9, so they are entered
    // first. Code 38 has an empty mask and passes without claiming a bit.
    for (const int code : { 251, 252, 254 })
        seen |= ThingType::attrMask(code);
    for (int code = 0; code <= 44; ++code) {
        const uint64_t mask = ThingType::attrMask(code);
        EXPECT_EQ(mask & seen, 0u) << code;
        seen |= mask;
    }
}

TEST(ThingType, ChargeableAndTopEffectShareTheirTestsBits)
{
    thingstest::applyFormat(fixtures::DatFormat::forVersion(860));
    g_things.init();
    fixtures::DatSpec spec;
    spec.format = fixtures::DatFormat::forVersion(860);
    spec.categories[0] = { thingstest::itemWith({ { 254, {}, {} }, { 37, {}, {} }, { 15, {}, {} } }) };
    ASSERT_TRUE(thingstest::loadSpec(spec));
    const auto& item = g_things.getThingType(100, ThingCategoryItem);
    EXPECT_TRUE(item->isChargeable());
    EXPECT_TRUE(item->hasAttribute(254));
    EXPECT_TRUE(item->isTopEffect());
    // hasFlagBit takes a bit, hasAttribute a code: bit 43 is the one code 37 selects.
    EXPECT_TRUE(item->hasFlagBit(43));
    EXPECT_FALSE(item->hasAttribute(38));
    EXPECT_FALSE(item->hasAttribute(253));

    EXPECT_TRUE(item->isNotPathable());
    item->setPathable(true);
    EXPECT_FALSE(item->isNotPathable());
    item->setPathable(false);
    EXPECT_TRUE(item->isNotPathable());
}

TEST(ThingType, SpriteAndTextureIndexes)
{
    fixtures::DatSpec spec;
    spec.format = fixtures::DatFormat::forVersion(1098);
    fixtures::ThingSpec thing;
    auto& group = thing.groups.front();
    group.width = 2;
    group.height = 3;
    group.layers = 2;
    group.patternX = 4;
    group.patternY = 2;
    group.patternZ = 3;
    group.phases = 5;
    spec.categories[2] = { thing };
    g_things.init();
    ASSERT_TRUE(thingstest::loadSpec(spec));
    const auto& type = g_things.getThingType(1, ThingCategoryEffect);

    // l + ((((p mod phases) * pz + z) * py + y) * px + x) * layers, then w + (h + f * height) * width.
    const int frame = 1 + ((((7 % 5) * 3 + 2) * 2 + 1) * 4 + 3) * 2;
    // With -1 for width and height the frame index comes back alone. Phase 7 wraps to 2, which
    // gives 143.
    EXPECT_EQ(type->getSpriteIndex(-1, -1, 1, 3, 1, 2, 7), frame);
    EXPECT_EQ(type->getSpriteIndex(1, 2, 1, 3, 1, 2, 7), 1 + (2 + frame * 3) * 2);
    EXPECT_EQ(type->getSpriteIndex(0, 0, 0, 0, 0, 0, 0), 0);
    // The last sprite of the list is the last index.
    EXPECT_EQ(type->getSpriteIndex(1, 2, 1, 3, 1, 2, 4), static_cast<int>(type->getSprites().size()) - 1);
    // Here the layer is the outermost factor, not the innermost, and there is no phase: 47, the
    // last of 2 * 3 * 2 * 4 = 48.
    EXPECT_EQ(type->getTextureIndex(1, 3, 1, 2), 3 + (1 + (2 + 1 * 3) * 2) * 4);
}

TEST(ThingType, IdlePhasesFollowTheAnimators)
{
    const auto creatureWith = [](const uint8_t idlePhases, const uint8_t movingPhases) {
        fixtures::DatSpec spec;
        spec.format = fixtures::DatFormat::forVersion(1098);
        spec.format.idleAnimations = true;
        fixtures::FrameGroupSpec idle;
        idle.phases = idlePhases;
        fixtures::FrameGroupSpec moving;
        moving.type = 1;
        moving.phases = movingPhases;
        fixtures::ThingSpec creature;
        creature.groups = { idle, moving };
        spec.categories[1] = { creature };
        g_things.init();
        // EXPECT, because a gtest ASSERT returns without a value and this lambda must return one.
        EXPECT_TRUE(thingstest::loadSpec(spec));
        return g_things.getThingType(1, ThingCategoryCreature);
    };

    // Both groups animated: each animator gives its own count.
    const auto both = creatureWith(5, 3);
    ASSERT_TRUE(both->getIdleAnimator());
    ASSERT_TRUE(both->getAnimator());
    EXPECT_EQ(both->getIdleAnimationPhases(), 5);
    EXPECT_EQ(both->getAnimationPhases(), 3);

    // A still idle group has no animator: the idle phases are what the moving animator leaves.
    const auto movingOnly = creatureWith(1, 3);
    EXPECT_FALSE(movingOnly->getIdleAnimator());
    // The groups have 1 + 3 = 4 phases together; less the moving animator's 3, one is left.
    EXPECT_EQ(movingOnly->getIdleAnimationPhases(), 1);
    EXPECT_EQ(movingOnly->getAnimationPhases(), 3);
}
