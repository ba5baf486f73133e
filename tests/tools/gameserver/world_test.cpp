// The stand-in's world: what its JSON may say, and thing files that give the client's loaders the very types
// the stand-in writes item records for.
#include <gtest/gtest.h>

#include <tools/gameserver/world.h>

#include "../../client/things/spritestestsupport.h"

namespace {

using namespace gameserver;

// Loads thing files into the client's global g_things, which has to be emptied before the base
// fixture is taken down.
class WorldThingFiles : public spritestest::SpriteTest
{
protected:
    void TearDown() override
    {
        // A failed ASSERT leaves the test before the terminate at the end of its loop, so this
        // call does the clearing then. After a full run it is a second terminate in a row.
        g_things.terminate();
        SpriteTest::TearDown();
    }
};

// Makes a round trip for each profile: the world writes its thing files, the client's own loaders
// read them, and the loaded types are compared with the world's.
TEST_F(WorldThingFiles, TheClientLoadsTheTypesTheWorldDescribes)
{
    const World world = World::standard();
    for (const char* name : { "860", "1098", "1340" }) {
        SCOPED_TRACE(name);
        const Profile& profile = Profile::byName(name);
        // The game object is global too, so every turn sets the versions and features of its
        // profile before the files are loaded.
        g_game.setClientVersion(profile.clientVersion);
        g_game.setProtocolVersion(profile.protocolVersion);
        for (const int n : profile.featureList())
            g_game.enableFeature(static_cast<Qrv::GameFeature>(n));
        const std::string folder = std::string("things") + name;
        // The files go below the virtual file system's root, so the loaders find them again by a
        // path such as "/things860/".
        world.writeThingFiles(m_vfs.root() / folder, profile);
        g_things.init();
        if (profile.usesAssets()) {
            // An ASSERT, because the comparisons below would look up types that were not loaded.
            ASSERT_TRUE(g_things.loadAppearances("/" + folder + "/"));
            EXPECT_EQ(g_things.getAssetHash(), world.login().assetsHash);
        } else {
            ASSERT_TRUE(g_things.loadDat("/" + folder + "/Vorlen"));
            // The content revision is only the low 16 bits of the signature.
            EXPECT_EQ(g_things.getContentRevision(), world.login().datSignature & 0xFFFF);
        }
        // The list is indexed by id and item ids start at 100, so ids 100 to 103 make 104 slots.
        // The other three categories start at 1 and have just the unused slot 0 in front.
        EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 100 + world.itemTypes().size());
        EXPECT_EQ(g_things.getThingTypes(ThingCategoryCreature).size(), world.outfitCount() + 1u);
        EXPECT_EQ(g_things.getThingTypes(ThingCategoryEffect).size(), world.effectCount() + 1u);
        EXPECT_EQ(g_things.getThingTypes(ThingCategoryMissile).size(), world.missileCount() + 1u);
        for (const ItemType& type : world.itemTypes()) {
            const ThingType& loaded = *g_things.getThingType(type.id, ThingCategoryItem);
            SCOPED_TRACE(type.name);
            // A negative speed means that the type is no ground; a speed of 0 still counts as one.
            EXPECT_EQ(loaded.isGround(), type.groundSpeed >= 0);
            EXPECT_EQ(loaded.isStackable(), type.stackable);
            EXPECT_EQ(loaded.isContainer(), type.container);
            EXPECT_EQ(loaded.isFluidContainer(), type.fluid);
            EXPECT_EQ(loaded.isSplash(), type.splash);
            EXPECT_EQ(loaded.getAnimationPhases(), type.phases);
            EXPECT_EQ(loaded.getSprites().front(), world.firstSprite(0, type.id));
            // These four properties are compared only when the profile loads appearances, not when
            // it loads a dat file.
            if (profile.usesAssets()) {
                EXPECT_EQ(loaded.isPodium(), type.podium);
                EXPECT_EQ(loaded.hasClockExpire(), type.clockExpire);
                EXPECT_EQ(loaded.hasWearOut(), type.wearOut);
                EXPECT_EQ(loaded.getClassification(), type.classification);
            }
        }
        g_things.terminate();
    }
}

TEST(World, DescriptionsAreChecked)
{
    // One valid creature shared by all the texts, so that a refusal comes from the part that
    // differs.
    const std::string player = R"("creatures": [ { "id": 1, "name": "Hero", "kind": 0, "position": [1, 1, 7] } ])";
    // In turn: an item id below 100, a type without phases, a tile with the undeclared item 101, a
    // player id that no creature has, and a position with only two coordinates.
    const std::vector<std::string> refused {
        R"({ "items": [ { "id": 99 } ], )" + player + R"(, "player": 1 })",
        R"({ "items": [ { "id": 100, "phases": 0 } ], )" + player + R"(, "player": 1 })",
        R"({ "items": [ { "id": 100 } ], "map": [ { "at": [1, 1, 7], "items": [101] } ], )" + player
            + R"(, "player": 1 })",
        R"({ "items": [ { "id": 100 } ], )" + player + R"(, "player": 2 })",
        R"({ "map": [ { "at": [1, 1], "items": [] } ], )" + player + R"(, "player": 1 })",
    };
    for (const std::string& text : refused)
        EXPECT_ANY_THROW(World::fromJson(nlohmann::json::parse(text))) << text;

    // Creatures stand on their tiles after the things there; gaps in the item ids are plain types.
    const World world = World::fromJson(nlohmann::json::parse(
        R"({ "items": [ { "id": 100, "ground": 100 }, { "id": 103, "top": true } ],
             "map": [ { "at": [1, 1, 7], "items": [100, 103] } ], )"
        + player + R"(, "player": 1 })"));
    // Ids 100 and 103 are declared; 101 and 102 are filled in, which makes four.
    EXPECT_EQ(world.itemTypes().size(), 4u);
    ASSERT_EQ(world.tile({ 1, 1, 7 }).size(), 3u);
    // Items 100 and 103 take indexes 0 and 1, so the creature is at 2, which is also its stack
    // position.
    EXPECT_EQ(world.tile({ 1, 1, 7 })[2].creature, 1u);
    EXPECT_EQ(world.stackPosition(1), 2);

    // A flag the profile's records carry must reach the client's files.
    const World chargeable = World::fromJson(
        nlohmann::json::parse(R"({ "items": [ { "id": 100, "chargeable": true } ], )" + player + R"(, "player": 1 })"));
    // The description itself is accepted; the refusal comes only when files are to be written for
    // this profile.
    EXPECT_ANY_THROW(
        chargeable.writeThingFiles(std::filesystem::temp_directory_path() / "unused", Profile::byName("1098")));
}

} // namespace
