// The catalogue of server bodies: one for every opcode the dispatcher knows at every profile, and bodies that
// equal the ones worked out by hand from the layouts at the versions where they change.
#include <gtest/gtest.h>

#include <set>

#include <tools/gameserver/catalogue.h>

#include "gameservertestsupport.h"

namespace {

using namespace gameserver;

// The opcodes the dispatcher does not know, as the dispatcher's own description lists them.
std::set<int> unknownOpcodes()
{
    std::set<int> out;
    auto range = [&](const int first, const int last) {
        for (int op = first; op <= last; ++op)
            out.insert(op);
    };
    range(0x00, 0x09);
    range(0x0C, 0x0E);
    out.insert({ 0x10, 0x12, 0x13 });
    range(0x20, 0x27);
    range(0x2C, 0x31);
    range(0x39, 0x3B);
    range(0x3E, 0x42);
    range(0x44, 0x4A);
    range(0x4C, 0x5A);
    out.insert({ 0x60, 0x74, 0x80, 0x81, 0x99, 0xBC, 0xC2, 0xC5, 0xC9, 0xCB, 0xDB, 0xE3, 0xF7, 0xFF });
    return out;
}

TEST(Catalogue, EveryKnownOpcodeHasABodyAtEveryProfile)
{
    const Catalogue& catalogue = Catalogue::instance();
    std::set<int> known;
    for (const DispatchRow& row : Catalogue::dispatchTable())
        known.insert(row.opcode);
    const std::set<int> unknown = unknownOpcodes();
    for (int op = 0; op < 256; ++op)
        EXPECT_NE(known.contains(op), unknown.contains(op)) << fmt::format("opcode 0x{:02X}", op);

    for (const Profile& profile : Profile::named()) {
        SCOPED_TRACE(profile.name);
        Scene scene(World::standard(), profile);
        std::map<int, int> bodies;
        for (const CatalogueEntry* entry : catalogue.entriesFor(scene)) {
            // Each body is read by the parser the dispatcher runs for its opcode at this profile.
            EXPECT_EQ(entry->parser, Catalogue::parserFor(entry->opcode, scene))
                << fmt::format("0x{:02X} {}", entry->opcode, entry->variant);
            ++bodies[entry->opcode];
            const Body body = catalogue.render(*entry, scene);
            ASSERT_FALSE(body.bytes.empty());
            EXPECT_EQ(body.bytes[0], entry->opcode);
        }
        for (const int op : known)
            EXPECT_GT(bodies[op], 0) << fmt::format("no body for 0x{:02X}", op);
        EXPECT_EQ(bodies.size(), known.size());
    }
}

TEST(Catalogue, BodiesChangeWhereTheirLayoutsDo)
{
    struct Case
    {
        const char* body;
        uint16_t version;
        std::vector<int> features;
        std::string bytes;
    };
    // The world's rat is 0x40000001; its items: sword 108, apple 109, gold coin 103, letter 111.
    const std::vector<Case> cases {
        { "0x8F", 1058, {}, "8f 01000040 dc00" },
        { "0x8F", 1059, {}, "8f 01000040 dc00 dc00" },
        { "0xA2", 1280, {}, "a2 00" },
        { "0xA2", 1280, { 48 }, "a2 0000" },
        { "0xA2", 1281, {}, "a2 00000000" },
        { "0xA2", 1405, { 108 }, "a2 0000000000000000 00" },
        { "0x0B", 839, {}, "0b" + std::string(64, '0') },
        { "0x0B", 849, {}, "0b" + std::string(46, '0') },
        { "0x0B", 850, {}, "0b" + std::string(40, '0') },
        { "0x0B", 1200, {}, "0b 0000" },
        { "0x28", 1098, { 4, 70 }, "28 00 0a" },
        { "0x28", 1098, { 4 }, "28 0a" },
        { "0x28", 1281, {}, "28 00" },
        { "0xE9", 1229, {}, "e9 e8030000" },
        { "0xE9", 1230, {}, "e9 e8030000 0102 00000000 00000000 0000" },
        { "0xE9", 1230, { 134 }, "e9 e8030000 0102" },
        { "0xAF", 1199, {}, "af 0400 4865726f" },
        { "0xAF", 1200, {}, "af" + std::string(32, '0') },
        // Amounts from protocol 1500: one byte below 0x40, two with 0x4000 taken off, or four.
        { "0xF5", 1500, {}, "f5 0400 6c00 00 05 6700 00 07 6d00 00 4010 6f00 00 80000100" },
        { "0xF5", 1499, {}, "f5 0200 6c00 00 0500 6700 00 0700" },
        // The look message's mode is 18, whose byte is 22 at 860 and 19 from 1055.
        { "0xB4/look", 860, {}, "b4 16 0e00 596f75207365652061207261742e" },
        { "0xB4/look", 1098, {}, "b4 13 0e00 596f75207365652061207261742e" },
        { "0x0A", 1098, { 35 }, "0a" },
        { "0x72", 1098, { 40 }, "72 00 0000 6700 05" },
        { "0x72", 1098, {}, "72 00 00" },
        { "0x93", 1075, {}, "93 01000040 64" },
        { "0x93", 1076, {}, "93 01000040 01 64" },
        { "0x83", 1098, { 16 }, "83 6400640007 0100" },
        { "0x83", 1203, {}, "83 6400640007 03 01 04 01 fe01 05 01 0100 0100 06 00 0100 07 00 00 0100 09 00" },
    };
    for (const Case& test : cases) {
        Profile profile = Profile::make("test", test.version, test.version, {});
        for (const int n : test.features)
            profile.features.set(n);
        Scene scene(World::standard(), profile);
        const std::string name = test.body;
        const size_t slash = name.find('/');
        const auto opcode = static_cast<uint8_t>(std::stoul(name.substr(0, slash), nullptr, 16));
        const CatalogueEntry* entry = nullptr;
        for (const CatalogueEntry* candidate : Catalogue::instance().entriesFor(scene))
            if (candidate->opcode == opcode
                && (slash == std::string::npos || candidate->variant == name.substr(slash + 1)))
                entry = entry ? entry : candidate;
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(hex(Catalogue::instance().render(*entry, scene).bytes), gameservertest::plain(test.bytes))
            << name << " at " << test.version;
    }
}

TEST(Catalogue, ThingsAddedChangedAndRemovedAreAddressedWhereTheyAre)
{
    const Profile& profile = Profile::byName("1098");
    Scene scene(World::standard(), profile);
    const Catalogue& catalogue = Catalogue::instance();
    auto send = [&](const uint8_t opcode, const std::string& variant = {}) {
        return hex(catalogue.render(*catalogue.find(opcode, variant), scene).bytes);
    };
    // The tile the bodies use holds a ground; an item added without a stack position goes above it.
    const Position tile { 99, 99, 7 };
    ASSERT_EQ(scene.world().tile(tile).size(), 1u);
    EXPECT_EQ(send(0x6A), gameservertest::plain("6a 6300630007 6c00"));
    ASSERT_EQ(scene.world().tile(tile).size(), 2u);
    EXPECT_EQ(send(0x6B), gameservertest::plain("6b 6300630007 01 6d00"));
    EXPECT_EQ(scene.world().tile(tile)[1].item, 109);
    EXPECT_EQ(send(0x6C), gameservertest::plain("6c 6300630007 01"));
    EXPECT_EQ(scene.world().tile(tile).size(), 1u);

    // The rat steps east by its id and comes back by its place on its tile.
    const uint32_t rat = 0x40000001;
    EXPECT_EQ(send(0x6D, "step"), gameservertest::plain("6d ffff 01000040 6700670007"));
    EXPECT_EQ(scene.world().creature(rat).position, (Position { 103, 103, 7 }));
    EXPECT_EQ(send(0x6D, "back"), gameservertest::plain("6d 6700670007 01 6600670007"));
    EXPECT_EQ(scene.world().creature(rat).position, (Position { 102, 103, 7 }));

    // The four moves bring the view back; so do the floor changes down and up.
    for (const uint8_t opcode : { 0x65, 0x66, 0x67, 0x68, 0xBF, 0xBE })
        send(opcode);
    EXPECT_EQ(scene.centre(), (Position { 100, 100, 7 }));

    // An aware range of 0 by 0 is taken as 1 by 1.
    ByteWriter ignored;
    layout::Bindings bound { { "w", layout::Value::of(0) }, { "h", layout::Value::of(0) } };
    scene.apply("parseChangeMapAwareRange", bound);
    EXPECT_EQ(scene.range().width(), 1);
    EXPECT_EQ(scene.range().height(), 1);
}

} // namespace
