#include <gtest/gtest.h>

#include <filesystem>

#include <tools/fixturemaker/assetwriter.h>
#include <tools/fixturemaker/datwriter.h>
#include <tools/fixturemaker/sprwriter.h>

#include "spritestestsupport.h"

using thingstest::LogWatch;
namespace pb = quarvel::protobuf::appearances;

namespace {

class Appearances : public spritestest::SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        g_game.setProtocolVersion(1340);
        g_game.disableFeature(Qrv::GameLoadSprInsteadProtobuf);
        g_game.disableFeature(Qrv::GameProficiencies);
        g_things.init();
    }
    void TearDown() override
    {
        g_things.terminate();
        g_game.disableFeature(Qrv::GameLoadSprInsteadProtobuf);
        g_game.disableFeature(Qrv::GameProficiencies);
        SpriteTest::TearDown();
    }

    // Writes an asset folder under the temporary root; the loaders' folder argument for it.
    std::string folder(const std::string& name, const fixtures::AssetFolderSpec& spec)
    {
        fixtures::writeAssetFolder(m_vfs.root() / name, spec);
        return "/" + name + "/";
    }

    static const ThingType& item(const uint16_t id) { return *g_things.getThingType(id, ThingCategoryItem); }

    // A folder of one item whose single appearance the test shapes.
    std::string oneItem(const std::string& name, const std::function<void(pb::Appearance&)>& shape)
    {
        fixtures::AssetFolderSpec spec;
        spec.sheets.push_back({ "s.lzma", 0, 1, 144, true, {} });
        pb::Appearance* entry = spec.appearances.add_object();
        entry->set_id(100);
        pb::SpriteInfo* info = entry->add_frame_group()->mutable_sprite_info();
        info->set_pattern_width(1);
        info->set_pattern_height(1);
        info->set_pattern_depth(1);
        info->set_layers(1);
        info->add_sprite_id(1);
        shape(*entry);
        return folder(name, spec);
    }
};

} // namespace

