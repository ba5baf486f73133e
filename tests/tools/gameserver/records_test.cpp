// The stand-in's record writers against bodies worked out by hand from the wire layouts.
#include <gtest/gtest.h>

#include <tools/gameserver/records.h>
#include <tools/gameserver/scene.h>

#include "gameservertestsupport.h"

namespace {

using namespace gameserver;

World worldOf(const std::string& text)
{
    return World::fromJson(nlohmann::json::parse(text));
}

// Grounds 100 to 115, one for each floor; the player stands far away from the tiles the tests look at.
std::string floorsWorld(const std::string& map)
{
    std::string items;
    for (int id = 100; id <= 115; ++id)
        items += (id > 100 ? "," : "") + ("{ \"id\": " + std::to_string(id) + ", \"ground\": 150 }");
    return R"({ "items": [)" + items + R"(], "map": [)" + map + R"(],
        "creatures": [ { "id": 268435457, "name": "Hero", "kind": 0, "position": [30, 30, 7] } ],
        "player": 268435457 })";
}

TEST(RecordWriters, OneSkipCountRunsAcrossColumnsAndFloors)
{
    // A 2 x 2 area around (100, 100, 8) holds floors 6 to 10, floor f moved 8 - f tiles south-east: the
    // ground on floor 6 is the first tile; the next five (three more of floor 6, two of floor 7, across a
    // column and a floor) are skipped by 0xFF05; floor 7's third tile follows; thirteen empty tiles end it.
    const World world = worldOf(floorsWorld(R"({ "at": [102, 102, 6], "items": [100] },
        { "at": [102, 101, 7], "items": [101] })"));
    struct Case
    {
        std::vector<int> features;
        std::string bytes;
    };
    const std::vector<Case> cases {
        { {}, "640005ff65000dff" },
        // Every tile record starts with its environment value.
        { { 13 }, "0000640005ff000065000dff" },
    };
    for (const Case& test : cases) {
        Profile profile = Profile::make("test", 860, 860, {});
        for (const int n : test.features)
            profile.features.set(n);
        Scene scene(world, profile);
        scene.setRange({ 0, 0, 1, 1 });
        ByteWriter out;
        scene.writeMapDescription(out, { 100, 100, 8 });
        EXPECT_EQ(hex(out.bytes()), gameservertest::plain(test.bytes));
        EXPECT_EQ(scene.centre(), (Position { 100, 100, 8 }));
    }
}

TEST(RecordWriters, MovesAndFloorChangesReadTheirAreasInOrder)
{
    // Each floor has one tile, the first its area reads; the ground id names the floor.
    struct Case
    {
        const char* name;
        Position centre;
        std::string map;
        std::function<void(Scene&, ByteWriter&)> write;
        std::string bytes;
        Position after;
    };
    const std::vector<Case> cases {
        { "east from 7: a column from x + right + 1, floors 7 to 0", { 100, 100, 7 },
            R"({ "at": [110, 94, 7], "items": [107] }, { "at": [111, 95, 6], "items": [106] })",
            [](Scene& scene, ByteWriter& out) { scene.writeStrip(out, 1); }, "6b000dff6a0061ff", { 101, 100, 7 } },
        { "down from 7 to 8: floors 8, 9 and 10", { 100, 100, 7 },
            R"({ "at": [91, 93, 8], "items": [108] }, { "at": [90, 92, 9], "items": [109] },
               { "at": [89, 91, 10], "items": [110] })",
            [](Scene& scene, ByteWriter& out) { scene.writeFloorChange(out, false); }, "6c00fbff6d00fbff6e00fbff",
            { 99, 99, 8 } },
        { "up from 8 to 7: floors 5 down to 0", { 100, 100, 8 },
            R"({ "at": [95, 97, 5], "items": [105] }, { "at": [96, 98, 4], "items": [104] },
               { "at": [97, 99, 3], "items": [103] }, { "at": [98, 100, 2], "items": [102] },
               { "at": [99, 101, 1], "items": [101] }, { "at": [100, 102, 0], "items": [100] })",
            [](Scene& scene, ByteWriter& out) { scene.writeFloorChange(out, true); },
            "6900fbff6800fbff6700fbff6600fbff6500fbff6400fbff", { 101, 101, 7 } },
        { "up from 7 to 6: nothing to read", { 100, 100, 7 }, R"({ "at": [100, 100, 6], "items": [106] })",
            [](Scene& scene, ByteWriter& out) { scene.writeFloorChange(out, true); }, "", { 101, 101, 6 } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Scene scene(worldOf(floorsWorld(test.map)), Profile::make("test", 860, 860, {}));
        scene.setCentre(test.centre);
        ByteWriter out;
        test.write(scene, out);
        EXPECT_EQ(hex(out.bytes()), gameservertest::plain(test.bytes));
        EXPECT_EQ(scene.centre(), test.after);
    }
}

