// Creatures: setters that raise their Lua event only on a change, the health colours, the speed
// formula, a removal and a placement within one dispatcher pass played as a step, squares, outfits
// and transform effects, and the classes scripts see.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <client/core/gamefeatures.h>
#include <client/core/luavaluecasts.h>
#include <client/objects/attachedeffect.h>
#include <client/objects/creature.h>
#include <client/objects/localplayer.h>
#include <framework/luaengine/luavaluecasts.h>

#include "objectsfixture.h"

using namespace objectstest;

namespace {

// The game session's side, as far as creatures see it: which creatures left for good.
class RecordingTargets : public CreatureTargets
{
public:
    // Keeps the id and not the creature: a stored pointer would hold the creature alive and spoil
    // the test that waits for its last reference to go.
    void onCreatureGone(const CreaturePtr& creature) override { gone.push_back(creature->getId()); }
    std::vector<uint32_t> gone;
};

// Swaps two pieces of global state for the length of a test, the feature set and the receiver of
// departures, so that tests can alter them freely.
class CreatureTest : public ObjectsTest
{
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        // A copy of the whole feature set, so a test may change features and formula parameters
        // without undoing them itself.
        m_features = g_gameFeatures;
        m_sessionTargets = Creature::getTargets();
        Creature::setTargets(&m_targets);
    }
    void TearDown() override
    {
        // The receiver is a member of this fixture and dies with it, so the earlier pointer has to
        // be back in place before the test object goes.
        Creature::setTargets(m_sessionTargets);
        g_gameFeatures = m_features;
        run("C = nil EVENTS = nil collectgarbage()");
        ObjectsTest::TearDown();
    }