// The standard folder of the fixture maker: thing types, sprite ids, sizes from their sheets,
// animators by frame group, flags, and sprites served from the sheets through g_sprites.
TEST_F(Appearances, FolderLoadsTypesSpritesAndFlagsAsWritten)
{
    const std::string dir = folder("assets", fixtures::standardAssetFolder());
    ASSERT_TRUE(g_things.loadAppearances(dir));
    EXPECT_EQ(g_things.getAssetHash(), "5d41402abc4b2a76b9719d911017c592  assets.json\n");

    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 103u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryCreature).size(), 3u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryEffect).size(), 2u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryMissile).size(), 2u);
    EXPECT_TRUE(item(99).isNull());

    const ThingType& grass = item(100);
    EXPECT_FALSE(grass.isNull());
    EXPECT_EQ(grass.getId(), 100);
    EXPECT_EQ(grass.getCategory(), ThingCategoryItem);
    EXPECT_EQ(grass.getName(), "grass");
    EXPECT_TRUE(grass.isGround());
    EXPECT_EQ(grass.getGroundSpeed(), 150);
    EXPECT_EQ(grass.getSize(), Size(1, 1));
    EXPECT_EQ(grass.getSprites(), std::vector<uint32_t> { 1 });
    EXPECT_EQ(grass.getAnimationPhases(), 1);
    EXPECT_FALSE(grass.getIdleAnimator());

    const ThingType& coin = item(101);
    EXPECT_TRUE(coin.isStackable());
    EXPECT_TRUE(coin.isMarketable());
    EXPECT_EQ(coin.getMarketData().category, pb::ITEM_CATEGORY_VALUABLES);
    EXPECT_EQ(coin.getMarketData().name, "gold coin");
    EXPECT_EQ(coin.getSprites(), (std::vector<uint32_t> { 2, 3, 4 }));
    EXPECT_EQ(coin.getAnimationPhases(), 3);
    ASSERT_TRUE(coin.getIdleAnimator());
    EXPECT_EQ(coin.getIdleAnimator()->getAnimationPhases(), 3);
    EXPECT_FALSE(coin.getAnimator());
    EXPECT_FALSE(coin.isGround());

    const ThingType& big = item(102);
    EXPECT_TRUE(big.isNotWalkable());
    EXPECT_EQ(big.getSize(), Size(2, 2)); // a 64 x 64 sheet sprite covers two tiles each way

    const ThingType& outfit = *g_things.getThingType(2, ThingCategoryCreature);
    EXPECT_EQ(outfit.getNumPatternX(), 4);
    EXPECT_EQ(outfit.getAnimationPhases(), 2); // the moving group's
    EXPECT_EQ(outfit.getIdleAnimationPhases(), 1);
    EXPECT_EQ(outfit.getSprites(), (std::vector<uint32_t> { 10, 11, 12, 13, 20, 21, 22, 23, 24, 25, 26, 27 }));
    ASSERT_TRUE(outfit.getAnimator());
    EXPECT_EQ(outfit.getAnimator()->getAnimationPhases(), 2);
    EXPECT_FALSE(outfit.getIdleAnimator());
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryEffect)->getSprites(), (std::vector<uint32_t> { 30, 31 }));
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryMissile)->getSprites(), std::vector<uint32_t> { 40 });

    EXPECT_EQ(g_spriteAppearances.getSpritesCount(), 181);
    EXPECT_EQ(g_spriteAppearances.getPath(), dir);
    g_game.setProtocolVersion(1281);
    bool busy = false;
    const ImagePtr sprite = g_sprites.getSpriteImage(150, busy);
    EXPECT_FALSE(busy);
    EXPECT_EQ(g_game.getProtocolVersion(), 1281);
    ASSERT_TRUE(g_spriteAppearances.getSheetBySpriteId(150, false));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->getSize(), Size(64, 64));
    EXPECT_EQ(spritestest::pixelAt(*sprite, 63, 1), fixtures::spriteColor(150));
}

