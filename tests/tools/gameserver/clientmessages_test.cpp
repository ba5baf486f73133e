// Client messages as the stand-in reads them, from bodies worked out by hand from the builders' layouts.
#include <gtest/gtest.h>

#include <tools/gameserver/clientmessages.h>

namespace {

using namespace gameserver;
using nlohmann::json;

// Hand-written hex bodies go through ClientMessages::decode with a Scene built for a named
// profile, and the JSON that comes back is compared with what is expected. The first test is a
// table of bodies that must be read in full, giving a name, fields and no error. The second feeds
// bodies that cannot be read that way and checks how the result reports it. The profile matters as
// much as the bytes, since the same opcode can carry different fields under another profile.
TEST(ClientMessages, BodiesAreReadByTheirBuildersLayouts)
{
    struct Case
    {
        const char* profile;
        // The opcode comes first; the spaces only set the fields apart for the reader.
        std::string bytes;
        const char* name;
        const char* fields;
    };
    // Numbers are little-endian, so 01000040 is 0x40000001, or 1073741825. Text follows a two-byte
    // length: 0200 6869 is "hi".
    const std::vector<Case> cases {
        { "1098", "66", "walkEast", "{}" },
        { "1098", "96 01 0200 6869", "talk", R"({"mode":1,"modeByte":1,"text":"hi"})" },
        { "1098", "96 07 0500 0200 6869", "talk", R"({"mode":7,"modeByte":7,"channelId":5,"text":"hi"})" },
        // At 860 modes 4 and 5 share byte 6; only mode 5 carries a receiver, and this body has one.
        { "860", "96 06 0300 426f62 0200 6869", "talk", R"({"mode":5,"modeByte":6,"receiver":"Bob","text":"hi"})" },
        { "860", "96 06 0200 6869", "talk", R"({"mode":4,"modeByte":6,"text":"hi"})" },
        { "1098", "82 ffff 0300 00 6800 00 00", "useItem",
            R"({"position":[65535,3,0],"itemId":104,"stackPosition":0,"index":0})" },
        { "1098", "a0 02 00 01 00", "changeFightModes", R"({"fightMode":2,"chaseMode":0,"safeFight":1,"pvpMode":0})" },
        { "1510", "a0 00 01 00", "changeFightModes", R"({"chaseMode":0,"safeFight":1,"pvpMode":0})" },
        { "1510", "a1 01000040 07000000", "attack", R"({"creatureId":1073741825,"sequence":7})" },
        { "860", "a1 01000040", "attack", R"({"creatureId":1073741825})" },
        // Builders that share an opcode: the sub-type byte or the length tells them apart.
        { "1098", "fb 00", "requestStoreHome", R"({"action":0})" },
        { "1098", "fb 01 01", "requestStorePremiumBoost", R"({"action":1,"second":1})" },
        { "1098", "fb 03 07", "requestUsefulThings", R"({"action":3,"offerId":7})" },
        { "1098", "cd 01 6400640007", "inspectionNormalObject", R"({"type":1,"position":[100,100,7]})" },
        { "1098", "cd 02 6c00 01", "inspectionObject", R"({"type":2,"id":108,"count":1})" },
        { "1098", "ca 00", "refreshContainer", R"({"containerId":0})" },
        { "1098", "ca 010000000000 0100 0100 41 0000 0000 0000", "exivaOptions",
            R"({"flags":[1,0,0,0,0,0],"lists":[{"count":1,"names":["A"]},{"count":0,"names":[]},{"count":0,"names":[]},{"count":0,"names":[]}]})" },
        { "1098", "fe 01000000 0a", "requestTransactionHistory", R"({"page":1,"entries":10})" },
        { "860", "fe 0100 0a000000", "requestTransactionHistory", R"({"page":1,"entries":10})" },
        { "1098", "2b 00 0000", "partyAnalyzerAction", R"({"action":0,"count":0,"entries":[]})" },
    };
    for (const Case& test : cases) {
        // A new scene for each row keeps one row's profile and state out of the next.
        Scene scene(World::standard(), Profile::byName(test.profile));
        const json decoded = ClientMessages::instance().decode(fromHex(test.bytes), scene);
        EXPECT_EQ(decoded.value("name", ""), test.name) << test.bytes << ": " << decoded.dump();
        // A missing "fields" falls back to null, which differs from {}, so even walkEast must
        // return an empty object.
        EXPECT_EQ(decoded.value("fields", json()), json::parse(test.fields)) << test.bytes;
        // Checked separately because a result can carry a name and an error together, as the next
        // test shows.
        EXPECT_FALSE(decoded.contains("error")) << decoded.dump();
    }
}

TEST(ClientMessages, WhatNoLayoutTakesIsReported)
{
    Scene scene(World::standard(), Profile::byName("1098"));
    // The opcode 00 is not part of the reported bytes; only the 0102 after it is.
    const json unknown = ClientMessages::instance().decode(fromHex("00 0102"), scene);
    EXPECT_EQ(unknown.value("unknown", false), true);
    EXPECT_EQ(unknown.value("bytes", ""), "0102");

    // 66 is a whole walkEast by itself, so the 00 is left over: the name stays and an error is
    // added.
    const json longer = ClientMessages::instance().decode(fromHex("66 00"), scene);
    EXPECT_EQ(longer.value("name", ""), "walkEast");
    EXPECT_TRUE(longer.contains("error"));

    // Mode 7 needs a two-byte channel id, and the body ends after its first byte.
    const json shorter = ClientMessages::instance().decode(fromHex("96 07 05"), scene);
    EXPECT_EQ(shorter.value("name", ""), "talk");
    EXPECT_TRUE(shorter.contains("error"));

    // Without feature 58 (at 860) the client never sends the browse-field request.
    Scene older(World::standard(), Profile::byName("860"));
    const json off = ClientMessages::instance().decode(fromHex("cb 6400640007"), older);
    EXPECT_TRUE(off.contains("error"));
}

} // namespace
