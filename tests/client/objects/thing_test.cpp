#include <gtest/gtest.h>

#include <client/objects/creature.h>
#include <client/objects/thing.h>

#include "../things/thingsfixture.h"

TEST(Thing, CommonThingsAreNoneOfTheBottomKindsNorCreatures)
{
    fixtures::DatSpec spec;
    spec.format = fixtures::DatFormat::forVersion(1098);
    spec.categories[0] = { thingstest::itemWith({ { 0, { 100 }, {} } }), thingstest::itemWith({ { 1, {}, {} } }),
        thingstest::itemWith({ { 2, {}, {} } }), thingstest::itemWith({ { 3, {}, {} } }),
        thingstest::itemWith({ { 5, {}, {} }, { 4, {}, {} } }) };
    g_things.init();
    ASSERT_TRUE(thingstest::loadSpec(spec));

    const bool expected[] = { false, false, false, false, true };
    for (int i = 0; i < 5; ++i) {
        Thing thing;
        thing.setThingType(g_things.getThingType(static_cast<uint16_t>(100 + i), ThingCategoryItem));
        EXPECT_EQ(thing.isCommon(), expected[i]) << 100 + i;
    }
    EXPECT_TRUE(Thing().isCommon());
    EXPECT_FALSE(Creature().isCommon());
    g_things.terminate();
}