// What the loader clamps and what it takes by default: sheet ranges wider than their grid, sprite
// types outside the table, a missing hash file, flags by presence, hooks by value, phases without
// durations, vocation bits and weapon types.
TEST_F(Appearances, ClampsAndDefaults)
{
    fixtures::AssetFolderSpec spec = fixtures::standardAssetFolder();
    spec.hash.reset();
    spec.sheets = {
        { "wide.lzma", 0, 1, 500, true, {} },
        { "odd.lzma", 40, 1000, 1100, false, {} },
        { "neg.lzma", -3, 2000, 2143, false, {} },
    };
    pb::Appearance* entry = spec.appearances.add_object();
    entry->set_id(200);
    pb::SpriteInfo* info = entry->add_frame_group()->mutable_sprite_info();
    info->set_pattern_width(2);
    info->set_pattern_height(2);
    info->set_pattern_depth(1);
    info->set_layers(1);
    for (uint32_t id = 1000; id < 1012; ++id)
        info->add_sprite_id(id);
    for (int p = 0; p < 3; ++p)
        info->mutable_animation()->add_sprite_phase(); // no durations at all
    pb::AppearanceFlags* flags = entry->mutable_flags();
    flags->set_bottom(false);
    flags->mutable_hook()->set_south(pb::HOOK_TYPE_EAST);
    flags->mutable_light()->set_brightness(300);
    flags->mutable_light()->set_color(215);
    flags->mutable_market()->add_restrict_to_profession(pb::PLAYER_PROFESSION_KNIGHT);
    flags->mutable_market()->add_restrict_to_profession(pb::PLAYER_PROFESSION_DRUID);
    flags->mutable_market()->add_restrict_to_profession(pb::PLAYER_PROFESSION_NONE);
    flags->set_weapon_type(pb::WEAPON_TYPE_CROSSBOW);
    flags->set_clip(false);
    flags->mutable_proficiency()->set_proficiency_id(7);
    flags->add_restrict_to_vocation(pb::PLAYER_PROFESSION_PALADIN);
    flags->mutable_default_action()->set_action(pb::PLAYER_ACTION_OPEN);
    flags->add_npcsaledata()->set_name("Sam");
    const std::string dir = folder("clamps", spec);

    const LogWatch log;
    ASSERT_TRUE(g_things.loadAppearances(dir));
    EXPECT_EQ(log.count("Cannot load asset hash identifier from assets.json.sha256: "), 1);
    EXPECT_EQ(g_things.getAssetHash(), "appearancesHash");

    const auto registry = g_spriteAppearances.getRegistry();
    ASSERT_EQ(registry->sheets.size(), 3u);
    EXPECT_EQ(registry->sheets[0]->getLastId(), 144);
    EXPECT_EQ(registry->sheets[1]->getSpriteType(), 0);
    EXPECT_EQ(registry->sheets[1]->getLastId(), 1100);
    EXPECT_EQ(registry->sheets[2]->getSpriteType(), 0);
    EXPECT_EQ(g_spriteAppearances.getSpritesCount(), 2144);

    const ThingType& type = item(200);
    EXPECT_EQ(type.getSprites().size(), 12u);
    EXPECT_EQ(type.getSize(), Size(1, 1)); // the 40 counts as 32 x 32
    EXPECT_TRUE(type.isOnBottom());
    EXPECT_FALSE(type.isOnTop());
    EXPECT_TRUE(type.isHookEast());
    EXPECT_FALSE(type.isHookSouth());
    EXPECT_FALSE(type.isGroundBorder());
    EXPECT_EQ(type.getLight().intensity, 300 & 0xFF);
    EXPECT_EQ(type.getMarketData().restrictVocation, 1 | 8);
    EXPECT_EQ(type.getWeaponType(), 19u);
    EXPECT_EQ(type.getProficiencyId(), 0u); // proficiencies are off
    EXPECT_FALSE(type.hasFlagBit(ThingFlagProficiency));
    EXPECT_EQ(type.getRestrictVocation(), std::vector<int32_t> { pb::PLAYER_PROFESSION_PALADIN });
    EXPECT_EQ(type.getDefaultAction(), pb::PLAYER_ACTION_OPEN);
    EXPECT_FALSE(type.hasAttribute(ThingAttrDefaultAction));
    EXPECT_TRUE(type.hasFlagBit(ThingFlagNpcSaleData));
    ASSERT_EQ(type.getNpcSaleData().size(), 1u);
    EXPECT_EQ(type.getNpcSaleData()[0].name, "Sam");
    ASSERT_TRUE(type.getIdleAnimator());
    for (const auto& duration : type.getIdleAnimator()->getPhaseDurations())
        EXPECT_EQ(duration, (Animator::Duration { 1, 1 }));

    g_game.enableFeature(Qrv::GameProficiencies);
    ASSERT_TRUE(g_things.loadAppearances(dir));
    EXPECT_EQ(item(200).getProficiencyId(), 7u);
    EXPECT_TRUE(item(200).hasFlagBit(ThingFlagProficiency));
}

// Frame groups of different pattern counts are widened to the largest, each group's missing
// patterns taking its last one.
TEST_F(Appearances, MixedGroupsAreRebuiltToTheLargestPattern)
{
    const std::string dir = oneItem("mixed", [](pb::Appearance& entry) {
        pb::FrameGroup* second = entry.add_frame_group();
        second->set_fixed_frame_group(pb::FIXED_FRAME_GROUP_OUTFIT_MOVING);
        pb::SpriteInfo* info = second->mutable_sprite_info();
        info->set_pattern_width(2);
        info->set_pattern_height(1);
        info->set_pattern_depth(1);
        info->set_layers(2);
        for (const uint32_t id : { 6, 7, 8, 9 })
            info->add_sprite_id(id);
    });
    ASSERT_TRUE(g_things.loadAppearances(dir));
    const ThingType& type = item(100);
    EXPECT_EQ(type.getNumPatternX(), 2);
    EXPECT_EQ(type.getLayers(), 2);
    // Group one (1 x 1, one layer) repeats its sprite; group two is kept as it is.
    EXPECT_EQ(type.getSprites(), (std::vector<uint32_t> { 1, 1, 1, 1, 6, 7, 8, 9 }));
}

