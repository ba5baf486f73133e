// The local player's own state: setters that raise their event only on a change (and the two that
// always raise), refused skills and slots, balances raised on g_game, the level percent in
// hundredths, inventory counts and sight.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <client/core/gamefeatures.h>
#include <client/core/luavaluecasts.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <framework/luaengine/luavaluecasts.h>

#include "objectsfixture.h"
#include "walkingmap.h"

using namespace objectstest;

namespace {

// Open containers as the session would list them.
class ListedContainers : public OpenContainers
{
public:
    // Hands over the items in list order, straight from the public vector, so a test fills the
    // containers by assigning `items` and the player's next count sees the change.
    void forEachItem(const std::function<void(const ItemPtr&)>& visit) const override
    {
        for (const ItemPtr& item : items)
            visit(item);
    }
    std::vector<ItemPtr> items;
};

// Keeps one player at (100, 100, 7), known to scripts as P. Its Lua callbacks write each event as
// one string into EVENTS, and the tests compare what events() returns. Reading also empties the
// record, so each expectation covers only what happened since the one before it.
class LocalPlayerTest : public ObjectsTest
{
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        // The features are a global that a test may change, so a copy is kept for TearDown to put
        // back.
        m_features = g_gameFeatures;
        OpenContainers::set(&m_containers);
        m_player = std::make_shared<LocalPlayer>();
        m_player->setId(1);
        m_player->setPosition(Position(100, 100, 7));
        // Pushed through the base pointer type, yet scripts must still reach LocalPlayer methods
        // on P, such as getTotalMoney.
        push_luavalue(CreaturePtr(m_player));
        g_lua.setGlobal("P");
        // The recorder counts arguments with select('#', ...) because the length of a table is
        // unreliable with nils in it: a cleared slot must still read "onInventoryChange 5 nil
        // item106". Items are written by id, as pointers would differ from run to run. Callbacks
        // on P drop self, while the one on g_game receives no self and records everything it is
        // given.
        run(R"lua(
EVENTS = {}
local function record(name, ...)
  local parts = { name }
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    parts[#parts + 1] = type(v) == 'userdata' and 'item' .. v:getId() or tostring(v)
  end
  EVENTS[#EVENTS + 1] = table.concat(parts, ' ')
end
for _, name in ipairs({ 'onStatesChange', 'onSkillChange', 'onBaseSkillChange', 'onHealthChange',
                        'onFreeCapacityChange', 'onTotalCapacityChange', 'onBaseCapacityChange', 'onExperienceChange',
                        'onLevelChange', 'onManaChange', 'onManaShieldChange', 'onMagicLevelChange',
                        'onBaseMagicLevelChange', 'onSoulChange', 'onStaminaChange', 'onRegenerationChange',
                        'onOfflineTrainingChange', 'onPremiumChange', 'onBlessingsChange', 'onHarmonyChange',
                        'onSereneChange', 'onVocationChange', 'onExperienceRateChange', 'onForgeBonusesChange',
                        'onInventoryChange', 'onTakeScreenshot' }) do
  P[name] = function(self, ...) record(name, ...) end
end
SAVED_BALANCE = g_game.onResourcesBalanceChange
g_game.onResourcesBalanceChange = function(...) record('onResourcesBalanceChange', ...) end
)lua");
    }
    void TearDown() override
    {
        // g_game outlives the test, so its own handler goes back first. Dropping P and collecting
        // garbage then releases the reference Lua holds to the player, before the fixture lets go
        // of its own.
        run("g_game.onResourcesBalanceChange = SAVED_BALANCE P = nil EVENTS = nil collectgarbage()");
        // The retiming test ends in the middle of a step, so the walk is stopped while the player
        // still exists.
        m_player->stopWalk();
        m_player = nullptr;
        pollAt(1000000);
        // The registered pointer refers to a member of this fixture and must not outlast it.
        OpenContainers::set(nullptr);
        g_gameFeatures = m_features;
        ObjectsTest::TearDown();
    }

    // Builds an unplaced item; by default a single one of tier 0, the tier most of the counts ask
    // for.
    static ItemPtr item(const uint16_t id, const int count = 1, const uint8_t tier = 0)
    {
        ItemPtr made = Item::create(id);
        made->setCount(count);
        made->setTier(tier);
        return made;
    }

    GameFeatures m_features;
    ListedContainers m_containers;
    std::shared_ptr<LocalPlayer> m_player;
};

// All cases run on the same player, each on a value no earlier case has set, which is why the old
// values read 0. Base capacity, premium, experience rate and forge bonuses report no old value,
// and blessings put theirs between the two new ones.
TEST_F(LocalPlayerTest, SettersRaiseOnlyOnAChangeWithNewValuesFirst)
{
    struct Case
    {
        std::function<void(LocalPlayer&)> set;
        std::string first;
    };
    // Experience of 5000000000 and the state 0x8000000000, which is 549755813888, both need more
    // than 32 bits, so a narrowing anywhere on the way to Lua would show in the string.
    const std::vector<Case> cases = {
        { [](LocalPlayer& p) { p.setHealth(100, 100); }, "onHealthChange 100 100 0 0" },
        { [](LocalPlayer& p) { p.setMana(40, 90); }, "onManaChange 40 90 0 0" },
        { [](LocalPlayer& p) { p.setManaShield(5, 10); }, "onManaShieldChange 5 10 0 0" },
        { [](LocalPlayer& p) { p.setLevel(8, 42); }, "onLevelChange 8 42 0 0" },
        { [](LocalPlayer& p) { p.setMagicLevel(3, 7); }, "onMagicLevelChange 3 7 0 0" },
        { [](LocalPlayer& p) { p.setBaseMagicLevel(2); }, "onBaseMagicLevelChange 2 0" },
        { [](LocalPlayer& p) { p.setSkill(4, 55, 12); }, "onSkillChange 4 55 12 0 0" },
        { [](LocalPlayer& p) { p.setBaseSkill(4, 50); }, "onBaseSkillChange 4 50 0" },
        { [](LocalPlayer& p) { p.setFreeCapacity(300); }, "onFreeCapacityChange 300 0" },
        { [](LocalPlayer& p) { p.setTotalCapacity(400); }, "onTotalCapacityChange 400 0" },
        { [](LocalPlayer& p) { p.setBaseCapacity(350); }, "onBaseCapacityChange 350" },
        { [](LocalPlayer& p) { p.setExperience(5000000000ull); }, "onExperienceChange 5000000000 0" },
        { [](LocalPlayer& p) { p.setSoul(100); }, "onSoulChange 100 0" },
        { [](LocalPlayer& p) { p.setStamina(2520); }, "onStaminaChange 2520 0" },
        { [](LocalPlayer& p) { p.setRegenerationTime(30); }, "onRegenerationChange 30 0" },
        { [](LocalPlayer& p) { p.setOfflineTrainingTime(600); }, "onOfflineTrainingChange 600 0" },
        { [](LocalPlayer& p) { p.setPremium(true); }, "onPremiumChange true" },
        { [](LocalPlayer& p) { p.setBlessings(31, 1); }, "onBlessingsChange 31 0 1" },
        { [](LocalPlayer& p) { p.setVocation(4); }, "onVocationChange 4 0" },
        { [](LocalPlayer& p) { p.setStates(0x8000000000ull); }, "onStatesChange 549755813888 0" },
        { [](LocalPlayer& p) { p.setExperienceRate(2, 150); }, "onExperienceRateChange 2 150" },
        { [](LocalPlayer& p) { p.setForgeBonuses(1.5, 2, 3); }, "onForgeBonusesChange 1.5 2 3" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        c.set(*m_player);
        EXPECT_EQ(events(), c.first);
        // The same call again must stay silent; events() was emptied by the check above.
        c.set(*m_player);
        EXPECT_EQ(events(), "");
    }
    // A new value reports the old one after it.
    m_player->setHealth(60, 100);
    // Only the health differs here, yet the maximum is reported as well: 60 of 100 now, 100 of 100
    // before.
    EXPECT_EQ(events(), "onHealthChange 60 100 100 100");
    EXPECT_EQ(m_player->getHealth(), 60u);
    EXPECT_EQ(m_player->getExperience(), 5000000000ull);
    EXPECT_EQ(m_player->getSkillLevel(4), 55);
    EXPECT_EQ(m_player->getSkillBaseLevel(4), 50);
    // The player's own vocation is not the one every creature carries.
    EXPECT_EQ(m_player->getVocation(), 4);
    // The qualified call reads the value held by Creature, which setVocation on the player leaves
    // at 0.
    EXPECT_EQ(m_player->Creature::getVocation(), 0);
}

TEST_F(LocalPlayerTest, HarmonySereneAndScreenshotsRaiseOnEveryCall)
{
    m_player->setHarmony(2);
    m_player->setHarmony(2);
    m_player->takeScreenshot(3);
    m_player->takeScreenshot(3);
    m_player->setSerene(false);
    // The second harmony event has 2 as both new and old value, and serene is raised although it
    // was false already.
    EXPECT_EQ(events(),
        "onHarmonyChange 2 0,onHarmonyChange 2 2,onTakeScreenshot 3,onTakeScreenshot 3,onSereneChange false false");
}

TEST_F(LocalPlayerTest, SkillsAndSlotsOutOfRangeAreLoggedAndChangeNothing)
{
    m_player->setSkill(17, 10, 0);
    m_player->setBaseSkill(200, 10);
    m_player->setInventoryItem(16, item(Sword));
    EXPECT_EQ(m_log.count("invalid skill"), 2);
    EXPECT_EQ(m_log.count("invalid slot"), 1);
    EXPECT_EQ(events(), "");
    // The getters take the same bad indexes and answer 0 and null.
    EXPECT_EQ(m_player->getSkillLevel(17), 0);
    EXPECT_EQ(m_player->getInventoryItem(16), nullptr);
}

TEST_F(LocalPlayerTest, BalancesRaiseOnTheGameAndAddUpToTheMoney)
{
    m_player->setResourceBalance(0, 100);
    m_player->setResourceBalance(0, 100);
    // Two equal calls leave one event, with the new balance, the old one and then the type.
    EXPECT_EQ(events(), "onResourcesBalanceChange 100 0 0");
    m_player->setResourceBalance(0, 1000);
    m_player->setResourceBalance(1, 250);
    EXPECT_EQ(events(), "onResourcesBalanceChange 1000 100 0,onResourcesBalanceChange 250 0 1");
    run("assert(P:getTotalMoney() == 1250) assert(P:getResourceBalance(1) == 250) assert(P:getResourceBalance(9) == "
        "0)");
}

TEST_F(LocalPlayerTest, TheLevelPercentComesInHundredthsWithItsFeature)
{
    m_player->setLevel(8, 5000);
    // The level was set before the feature is enabled, so the division happens on reading: the
    // stored 5000 comes back whole at first, then as 5000 / 100 = 50.
    EXPECT_EQ(m_player->getLevelPercent(), 5000);
    g_gameFeatures.enableFeature(Qrv::GameLevelPercentHundredths);
    EXPECT_EQ(m_player->getLevelPercent(), 50);
    run("assert(P:getLevelPercent() == 50)");
}

TEST_F(LocalPlayerTest, InventoryCountsPreferTheServersCountThenSumSlotsAndContainers)
{
    m_player->setInventoryItem(3, item(Coins, 40));
    m_player->setInventoryItem(5, item(Sword));
    m_player->setInventoryItem(6, item(Sword, 1, 2));
    m_containers.items = { item(Coins, 25), item(Sword), item(Coins, 7, 1) };

    // Id and tier must both match. Coins of tier 0 are 40 in slot 3 plus 25 in a container; the 7
    // of tier 1 stay out. Swords of tier 0 are the one in slot 5 and the one in a container.
    EXPECT_EQ(m_player->getInventoryCount(Coins, 0), 65u);
    EXPECT_EQ(m_player->getInventoryCount(Sword, 0), 2u);
    EXPECT_EQ(m_player->getInventoryCount(Sword, 2), 1u);
    EXPECT_EQ(m_player->getInventoryCount(0, 0), 0u);
    EXPECT_TRUE(m_player->hasEquippedItemId(Sword, 2));
    EXPECT_FALSE(m_player->hasEquippedItemId(Sword, 1));
    // Id 0 matches nothing, even with slots left empty.
    EXPECT_FALSE(m_player->hasEquippedItemId(0, 0));

    // A listed id answers the server's count whatever the slots and containers hold.
    m_player->setInventoryCounts({ { { Coins, 0 }, 3 } });
    EXPECT_EQ(m_player->getInventoryCount(Coins, 0), 3u);
    // The server's list is keyed by id and tier together. Tier 1 is not in it, so this count still
    // comes from the container.
    EXPECT_EQ(m_player->getInventoryCount(Coins, 1), 7u);
    run("assert(P:getInventoryCount(103, 0) == 3) assert(P:getInventoryItem(3):getCount() == 40)");
}

TEST_F(LocalPlayerTest, AnInventoryChangeIsRaisedOnceWithTheItemBefore)
{
    const ItemPtr sword = item(Sword);
    m_player->setInventoryItem(5, sword);
    m_player->setInventoryItem(5, sword);
    m_player->setInventoryItem(5, nullptr);
    // Setting the same sword twice raises one event. The arguments are the slot, the new item and
    // the one before.
    EXPECT_EQ(events(), "onInventoryChange 5 item106 nil,onInventoryChange 5 nil item106");
}

TEST_F(LocalPlayerTest, SightCoversTheAwareRangeOnTheOwnFloorOnly)
{
    const WalkingMap map; // aware range 9 left, 7 top
    struct Case
    {
        Position position;
        bool seen;
    };
    // Seen squares end one short of the aware range: 8 columns and 6 rows away still count, while
    // 9 to the right or 7 up do not.
    const Case cases[] = {
        { Position(100, 100, 7), true },
        { Position(108, 94, 7), true },
        { Position(92, 106, 7), true },
        { Position(109, 100, 7), false },
        { Position(100, 93, 7), false },
        { Position(100, 100, 6), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_player->hasSight(c.position), c.seen)
            << c.position.x << ":" << c.position.y << ":" << int(c.position.z);
    run("assert(P:hasSight({ x = 101, y = 100, z = 7 })) assert(not P:hasSight({ x = 100, y = 100, z = 6 }))");
}

TEST_F(LocalPlayerTest, ASpeedStateDuringAStepRetimesItAtOnce)
{
    m_player->setSpeed(220);
    m_player->setPosition(Position(101, 100, 7));
    m_player->walk(Position(100, 100, 7), Position(101, 100, 7));
    setMillis(350);
    m_player->setStates(0x20);
    // The step takes 700 ms, so at 350 ms half of its 32 pixels are walked. No poll comes between
    // the clock change and this check, so setStates itself has to bring the walk up to date.
    EXPECT_EQ(m_player->getWalkedPixels(), 16);
    // Followed by the camera, its step is 10 ms longer for the step the server has yet to confirm.
    m_player->setCameraFollowing(true);
    EXPECT_EQ(m_player->getStepDuration(), 710);
    // Creature and Thing methods answer through Player.
    run("assert(P:isWalking()) assert(P:getId() == 1) assert(P:isLocalPlayer())");
}

} // namespace
