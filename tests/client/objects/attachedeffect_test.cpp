// Attached effects: attach and detach with their Lua events on the main dispatcher, lifetimes,
// owners hidden, templates copied, directions, widgets pinned to one owner, the loop count over a
// magic effect's phases, the waves at small view scales and particle effects carried.
#include <gtest/gtest.h>

#include <client/objects/attachedeffect.h>
#include <client/objects/item.h>
#include <framework/graphics/particleeffect.h>
#include <framework/graphics/particleeffecttype.h>
#include <framework/graphics/particlemanager.h>
#include <framework/qvml/qvmldocument.h>
#include <framework/ui/uimanager.h>

#include <framework/ui/uiwidget.h>
#include <sstream>

#include "objectsfixture.h"

using namespace objectstest;

namespace {

class AttachedEffectTest : public ObjectsTest
{
protected:
    // Gives a new effect without an owner at each call. The scripts below make theirs with
    // category 2, the number of the effect category.
    static AttachedEffectPtr effect() { return AttachedEffect::create(FourPhaseEffect, ThingCategoryEffect); }
};

TEST_F(AttachedEffectTest, CreateRefusesThingsTheCategoryLacks)
{
    EXPECT_TRUE(effect());
    EXPECT_TRUE(AttachedEffect::create(PlainOutfit, ThingCategoryCreature));
    // Id 0, an effect id that was not loaded, an invalid category and an item id that was not
    // loaded: each must give null and log one line.
    const std::pair<uint16_t, ThingCategory> bad[] = { { 0, ThingCategoryEffect }, { 2, ThingCategoryEffect },
        { 1, ThingInvalidCategory }, { 5000, ThingCategoryItem } };
    for (const auto& [id, category] : bad)
        EXPECT_FALSE(AttachedEffect::create(id, category)) << id;
    EXPECT_EQ(m_log.count("AttachedEffectManager::getInstance(2, 2): invalid thing with id or category."), 1);
    // The count matches parts of a line, so this one covers all four refusals, including the one
    // matched in full above.
    EXPECT_EQ(m_log.count("invalid thing with id or category."), 4);
}

TEST_F(AttachedEffectTest, OnAttachComesAtTheNextPollAndOnDetachDuringTheCall)
{
    // ITEM, EFFECT and EVENTS are globals because the next script, run after the poll, goes on
    // with them.
    run(R"lua(
EVENTS = {}
ITEM = Item.create(106)
EFFECT = AttachedEffect.create(1, 2)
function EFFECT:onAttach(owner) EVENTS[#EVENTS + 1] = 'attach ' .. owner:getId() end
function EFFECT:onDetach(owner) EVENTS[#EVENTS + 1] = 'detach ' .. owner:getId() end
ITEM:attachEffect(EFFECT)
assert(#EVENTS == 0, 'onAttach waits for the poll')
assert(#ITEM:getAttachedEffects() == 1)
)lua");
    pollAt(0);
    // There is no poll between detachEffect and the check of EVENTS, so onDetach must have run
    // inside the call. A second detach finds nothing and returns false.
    run(R"lua(
assert(table.concat(EVENTS, ',') == 'attach 106', table.concat(EVENTS, ','))
assert(ITEM:detachEffect(EFFECT) == true)
assert(table.concat(EVENTS, ',') == 'attach 106,detach 106', table.concat(EVENTS, ','))
assert(ITEM:detachEffect(EFFECT) == false)
assert(#ITEM:getAttachedEffects() == 0)
)lua");
}

TEST_F(AttachedEffectTest, ADurationDetachesTheEffectWhenItEnds)
{
    // The duration is set before the effect is attached at time 0, so the end falls at exactly
    // 500: still attached at 499, gone at 500.
    run(R"lua(
DETACHED = 0
ITEM = Item.create(106)
local effect = AttachedEffect.create(1, 2)
effect:setDuration(500)
function effect:onDetach(owner) DETACHED = DETACHED + 1 end
ITEM:attachEffect(effect)
)lua");
    pollAt(499);
    run("assert(DETACHED == 0 and #ITEM:getAttachedEffects() == 1)");
    pollAt(500);
    run("assert(DETACHED == 1 and #ITEM:getAttachedEffects() == 0, DETACHED)");
}

TEST_F(AttachedEffectTest, OwnerStaysHiddenWhileAnyHidingEffectIsAttached)
{
    const ItemPtr item = Item::create(Sword);
    const AttachedEffectPtr first = effect();
    const AttachedEffectPtr second = effect();
    first->setHideOwner(true);
    second->setHideOwner(true);
    item->attachEffect(first);
    item->attachEffect(second);
    // Hiding must add up over the effects: two hide the owner, then one, then none. A plain flag
    // cleared by the first detach would fail the second check.
    EXPECT_TRUE(item->isOwnerHidden());
    EXPECT_TRUE(item->detachEffect(first));
    EXPECT_TRUE(item->isOwnerHidden());
    EXPECT_TRUE(item->detachEffect(second));
    EXPECT_FALSE(item->isOwnerHidden());
}

TEST_F(AttachedEffectTest, ClearingRaisesOnDetachUnlessToldNotTo)
{
    // The argument true clears silently. DETACHED is still 0 when the second round starts, so the
    // final 2 comes from the two effects cleared with false.
    run(R"lua(
DETACHED = 0
ITEM = Item.create(106)
for i = 1, 3 do
  local effect = AttachedEffect.create(1, 2)
  function effect:onDetach() DETACHED = DETACHED + 1 end
  ITEM:attachEffect(effect)
end
ITEM:clearAttachedEffects(true)
assert(DETACHED == 0 and #ITEM:getAttachedEffects() == 0)
for i = 1, 2 do
  local effect = AttachedEffect.create(1, 2)
  function effect:onDetach() DETACHED = DETACHED + 1 end
  ITEM:attachEffect(effect)
end
ITEM:clearAttachedEffects(false)
assert(DETACHED == 2, DETACHED)
)lua");
}

// A handler that detaches again, or clears its owner, finds the effect already gone.
TEST_F(AttachedEffectTest, HandlersThatDetachAgainEndTheirDetach)
{
    // Detaching the second effect runs its handler, whose clear removes the other two and runs
    // theirs: three calls in all. Each effect must leave the owner before its handler runs, or the
    // handlers would call each other without end.
    run(R"lua(
DETACHED = 0
ITEM = Item.create(106)
for i = 1, 3 do
  local effect = AttachedEffect.create(1, 2)
  function effect:onDetach(owner)
    DETACHED = DETACHED + 1
    assert(owner:detachEffect(self) == false)
    owner:clearAttachedEffects(false)
  end
  ITEM:attachEffect(effect)
end
assert(ITEM:detachEffect(ITEM:getAttachedEffects()[2]) == true)
assert(DETACHED == 3 and #ITEM:getAttachedEffects() == 0, DETACHED)
)lua");
}

TEST_F(AttachedEffectTest, TemporaryAndPermanentEffectsClearApart)
{
    const ItemPtr item = Item::create(Sword);
    std::vector<AttachedEffectPtr> effects;
    // Effects 1 and 3 are permanent, 0 and 2 temporary. Mixing them shows that clearing one kind
    // keeps the other in its attaching order.
    for (int i = 0; i < 4; ++i) {
        effects.push_back(effect());
        effects.back()->setPermanent(i % 2 == 1);
        item->attachEffect(effects.back());
    }
    item->clearTemporaryAttachedEffects();
    EXPECT_EQ(item->getAttachedEffects(), (std::vector { effects[1], effects[3] }));
    item->clearPermanentAttachedEffects();
    EXPECT_TRUE(item->getAttachedEffects().empty());
}

TEST_F(AttachedEffectTest, TemplatesGiveANewCopyEachTime)
{
    // A copy takes the template's values when it is made: speed 1.5 is passed on, while 0.5 set on
    // one copy does not reach the next. Registering does not check the thing, so template 9 with
    // the unknown id 40 fails only when a copy is asked for.
    run(R"lua(
local template = g_attachedEffects.registerByThing(7, 'glow', 1, 2)
assert(template and template:getId() == 7)
template:setSpeed(1.5)
assert(g_attachedEffects.registerByThing(7, 'again', 1, 2) == nil)
local a = g_attachedEffects.getById(7)
local b = g_attachedEffects.getById(7)
assert(a ~= b and a ~= template)
assert(a:getSpeed() == 1.5 and a:getThingId() == 1)
a:setSpeed(0.5)
assert(g_attachedEffects.getById(7):getSpeed() == 1.5)
assert(g_attachedEffects.getById(8) == nil)
g_attachedEffects.registerByThing(9, 'gone', 40, 2)
assert(g_attachedEffects.getById(9) == nil)
g_attachedEffects.remove(7)
assert(g_attachedEffects.getById(7) == nil)
)lua");
    // The three ways to get nil log different lines: an id taken twice, an id never registered and
    // a template whose thing does not exist.
    EXPECT_EQ(m_log.count("AttachedEffectManager::registerByThing(7, again): has already been registered."), 1);
    EXPECT_EQ(m_log.count("AttachedEffectManager::getById(8): not found."), 1);
    EXPECT_EQ(m_log.count("AttachedEffectManager::getById(9): invalid thing with id 40."), 1);
}

TEST_F(AttachedEffectTest, ScriptsSetLightsSizesAndPercents)
{
    // The values go in through the script binding and are read back in C++ below. Some lie outside
    // their range on purpose: intensity 300, opacity -2 and direction 9.
    run(R"lua(
E = AttachedEffect.create(1, 2)
E:setLight({ intensity = 300, color = 10 })
E:setSize({ width = 4, height = 5 })
E:setSpeed(0.5)
E:setOpacity(-2)
E:setDirOffset(9, -3, 4, true)
assert(E:getSpeed() == 0.5)
assert(not pcall(E.setLight, E, 5), 'a light is a table')
)lua");
    // getGlobal pushes the value and castValue leaves it there, so the pop is needed to keep the
    // Lua stack level.
    g_lua.getGlobal("E");
    const auto e = g_lua.castValue<AttachedEffectPtr>();
    g_lua.pop();
    ASSERT_TRUE(e);
    // Both fields are 8-bit: 300 keeps its low bits.
    EXPECT_EQ(e->getLight().intensity, 44);
    EXPECT_EQ(e->getLight().color, 10);
    EXPECT_EQ(e->getSize(), Size(4, 5));
    // Opacity -2 is raised to 0.
    EXPECT_FLOAT_EQ(e->getOpacity(), 0.0f);
    // Direction 9 is stored under 7, the last of the eight.
    EXPECT_EQ(e->getDirectionEntry(7).offset, Point(-3, 4));
    // The global would otherwise go on holding the effect after e is gone.
    run("E = nil");
}

TEST_F(AttachedEffectTest, ImageTemplatesNeedTheirFile)
{
    const thingstest::ScopedVfs vfs;
    // The content is no picture at all, so registering can only succeed if it looks for the file
    // without decoding it. The path is given without its extension; .png is added, as the message
    // for the missing file shows.
    std::ofstream(vfs.root() / "halo.png") << "not decoded until a copy is drawn";
    ASSERT_TRUE(g_attachedEffects.registerByImage(1, "halo", "/halo", true));
    EXPECT_EQ(g_attachedEffects.registerByImage(2, "none", "/missing", true), nullptr);
    EXPECT_EQ(m_log.count("AttachedEffectManager::registerByImage(2, none): Texture(/missing.png) not found."), 1);
}

TEST_F(AttachedEffectTest, DirectionsAndOffsetsStayWithinTheEightDirections)
{
    const AttachedEffectPtr e = effect();
    // Directions past the last one are held at 7 and not wrapped round: 9 becomes 7, where a
    // remainder by 8 would give 1.
    const std::pair<int, int> directions[] = { { 0, 0 }, { 3, 3 }, { 7, 7 }, { 8, 7 }, { 9, 7 }, { 255, 7 } };
    for (const auto& [given, stored] : directions) {
        e->setDirection(static_cast<uint8_t>(given));
        EXPECT_EQ(e->getDirection(), stored) << given;
    }
    e->setOffset(-4, 6);
    e->setDirOffset(2, 10, -10, true);
    // Direction 12 is held at 7 here too, so the offset is looked for in entry 7.
    e->setDirOffset(12, 1, 1, true);
    EXPECT_EQ(e->getDirectionEntry(0).offset, Point(-4, 6));
    EXPECT_EQ(e->getDirectionEntry(2).offset, Point(10, -10));
    EXPECT_TRUE(e->getDirectionEntry(2).onTop);
    EXPECT_EQ(e->getDirectionEntry(7).offset, Point(1, 1));
    // This clears the mark in the other directions as well, direction 2 among them. It has to come
    // before setOnTopByDir, or it would clear direction 5 again.
    e->setOnTop(false);
    e->setOnTopByDir(5, true);
    EXPECT_FALSE(e->getDirectionEntry(2).onTop);
    EXPECT_TRUE(e->getDirectionEntry(5).onTop);
}

TEST_F(AttachedEffectTest, AWidgetIsPinnedToOneOwnerOnly)
{
    // The interface must be up before the script creates a widget.
    g_ui.init();
    // Attaching to the same owner again returns true but raises no second event, while another
    // owner is refused until the first lets go. Destroying the widget detaches it and raises
    // onDetached like an ordinary detach.
    run(R"lua(
EVENTS = {}
FIRST = Item.create(106)
SECOND = Item.create(107)
WIDGET = UIWidget.create()
WIDGET:setId('label')
function WIDGET:onAttached(owner) EVENTS[#EVENTS + 1] = 'attached ' .. owner:getId() end
function WIDGET:onDetached(owner) EVENTS[#EVENTS + 1] = 'detached ' .. owner:getId() end
assert(FIRST:attachWidget(WIDGET) == true)
assert(FIRST:attachWidget(WIDGET) == true, 'the same owner again changes nothing')
assert(SECOND:attachWidget(WIDGET) == false)
assert(#FIRST:getAttachedWidgets() == 1 and #SECOND:getAttachedWidgets() == 0)
assert(FIRST:getAttachedWidgetById('label') == WIDGET)
assert(not WIDGET:isDraggable())
assert(table.concat(EVENTS, ',') == 'attached 106', table.concat(EVENTS, ','))
assert(FIRST:detachWidgetById('label') == true)
assert(SECOND:attachWidget(WIDGET) == true)
WIDGET:destroy()
assert(#SECOND:getAttachedWidgets() == 0, 'a destroyed widget leaves its owner')
assert(table.concat(EVENTS, ',') == 'attached 106,detached 106,attached 107,detached 107', table.concat(EVENTS, ','))
)lua");
    // Only the refused second owner logs; the repeat on the first owner does not.
    EXPECT_EQ(m_log.count("Failed to attach widget label, this widget is already attached to map."), 1);
    // The script lets go of the widget and its owners before the interface is shut down.
    run("FIRST, SECOND, WIDGET = nil, nil, nil");
    g_ui.terminate();
}

TEST_F(AttachedEffectTest, OneLoopOverAFourPhaseEffectEndsWhenItsPhaseReturnsToZero)
{
    const AttachedEffectPtr e = effect();
    e->setLoop(1);
    // Magic effects show a phase for the configured 75 ms at speed 1.
    const std::pair<int64_t, int> frames[] = { { 0, 0 }, { 75, 1 }, { 150, 2 }, { 225, 3 } };
    // At 75 ms a phase, 225 ms gives phase 3. The starting phase 0 does not count as a finished
    // loop, since no other phase came before it.
    for (const auto& [ms, phase] : frames) {
        setMillis(ms);
        ASSERT_EQ(e->getCurrentAnimationPhase(), phase) << ms;
        EXPECT_TRUE(e->advanceLoop(phase)) << ms;
    }
    // The last phase restarted the animation: phase 0 shows again.
    setMillis(260);
    // The query at 225 ms restarted the timer, so only 35 ms have passed and phase 0 shows.
    // Counted from the start, 260 ms would still give phase 3.
    const int phase = e->getCurrentAnimationPhase();
    ASSERT_EQ(phase, 0);
    EXPECT_FALSE(e->advanceLoop(phase));
    EXPECT_EQ(e->getLoop(), 0);
    // The spent count stays spent instead of running on into forever.
    for (const int later : { 1, 0, 1, 0 })
        EXPECT_FALSE(e->advanceLoop(later));
    EXPECT_EQ(e->getLoop(), 0);

    // An effect whose loop count was never set runs on, even past the step from phase 3 back to 0.
    const AttachedEffectPtr endless = effect();
    for (const int later : { 0, 1, 2, 3, 0, 1 })
        EXPECT_TRUE(endless->advanceLoop(later));
}

TEST_F(AttachedEffectTest, WavesStayDefinedAtTheSmallestViewScales)
{
    const AttachedEffectPtr e = effect();
    e->setBounce(2, 1, 100);
    ASSERT_TRUE(e->getBounce().isActive());
    // Height 1 at scale 0.25 or 0.125 truncates the period 2h to 0.
    for (const float scale : { 0.25f, 0.125f }) {
        // The time varies while the result must not: with no period left the wave stays at its
        // minimum, 2 x 0.25 = 0.5 at the first scale.
        for (const int64_t ms : { 0, 1, 7, 1000 }) {
            setMillis(ms);
            EXPECT_FLOAT_EQ(e->getBounce().value(scale), 2 * scale) << scale;
        }
    }
    // At scale 1 the triangle runs 0, 1, 2, 3, 4, 3, 2, 1 above the minimum over 8 ticks.
    setMillis(0);
    e->setPulse(0, 4, 100);
    // At speed 100 a tick is one millisecond. With height 4 the period is 8, so 5 gives 8 - 5 = 3
    // on the way down and 10 gives 10 - 8 = 2 on the next way up.
    const std::pair<int64_t, float> wave[] = { { 0, 0 }, { 1, 1 }, { 4, 4 }, { 5, 3 }, { 8, 0 }, { 10, 2 } };
    for (const auto& [ms, expected] : wave) {
        setMillis(ms);
        EXPECT_FLOAT_EQ(e->getPulse().value(1.0f), expected) << ms;
    }
    // Speed 0 leaves the wave inactive, whatever its height.
    e->setFade(0, 4, 0);
    EXPECT_FALSE(e->getFade().isActive());
}

TEST_F(AttachedEffectTest, OutfitAndMissileEffectsTurnWithTheirOwner)
{
    const ItemPtr item = Item::create(Sword);
    const AttachedEffectPtr outfit = AttachedEffect::create(PlainOutfit, ThingCategoryCreature);
    const AttachedEffectPtr missile = AttachedEffect::create(1, ThingCategoryMissile);
    const AttachedEffectPtr magic = effect();
    for (const auto& e : { outfit, missile, magic })
        item->attachEffect(e);
    // The owner hands its direction to every attached effect, but the magic effect must ignore it
    // and stay at 0.
    item->setAttachedEffectDirection(3);
    EXPECT_EQ(outfit->getDirection(), 3);
    EXPECT_EQ(missile->getDirection(), 3);
    EXPECT_EQ(magic->getDirection(), 0);
}

TEST_F(AttachedEffectTest, MovesSlideOverTheDuration)
{
    const AttachedEffectPtr e = effect();
    e->setDuration(1000);
    e->move({ 100, 100, 7 }, { 102, 99, 7 });
    // The offset is the distance in squares times 32: two east is 64, one north is -32.
    EXPECT_EQ(e->getMoveOffset(), Point(64, -32));
    setMillis(500);
    // Half of the 1000 ms has passed, so half of the way is done.
    EXPECT_EQ(e->getMoveProgress(1.0f), Point(32, -16));
    setMillis(5000);
    // Long after the end the progress stays at the full offset (64, -32). Scale 0.5 halves it,
    // which gives the same numbers as above by another route.
    EXPECT_EQ(e->getMoveProgress(0.5f), Point(32, -16));
}

} // namespace

namespace {

// Adds the types in the text to the global particle manager, where they stay after the call; the
// test that uses them shuts the manager down at its end.
void importParticleTypes(const std::string& text)
{
    std::istringstream in(text);
    g_particles.importParticles(QVMLDocument::parse(in, "attached.qvps", {}));
}

} // namespace

TEST_F(AttachedEffectTest, ParticleEffectsRunWhileAttachedAndEndWhenDetached)
{
    importParticleTypes("Effect\n  name: glow\n  System\nEffect\n  name: sparks\n  System\n");
    // Of the two glow effects only the first is detached by name, which leaves sparks and then
    // glow. The unknown name is logged and adds nothing.
    run(R"lua(
ITEM = Item.create(106)
ITEM:attachParticleEffect('glow')
ITEM:attachParticleEffect('sparks')
ITEM:attachParticleEffect('glow')
ITEM:attachParticleEffect('no such effect')
assert(ITEM:detachParticleEffectByName('glow') == true)
assert(ITEM:detachParticleEffectByName('missing') == false)
)lua");
    g_lua.getGlobal("ITEM");
    ItemPtr item = g_lua.castValue<ItemPtr>();
    g_lua.pop();
    ASSERT_TRUE(item);
    EXPECT_EQ(m_log.count("Unable to attach particle effect 'no such effect'"), 1);
    // Reads the item's list at each call, so the same lambda serves before and after the update.
    const auto names = [&] {
        std::string joined;
        for (const ParticleEffectPtr& e : item->getAttachedParticlesEffects())
            joined += (joined.empty() ? "" : ",") + e->getEffectType()->getName();
        return joined;
    };
    EXPECT_EQ(names(), "sparks,glow");
    // The manager counts the running effects: three were started and one was ended.
    EXPECT_EQ(g_particles.getEffects().size(), 2u);

    // A clone shares the running effects: the original ending them leaves the clone's running.
    ItemPtr copy = item->clone();
    item->updateAttachedParticlesEffect({ "glow", "glow", "halo", "glow" });
    EXPECT_EQ(names(), "glow,glow,glow");
    EXPECT_EQ(m_log.count("Unable to attach particle effect 'halo'"), 1);
    // The item keeps its glow and starts two more, which makes three. The sparks it dropped still
    // run for the copy, hence four.
    EXPECT_EQ(g_particles.getEffects().size(), 4u);
    EXPECT_EQ(copy->getAttachedParticlesEffects().size(), 2u);

    run("ITEM:clearAttachedParticlesEffect()");
    EXPECT_TRUE(item->getAttachedParticlesEffects().empty());
    // The item's two own glow effects end. The sparks and the first glow go on, because the copy
    // still holds them.
    EXPECT_EQ(g_particles.getEffects().size(), 2u);
    // Both the script's global and the C++ pointer hold the item. Forcing a collection makes Lua
    // let go now and not at some later time.
    run("ITEM = nil collectgarbage()");
    item.reset();
    EXPECT_EQ(g_particles.getEffects().size(), 2u);
    copy->attachParticleEffect("glow");
    EXPECT_EQ(g_particles.getEffects().size(), 3u);
    // The weak pointer proves that reset really destroyed the copy, so the empty manager below is
    // the work of its destruction.
    const std::weak_ptr<Item> gone = copy;
    copy.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(g_particles.getEffects().empty()) << "the last owner ends its effects";
    g_particles.terminate();
}