// Layouts the type cannot hold are refused: more than 4096 sprites (also where the 32-bit product
// would wrap); ids beyond 16 bits are left out with an error.
TEST_F(Appearances, OversizedLayoutsAreRefused)
{
    const std::string huge = oneItem("huge", [](pb::Appearance& entry) {
        pb::SpriteInfo* info = entry.mutable_frame_group(0)->mutable_sprite_info();
        info->set_pattern_width(255);
        info->set_pattern_height(255);
        info->set_pattern_depth(255);
        info->set_layers(255);
    });
    {
        const LogWatch log;
        EXPECT_FALSE(g_things.loadAppearances(huge));
        EXPECT_EQ(log.count("Failed to load '/huge/' (Appearances): a thing type has more than 4096 sprites"), 1);
    }
    // Four groups that each stretch a different count: the widened layout multiplies all four
    // largest counts, which needs more than 32 bits. The types loaded before stay as they were.
    const std::string good = folder("good", fixtures::standardAssetFolder());
    ASSERT_TRUE(g_things.loadAppearances(good));
    const ThingTypePtr before = g_things.getThingType(101, ThingCategoryItem);
    const std::string stretched = oneItem("stretched", [](pb::Appearance& entry) {
        for (int count = 0; count < 4; ++count) {
            pb::SpriteInfo* info = count == 0 ? entry.mutable_frame_group(0)->mutable_sprite_info()
                                              : entry.add_frame_group()->mutable_sprite_info();
            info->set_pattern_width(count == 0 ? 255 : 1);
            info->set_pattern_height(count == 1 ? 255 : 1);
            info->set_pattern_depth(count == 2 ? 255 : 1);
            info->set_layers(count == 3 ? 255 : 1);
        }
    });
    {
        const LogWatch log;
        EXPECT_FALSE(g_things.loadAppearances(stretched));
        EXPECT_EQ(log.count("Failed to load '/stretched/' (Appearances): a thing type has more than 4096 sprites"), 1);
        EXPECT_EQ(g_things.getThingType(101, ThingCategoryItem), before);
    }

    // A count is kept as its low byte; ids missing from a group are empty sprites.
    const std::string low = oneItem("low",
        [](pb::Appearance& entry) { entry.mutable_frame_group(0)->mutable_sprite_info()->set_pattern_width(258); });
    ASSERT_TRUE(g_things.loadAppearances(low));
    EXPECT_EQ(item(100).getNumPatternX(), 2);
    EXPECT_EQ(item(100).getSprites(), (std::vector<uint32_t> { 1, 0 }));

    const std::string far = oneItem("far", [](pb::Appearance& entry) { entry.set_id(70000); });
    const LogWatch log;
    EXPECT_TRUE(g_things.loadAppearances(far));
    EXPECT_EQ(log.count("Invalid thing type client id 70000 in category 0"), 1);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 1u);
}

