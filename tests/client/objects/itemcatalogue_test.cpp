// Items of the newer game data, whose catalogue can give what the thing-type file cannot: a type
// without pattern counts, traders' prices and imbuable types.
#include <gtest/gtest.h>

#include <tools/fixturemaker/assetwriter.h>

#include <client/objects/item.h>

#include "../things/spritestestsupport.h"

namespace pb = quarvel::protobuf::appearances;

namespace {

// Each test gets a freshly written asset folder of four item types, loaded through the appearance
// catalogue into the global thing types, and reads them back through items created by id. The load
// has to come before any item is created, because an id without an item type is stored as 0.
class ItemCatalogue : public spritestest::SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        g_game.setProtocolVersion(1340);
        g_game.disableFeature(Qrv::GameLoadSprInsteadProtobuf);
        g_things.init();

        fixtures::AssetFolderSpec spec;
        spec.sheets.push_back({ "s.lzma", 0, 1, 144, true, {} });
        add(spec, 100, 0, [](pb::AppearanceFlags& flags) { flags.set_liquidcontainer(true); });
        // An odd sum of prices, 31 over two offers, so that the mean shows how a half is rounded.
        add(spec, 101, 1, [](pb::AppearanceFlags& flags) {
            for (const uint32_t price : { 10, 21 })
                flags.add_npcsaledata()->set_buy_price(price);
        });
        add(spec, 102, 1, [](pb::AppearanceFlags& flags) { flags.mutable_imbueable()->set_slot_count(2); });
        add(spec, 3035, 1, [](pb::AppearanceFlags& flags) { flags.add_npcsaledata()->set_buy_price(7); });
        fixtures::writeAssetFolder(m_vfs.root() / "assets", spec);
        // A failed load is fatal here, so the test body is skipped while TearDown still runs.
        ASSERT_TRUE(g_things.loadAppearances("/assets/"));
    }
    void TearDown() override
    {
        g_things.terminate();
        // The fluid test ends with this feature on, and g_game outlives the test.
        g_game.disableFeature(Qrv::GameNewFluids);
        SpriteTest::TearDown();
    }

    // Width and height share one count while depth and layers stay 1, so passing 0 leaves the type
    // without x and y patterns.
    static void add(fixtures::AssetFolderSpec& spec, const uint32_t id, const uint32_t patterns,
        const std::function<void(pb::AppearanceFlags&)>& flags)
    {
        pb::Appearance* entry = spec.appearances.add_object();
        entry->set_id(id);
        pb::SpriteInfo* info = entry->add_frame_group()->mutable_sprite_info();
        info->set_pattern_width(patterns);
        info->set_pattern_height(patterns);
        info->set_pattern_depth(1);
        info->set_layers(1);
        info->add_sprite_id(1);
        flags(*entry->mutable_flags());
    }
};

// A catalogue type may come without pattern counts: every fluid then shows pattern 0 instead of
// a modulo by zero.
TEST_F(ItemCatalogue, FluidsOfATypeWithoutPatternsShowTheFirst)
{
    const ItemPtr item = Item::create(100);
    ASSERT_TRUE(item->isFluidContainer());
    // Loading must keep the 0; were it raised to 1, the checks below would pass without reaching
    // the case they are for.
    ASSERT_EQ(item->getNumPatternX(), 0);
    for (const bool newFluids : { false, true }) {
        g_game.setFeature(Qrv::GameNewFluids, newFluids);
        for (const int fluid : { 0, 2, 7, 19 }) {
            item->setCount(fluid);
            EXPECT_EQ(item->getPatternX(), 0) << fluid;
            EXPECT_EQ(item->getPatternY(), 0) << fluid;
        }
    }
    item->setPosition({ 101, 200, 7 });
    EXPECT_EQ(item->getPatternX(), 0);
}

TEST_F(ItemCatalogue, MeanPriceOfTradersAndCoins)
{
    // (10 + 21) / 2 is 15.5, cut to 15; a type with no offers gives 0.
    EXPECT_EQ(Item::create(101)->getMeanPrice(), 15);
    EXPECT_EQ(Item::create(102)->getMeanPrice(), 0);
    // The coin's fixed worth of 100 wins over the trader's price of 7 in its catalogue entry.
    EXPECT_EQ(Item::create(3035)->getMeanPrice(), 100);
    ASSERT_EQ(Item::create(101)->getNpcSaleData().size(), 2u);
}

TEST_F(ItemCatalogue, ImbuableTypesCarryTheExtraItemField)
{
    EXPECT_TRUE(Item::create(102)->hasExtraItemField());
    EXPECT_EQ(Item::create(102)->getImbueSlots(), 2u);
    EXPECT_FALSE(Item::create(101)->hasExtraItemField());
}

} // namespace
