#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include <tools/fixturemaker/fixtureset.h>
#include <tools/fixturemaker/sprwriter.h>

#include "../../client/things/thingsfixture.h"

namespace {

uint32_t u32At(const std::vector<uint8_t>& bytes, const size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

std::vector<uint8_t> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace

// A description as the tool reads it gives a thing-type file the client reads as described, and a
// sprite file holding every sprite the types name.
TEST(FixtureMaker, DescriptionGivesAMatchingPair)
{
    const auto description = nlohmann::json::parse(R"({
        "clientVersion": 860, "signature": 42,
        "items": [ { "attrs": [ { "code": 0, "values": [120] }, { "code": 21, "values": [5, 200] } ] },
                   { "groups": [ { "width": 2, "height": 2, "phases": 2 } ] } ],
        "creatures": [ { "groups": [ { "patternX": 4, "phases": 3 } ] } ]
    })");
    const fixtures::DatSpec spec = fixtures::datSpecFromJson(description);
    EXPECT_FALSE(spec.format.spritesU32);

    const thingstest::ScopedVfs vfs;
    const auto files = fixtures::writeFixtureSet(vfs.root(), "Vorlen", spec);
    thingstest::applyFormat(spec.format);
    g_things.init();
    ASSERT_TRUE(g_things.loadDat("/Vorlen"));
    EXPECT_EQ(g_things.getDatSignature(), 42u);
    const auto& ground = g_things.getThingType(100, ThingCategoryItem);
    EXPECT_EQ(ground->getGroundSpeed(), 120);
    EXPECT_EQ(ground->getLight().color, 200);
    EXPECT_EQ(g_things.getThingType(101, ThingCategoryItem)->getSprites().size(), 8u);
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryCreature)->getSprites().size(), 12u);
    g_things.terminate();

    // 1 + 8 + 12 sprites, a 16-bit count without the 32-bit sprite feature, one offset each.
    EXPECT_EQ(files.spriteCount, 21u);
    const auto spr = readBytes(files.spr);
    ASSERT_GE(spr.size(), 6u + 21 * 4);
    EXPECT_EQ(spr[4] | spr[5] << 8, 21);
    const uint32_t first = u32At(spr, 6);
    EXPECT_EQ(first, 6u + 21 * 4);
    // The record: colour key, pixel data size, one run of 32 x 32 coloured pixels.
    EXPECT_EQ(spr[first + 3] | spr[first + 4] << 8, 4 + 32 * 32 * 3);
    EXPECT_EQ(spr[first + 7] | spr[first + 8] << 8, 32 * 32);
    EXPECT_EQ(spr[first + 9], fixtures::spriteColor(1)[0]);
}

TEST(FixtureMaker, RefusesWhatAVersionCannotExpress)
{
    EXPECT_THROW(fixtures::fileAttrCode(254, 1000), std::invalid_argument); // chargeable has no code from 1000
    EXPECT_THROW(fixtures::fileAttrCode(1, 740), std::invalid_argument);
    EXPECT_THROW(fixtures::fileAttrCode(23, 760), std::invalid_argument); // byte 23 is floor change there
    EXPECT_EQ(fixtures::fileAttrCode(16, 1000), 17);
    EXPECT_EQ(fixtures::fileAttrCode(7, 740), 5);

    fixtures::DatSpec spec;
    spec.categories[0] = { thingstest::itemWith({ { 0, {}, {} } }) }; // ground needs its speed
    EXPECT_THROW(fixtures::writeDat(spec), std::invalid_argument);
}