TEST(RecordWriters, ItemRecordFieldsFollowTheFeatures)
{
    ItemType coin;
    coin.id = 103;
    coin.stackable = true;
    coin.expire = true;
    ItemType sword;
    sword.id = 108;
    ItemDetails details;
    details.count = 12;
    details.duration = 3600;
    details.text = "note";
    struct Case
    {
        uint16_t version;
        std::vector<int> features;
        const ItemType& type;
        std::string bytes;
    };
    const std::vector<Case> cases {
        // id, a 16-bit count, the duration and its byte, the text.
        { 1281, { 104, 88, 117 }, coin, "67000c00100e0000000400 6e6f7465" },
        { 1281, { 104, 88, 117 }, sword, "6c00 04006e6f7465" },
        { 1281, {}, coin, "67000c" },
        // The mark byte goes before the count up to 1280.
        { 1280, { 41 }, coin, "6700000c" },
        { 1281, { 41 }, coin, "67000c" },
    };
    for (const Case& test : cases) {
        Profile profile = Profile::make("test", test.version, test.version, {});
        for (const int n : test.features)
            profile.features.set(n);
        ByteWriter out;
        writeItem(out, profile, test.type, true, details);
        EXPECT_EQ(hex(out.bytes()), gameservertest::plain(test.bytes))
            << test.version << " with " << test.features.size() << " features";
    }
}

TEST(RecordWriters, CreatureRecordsChangeAtTheirVersions)
{
    const Creature rat { .id = 0x40000001,
        .name = "Rat",
        .kind = 1,
        .outfit = { .lookType = 2 },
        .health = 90,
        .direction = 2,
        .speed = 180 };
    const Creature imp { .id = 0x40000002,
        .name = "Imp",
        .kind = 4,
        .master = 0x10000002,
        .outfit = { .lookType = 2 },
        .health = 100,
        .direction = 2,
        .speed = 200,
        .icons = { { 1, 2, 3 } } };
    struct Case
    {
        uint16_t version;
        std::vector<int> features;
        const Creature& creature;
        CreatureMarker marker;
        std::string bytes;
    };
    const std::vector<Case> cases {
        // Known: id, health, direction, outfit, light, speed, skull, shield; the unpassable byte from 854.
        { 853, {}, rat, CreatureMarker::Known, "6200 01000040 5a 02 0200000000 0000 b400 00 00" },
        { 854, {}, rat, CreatureMarker::Known, "6200 01000040 5a 02 0200000000 0000 b400 00 00 01" },
        // New: the id it replaces, the id, from 910 the kind, the name, the rest as known.
        { 909, {}, rat, CreatureMarker::New, "6100 00000000 01000040 0300526174 5a 02 0200000000 0000 b400 0000 01" },
        { 910, {}, rat, CreatureMarker::New,
            "6100 00000000 01000040 01 0300526174 5a 02 0200000000 0000 b400 0000 01" },
        // A summon with feature 41 at 1280: kind 3 without its master; the creature kind again, then the mark
        // with its 16-bit field.
        { 1280, { 41 }, imp, CreatureMarker::New,
            "6100 00000000 02000040 03 0300496d70 64 02 0200000000 0000 c800 0000 03 ff0000 01" },
        // From 1281: the master after the kind, the icons after the speed, the master again after the second
        // kind, the mark alone, one more byte before the unpassable one.
        { 1281, { 41 }, imp, CreatureMarker::New,
            "6100 00000000 02000040 03 02000010 0300496d70 64 02 0200000000 0000 c800 0101020300 0000 03 02000010 ff "
            "00 01" },
        // Turned: id, direction, and above 952 the unpassable byte.
        { 952, {}, rat, CreatureMarker::Turn, "6300 01000040 02" },
        { 953, {}, rat, CreatureMarker::Turn, "6300 01000040 02 01" },
    };
    for (const Case& test : cases) {
        Profile profile = Profile::make("test", test.version, test.version, {});
        for (const int n : test.features)
            profile.features.set(n);
        ByteWriter out;
        writeCreature(out, profile, test.creature, test.marker);
        EXPECT_EQ(hex(out.bytes()), gameservertest::plain(test.bytes)) << test.creature.name << " at " << test.version;
    }
}

TEST(RecordWriters, OutfitMountColoursComeAbove1280)
{
    Outfit outfit;
    outfit.lookType = 130;
    outfit.head = 1;
    outfit.body = 2;
    outfit.legs = 3;
    outfit.feet = 4;
    outfit.addons = 3;
    outfit.mount = 368;
    outfit.mountHead = 5;
    outfit.mountBody = 6;
    outfit.mountLegs = 7;
    outfit.mountFeet = 8;
    Outfit unmounted = outfit;
    unmounted.mount = 0;
    Outfit itemLook;
    itemLook.lookTypeEx = 108;
    struct Case
    {
        uint16_t version;
        const Outfit& outfit;
        bool withMount;
        std::string bytes;
    };
    const std::vector<Case> cases {
        { 1281, outfit, true, "8200 01020304 03 7001 05060708" },
        { 1280, outfit, true, "8200 01020304 03 7001" },
        { 1281, unmounted, true, "8200 01020304 03 0000" },
        { 1281, outfit, false, "8200 01020304 03" },
        // No look type: the item look instead of colours and addons.
        { 1281, itemLook, false, "0000 6c00" },
    };
    for (const Case& test : cases) {
        const Profile profile = Profile::make("test", test.version, test.version, { 12, 42, 44 });
        ByteWriter out;
        writeOutfit(out, profile, test.outfit, test.withMount);
        EXPECT_EQ(hex(out.bytes()), gameservertest::plain(test.bytes)) << test.version;
    }
}

} // namespace
