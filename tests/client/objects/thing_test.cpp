// Things: their place in a tile's stack, marks, scale, and the type getters that answer for a
// thing without a type.
#include <gtest/gtest.h>

#include <client/objects/container.h>
#include <client/objects/creature.h>
#include <client/objects/item.h>
#include <client/objects/thingworld.h>

#include "objectsfixture.h"

using namespace objectstest;

namespace {

// Pins down how things answer questions about stack order, position, scale, marks and type, using
// items and creatures built directly rather than through a map. ThingTest adds nothing to
// ObjectsTest. Timed results are read after setMillis moves the clock, complaints are counted
// through m_log, and the script-facing side is driven by Lua chunks given to run. Some tests
// change state that outlives a single call, such as the client version or the open-container
// lookup, so the order of steps inside a test matters.
class ThingTest : public ObjectsTest
{
};

TEST_F(ThingTest, StackPriorityByKindAndClientVersion)
{
    struct Case
    {
        uint16_t id;
        uint16_t clientVersion;
        int priority;
    };
    // The splash rows are the ones that depend on the version: at 800 a splash shares priority 0
    // with the ground, at 810 it ranks 5 like a common item.
    const Case cases[] = {
        { Ground, 1098, 0 },
        { Border, 1098, 1 },
        { Bottom, 1098, 2 },
        { Top, 1098, 3 },
        { Sword, 1098, 5 },
        { Splash, 800, 0 },
        { Splash, 810, 5 },
    };
    for (const Case& c : cases) {
        // Set before the item is created and queried, so each row holds whichever of the two steps
        // reads the version.
        g_game.setClientVersion(c.clientVersion);
        EXPECT_EQ(Item::create(c.id)->getStackPriority(), c.priority) << c.id << " at " << c.clientVersion;
    }
    // Creatures fall between top items at 3 and common items at 5.
    EXPECT_EQ(std::make_shared<Creature>()->getStackPriority(), 4);
}

TEST_F(ThingTest, CommonThingsAreNoneOfTheBottomKindsNorCreatures)
{
    for (const uint16_t id : { Ground, Border, Bottom, Top })
        EXPECT_FALSE(Item::create(id)->isCommon()) << id;
    EXPECT_TRUE(Item::create(Sword)->isCommon());
    // An item without a type has none of the four bottom kinds, so it counts as common.
    EXPECT_TRUE(Item::create(0)->isCommon());
    EXPECT_FALSE(std::make_shared<Creature>()->isCommon());
}

TEST_F(ThingTest, StackPositionOnTilesAndInSlots)
{
    const ItemPtr item = Item::create(Sword);
    item->setPosition({ 100, 100, 7 });
    // On a map position with no stack position set, the answer is -1 and one log line is written.
    EXPECT_EQ(item->getStackPos(), -1);
    EXPECT_EQ(m_log.count("got a thing with invalid stackpos"), 1);

    // Inventory slot 3 and container slot 2: the slot is in z, with no complaint.
    item->setPosition({ 65535, 3, 0 });
    EXPECT_EQ(item->getStackPos(), 0);
    // An x of 65535 means the position is not on the map. Here y is 0x40 plus the container id, so
    // 0x41 is container 1, and z gives slot 2.
    item->setPosition({ 65535, 0x41, 2 });
    EXPECT_EQ(item->getStackPos(), 2);
    item->setPosition({ 100, 100, 7 });
    item->setStackPos(4);
    EXPECT_EQ(item->getStackPos(), 4);
    // The count is still 1 from the first query: neither the slot positions nor the explicit stack
    // position 4 added a complaint.
    EXPECT_EQ(m_log.count("got a thing with invalid stackpos"), 1);
}

TEST_F(ThingTest, TheParentContainerIsTheOpenContainerOfTheWindowSlot)
{
    std::vector<int> asked;
    const auto open = std::make_shared<Container>(1, 20, "bag", Item::create(Sword), false, true, false, 0, 0);
    // The lookup captures two locals by reference, so it has to be replaced before this test
    // returns.
    ThingWorld::setOpenContainer([&](const int id) -> ContainerPtr {
        asked.push_back(id);
        return id == 1 ? open : nullptr;
    });
    struct Case
    {
        Position position;
        bool found;
    };
    const Case cases[] = {
        { { 65535, 0x41, 3 }, true }, { { 65535, 0x42, 0 }, false }, // a window that is not open
        { { 65535, 3, 0 }, false }, // an inventory slot
        { { 100, 0x41, 7 }, false }, // on the map
    };
    for (const Case& c : cases) {
        const ItemPtr item = Item::create(Sword);
        item->setPosition(c.position);
        EXPECT_EQ(item->getParentContainer() == open, c.found) << c.position.x << "," << c.position.y;
    }
    // Only the container positions reach the lookup, 0x41 as id 1 and 0x42 as id 2. The slot and
    // map rows must not call it. This is checked before the script below, which asks for id 1
    // again.
    EXPECT_EQ(asked, (std::vector<int> { 1, 2 }));
    run(R"lua(
local item = Item.create(106)
item:setPosition({ x = 65535, y = 0x41, z = 3 })
assert(item:getParentContainer():getName() == 'bag')
item:setPosition({ x = 65535, y = 3, z = 0 })
assert(item:getParentContainer() == nil)
)lua");
    ThingWorld::setOpenContainer(nullptr);
    // With no lookup installed, even a position that names window 1 has no parent.
    const ItemPtr item = Item::create(Sword);
    item->setPosition({ 65535, 0x41, 3 });
    EXPECT_EQ(item->getParentContainer(), nullptr);
}

TEST_F(ThingTest, ScaleGrowsToItsTargetOverItsDuration)
{
    const ItemPtr item = Item::create(Sword);
    EXPECT_FLOAT_EQ(item->getScaleFactor(), 1.0f);
    item->setScaleFactor(1.5f, 1000);
    // Growth is linear from 0, not from the former scale of 1: at 500 of 1000 ms it is 1.5 * 0.5 =
    // 0.75. Past the duration it stays at the target.
    const std::pair<int64_t, float> samples[] = { { 0, 0.0f }, { 500, 0.75f }, { 1000, 1.5f }, { 2000, 1.5f } };
    for (const auto& [ms, scale] : samples) {
        setMillis(ms);
        EXPECT_FLOAT_EQ(item->getScaleFactor(), scale) << ms;
    }
    // A duration of zero gives the target at once, with no growth from 0.
    item->setScaleFactor(0.5f, 0);
    EXPECT_FLOAT_EQ(item->getScaleFactor(), 0.5f);
}

TEST_F(ThingTest, MarksAndHighlightsPulseAndWhiteMeansNone)
{
    const ItemPtr item = Item::create(Sword);
    item->setMarked(Color::red);
    EXPECT_TRUE(item->isMarked());
    // Alpha falls from 0.6 to 0.1 over 500 ms and climbs back over the next 500. At 1250 ms the
    // pulse is 250 ms into its second round, halfway down, which gives 0.35.
    const std::pair<int64_t, float> alphas[] = { { 0, 0.6f }, { 500, 0.1f }, { 1250, 0.35f } };
    for (const auto& [ms, alpha] : alphas) {
        setMillis(ms);
        const Color shown = item->getMarkedColor();
        EXPECT_NEAR(shown.a(), alpha, 1e-3) << ms;
        EXPECT_EQ(shown.r8(), 255);
        EXPECT_EQ(shown.g8(), 0);
    }
    item->setMarked(Color::white);
    EXPECT_FALSE(item->isMarked());
    EXPECT_EQ(item->getMarkedColor(), Color::white);

    item->setHighlight(Color::blue);
    EXPECT_TRUE(item->isHighlighted());
    // The pulse follows the clock and not the time since the highlight was set, so going back to 0
    // shows the peak again.
    setMillis(0);
    EXPECT_NEAR(item->getHighlightColor().a(), 0.6f, 1e-3);
}

TEST_F(ThingTest, GettersAnswerWithoutAType)
{
    const ItemPtr none = Item::create(0);
    EXPECT_FALSE(none->isGround());
    EXPECT_FALSE(none->isMoveable());
    EXPECT_FALSE(none->hasExtraItemField());
    // The size without a type is the invalid -1 by -1, while the width alone answers 0; callers
    // cannot derive one from the other.
    EXPECT_EQ(none->getSize(), Size(-1, -1));
    EXPECT_EQ(none->getWidth(), 0);
    EXPECT_EQ(none->getMeanPrice(), 0);
    EXPECT_EQ(none->getLight().intensity, 0);
    EXPECT_TRUE(none->getMarketData().name.empty());
    EXPECT_TRUE(none->getNpcSaleData().empty());
    EXPECT_EQ(none->getExactSize(), 0);
    EXPECT_FALSE(none->canDraw(Color::white));
    // No log line for any of them: a thing without a type is ordinary.
    EXPECT_EQ(m_log.count("Invalid thing type"), 0);

    // The same getters on typed items, showing that the answers above come from the lack of a type
    // and are not constants.
    EXPECT_TRUE(Item::create(Sword)->isMoveable());
    EXPECT_EQ(Item::create(Gold)->getMeanPrice(), 100);
    EXPECT_EQ(Item::create(Sword)->getMeanPrice(), 0);
    EXPECT_TRUE(Item::create(Sword)->canDraw(Color::white));
    EXPECT_FALSE(Item::create(Sword)->canDraw(Color::alpha));

    const ItemPtr shaded = Item::create(Sword);
    // An unknown shader name leaves the item with id 0 and a null shader.
    shaded->setShader("no such shader");
    EXPECT_EQ(shaded->getShaderId(), 0);
    EXPECT_EQ(shaded->getShader(), nullptr);
}

// The item record's extra field follows the loader's flag of imbuable types.
TEST_F(ThingTest, ExtraItemFieldFollowsTheImbuableFlag)
{
    const ThingTypePtr& type = g_things.getThingType(Sword, ThingCategoryItem);
    EXPECT_FALSE(Item::create(Sword)->hasExtraItemField());
    // The flag is set on the type held by g_things, which items of this id share, so the item
    // created next sees it.
    type->setFlagBit(ThingFlagImbueable, true);
    EXPECT_TRUE(Item::create(Sword)->hasExtraItemField());
}

TEST_F(ThingTest, LuaSeesThingsAndItemsByMethodSyntax)
{
    g_game.setClientVersion(1098);
    // Id 60000 has no type and ends up as id 0. A clone carries over count and tooltip but is a
    // separate object, hence the inequality check.
    run(R"lua(
local item = Item.create(106)
assert(item:isItem() and not item:isCreature())
assert(item:getId() == 106)
assert(item:getStackPriority() == 5)
item:setPosition({ x = 101, y = 200, z = 7 }, 0)
local p = item:getPosition()
assert(p.x == 101 and p.y == 200 and p.z == 7)
assert(item:hasWearout() == false and item:hasWearOut() == false)
assert(Item.create(3035):getMeanPrice() == 100)
assert(Item.create(0):getId() == 0 and Item.create(60000):getId() == 0)
local coins = Item.create(103)
coins:setCount(30)
assert(coins:getCount() == 30 and coins:isStackable())
coins:setTooltip('gold')
local copy = coins:clone()
assert(copy:getCount() == 30 and copy:getTooltip() == 'gold' and copy ~= coins)
local market = item:getMarketData()
assert(market.name == '' and market.showAs == 0)
assert(#item:getNpcSaleData() == 0)
item:setMarked('#ff0000')
assert(item:isMarked())
)lua");
}

TEST_F(ThingTest, ScriptsReadThingTypesThroughGThings)
{
    // The type from create must differ from the shared empty one, or setPathable would change what
    // unknown ids answer. The loop over attribute matches would pass on an empty list, so found
    // also demands that id 100 is among them.
    run(R"lua(
assert(g_things.isDatLoaded())
local ground = g_things.getThingType(100, 0)
assert(ground:getId() == 100 and ground:getCategory() == 0)
assert(ground:isGround() and ground:hasAttribute(0) and ground:getGroundSpeed() == 100)
assert(not ground:isStackable() and not ground:blockProjectile())
local size = ground:getSize()
assert(size.width == 1 and size.height == 1 and ground:getDisplacement().x == 0)
local light = ground:getLight()
assert(light.intensity == 0 and light.color == 215)
assert(#ground:getSprites() == 1 and ground:getMarketData().name == '' and #ground:getNpcSaleData() == 0)

local coins = g_things.getThingType(103, 0)
assert(coins:isStackable() and coins:getNumPatternX() == 4 and coins:getNumPatternY() == 2)
assert(g_things.getThingType(102, 0):isSplash())
assert(g_things.getThingType(1, 2):getAnimationPhases() == 4)

-- An unknown id is the empty type; create makes another.
local none = g_things.getThingType(60000, 0)
assert(none:getId() == 0 and not none:isGround() and none:getName() == '')
local made = ThingType.create()
assert(made:getId() == 0 and made ~= none and not made:isNotPathable())
made:setPathable(false)
assert(made:isNotPathable())

local found = false
for _, t in ipairs(g_things.findThingTypeByAttr(0, 0)) do
  assert(t:isGround())
  found = found or t:getId() == 100
end
assert(found and #g_things.getThingTypes(3) >= 1)
-- Unloading keeps the loaded flag of the last load and drops the sprites.
g_sprites.unload()
assert(g_sprites.getSpritesCount() == 0 and g_sprites.getSprSignature() == 0)
)lua");
}

} // namespace
