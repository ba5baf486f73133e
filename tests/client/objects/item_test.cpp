// Items: creation by id, sprite patterns by count, fluid and position, the animation phase on the
// clock, the duration's pause and run, sub-types by client version, and clones.
#include <gtest/gtest.h>

#include <client/objects/attachedeffect.h>
#include <client/objects/item.h>
#include <client/objects/thingworld.h>
#include <framework/core/stats.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/texture.h>

#include "objectsfixture.h"

using namespace objectstest;

namespace {

class ItemTest : public ObjectsTest
{
};

struct Patterns
{
    int x, y, z;
    bool operator==(const Patterns&) const = default;
};

Patterns patternsOf(const Item& item)
{
    return { item.getPatternX(), item.getPatternY(), item.getPatternZ() };
}

TEST_F(ItemTest, CreateKeepsOnlyIdsOfItemTypes)
{
    const std::pair<int, int> cases[] = { { 0, 0 }, { Sword, Sword }, { LastItem, LastItem }, { LastItem + 1, 0 },
        { 65535, 0 }, { -5, 0 }, { 70000, 0 } };
    for (const auto& [id, stored] : cases)
        EXPECT_EQ(Item::create(id)->getId(), static_cast<uint32_t>(stored)) << id;
    const ItemPtr item = Item::create(Sword);
    item->setId(LastItem + 1);
    EXPECT_EQ(item->getId(), 0u);
}

TEST_F(ItemTest, StacksShowMoreCoinsAsTheCountGrows)
{
    const std::pair<int, Patterns> cases[] = { { 0, { 0, 0, 0 } }, { 1, { 0, 0, 0 } }, { 3, { 2, 0, 0 } },
        { 4, { 3, 0, 0 } }, { 5, { 0, 1, 0 } }, { 10, { 1, 1, 0 } }, { 24, { 1, 1, 0 } }, { 25, { 2, 1, 0 } },
        { 49, { 2, 1, 0 } }, { 50, { 3, 1, 0 } }, { 100, { 3, 1, 0 } } };
    const ItemPtr coins = Item::create(Coins);
    for (const auto& [count, patterns] : cases) {
        coins->setCount(count);
        EXPECT_EQ(patternsOf(*coins), patterns) << count;
        EXPECT_EQ(coins->getCount(), count);
    }
}

TEST_F(ItemTest, FluidsPickTheirPatternWithAndWithoutTheNewFluids)
{
    struct Case
    {
        uint16_t id;
        bool newFluids;
        int subType;
        Patterns patterns;
    };
    const Case cases[] = {
        { Fluid, false, 2, { 2, 0, 0 } },
        { Fluid, false, 5, { 1, 1, 0 } },
        // Fluid 2 is drawn as 7 among the newer fluids: x = 3, y = 1.
        { Fluid, true, 2, { 3, 1, 0 } },
        { Fluid, true, 19, { 2, 0, 0 } },
        { Fluid, true, 21, { 0, 0, 0 } },
        // One pattern each way: every fluid shows the same sprite.
        { Vial, true, 2, { 0, 0, 0 } },
        { Splash, false, 6, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        g_game.setFeature(Qrv::GameNewFluids, c.newFluids);
        const ItemPtr item = Item::create(c.id);
        item->setCount(c.subType);
        EXPECT_EQ(patternsOf(*item), c.patterns) << c.id << " fluid " << c.subType << " new " << c.newFluids;
        EXPECT_EQ(item->getSubType(), c.subType);
    }
}

TEST_F(ItemTest, OtherItemsPickTheirPatternByPosition)
{
    const ItemPtr wall = Item::create(Wall);
    wall->setPosition({ 101, 200, 7 });
    EXPECT_EQ(patternsOf(*wall), (Patterns { 1, 0, 0 }));
    wall->setPosition({ 102, 201, 7 });
    EXPECT_EQ(patternsOf(*wall), (Patterns { 0, 1, 0 }));
    // A position of a script's own making stays inside the patterns.
    wall->setPosition({ -1, -3, 7 });
    EXPECT_EQ(patternsOf(*wall), (Patterns { 1, 1, 0 }));
}

// Pattern counts that are no power of two, at the far ends of the positions a server or a script can
// give: the pattern is the position's place in its cycle, counted from 0 on the negative side too.
TEST_F(ItemTest, PositionPatternsCycleThroughCountsThatAreNoPowerOfTwo)
{
    const std::pair<Position, Patterns> cases[] = {
        { { 0, 0, 0 }, { 0, 0, 0 } },
        { { 1000, 1001, 7 }, { 1, 1, 1 } },
        { { 65534, 65534, 15 }, { 2, 4, 1 } },
        { { 65535, 65535, 255 }, { 0, 0, 1 } },
        { { -1, -1, 7 }, { 2, 4, 1 } },
        { { -3, -5, 0 }, { 0, 0, 0 } },
        { { -7, -12, 0 }, { 2, 3, 0 } },
        { { 2147483647, -2147483647 - 1, 0 }, { 1, 2, 0 } },
    };
    const ItemPtr rug = Item::create(Rug);
    for (const auto& [position, patterns] : cases) {
        rug->setPosition(position);
        EXPECT_EQ(patternsOf(*rug), patterns) << position.x << " " << position.y << " " << int(position.z);
    }
    // One pattern each way: every position shows the same sprite.
    const ItemPtr sword = Item::create(Sword);
    for (const auto& [position, patterns] : cases) {
        sword->setPosition(position);
        EXPECT_EQ(patternsOf(*sword), (Patterns { 0, 0, 0 })) << position.x;
    }
}

TEST_F(ItemTest, HangingItemsTurnToTheHookOfTheirWall)
{
    const Position south { 100, 100, 7 }, east { 101, 100, 7 }, both { 102, 100, 7 }, bare { 103, 100, 7 };
    ThingWorld::setTileFlags([&](const Position& position) -> uint32_t {
        if (position == south)
            return ThingWorld::TileHookSouth;
        if (position == east)
            return ThingWorld::TileHookEast | 1u;
        if (position == both)
            return ThingWorld::TileHookSouth | ThingWorld::TileHookEast;
        return position == bare ? 1u : 0u;
    });
    struct Case
    {
        uint16_t id;
        Position position;
        int patternX;
    };
    const Case cases[] = {
        { Hanging, south, 1 },
        { Hanging, east, 2 },
        { Hanging, both, 1 },
        { Hanging, bare, 0 },
        { Hanging, { 65535, 3, 0 }, 0 },
        { HangingPair, south, 1 },
        { HangingPair, east, 0 },
    };
    for (const Case& c : cases) {
        const ItemPtr item = Item::create(c.id);
        item->setPosition(c.position);
        EXPECT_EQ(patternsOf(*item), (Patterns { c.patternX, 0, 0 })) << c.id << " at " << c.position.x;
    }
    ThingWorld::setTileFlags(nullptr);
    const ItemPtr offMap = Item::create(Hanging);
    offMap->setPosition(south);
    EXPECT_EQ(offMap->getPatternX(), 0);
}

TEST_F(ItemTest, SubTypeOfPlainItemsFollowsTheClientVersion)
{
    const ItemPtr sword = Item::create(Sword);
    sword->setCount(5);
    const std::pair<uint16_t, int> cases[] = { { 860, 1 }, { 862, 1 }, { 863, 0 }, { 1100, 0 } };
    for (const auto& [version, subType] : cases) {
        g_game.setClientVersion(version);
        EXPECT_EQ(sword->getSubType(), subType) << version;
    }
    EXPECT_EQ(sword->getCount(), 1);
    EXPECT_EQ(sword->getCountOrSubType(), 5);
}

TEST_F(ItemTest, DurationCountsDownWhileRunningAndHoldsWhilePaused)
{
    const ItemPtr item = Item::create(Sword);
    item->setDurationTime(10);
    EXPECT_EQ(item->getDurationTime(), 10u);
    item->setDurationRunning(true);
    setMillis(2500);
    EXPECT_EQ(item->getDurationTime(), 7u);
    item->setDurationRunning(false);
    EXPECT_EQ(item->getDurationTime(), 8u);
    setMillis(60000);
    EXPECT_EQ(item->getDurationTime(), 8u);
    item->setDurationRunning(true);
    setMillis(65000);
    EXPECT_EQ(item->getDurationTime(), 3u);
    setMillis(90000);
    EXPECT_EQ(item->getDurationTime(), 0u);
    item->setDurationRunning(false);
    EXPECT_EQ(item->getDurationTime(), 0u);
}

TEST_F(ItemTest, AnimationPhaseFollowsTheClockForEveryItemOfTheType)
{
    const ItemPtr first = Item::create(Torch);
    setMillis(700);
    const ItemPtr second = Item::create(Torch);
    const std::pair<int64_t, int> samples[]
        = { { 0, 0 }, { 499, 0 }, { 500, 1 }, { 1250, 2 }, { 1999, 3 }, { 2000, 0 } };
    for (const auto& [ms, phase] : samples) {
        setMillis(ms);
        EXPECT_EQ(first->calculateAnimationPhase(), phase) << ms;
        EXPECT_EQ(second->calculateAnimationPhase(), phase) << ms;
    }
    first->setAnimate(false);
    setMillis(1250);
    EXPECT_EQ(first->calculateAnimationPhase(), 0);
    EXPECT_EQ(Item::create(Sword)->calculateAnimationPhase(), 0);
}

// The exact size is the larger side of the frame's trimmed area, the frame chosen by the item's own
// patterns; a frame past the phase's last is held to the last.
TEST_F(ItemTest, ExactSizeReadsTheFrameOfTheItemsPatterns)
{
    const ItemPtr wall = Item::create(Wall);
    EXPECT_EQ(wall->getExactSize(), 0);
    std::vector<FrameRect> frames(4);
    frames[0].rect = Rect(0, 0, 32, 32);
    frames[3].rect = Rect(32, 32, 20, 10);
    frames[3].offset = Point(2, 1);
    g_things.getThingType(Wall, ThingCategoryItem)->setPhaseTexture(0, { std::make_shared<Texture>(), frames });

    wall->setPosition({ 100, 100, 7 });
    EXPECT_EQ(wall->getExactSize(), 32);
    wall->setPosition({ 101, 201, 7 });
    EXPECT_EQ(wall->getExactSize(), 18);
    EXPECT_EQ(wall->Thing::getExactSize(0, 9, 9, 0, 0), 18);
    EXPECT_EQ(wall->Thing::getExactSize(0, 0, 0, 0, 1), 0);
}

TEST_F(ItemTest, CloneCopiesFieldsAndTakesItsOwnAttachmentLists)
{
    const ItemPtr item = Item::create(Coins);
    item->setCount(30);
    item->setPosition({ 100, 100, 7 });
    item->setTier(3);
    item->setCharges(7);
    item->setTooltip("a pile");
    item->setText("written");
    item->setMarked(Color::red);
    const AttachedEffectPtr effect = AttachedEffect::create(FourPhaseEffect, ThingCategoryEffect);
    effect->setHideOwner(true);
    item->attachEffect(effect);

    const ItemPtr copy = item->clone();
    EXPECT_NE(copy, item);
    EXPECT_EQ(copy->getId(), item->getId());
    EXPECT_EQ(copy->getCountOrSubType(), 30);
    EXPECT_EQ(patternsOf(*copy), patternsOf(*item));
    EXPECT_EQ(copy->getPosition(), item->getPosition());
    EXPECT_EQ(copy->getTier(), 3);
    EXPECT_EQ(copy->getCharges(), 7u);
    EXPECT_EQ(copy->getTooltip(), "a pile");
    EXPECT_EQ(copy->getText(), "written");
    EXPECT_TRUE(copy->isMarked());
    EXPECT_TRUE(copy->isOwnerHidden());
    ASSERT_EQ(copy->getAttachedEffects().size(), 1u);
    EXPECT_EQ(copy->getAttachedEffects().front(), effect);

    // The lists are the clone's own; the effect itself is shared.
    copy->clearAttachedEffects(true);
    EXPECT_EQ(item->getAttachedEffects().size(), 1u);
    EXPECT_TRUE(item->isOwnerHidden());
}

// Everything a script can read of an item, to tell a taken-back item from a new one.
struct ItemState
{
    uint32_t id;
    int countOrSubType, tier;
    uint32_t charges, duration;
    bool running, marked, highlighted, drawable, animates, attached, hidden;
    float scale;
    uint32_t color;
    std::string tooltip, text;
    Position position;
    Patterns patterns;
    uint8_t shader;
    bool operator==(const ItemState&) const = default;
};

ItemState stateOf(const Item& item)
{
    return { item.getId(), item.getCountOrSubType(), item.getTier(), item.getCharges(), item.getDurationTime(),
        item.isDurationRunning(), item.isMarked(), item.isHighlighted(), item.isDrawable(), item.canAnimate(),
        !item.getAttachedEffects().empty(), item.isOwnerHidden(), item.getScaleFactor(), item.getColor().rgba(),
        item.getTooltip(), item.getText(), item.getPosition(), patternsOf(item), item.getShaderId() };
}

// An item that leaves the map held by nothing else is taken back and made again as a new one: nothing
// of its past shows, and the statistics count one destruction and one creation. One still held, or
// one that carries an attached effect, is let go as it is.
TEST_F(ItemTest, ATakenBackItemComesBackAsANewOne)
{
    const ItemState fresh = stateOf(*Item::create(Coins));
    const auto used = [] {
        ItemPtr item = Item::create(Coins);
        item->setCount(30);
        item->setTier(3);
        item->setCharges(7);
        item->setDurationTime(60);
        item->setMarked(Color::yellow);
        item->setHighlight(Color::red);
        item->setDrawable(false);
        item->setAnimate(false);
        item->setScaleFactor(2.0f, 100);
        item->setColor(Color::blue);
        item->setTooltip("a tooltip");
        item->setText("a text");
        item->setPosition({ 101, 202, 7 });
        return item;
    };
    struct Case
    {
        const char* name;
        bool held;
        bool attached;
        bool takenBack;
    };
    for (const Case& c : { Case { "free", false, false, true }, Case { "held", true, false, false },
             Case { "with an effect", false, true, false } }) {
        SCOPED_TRACE(c.name);
        ItemPtr item = used();
        if (c.attached) {
            item->attachEffect(AttachedEffect::create(FourPhaseEffect, ThingCategoryEffect));
            // The attachment's event holds the item until it ran.
            g_dispatcher.poll();
        }
        const ItemState before = stateOf(*item);
        const Item* address = item.get();
        const ItemPtr held = c.held ? item : nullptr;
        const uint32_t made = g_stats.getThingsCreated();
        const uint32_t gone = g_stats.getThingsDestroyed();
        Item::recycle(std::move(item));
        EXPECT_EQ(item, nullptr);
        const ItemPtr next = Item::create(Coins);
        // A destroyed item's block may come back from the pool too: only the taken-back one must.
        if (c.takenBack)
            EXPECT_EQ(next.get(), address);
        else if (c.held)
            EXPECT_NE(next.get(), address);
        EXPECT_EQ(stateOf(*next), fresh);
        EXPECT_EQ(g_stats.getThingsCreated() - made, 1u);
        EXPECT_EQ(g_stats.getThingsDestroyed() - gone, c.held ? 0u : 1u);
        if (held)
            EXPECT_EQ(stateOf(*held), before);
    }
}

} // namespace