    // A creature that scripts see as C, whose events are written down as "name arg arg".
    template <class T = Creature> std::shared_ptr<T> watched(const uint32_t id = 7)
    {
        auto creature = std::make_shared<T>();
        creature->setId(id);
        // Passed as the base pointer whatever T is; the handlers below hang on this one script
        // object.
        push_luavalue(CreaturePtr(creature));
        g_lua.setGlobal("C");
        // Writes an event as its name and its arguments. A table with an x is a position,
        // "100:100:7", another table is an outfit, "look1/0", and the rest goes through tostring.
        // select('#') counts the arguments, so a nil or empty one still leaves its mark, as the
        // trailing blank in "onChangeName Rat " shows.
        run(R"lua(
EVENTS = {}
local function text(v)
  if type(v) ~= 'table' then return tostring(v) end
  if v.x then return v.x .. ':' .. v.y .. ':' .. v.z end
  return 'look' .. v.type .. '/' .. v.auxType
end
for _, name in ipairs({ 'onHealthPercentChange', 'onDeath', 'onSpeedChange', 'onBaseSpeedChange', 'onTypeChange',
                        'onIconChange', 'onSkullChange', 'onShieldChange', 'onEmblemChange', 'onIconsChange',
                        'onOutfitChange', 'onChangeName', 'onCovered', 'onAppear', 'onDisappear', 'onWalk',
                        'onCreate' }) do
  C[name] = function(self, ...)
    local parts = { name }
    for i = 1, select('#', ...) do parts[#parts + 1] = text(select(i, ...)) end
    EVENTS[#EVENTS + 1] = table.concat(parts, ' ')
  end
end
)lua");
        return creature;
    }

    // The events since the last call, in order.
    static std::string events()
    {
        // Reading also empties the list, so a following call returns just what happened in
        // between, and a bare call discards what a test does not care about.
        run("R = table.concat(EVENTS, ',') EVENTS = {}");
        g_lua.getGlobal("R");
        return g_lua.popString();
    }

    // A look of the category the protocol gives it.
    static Outfit look(const uint16_t type, const uint16_t auxType = 0)
    {
        // The category follows the aux id: 0 makes a creature look, anything else an item look.
        // The outfit test also builds looks without one to see it filled in.
        Outfit outfit;
        outfit.setCategory(auxType == 0 ? ThingCategoryCreature : ThingCategoryItem);
        outfit.setId(type);
        outfit.setAuxId(auxType);
        return outfit;
    }

    RecordingTargets m_targets;
    // Whatever was installed before the test, possibly null, to be put back in TearDown.
    CreatureTargets* m_sessionTargets { nullptr };
    GameFeatures m_features;
};

TEST_F(CreatureTest, HealthPercentRaisesItsChangeThenDeathAndColoursTheInformation)
{
    // A new creature starts at 101, a value no percentage takes, so that even the first 100 counts
    // as a change. The event gives the new value, then the old.
    const CreaturePtr creature = watched();
    creature->setHealthPercent(100);
    EXPECT_EQ(events(), "onHealthPercentChange 100 101");
    EXPECT_EQ(creature->getInformationColor(), Color::from8bit(0x00, 0xBC, 0x00));
    creature->setHealthPercent(100);
    EXPECT_EQ(events(), "");

    // The rows sit on both edges of the bands: green from 93, then down to 61, 31, 9 and 4, and
    // the darkest red at 3 and below. 92 and 61 share a colour while 93 and 60 do not.
    const std::pair<uint8_t, uint32_t> colours[]
        = { { 93, 0x00BC00 }, { 92, 0x50A150 }, { 61, 0x50A150 }, { 60, 0xA1A100 }, { 31, 0xA1A100 }, { 30, 0xBF0A0A },
              { 9, 0xBF0A0A }, { 8, 0x910F0F }, { 4, 0x910F0F }, { 3, 0x850C0C } };
    for (const auto& [percent, rgb] : colours) {
        creature->setHealthPercent(percent);
        // Splits the number into its three bytes: 0x50A150 gives red 0x50, green 0xA1 and blue
        // 0x50.
        EXPECT_EQ(creature->getInformationColor(), Color::from8bit(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF))
            << int(percent);
    }
    // Drops the events of the colour loop, which ended at 3; that is the old value in the next
    // expectation.
    events();
    creature->setHealthPercent(0);
    EXPECT_EQ(events(), "onHealthPercentChange 0 3,onDeath");
    EXPECT_TRUE(creature->isDead());
    // A second 0 is no change, so death is not told twice.
    creature->setHealthPercent(0);
    EXPECT_EQ(events(), "");
}

TEST_F(CreatureTest, SettersRaiseTheirEventOnlyWhenTheValueChanges)
{
    const CreaturePtr creature = watched();
    struct Case
    {
        std::function<void(Creature&)> set;
        const char* event;
    };
    // The second argument, where there is one, is the value before, which also shows the initial
    // ones: speed 0 and an empty name. The mana percentage raises nothing; its value is checked
    // after the loop.
    const Case cases[] = {
        { [](Creature& c) { c.setSpeed(220); }, "onSpeedChange 220 0" },
        { [](Creature& c) { c.setBaseSpeed(150); }, "onBaseSpeedChange 150 0" },
        { [](Creature& c) { c.setType(255); }, "" }, // the initial type
        { [](Creature& c) { c.setType(2); }, "onTypeChange 2" },
        { [](Creature& c) { c.setIcon(3); }, "onIconChange 3" },
        { [](Creature& c) { c.setSkull(4); }, "onSkullChange 4" },
        { [](Creature& c) { c.setShield(5); }, "onShieldChange 5" },
        { [](Creature& c) { c.setEmblem(1); }, "onEmblemChange 1" },
        { [](Creature& c) { c.setName("Rat"); }, "onChangeName Rat " },
        { [](Creature& c) { c.setManaPercent(40); }, "" },
    };
    for (const Case& c : cases) {
        c.set(*creature);
        EXPECT_EQ(events(), c.event);
        // Setting the same value again must stay silent, since scripts would otherwise react to
        // updates that change nothing.
        c.set(*creature);
        EXPECT_EQ(events(), "") << c.event;
    }
    EXPECT_EQ(creature->getManaPercent(), 40);
    EXPECT_EQ(creature->getName(), "Rat");

    // The icon list is replaced every time, and each entry is told.
    creature->setIcons({ { 1, 2, 300 }, { 4, 5, 6 } });
    // The entry was already in the list and is told again: two events from the first call and one
    // from this make three. There is no comparison with the list before.
    creature->setIcons({ { 1, 2, 300 } });
    EXPECT_EQ(events(), "onIconsChange 1 2 300,onIconsChange 4 5 6,onIconsChange 1 2 300");
    EXPECT_EQ(creature->getIcons(), (std::vector<CreatureIcon> { { 1, 2, 300 } }));
}

// A creature is drawn facing its direction whether it stepped there or turned: a diagonal shows the
// east or west column, and no direction at all keeps the column it had.
TEST_F(CreatureTest, ATurnedCreatureIsDrawnFacingItsDirection)
{
    const auto creature = std::make_shared<Creature>();
    // The order matters, as one creature goes through all rows. The last has no direction and
    // expects 3, the west column left by the north-west row before it.
    const std::pair<Qrv::Direction, int> cases[]
        = { { Qrv::East, 1 }, { Qrv::South, 2 }, { Qrv::West, 3 }, { Qrv::North, 0 }, { Qrv::NorthEast, 1 },
              { Qrv::SouthWest, 3 }, { Qrv::SouthEast, 1 }, { Qrv::NorthWest, 3 }, { Qrv::InvalidDirection, 3 } };
    for (const auto& [direction, column] : cases) {
        creature->setDirection(direction);
        EXPECT_EQ(creature->getDirection(), direction);
        EXPECT_EQ(creature->getPatternX(), column) << int(direction);
    }
}

// The expected numbers fit A * ln(speed + B) + C. For 220 that is 857.36 * ln(481.29) - 4795.01,
// about 500.4, hence 500; for a speed of 1 it comes to about -20 and is raised to 1. 0 stands for
// "no formula": the feature is off or a parameter is 0.
TEST_F(CreatureTest, TheSpeedFormulaNeedsItsFeatureAndAllThreeParameters)
{
    struct Case
    {
        bool feature;
        double c;
        uint16_t speed;
        uint16_t formula;
    };
    // A and B are those servers send; the speed is doubled in 16 bits first (40000 counts as 7232),
    // and the result is at least 1.
    const Case cases[] = { { false, -4795.01, 220, 0 }, { true, 0, 220, 0 }, { true, -4795.01, 220, 500 },
        { true, -4795.01, 40000, 2854 }, { true, -4795.01, 1, 1 } };
    for (const Case& c : cases) {
        const CreaturePtr creature = std::make_shared<Creature>();
        g_gameFeatures.setFeature(Qrv::GameNewSpeedLaw, c.feature);
        g_gameFeatures.setSpeedFormula(857.36, 261.29, c.c);
        creature->setSpeed(c.speed);
        EXPECT_EQ(creature->getFormulaSpeed(), c.formula) << c.speed << " " << c.feature << " " << c.c;
        // The plain speed stays as it was sent; the wrap and the bounds touch the formula's result
        // alone.
        EXPECT_EQ(creature->getSpeed(), c.speed);
    }
    // A server's parameters far out of range give the bounds.
    g_gameFeatures.setFeature(Qrv::GameNewSpeedLaw, true);
    // With A this large the result is tens of thousands of millions in either direction, far
    // beyond 16 bits. It has to be limited before it is narrowed, or an arbitrary remainder would
    // come out.
    for (const auto& [a, formula] : { std::pair { -1e10, 1 }, std::pair { 1e10, 65535 } }) {
        const CreaturePtr creature = std::make_shared<Creature>();
        g_gameFeatures.setSpeedFormula(a, 261.29, -4795.01);
        creature->setSpeed(220);
        EXPECT_EQ(creature->getFormulaSpeed(), formula) << a;
    }
}

// A removal is held back until the dispatcher's next pass. If a placement comes first, the
// creature compares its old and new squares: a neighbouring square on the same floor, with the
// walk announced, is a step, and any other change of place is told as a disappearance followed by
// an appearance.
TEST_F(CreatureTest, AMoveWithinOnePassIsAStepAndAJumpADisappearanceAndAnAppearance)
{
    const CreaturePtr creature = watched();
    creature->setPosition(Position(100, 100, 7));
    creature->onAppear();
    EXPECT_EQ(events(), "onAppear");
    EXPECT_FALSE(creature->isRemoved());

    struct Move
    {
        Position to;
        bool walkFlag;
        const char* events;
    };
    // Each row starts where the one before ended, the first at 100, 100, 7. A diagonal neighbour
    // is still one step: 101:100 to 102:101. A removal and placement on the same square cancel out
    // and tell nothing, even with the walk flag set.
    const Move moves[] = {
        { Position(101, 100, 7), true, "onWalk 100:100:7 101:100:7" },
        { Position(102, 101, 7), true, "onWalk 101:100:7 102:101:7" },
        { Position(103, 101, 7), false, "onDisappear,onAppear" }, // not told to walk
        { Position(105, 101, 7), true, "onDisappear,onAppear" }, // two squares
        { Position(105, 101, 6), true, "onDisappear,onAppear" }, // another floor
        { Position(105, 101, 6), true, "" }, // back where it was
    };
    int64_t now = 0;
    for (const Move& move : moves) {
        // Only starts the removal; nothing is raised until the placement or the next pass decides
        // what it was.
        creature->onDisappear();
        if (move.walkFlag)
            creature->walkOnNextAppear();
        creature->setPosition(move.to);
        creature->onAppear();
        // Read before the clock moves, so both halves of a jump must come from the placement
        // itself and not from the pending job.
        EXPECT_EQ(events(), move.events);
        // The pending disappearance was called off by the placement.
        pollAt(now += 10);
        EXPECT_EQ(events(), "");
        EXPECT_FALSE(creature->isRemoved());
    }
    // A jump tells scripts of a disappearance, but the session must not take it for a departure.
    EXPECT_TRUE(m_targets.gone.empty());
}

TEST_F(CreatureTest, ARemovalNotFollowedByAPlacementDisappearsAtTheNextPass)
{
    const CreaturePtr creature = watched(42);
    creature->setPosition(Position(100, 100, 7));
    creature->onAppear();
    events();
    // No placement follows this time, so the pending job runs its course: silence now, then the
    // event, the cleared positions and the notice to the session in the next pass.
    creature->onDisappear();
    EXPECT_EQ(events(), "");
    pollAt(0);
    EXPECT_EQ(events(), "onDisappear");
    EXPECT_TRUE(creature->isRemoved());
    EXPECT_EQ(creature->getPosition(), Position());
    EXPECT_EQ(creature->getOldPosition(), Position());
    EXPECT_EQ(m_targets.gone, std::vector<uint32_t> { 42 });
    // The job ran once; a further pass must not report the same departure again.
    pollAt(10);
    EXPECT_EQ(events(), "");

    // Placed again later it simply appears.
    creature->setPosition(Position(300, 300, 7));
    creature->onAppear();
    EXPECT_EQ(events(), "onAppear");

    // The local player keeps its position; the pending job holds a creature nobody else does.
    auto player = std::make_shared<LocalPlayer>();
    player->setPosition(Position(10, 10, 7));
    player->onAppear();
    player->onDisappear();
    const std::weak_ptr<LocalPlayer> weak = player;
    // Gives up the last reference the test holds. The creature has to survive until the pending
    // pass, so the job must own it rather than merely point at it.
    player.reset();
    // An assertion that stops the test, because the next line dereferences what lock() returns.
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock()->getPosition(), Position(10, 10, 7));
    pollAt(20);
    // What scripts were handed as the player goes with the collector.
    run("collectgarbage()");
    EXPECT_TRUE(weak.expired());
    // The creature with id 42 and the player: keeping its position does not exempt the player from
    // being reported as gone.
    EXPECT_EQ(m_targets.gone.size(), 2u);
}

TEST_F(CreatureTest, SquaresWalkAnimationReasonsAndCover)
{
    const CreaturePtr creature = watched();
    // Palette indexes end at 215, as 6 * 6 * 6 is 216, so this square is visible yet transparent.
    // It lasts 1000 on the test clock: still there at 999, gone at 1000.
    creature->addTimedSquare(216);
    EXPECT_TRUE(creature->isTimedSquareVisible());
    EXPECT_EQ(creature->getTimedSquareColor().rgba(), 0u) << "transparent";
    pollAt(999);
    EXPECT_TRUE(creature->isTimedSquareVisible());
    pollAt(1000);
    EXPECT_FALSE(creature->isTimedSquareVisible());

    // An index is read as three digits in base 6 for red, green and blue, each worth 51. 43 is 36
    // + 6 + 1, so 51 for all three; 215 is 5, 5, 5 and gives white. Index 0 gives the same colour
    // as 1, and 255 lies outside and is transparent.
    const std::pair<uint8_t, Color> colours[]
        = { { 0, Color::from8bit(0, 0, 51) }, { 1, Color::from8bit(0, 0, 51) }, { 43, Color::from8bit(51, 51, 51) },
              { 215, Color::from8bit(255, 255, 255) }, { 255, Color(0.0f, 0.0f, 0.0f, 0.0f) } };
    for (const auto& [index, colour] : colours)
        EXPECT_EQ(Creature::colorFromIndex(index), colour) << int(index);

    creature->showStaticSquare(Color::red);
    EXPECT_TRUE(creature->isStaticSquareVisible());
    EXPECT_EQ(creature->getStaticSquareColor(), Color::red);
    creature->hideStaticSquare();
    EXPECT_FALSE(creature->isStaticSquareVisible());

    // The reasons against the animation are counted, and the count stops at 0. If this early
    // release took it to -1, the next reason would bring it just to 0 and the animation would go
    // on.
    creature->setDisableWalkAnimation(false);
    EXPECT_FALSE(creature->isDisabledWalkAnimation());
    creature->setDisableWalkAnimation(true);
    EXPECT_TRUE(creature->isDisabledWalkAnimation());
    creature->setDisableWalkAnimation(true);
    creature->setDisableWalkAnimation(false);
    // Two reasons were set and one was taken back, which leaves 1.
    EXPECT_TRUE(creature->isDisabledWalkAnimation()) << "one reason is left";
    creature->setDisableWalkAnimation(false);
    EXPECT_FALSE(creature->isDisabledWalkAnimation());

    // The flag changes at once, but its event waits for the next pass and then carries the new and
    // the old value.
    creature->setCovered(true);
    EXPECT_TRUE(creature->isCovered());
    EXPECT_EQ(events(), "");
    pollAt(1010);
    EXPECT_EQ(events(), "onCovered true false");
}

TEST_F(CreatureTest, AnOutfitChangesOnlyToADifferentKnownLook)
{
    const CreaturePtr creature = watched();
    // A look without a category is a creature look without an aux id and an item look with one.
    Outfit plain;
    plain.setId(PlainOutfit);
    creature->setOutfit(plain);
    // The new look comes first in the event, then the one it replaces, here the empty look of a
    // new creature.
    EXPECT_EQ(events(), "onOutfitChange look1/0 look0/0");
    EXPECT_EQ(creature->getOutfit().getCategory(), ThingCategoryCreature);

    Outfit temporary = look(PlainOutfit);
    temporary.setTemporary(true);
    creature->setOutfit(temporary);
    // The temporary mark is not part of the comparison: the look is the same, so the call has no
    // effect and the mark is not taken over either.
    EXPECT_EQ(events(), "");
    EXPECT_FALSE(creature->getOutfit().isTemporary());

    // A look without a thing type is refused as a whole: one line in the log, no event, and the
    // outfit worn before stays.
    creature->setOutfit(look(50));
    EXPECT_EQ(events(), "");
    EXPECT_EQ(m_log.count("Creature::setOutfit - Invalid thing type for creature 7."), 1);
    EXPECT_EQ(creature->getOutfit().getId(), PlainOutfit);

    Outfit item;
    // Neither a category nor a look id is set; the aux id alone makes it an item look, and the
    // creature's thing type becomes that of the item.
    item.setAuxId(Gold);
    creature->setOutfit(item);
    EXPECT_EQ(events(), "onOutfitChange look0/3035 look1/0");
    EXPECT_EQ(creature->getOutfit().getCategory(), ThingCategoryItem);
    EXPECT_EQ(creature->getThingType()->getId(), Gold);

    // Mounted frames only where the type has them.
    Outfit mounted = look(MountableOutfit);
    mounted.setMount(PlainOutfit);
    // The second argument, false, turns the event off, though the look itself changes as usual.
    creature->setOutfit(mounted, false);
    EXPECT_EQ(events(), "");
    EXPECT_EQ(creature->getPatternZ(), 1);
    // The mount is still set, but this type has no mounted frames, so the pattern goes back to 0
    // instead of pointing at frames that do not exist.
    mounted.setId(PlainOutfit);
    creature->setOutfit(mounted, false);
    EXPECT_EQ(creature->getPatternZ(), 0);

    // With the wings, auras and effects feature those travel as attached effects instead.
    g_gameFeatures.enableFeature(Qrv::GameWingsAurasEffectsShader);
    Outfit winged = look(MountableOutfit);
    winged.setWing(3);
    winged.setAura(4);
    creature->setOutfit(winged);
    // The stored outfit has wing 3 and aura 4 cleared and its shader replaced by the default
    // outfit one.
    EXPECT_EQ(creature->getOutfit().getWing(), 0);
    EXPECT_EQ(creature->getOutfit().getAura(), 0);
    EXPECT_EQ(creature->getOutfit().getShader(), "Outfit - Default");
}

TEST_F(CreatureTest, ATransformEffectWearsItsLookUntilItIsDetached)
{
    const CreaturePtr creature = std::make_shared<Creature>();
    creature->setOutfit(look(PlainOutfit));
    const AttachedEffectPtr transform = AttachedEffect::create(MountableOutfit, ThingCategoryCreature);
    transform->setTransform(true);
    transform->setDisableWalkAnimation(true);
    creature->attachEffect(transform);
    // The ban on the animation takes hold with the attachment, while the look waits for a pass;
    // the two must not be expected together.
    EXPECT_TRUE(creature->isDisabledWalkAnimation());
    EXPECT_EQ(creature->getOutfit().getId(), PlainOutfit) << "the look changes at the next pass";
    pollAt(0);
    EXPECT_EQ(creature->getOutfit().getId(), MountableOutfit);
    // The mark tells a borrowed look from the creature's own, so that the borrowed one is not
    // saved as the look to return to.
    EXPECT_TRUE(creature->getOutfit().isTemporary());

    // A second transform while one is worn does not take the borrowed look as the one to go back to.
    const AttachedEffectPtr second = AttachedEffect::create(PlainOutfit, ThingCategoryCreature);
    second->setTransform(true);
    creature->attachEffect(second);
    pollAt(10);
    EXPECT_EQ(creature->getOutfit().getId(), MountableOutfit);
    // The second effect has nothing saved, because saving the look of the first would leave the
    // creature in it after both were gone.
    EXPECT_FALSE(second->getSavedOutfit().isValid());

    // Detaching acts at once, without a pass: the saved look returns as a permanent one and the
    // effect's reason against the animation is given back.
    creature->detachEffect(transform);
    EXPECT_EQ(creature->getOutfit().getId(), PlainOutfit);
    EXPECT_FALSE(creature->getOutfit().isTemporary());
    EXPECT_FALSE(creature->isDisabledWalkAnimation());
}

TEST_F(CreatureTest, ScriptsSeeEachKindAsItsOwnClass)
{
    // Held as base pointers on purpose: the class scripts see must come from the object itself and
    // not from the pointer's type.
    const CreaturePtr kinds[] = { std::make_shared<Creature>(), std::make_shared<Player>(), std::make_shared<Npc>(),
        std::make_shared<Monster>(), std::make_shared<LocalPlayer>() };
    for (size_t i = 0; i < std::size(kinds); ++i) {
        // Gives the kinds different health, 10 to 14, so a mix-up shows. Lua counts from 1, hence
        // 9 + i in the script: K1 has 10 on both sides.
        kinds[i]->setHealthPercent(static_cast<uint8_t>(10 + i));
        push_luavalue(kinds[i]);
        g_lua.setGlobal("K" + std::to_string(i + 1));
    }
    // A local player also answers as a player, but not the other way round. A fresh creature has
    // 101 health and is therefore neither dead nor at full health. Outfit parts are kept in 8
    // bits: legs 300 come back as 300 - 256 = 44. A colour given as text without an alpha reads
    // back with 255.
    run(R"lua(
local expected = {
  { K1, 'Creature', false, false, false }, { K2, 'Player', true, false, false }, { K3, 'Npc', false, true, false },
  { K4, 'Monster', false, false, true }, { K5, 'LocalPlayer', true, false, false },
}
for i, e in ipairs(expected) do
  local c = e[1]
  assert(c:getClassName() == e[2], c:getClassName())
  assert(c:isCreature() and c:isPlayer() == e[3] and c:isNpc() == e[4] and c:isMonster() == e[5], e[2])
  assert(c:getHealthPercent() == 9 + i, e[2])
end
assert(K5:isLocalPlayer() and not K2:isLocalPlayer())

local c = Creature.create()
assert(c:getClassName() == 'Creature' and c:isRemoved() and #c:getIcons() == 0)
assert(c:getHealthPercent() == 101 and c:getManaPercent() == 101 and c:getType() == 255 and c:getDirection() == 2)
assert(not c:isDead() and not c:isFullHealth() and c:canBeSeen() and not c:isInvisible())
c:setManaPercent(30) c:setVocation(4) c:setDirection(1) c:setTyping(true) c:setNameShader('glow')
assert(c:getManaPercent() == 30 and c:getVocation() == 4 and c:getDirection() == 1 and c:getTyping())
assert(c:getNameShader() == 'glow' and Creature.getNameShader(nil) == '')
c:setOutfit({ type = 1, head = 19, legs = 300 }, true)
local o = c:getOutfit()
assert(o.type == 1 and o.head == 19 and o.legs == 44 and o.auxType == 0, o.legs)
c:showStaticSquare('#ff0000')
local sq = c:getStaticSquareColor()
assert(c:isStaticSquareVisible() and sq.r == 255 and sq.g == 0 and sq.b == 0 and sq.a == 255)
)lua");
}

TEST_F(CreatureTest, IconsReachScriptsAsArrays)
{
    const CreaturePtr creature = watched();
    // An icon becomes an array of its three numbers in the order given here; the 300 shows that
    // the third is not cut to 8 bits.
    creature->setIcons({ { 1, 2, 300 }, { 4, 5, 6 } });
    run(R"lua(
local icons = C:getIcons()
assert(#icons == 2 and icons[1][1] == 1 and icons[1][2] == 2 and icons[1][3] == 300 and icons[2][3] == 6)
)lua");
}

TEST_F(CreatureTest, ABlinkingShieldTogglesWhileTheCreatureHasAShield)
{
    const thingstest::ScopedVfs vfs;
    const CreaturePtr creature = std::make_shared<Creature>();
    // The blinking goes on only while there is a shield, so one is set before the texture.
    creature->setShield(1);
    // A missing image leaves the creature without one, with the reason logged; the blinking runs
    // all the same.
    creature->setShieldTexture("/no-such-shield", true);
    EXPECT_FALSE(creature->getShieldTexture());
    EXPECT_EQ(m_log.count("Creature: unable to load image '/no-such-shield'"), 1);
    EXPECT_TRUE(creature->isShowingShieldTexture());
    // The toggle comes every 500, not a moment earlier: shown at 499, hidden at 500, shown again
    // at 1000.
    pollAt(499);
    EXPECT_TRUE(creature->isShowingShieldTexture());
    pollAt(500);
    EXPECT_FALSE(creature->isShowingShieldTexture());
    pollAt(1000);
    EXPECT_TRUE(creature->isShowingShieldTexture());
    // Taking the shield away does not cancel the toggle already scheduled. That one still runs at
    // 1500 and hides the texture, and it schedules no other.
    creature->setShield(0);
    pollAt(1500);
    EXPECT_FALSE(creature->isShowingShieldTexture()) << "the last toggle, then no more";
    pollAt(2500);
    EXPECT_FALSE(creature->isShowingShieldTexture());
    // A texture that does not blink is shown at once, even though the blinking before had ended on
    // hidden.
    creature->setShieldTexture("/no-such-shield", false);
    EXPECT_TRUE(creature->isShowingShieldTexture());
}

} // namespace
