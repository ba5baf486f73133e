/*
 * Tests how g_things reads .dat files, by writing them from fixture specs in the layout of a given
 * client version and loading them back. A test describes its things in a DatSpec, loadSpec turns
 * that into a load, and the checks then go to the type tables; where the bytes themselves matter,
 * raw attributes or edited byte vectors take the place of the spec. The thing manager and the
 * format settings are global, so the format has to be applied before bytes are loaded, and the
 * DatReader fixture starts and ends the manager around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <framework/luaengine/luainterface.h>

#include <tools/fixturemaker/fixtureset.h>

#include "thingsfixture.h"

using thingstest::itemWith;
using thingstest::loadSpec;

namespace {

// The caller may still change the format of the returned spec, for example by turning on
// idleAnimations or negativeOffset, before the file is written.
fixtures::DatSpec specFor(const uint16_t version)
{
    fixtures::DatSpec spec;
    spec.format = fixtures::DatFormat::forVersion(version);
    return spec;
}

// g_things outlives a single test, so init and terminate bracket each one and no table carries
// over to the next.
class DatReader : public testing::Test
{
protected:
    void SetUp() override { g_things.init(); }
    void TearDown() override { g_things.terminate(); }
};

} // namespace

// One item with a broad set of attributes, written for each version range and read back the same.
TEST_F(DatReader, EveryVersionRangeReadsTheSameAttributes)
{
    // The versions stand on both sides of the layout changes tested in the body: 755 for
    // displacement values and writable, 780 to 859 for chargeable, 1000 for market data and
    // default action.
    for (const uint16_t version : { 740, 750, 755, 770, 780, 820, 860, 960, 1000, 1057, 1098 }) {
        SCOPED_TRACE(version);
        fixtures::DatSpec spec = specFor(version);
        const bool hasPayload = version >= 755;
        // The codes are the reader's own, not those of the file; the writer turns them into the
        // bytes of the version. Displacement is 24 here but file byte 20 in 740, and chargeable is
        // 254 here but byte 8 from 780 to 859.
        std::vector<fixtures::AttrSpec> attrs = {
            { 0, { 150 }, {} },
            { 5, {}, {} },
            { 6, {}, {} },
            { 7, {}, {} },
            { 21, { 7, 180 }, {} },
            { 24, hasPayload ? std::vector<int> { 12, 16 } : std::vector<int> {}, {} },
            { 25, { 24 }, {} },
            { 27, {}, {} },
            { 28, { 210 }, {} },
            { 252, {}, {} },
        };
        if (version >= 755)
            attrs.push_back({ 8, { 300 }, {} }); // writable has no code in the oldest files
        if (version >= 1000) {
            // The five numbers are category, trade-as id, show-as id, vocation restriction and
            // required level, in this order; the text is the market name.
            attrs.push_back({ 33, { 4, 3031, 3032, 0x30, 40 }, "gold coin" });
            attrs.push_back({ 251, { 3 }, {} });
            attrs.push_back({ 34, {}, {} });
            attrs.push_back({ 253, {}, {} });
        }
        if (version >= 780 && version < 860)
            attrs.push_back({ 254, {}, {} });
        spec.categories[0] = { itemWith(attrs) };
        ASSERT_TRUE(loadSpec(spec));

        const auto& item = g_things.getThingType(100, ThingCategoryItem);
        ASSERT_FALSE(item->isNull());
        EXPECT_TRUE(item->isGround());
        EXPECT_EQ(item->getGroundSpeed(), 150);
        EXPECT_TRUE(item->isStackable());
        EXPECT_TRUE(item->isForceUse());
        EXPECT_TRUE(item->isMultiUse());
        EXPECT_TRUE(item->hasLight());
        EXPECT_EQ(item->getLight().intensity, 7);
        EXPECT_EQ(item->getLight().color, 180);
        EXPECT_TRUE(item->hasDisplacement());
        // Before 755 the file holds no displacement values, and the reader fills in 8 and 8.
        EXPECT_EQ(item->getDisplacementX(), hasPayload ? 12 : 8);
        EXPECT_EQ(item->getDisplacementY(), hasPayload ? 16 : 8);
        EXPECT_EQ(item->getElevation(), 24);
        EXPECT_TRUE(item->isAnimateAlways());
        EXPECT_EQ(item->getMinimapColor(), 210);
        EXPECT_TRUE(item->hasFloorChange());
        EXPECT_EQ(item->isWritable(), version >= 755);
        if (version >= 755) {
            EXPECT_EQ(item->getMaxTextLength(), 300);
        }
        if (version >= 1000) {
            EXPECT_TRUE(item->isMarketable());
            EXPECT_EQ(item->getMarketData().name, "gold coin");
            EXPECT_EQ(item->getMarketData().category, 4);
            EXPECT_EQ(item->getMarketData().tradeAs, 3031);
            EXPECT_EQ(item->getMarketData().showAs, 3032);
            EXPECT_EQ(item->getMarketData().restrictVocation, 0x30);
            EXPECT_EQ(item->getMarketData().requiredLevel, 40);
            EXPECT_EQ(item->getDefaultAction(), 3);
            EXPECT_TRUE(item->isUsable());
        }
        EXPECT_EQ(item->isChargeable(), version >= 780 && version < 860);
    }
}

// The file bytes themselves, as each version codes them.
TEST_F(DatReader, FileBytesAreRemappedByVersion)
{
    // Puts the given bytes into the record as they stand, past the writer's code mapping, and adds
    // the 255 that ends the attribute list. The frame group that follows still comes from the
    // spec.
    const auto rawItem = [](std::vector<uint8_t> attrs) {
        fixtures::ThingSpec thing;
        attrs.push_back(255);
        thing.rawAttributes = std::move(attrs);
        return thing;
    };

    // 780 to 859: byte 8 is chargeable without payload, byte 9 is writable with its u16.
    fixtures::DatSpec spec = specFor(800);
    // Numbers are little-endian: 0x2C, 0x01 is 0x012C, or 300. Byte 8 must read nothing, or it
    // would swallow byte 9 and the length after it.
    spec.categories[0] = { rawItem({ 8, 9, 0x2C, 0x01 }) };
    ASSERT_TRUE(loadSpec(spec));
    auto item = g_things.getThingType(100, ThingCategoryItem);
    EXPECT_TRUE(item->isChargeable());
    EXPECT_TRUE(item->isWritable());
    EXPECT_EQ(item->getMaxTextLength(), 300);

    // 1000 and above: byte 17 is pickupable, byte 16 sets nothing and reads nothing.
    spec = specFor(1000);
    spec.categories[0] = { rawItem({ 16, 17 }) };
    ASSERT_TRUE(loadSpec(spec));
    item = g_things.getThingType(100, ThingCategoryItem);
    EXPECT_TRUE(item->isPickupable());
    EXPECT_FALSE(item->isNotPathable());
    // Comparing the whole mask shows that byte 16 left no flag behind; the pickupable bit shows
    // that it did not take byte 17 as a value.
    EXPECT_EQ(item->getFlags(), ThingType::attrMask(ThingAttrPickupable));

    // 740: byte 20 is a displacement of 8, 8 without payload; byte 21 is light with two u16.
    spec = specFor(740);
    // Byte 20 must consume nothing, or the rest would shift. Then 21 takes 5, 0 and 99, 0 as
    // intensity 5 and colour 99, which leaves the last 5 and 6 as attributes of their own.
    spec.categories[0] = { rawItem({ 20, 21, 5, 0, 99, 0, 5, 6 }) };
    ASSERT_TRUE(loadSpec(spec));
    item = g_things.getThingType(100, ThingCategoryItem);
    EXPECT_TRUE(item->hasDisplacement());
    EXPECT_EQ(item->getDisplacementX(), 8);
    EXPECT_EQ(item->getDisplacementY(), 8);
    EXPECT_TRUE(item->hasLight());
    EXPECT_EQ(item->getLight().intensity, 5);
    EXPECT_EQ(item->getLight().color, 99);
    EXPECT_TRUE(item->isMultiUse()); // file byte 5
    EXPECT_TRUE(item->isForceUse()); // file byte 6

    // 1000: the end marker is tested before remapping, so 255 never becomes a code.
    spec = specFor(1000);
    spec.categories[0] = { rawItem({}) };
    ASSERT_TRUE(loadSpec(spec));
    EXPECT_EQ(g_things.getThingType(100, ThingCategoryItem)->getFlags(), 0u);

    // Signed displacement with the negative-offset feature.
    spec = specFor(1098);
    spec.format.negativeOffset = true;
    spec.categories[0] = { itemWith({ { 24, { -4, -9 }, {} } }) };
    ASSERT_TRUE(loadSpec(spec));
    item = g_things.getThingType(100, ThingCategoryItem);
    EXPECT_EQ(item->getDisplacementX(), -4);
    EXPECT_EQ(item->getDisplacementY(), -9);
}

TEST_F(DatReader, HeaderAndTables)
{
    fixtures::DatSpec spec = specFor(1098);
    spec.signature = 0x12345678;
    // Item ids start at 100 and the others at 1, and each table is indexed by id with the lower
    // slots filled. So 3 items make 103 entries, 2 creatures 3, no effects 1, and 1 missile 2.
    spec.categories[0].resize(3);
    spec.categories[1].resize(2);
    spec.categories[3].resize(1);
    ASSERT_TRUE(loadSpec(spec));
    EXPECT_TRUE(g_things.isDatLoaded());
    EXPECT_EQ(g_things.getDatSignature(), 0x12345678u);
    EXPECT_EQ(g_things.getContentRevision(), 0x5678);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 103u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryCreature).size(), 3u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryEffect).size(), 1u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryMissile).size(), 2u);
    EXPECT_EQ(g_things.getThingType(102, ThingCategoryItem)->getId(), 102);
    EXPECT_EQ(g_things.getThingType(2, ThingCategoryCreature)->getCategory(), ThingCategoryCreature);

    {
        const thingstest::LogWatch log;
        EXPECT_TRUE(g_things.getThingType(0, ThingCategoryItem)->isNull());
        EXPECT_TRUE(g_things.getThingType(99, ThingCategoryItem)->isNull());
        // Ids 0 and 99 lie inside the table and hold a null type, so they are answered without a
        // message. This count has to come before the lookups below, which do log.
        EXPECT_EQ(log.count("Invalid thing type"), 0);
        EXPECT_EQ(g_things.getThingType(5, ThingInvalidCategory), g_things.getNullThingType());
        EXPECT_EQ(g_things.getThingType(103, ThingCategoryItem), g_things.getNullThingType());
        // The raw lookup returns nullptr past the end, where getThingType returns the shared null
        // type, so its callers have to test the pointer.
        EXPECT_EQ(g_things.getRawThingType(3, ThingCategoryCreature), nullptr);
        EXPECT_EQ(log.count("Invalid thing type client id 5 in category 4"), 1);
        EXPECT_EQ(log.count("Invalid thing type client id 103 in category 0"), 1);
    }
    try {
        g_things.getThingTypes(ThingInvalidCategory);
        FAIL() << "category 4 has no table";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "invalid thing type category 4");
    }

    // An item count of 99: 100 entries and no item read.
    spec.categories[0].clear();
    ASSERT_TRUE(loadSpec(spec));
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 100u);
}

TEST_F(DatReader, FindByAttributeAndProficiencyAndNames)
{
    fixtures::DatSpec spec = specFor(1098);
    // These become ids 100 to 103; the containers are the first and the third, so the search is
    // expected to give 100 and 102, in id order.
    spec.categories[0] = { itemWith({ { 4, {}, {} } }), itemWith({}), itemWith({ { 4, {}, {} }, { 5, {}, {} } }),
        itemWith({ { 33, { 1, 0, 0, 0, 0 }, "market name" } }) };
    ASSERT_TRUE(loadSpec(spec));
    const auto containers = g_things.findThingTypeByAttr(ThingAttrContainer, ThingCategoryItem);
    ASSERT_EQ(containers.size(), 2u);
    EXPECT_EQ(containers[0]->getId(), 100);
    EXPECT_EQ(containers[1]->getId(), 102);
    EXPECT_TRUE(g_things.findThingTypeByAttr(ThingAttrContainer, ThingInvalidCategory).empty());
    EXPECT_TRUE(g_things.getProficiencyThings().empty());
    EXPECT_EQ(g_things.getCyclopediaItemName(103), "market name");
    EXPECT_EQ(g_things.getCyclopediaItemName(50), "");
}

TEST_F(DatReader, FrameGroupsAndSprites)
{
    // A 1 x 1 group has no exact size byte, a 2 x 1 group has one.
    fixtures::DatSpec spec = specFor(1098);
    fixtures::ThingSpec wide;
    wide.groups.front().width = 2;
    wide.groups.front().exactSize = 48;
    // Sprite ids are given out in sequence: 1 to the first item, 2 and 3 to the 2 x 1 item, 4 to
    // the last. If the exact size byte were read for the wrong group, the later ids would come out
    // wrong.
    spec.categories[0] = { itemWith({}), wide, itemWith({}) };
    ASSERT_TRUE(loadSpec(spec));
    EXPECT_EQ(g_things.getThingType(100, ThingCategoryItem)->getRealSize(), 0);
    EXPECT_EQ(g_things.getThingType(101, ThingCategoryItem)->getRealSize(), 48);
    EXPECT_EQ(g_things.getThingType(101, ThingCategoryItem)->getSprites(), (std::vector<uint32_t> { 2, 3 }));
    EXPECT_EQ(g_things.getThingType(102, ThingCategoryItem)->getSprites(), (std::vector<uint32_t> { 4 }));

    // 16-bit sprite ids before 960; pattern z only from 755.
    spec = specFor(740);
    fixtures::ThingSpec patterned;
    patterned.groups.front().patternX = 2;
    patterned.groups.front().phases = 2;
    // Two patterns times two phases make four ids. 65535 is the largest 16-bit id and shows that
    // the value is not taken as signed.
    patterned.groups.front().sprites = { 7, 8, 65535, 9 };
    spec.categories[0] = { patterned };
    ASSERT_TRUE(loadSpec(spec));
    const auto& old = g_things.getThingType(100, ThingCategoryItem);
    EXPECT_EQ(old->getSprites(), (std::vector<uint32_t> { 7, 8, 65535, 9 }));
    // The 740 file has no pattern z byte, so the reader has to supply 1; 0 would make the sprite
    // count zero.
    EXPECT_EQ(old->getNumPatternZ(), 1);
    EXPECT_EQ(old->getAnimationPhases(), 2);
    EXPECT_FALSE(old->getIdleAnimator()); // no animators before 1050

    // Two creature groups of 1 x 1 and 2 x 2: a 2 x 2 type whose first group's frames have three 0 ids.
    spec = specFor(1098);
    spec.format.idleAnimations = true;
    fixtures::ThingSpec creature;
    fixtures::FrameGroupSpec idle;
    idle.phases = 2;
    idle.sprites = { 11, 12 };
    fixtures::FrameGroupSpec moving;
    moving.type = 1;
    moving.width = 2;
    moving.height = 2;
    moving.sprites = { 21, 22, 23, 24 };
    creature.groups = { idle, moving };
    spec.categories[1] = { creature };
    ASSERT_TRUE(loadSpec(spec));
    const auto& mixed = g_things.getThingType(1, ThingCategoryCreature);
    EXPECT_EQ(mixed->getWidth(), 2);
    EXPECT_EQ(mixed->getHeight(), 2);
    EXPECT_EQ(mixed->getAnimationPhases(), 3); // no moving animator for a one-phase group: all phases
    // The type takes the larger size, 2 x 2, so each phase has four slots. The idle group fills
    // one of them per phase and leaves three at 0, and three phases give 3 * 4 = 12 entries.
    EXPECT_EQ(mixed->getSprites(), (std::vector<uint32_t> { 11, 0, 0, 0, 12, 0, 0, 0, 21, 22, 23, 24 }));
}

TEST_F(DatReader, SpriteLimit)
{
    // 4096 sprites in one type are accepted, 4097 are refused.
    fixtures::DatSpec spec = specFor(1098);
    fixtures::ThingSpec big;
    auto& group = big.groups.front();
    // 8 * 8 * 8 * 8 = 4096, exactly the limit.
    group.width = 8;
    group.height = 8;
    group.patternX = 8;
    group.patternY = 8;
    spec.categories[2] = { big };
    ASSERT_TRUE(loadSpec(spec));
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryEffect)->getSprites().size(), 4096u);

    spec.format.idleAnimations = true;
    fixtures::ThingSpec creature;
    // The limit counts all groups of a type together: 4096 from the first plus 1 from the second
    // is 4097.
    fixtures::FrameGroupSpec first = group;
    fixtures::FrameGroupSpec second;
    second.type = 1;
    creature.groups = { first, second };
    spec.categories[2].clear();
    spec.categories[1] = { creature };
    const thingstest::LogWatch log;
    EXPECT_FALSE(loadSpec(spec));
    EXPECT_EQ(log.count("a thing type has more than 4096 sprites"), 1);
    EXPECT_FALSE(g_things.isDatLoaded());

    // A product of byte factors that wraps in 32 bits must not slip past the limit.
    fixtures::DatSpec hostile = specFor(1098);
    fixtures::ThingSpec huge;
    huge.rawAttributes = std::vector<uint8_t> { 255 };
    hostile.categories[2] = { huge };
    auto bytes = fixtures::writeDat(hostile).bytes;
    // The effect has to be the last record in the file, so that cutting bytes off the end removes
    // its group and leaves the stream right after its 255.
    bytes.resize(bytes.size() - 11); // drop the generated group: 7 layout bytes and one 32-bit sprite id
    // 2^35 sprites, which is 0 in 32-bit arithmetic: w h exact layers px py pz phases
    for (const uint8_t value : { 128, 128, 0xFF, 128, 128, 128, 128, 1 })
        bytes.push_back(value);
    thingstest::applyFormat(hostile.format);
    const thingstest::LogWatch hostileLog;
    EXPECT_FALSE(thingstest::loadBytes(bytes));
    EXPECT_EQ(hostileLog.count("more than 4096 sprites"), 1);
}

TEST_F(DatReader, CorruptFilesAreRefusedWithALoggedError)
{
    const auto truncated = [](fixtures::DatSpec spec, const size_t keep) {
        auto bytes = fixtures::writeDat(spec).bytes;
        // The min keeps resize from growing the vector, which would append zeros instead of
        // cutting.
        bytes.resize(std::min(keep, bytes.size()));
        return bytes;
    };

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<Case> cases;

    fixtures::DatSpec base = specFor(1098);
    base.categories[0] = { itemWith({ { 0, { 100 }, {} } }), itemWith({}) };
    base.categories[1] = { itemWith({}) };
    const size_t full = fixtures::writeDat(base).bytes.size();
    cases.push_back({ "empty file", {}, "read failed" });
    // A 4-byte signature and four 16-bit counts make a 12-byte header, so 7 bytes end in the
    // middle of the counts.
    cases.push_back({ "header cut", truncated(base, 7), "read failed" });
    // The last record ends in a 32-bit sprite id, so losing 3 bytes cuts into it.
    cases.push_back({ "record cut", truncated(base, full - 3), "read failed" });

    fixtures::DatSpec counts = base;
    counts.headerCounts = std::array<uint16_t, 4> { 65535, 65535, 65535, 65535 }; // counts past the end
    // Whatever the reader stumbles on first past the real records, the load is refused.
    cases.push_back({ "counts past the end", fixtures::writeDat(counts).bytes, "broken.dat" });

    fixtures::DatSpec endless = base;
    // A 5 is a valid attribute without a value, so the reader stops because of its count and not
    // because of a bad code. The error names the count reached, 255, and the last code read.
    endless.categories[0][0].rawAttributes = std::vector<uint8_t>(300, 5); // no 255 in the first 255 bytes
    cases.push_back({ "no end marker", fixtures::writeDat(endless).bytes,
        "corrupt data (id: 100, category: 0, count: 255, lastAttr: 5)" });

    // A zero in one factor makes the whole sprite count 0. Each round changes one field in a fresh
    // copy of base, so that the refusal can come from that field alone.
    for (const char* field : { "width", "layers", "patternZ", "phases" }) {
        fixtures::DatSpec zero = base;
        auto& group = zero.categories[0][1].groups.front();
        const std::string which = field;
        (which == "width"             ? group.width
                : which == "layers"   ? group.layers
                : which == "patternZ" ? group.patternZ
                                      : group.phases)
            = 0;
        cases.push_back({ field, fixtures::writeDat(zero).bytes, "a frame group of zero size" });
    }

    fixtures::DatSpec still = base;
    auto& animated = still.categories[0][1].groups.front();
    animated.phases = 3;
    // Three phases, each with durations 0 and 0, would make an animation that takes no time, and
    // the load is refused with a message of its own.
    animated.animation = fixtures::AnimationSpec { false, 0, 0, { { 0, 0 }, { 0, 0 }, { 0, 0 } } };
    cases.push_back({ "zero durations", fixtures::writeDat(still).bytes, "has no duration" });

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        thingstest::applyFormat(base.format);
        g_things.init();
        const thingstest::LogWatch log;
        EXPECT_FALSE(thingstest::loadBytes(c.bytes, "broken.dat"));
        EXPECT_FALSE(g_things.isDatLoaded());
        EXPECT_EQ(log.count("Failed to read dat 'broken.dat'"), 1);
        EXPECT_EQ(log.count(c.message), 1);
    }

    // A file that cannot be opened.
    const thingstest::ScopedVfs vfs;
    const thingstest::LogWatch log;
    EXPECT_FALSE(g_things.loadDat("/nonexistent/folder/Vorlen"));
    EXPECT_EQ(log.count("Failed to read dat '/nonexistent/folder/Vorlen.dat': unable to open file"), 1);
}

// Drawing reads the sprite list through the last group's layers and patterns over every phase:
// groups that disagree on them would send it past the list's end, so such a type is refused.
TEST_F(DatReader, FrameGroupsThatDisagreeOnPatternsAreRefused)
{
    fixtures::DatSpec spec = specFor(1098);
    spec.format.idleAnimations = true;
    fixtures::FrameGroupSpec idle;
    idle.sprites = { 1 };
    fixtures::FrameGroupSpec moving;
    moving.type = 1;
    moving.patternX = 4;
    moving.sprites = { 2, 3, 4, 5 };
    fixtures::ThingSpec creature;
    creature.groups = { idle, moving };
    spec.categories[1] = { creature };
    const thingstest::LogWatch log;
    EXPECT_FALSE(loadSpec(spec));
    // The last group has 4 patterns and the type 1 + 1 phases, so the layout names 4 * 2 = 8
    // sprites, while the groups bring 1 + 4 = 5.
    EXPECT_EQ(log.count("corrupt data (id: 1, category: 1): its layout names 8 sprites but it has 5"), 1);
    EXPECT_FALSE(g_things.isDatLoaded());

    // Groups that agree on their patterns load, whatever their phases.
    idle.patternX = 4;
    idle.sprites = { 6, 7, 8, 9 };
    creature.groups = { idle, moving };
    spec.categories[1] = { creature };
    ASSERT_TRUE(loadSpec(spec));
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryCreature)->getSprites().size(), 8u);
}

// Whole files of each layout: every type present, creatures with the groups their version has.
TEST_F(DatReader, BulkFilesOfEveryLayoutLoad)
{
    for (const uint16_t version : { 740, 755, 780, 860, 960, 1000, 1050, 1057, 1098 }) {
        SCOPED_TRACE(version);
        // The arguments are the counts of items, creatures, effects and missiles. The tables are
        // larger by the unused low ids, 100 for items and 1 for the rest, so 500 gives 600 and 40
        // gives 41.
        const fixtures::DatSpec spec = fixtures::makeBulkDat(version, 500, 40, 20, 10);
        ASSERT_TRUE(loadSpec(spec));
        EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 600u);
        EXPECT_EQ(g_things.getThingTypes(ThingCategoryCreature).size(), 41u);
        EXPECT_EQ(g_things.getThingTypes(ThingCategoryEffect).size(), 21u);
        EXPECT_EQ(g_things.getThingTypes(ThingCategoryMissile).size(), 11u);
        for (int category = 0; category < ThingLastCategory; ++category) {
            const auto& types = g_things.getThingTypes(static_cast<ThingCategory>(category));
            for (size_t id = category == 0 ? 100 : 1; id < types.size(); ++id)
                ASSERT_FALSE(types[id]->isNull()) << category << " " << id;
        }

        const auto& outfit = g_things.getThingType(40, ThingCategoryCreature);
        EXPECT_EQ(outfit->getWidth(), 2);
        EXPECT_EQ(outfit->getNumPatternX(), 4);
        // From 1057 creatures have separate idle and moving groups, so the type reports the moving
        // phases, 8, apart from the idle ones, 1. The earlier versions tested here give 3 phases
        // in all.
        if (version >= 1057) {
            EXPECT_EQ(outfit->getAnimationPhases(), 8); // the moving group's animator
            EXPECT_EQ(outfit->getIdleAnimationPhases(), 1);
        } else {
            EXPECT_EQ(outfit->getAnimationPhases(), 3);
            EXPECT_EQ(static_cast<bool>(outfit->getIdleAnimator()), version >= 1050);
        }
        const auto& animated = g_things.getThingType(100 + 11, ThingCategoryItem); // every 11th item has 4 phases
        EXPECT_EQ(animated->getAnimationPhases(), 4);
        EXPECT_EQ(static_cast<bool>(animated->getIdleAnimator()), version >= 1050);
    }
}

TEST_F(DatReader, LoadsAGeneratedFixtureSetThroughTheFileSystem)
{
    const thingstest::ScopedVfs vfs;
    const fixtures::DatSpec spec = fixtures::makeBulkDat(1057, 300, 30, 20, 10);
    const auto files = fixtures::writeFixtureSet(vfs.root() / "things" / "1057", "Vorlen", spec);
    ASSERT_TRUE(std::filesystem::exists(files.spr));
    // loadDat is given just a name, so the layout of the file has to be set before the call.
    thingstest::applyFormat(spec.format);

    // The script table hears of the load with the file's full name.
    g_lua.init();
    // This g_things is a global table of the script, apart from the C++ object of that name.
    // loadDat calls its onLoadDat, which leaves the file name in a global that is read back
    // through the Lua stack.
    g_lua.runBuffer("g_things = { onLoadDat = function(file) loadedFile = file end }", "test");
    ASSERT_TRUE(g_things.loadDat("/things/1057/Vorlen"));
    g_lua.getGlobal("loadedFile");
    EXPECT_EQ(g_lua.popString(), "/things/1057/Vorlen.dat");
    g_lua.terminate();

    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 400u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryCreature).size(), 31u);

    // Every sprite id the types name lies within the sprite file written beside them.
    uint32_t highest = 0;
    for (int category = 0; category < ThingLastCategory; ++category) {
        for (const auto& type : g_things.getThingTypes(static_cast<ThingCategory>(category))) {
            for (const uint32_t id : type->getSprites())
                highest = std::max(highest, id);
        }
    }
    // Equality says more than a bound: no id points past the sprite file, and its last sprite is
    // in use.
    EXPECT_EQ(highest, files.spriteCount);
}
