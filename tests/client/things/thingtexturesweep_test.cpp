// The frame loop's sweep of thing-type textures: 500 types of one category per step, taken up where
// the last step ended, the next category after the end of one, and only types that were not drawn
// for more than 60,000 ms give their textures back.
#include <gtest/gtest.h>

#include <framework/core/clock.h>
#include <framework/graphics/texture.h>

#include "thingsfixture.h"

namespace {

class ThingTextureSweep : public testing::Test
{
protected:
    void SetUp() override
    {
        g_things.init();
        ASSERT_TRUE(thingstest::loadSpec(fixtures::makeBulkDat(1098, 700, 3, 0, 0)));
    }
    void TearDown() override { g_things.terminate(); }

    static void setMillis(const int64_t millis) { g_clock.set(millis * 1000); }

    // Every type of the category gets a texture and was last drawn at the time. Slot 0 of each
    // list is the shared null type, which is never drawn.
    static void drawAll(const ThingCategory category, const int64_t millis)
    {
        setMillis(millis);
        for (const auto& type : g_things.getThingTypes(category)) {
            if (type->getId() == 0)
                continue;
            type->setPhaseTexture(0, { std::make_shared<Texture>(), {} });
            type->restartLastUse();
        }
    }

    static size_t textured(const ThingCategory category)
    {
        size_t count = 0;
        for (const auto& type : g_things.getThingTypes(category))
            count += type->hasTexture();
        return count;
    }
};

} // namespace

TEST_F(ThingTextureSweep, StepsThroughTheCategoriesAndFreesOnlyTypesUnusedLongEnough)
{
    const size_t items = g_things.getThingTypes(ThingCategoryItem).size();
    const size_t creatures = g_things.getThingTypes(ThingCategoryCreature).size();
    ASSERT_GT(items, ThingTypeManager::TypesPerSweep);
    ASSERT_LT(items, 2 * ThingTypeManager::TypesPerSweep);

    drawAll(ThingCategoryItem, 1'000);
    drawAll(ThingCategoryCreature, 1'000);
    // The last item is drawn again one millisecond later: exactly 60,000 ms unused when its step
    // comes, it keeps its texture.
    setMillis(1'001);
    g_things.getThingTypes(ThingCategoryItem).back()->restartLastUse();

    setMillis(61'001);
    g_things.releaseUnusedTextures();
    EXPECT_EQ(textured(ThingCategoryItem), items - ThingTypeManager::TypesPerSweep);
    EXPECT_EQ(textured(ThingCategoryCreature), creatures - 1);

    // The rest of the items, then the creatures (a list shorter than a step, in one step), then
    // the effects and missiles, and the items again.
    g_things.releaseUnusedTextures();
    EXPECT_EQ(textured(ThingCategoryItem), 1u);
    EXPECT_TRUE(g_things.getThingTypes(ThingCategoryItem).back()->hasTexture());
    EXPECT_EQ(textured(ThingCategoryCreature), creatures - 1);
    g_things.releaseUnusedTextures();
    EXPECT_EQ(textured(ThingCategoryCreature), 0u);
    g_things.releaseUnusedTextures();
    g_things.releaseUnusedTextures();
    setMillis(61'002);
    g_things.releaseUnusedTextures();
    EXPECT_EQ(textured(ThingCategoryItem), 1u);
    g_things.releaseUnusedTextures();
    EXPECT_EQ(textured(ThingCategoryItem), 0u);
}
