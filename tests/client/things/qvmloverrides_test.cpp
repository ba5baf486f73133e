/*
 * Writes small markup files into a temporary file system, loads them over a freshly built thing
 * table and checks what changed. The fixture builds that table before each test and tears it down
 * afterwards, because g_things is global and an override left in it would leak into the next test.
 * Bad markup surfaces as an exception whose text is compared, while an unknown id is only logged.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <framework/qvml/qvmlexception.h>

#include "thingsfixture.h"

namespace {

class QvmlOverrides : public testing::Test
{
protected:
    void SetUp() override
    {
        fixtures::DatSpec spec;
        spec.format = fixtures::DatFormat::forVersion(1098);
        // These two items get ids 100 and 101. The first starts out as full ground and the second
        // does not, so a test can flip the flag both ways.
        spec.categories[0] = { thingstest::itemWith({ { 30, {}, {} } }), thingstest::itemWith({}) };
        spec.categories[2] = { fixtures::ThingSpec {} };
        g_things.init();
        ASSERT_TRUE(thingstest::loadSpec(spec));
    }
    void TearDown() override { g_things.terminate(); }

    void writeMarkup(const std::string& text)
    {
        // The stream is a temporary, so the file is flushed and closed before a load reads it.
        // Each call replaces the previous markup.
        std::ofstream(m_vfs.root() / "overrides.qvml", std::ios::binary) << text;
    }

    std::string loadError()
    {
        try {
            g_things.loadQvml("/overrides");
        } catch (const stdext::exception& e) {
            return e.what();
        }
        // Matches none of the fragments the tests search for, so a load that wrongly succeeds
        // fails the check.
        return "no error";
    }

    thingstest::ScopedVfs m_vfs;
};

} // namespace

TEST_F(QvmlOverrides, AppliesOpacityImageAndFullGround)
{
    writeMarkup("items\n"
                "  100\n"
                "    opacity: 0.5\n"
                "    image: /images/things/custom.png\n"
                "    full-ground: true\n"
                "    unknown-tag: 3\n"
                "  101\n"
                "    full-ground: false\n"
                "effects\n"
                "  1\n"
                "    opacity: 0.25\n");
    const auto& first = g_things.getThingType(100, ThingCategoryItem);
    ASSERT_TRUE(first->isFullGround());
    EXPECT_TRUE(g_things.loadQvml("/overrides"));
    EXPECT_FLOAT_EQ(first->getOpacity(), 0.5f);
    EXPECT_EQ(first->getCustomImage(), "/images/things/custom.png");
    // The markup's value is the opposite of the bit.
    EXPECT_FALSE(first->isFullGround());
    EXPECT_TRUE(g_things.getThingType(101, ThingCategoryItem)->isFullGround());
    EXPECT_FLOAT_EQ(g_things.getThingType(1, ThingCategoryEffect)->getOpacity(), 0.25f);
}

TEST_F(QvmlOverrides, BrokenMarkupIsRefused)
{
    writeMarkup("item\n  100\n    opacity: 0.5\n");
    EXPECT_NE(loadError().find("not a valid thing category"), std::string::npos);

    writeMarkup("items\n  hundred\n    opacity: 0.5\n");
    EXPECT_NE(loadError().find("failed to cast node value 'hundred'"), std::string::npos);

    // An item slot below 100 holds no type of its own.
    writeMarkup("items\n  50\n    opacity: 0.5\n");
    EXPECT_NE(loadError().find("thing not found"), std::string::npos);

    writeMarkup("items\n  100\n    opacity: half\n");
    EXPECT_NE(loadError().find("failed to cast node value"), std::string::npos);

    // Overrides before the error keep their effect.
    writeMarkup("items\n  100\n    opacity: 0.75\n  101\n    opacity: x\n");
    // The message is dropped here; the call also catches the exception from item 101, so the check
    // on item 100 can run.
    loadError();
    EXPECT_FLOAT_EQ(g_things.getThingType(100, ThingCategoryItem)->getOpacity(), 0.75f);
}

TEST_F(QvmlOverrides, AnIdPastTheTableIsLoggedAndLeftAlone)
{
    writeMarkup("items\n  500\n    opacity: 0.1\n    full-ground: false\n  101\n    opacity: 0.9\n");
    const thingstest::LogWatch log;
    EXPECT_TRUE(g_things.loadQvml("/overrides"));
    EXPECT_EQ(log.count("Invalid thing type client id 500 in category 0"), 1);
    // The shared null type that answers failed lookups is not changed.
    EXPECT_FLOAT_EQ(g_things.getNullThingType()->getOpacity(), 1.0f);
    // Since the markup value is inverted, a false written to the null type would show up here as
    // true.
    EXPECT_FALSE(g_things.getNullThingType()->isFullGround());
    EXPECT_FLOAT_EQ(g_things.getThingType(101, ThingCategoryItem)->getOpacity(), 0.9f);
}