// A missing, broken or unsafe catalogue is reported and leaves the types and sheets loaded before
// exactly as they were.
TEST_F(Appearances, BrokenCatalogueKeepsThePreviousData)
{
    const std::string good = folder("good", fixtures::standardAssetFolder());
    ASSERT_TRUE(g_things.loadAppearances(good));
    const ThingTypePtr before = g_things.getThingType(101, ThingCategoryItem);
    const auto sheetsBefore = g_spriteAppearances.getRegistry();

    fixtures::AssetFolderSpec corrupt = fixtures::standardAssetFolder();
    corrupt.appearancesBytes = std::string("\x0A\xFF\xFF\xFF\x0F garbage", 12);
    corrupt.hash = "another identifier";
    fixtures::AssetFolderSpec unsafe = fixtures::standardAssetFolder();
    unsafe.sheets[1].file = "../outside.lzma";
    unsafe.sheets[1].writeFile = false;
    fixtures::AssetFolderSpec absent = fixtures::standardAssetFolder();
    absent.appearancesFile = "missing.dat";
    // A number past the 64-bit range has no integer the JSON library could give.
    fixtures::AssetFolderSpec huge = fixtures::standardAssetFolder();
    huge.extraEntries.push_back(nlohmann::json { { "type", "sprite" }, { "file", "x.lzma" }, { "spritetype", 0 },
        { "firstspriteid", 1e300 }, { "lastspriteid", 1 } });
    struct Case
    {
        std::string name;
        fixtures::AssetFolderSpec spec;
        std::string reason;
    };
    for (const Case& c : { Case { "corrupt", corrupt, "Couldn't parse appearances lib." },
             Case { "unsafe", unsafe, "invalid file name '../outside.lzma' in catalog-content.json" },
             Case { "absent", absent, "unable to open file" },
             Case { "huge", huge, "firstspriteid 1e+300 in catalog-content.json is out of range" } }) {
        SCOPED_TRACE(c.name);
        const std::string dir = folder(c.name, c.spec);
        if (c.name == "absent")
            std::filesystem::remove(m_vfs.root() / c.name / "missing.dat");
        const LogWatch log;
        EXPECT_FALSE(g_things.loadAppearances(dir));
        EXPECT_EQ(log.count("Failed to load '" + dir + "' (Appearances): " + c.reason), 1);
        EXPECT_EQ(g_things.getThingType(101, ThingCategoryItem), before);
        EXPECT_EQ(g_spriteAppearances.getRegistry(), sheetsBefore);
        EXPECT_EQ(g_things.getAssetHash(), "5d41402abc4b2a76b9719d911017c592  assets.json\n");
    }

    // No catalogue at all, and a catalogue that is no list.
    std::filesystem::create_directories(m_vfs.root() / "empty");
    const LogWatch log;
    EXPECT_FALSE(g_things.loadAppearances("/empty/"));
    EXPECT_EQ(
        log.count("Failed to load '/empty/' (Appearances): unable to open file '/empty/catalog-content.json'"), 1);
    fixtures::writeFile(m_vfs.root() / "empty" / "catalog-content.json", { '{', '}' });
    EXPECT_FALSE(g_things.loadAppearances("/empty/"));
    EXPECT_EQ(log.count("is not a list of files"), 1);
    EXPECT_EQ(g_things.getThingType(101, ThingCategoryItem), before);
}

// The catalogue of a folder is read once: a second load of the same folder uses the cached copy.
TEST_F(Appearances, CatalogueIsReadOncePerFolder)
{
    const std::string dir = folder("cached", fixtures::standardAssetFolder());
    ASSERT_TRUE(g_things.loadAppearances(dir));
    std::filesystem::remove(m_vfs.root() / "cached" / "catalog-content.json");
    EXPECT_TRUE(g_things.loadAppearances(dir));
    EXPECT_TRUE(g_things.loadStaticData(dir));
}

// The races of the static data: monsters first, then bosses, each in file order, with their looks;
// a broken static-data file keeps the races loaded before.
TEST_F(Appearances, RacesInOrderAndKeptOnFailure)
{
    const std::string dir = folder("races", fixtures::standardAssetFolder());
    ASSERT_TRUE(g_things.loadStaticData(dir));
    const auto& races = g_things.getRaces();
    ASSERT_EQ(races.size(), 3u);
    EXPECT_EQ(races[0].name, "Rat");
    EXPECT_EQ(races[1].name, "Troll");
    EXPECT_EQ(races[2].name, "Rat King");
    EXPECT_FALSE(races[0].boss);
    EXPECT_TRUE(races[2].boss);
    EXPECT_FALSE(races[0].hasCategory);
    EXPECT_TRUE(races[2].hasCategory);
    EXPECT_EQ(races[2].category, 2u);

    const RaceType& troll = g_things.getRaceData(15);
    EXPECT_EQ(troll.outfit.getId(), 15);
    EXPECT_EQ(troll.outfit.getAddons(), 1);
    EXPECT_EQ(troll.outfit.getHead(), 10);
    EXPECT_EQ(troll.outfit.getBody(), 20);
    EXPECT_EQ(troll.outfit.getLegs(), 30);
    EXPECT_EQ(troll.outfit.getFeet(), 40);
    const RaceType& king = g_things.getRaceData(1200);
    EXPECT_EQ(king.outfit.getAuxId(), 3031); // the look item instead of a look type
    EXPECT_EQ(king.outfit.getId(), 0);
    EXPECT_EQ(king.outfit.getAddons(), 0);
    EXPECT_EQ(g_things.getRaceData(999).raceId, 0u);
    EXPECT_EQ(g_things.getRacesByName("Rat").size(), 2u);
    EXPECT_TRUE(g_things.getRacesByName("rat").empty());
    EXPECT_EQ(g_things.getRacesByName("").size(), 3u);

    fixtures::AssetFolderSpec broken = fixtures::standardAssetFolder();
    broken.staticDataBytes = std::string("\x0A\x05\x08", 3);
    const std::string bad = folder("badraces", broken);
    const LogWatch log;
    EXPECT_FALSE(g_things.loadStaticData(bad));
    EXPECT_EQ(log.count("Failed to load '/badraces/' (StaticData): Couldn't parse staticdata lib."), 1);
    EXPECT_EQ(g_things.getRaces().size(), 3u);
}

// The proficiencies file is looked for only with proficiencies on, and only when listed.
TEST_F(Appearances, ProficienciesFileIsResolvedWhenListed)
{
    fixtures::AssetFolderSpec spec = fixtures::standardAssetFolder();
    const std::string without = folder("noprof", spec);
    spec.proficienciesFile = "proficiencies.json";
    const std::string with = folder("prof", spec);

    EXPECT_FALSE(g_things.resolveProficienciesFile(with));
    g_game.enableFeature(Qrv::GameProficiencies);
    EXPECT_FALSE(g_things.resolveProficienciesFile(without));
    EXPECT_EQ(g_things.getProficienciesFile(), "");
    EXPECT_TRUE(g_things.resolveProficienciesFile(with));
    EXPECT_EQ(g_things.getProficienciesFile(), "/prof/proficiencies.json");
    g_game.disableFeature(Qrv::GameProficiencies);
    EXPECT_EQ(g_things.getProficienciesFile(), "");
}

// With sprites forced from the classic files only the flags of the catalogue's objects are laid
// over the items of the thing-type file.
TEST_F(Appearances, FlagsOnlyModeUpdatesLoadedItems)
{
    fixtures::DatSpec dat;
    dat.format = fixtures::DatFormat::forVersion(1098);
    dat.categories[0] = { thingstest::itemWith({}), thingstest::itemWith({}) };
    ASSERT_TRUE(thingstest::loadSpec(dat));
    g_game.setProtocolVersion(1340);
    ASSERT_FALSE(item(100).isGround());

    const std::string dir = folder("flags", fixtures::standardAssetFolder());
    g_game.enableFeature(Qrv::GameLoadSprInsteadProtobuf);
    ASSERT_TRUE(g_things.loadAppearances(dir + "appearances-0001"));
    EXPECT_TRUE(item(100).isGround());
    EXPECT_EQ(item(100).getGroundSpeed(), 150);
    EXPECT_TRUE(item(101).isStackable());
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 102u); // nothing added
}
