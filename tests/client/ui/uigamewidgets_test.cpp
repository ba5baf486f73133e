// The widgets that show one game thing, as scripts and markup drive them: the item widget's texts
// and events, the creature widget's private creature, size and outfit, the effect and missile
// widgets' ids and directions, the sprite widget and the progress rectangle's fill.
#include <client/game/client.h>
#include <client/objects/item.h>
#include <client/things/thingtypemanager.h>
#include <client/ui/uicreature.h>
#include <client/ui/uieffect.h>
#include <client/ui/uiitem.h>
#include <client/ui/uimissile.h>
#include <client/ui/uiprogressrect.h>
#include <framework/core/clock.h>
#include <framework/qvml/qvmlexception.h>
#include <framework/qvml/qvmlnode.h>

#include "client/objects/objectsfixture.h"
#include "framework/ui/uiwidgetdrawfixture.h"

namespace {

// Runs scripts against widgets with generated things loaded. Lua handlers append to the global
// EVENTS table, which SetUp creates and events() drains, so a test can compare the exact order of
// callbacks.
class GameWidgetTest : public WidgetDrawTest
{
protected:
    void SetUp() override
    {
        WidgetDrawTest::SetUp();
        g_client.registerLuaFunctions();
        g_things.init();
        ASSERT_TRUE(thingstest::loadSpec(objectstest::datSpec()));
        run("EVENTS = {}");
    }
    void TearDown() override
    {
        // The root's children are destroyed and Lua's garbage collected while the things are still
        // loaded; g_things.terminate() and the base's teardown come after, in the reverse order of
        // SetUp.
        run("EVENTS = nil for _, child in ipairs(g_ui.getRootWidget():getChildren()) do child:destroy() end "
            "collectgarbage()");
        g_things.terminate();
        WidgetDrawTest::TearDown();
    }

    // Fetches a widget a script left in a Lua global. The cast gives null for an object of another
    // type, so callers assert the result before using it.
    template <typename T> static std::shared_ptr<T> global(const char* name)
    {
        g_lua.getGlobal(name);
        return std::dynamic_pointer_cast<T>(g_lua.popObject());
    }
    static std::string events()
    {
        // Joining and emptying happen in one script, so each call returns only what was recorded
        // since the last one.
        run("R = table.concat(EVENTS, ',') EVENTS = {}");
        g_lua.getGlobal("R");
        return g_lua.popString();
    }
};

TEST(ItemWidgetText, CountsAndDurationsReadAsTheirFormatsSay)
{
    // Thousands get a comma up to 9,999; from 10,000 the count is cut to whole thousands, not
    // rounded, so 25999 reads 25K.
    const std::pair<int, const char*> counts[] = { { 2, "2" }, { 999, "999" }, { 1000, "1,000" }, { 1500, "1,500" },
        { 9999, "9,999" }, { 10000, "10K" }, { 25999, "25K" }, { 65535, "65K" } };
    for (const auto& [count, text] : counts)
        EXPECT_EQ(UIItem::formatCount(count), text) << count;
    // Two units at most are shown, the second padded to two digits: 3661 seconds lose their last
    // second and read 1h01m. Hours do not roll over into days, so 90000 seconds are 25h00m.
    const std::pair<uint32_t, const char*> durations[] = { { 1, "1s" }, { 59, "59s" }, { 60, "1m00" }, { 61, "1m01" },
        { 3599, "59m59" }, { 3600, "1h00m" }, { 3661, "1h01m" }, { 90000, "25h00m" } };
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(UIItem::formatDuration(seconds), text) << seconds;
}

TEST_F(GameWidgetTest, ItemWidgetTellsEveryChangeAndShowsTheCountItsSettingsAllow)
{
    // Only A has a handler, and every setter called after it is defined reports once, even when
    // nothing visible changes. The local "held" keeps the item alive while the widget lets go of
    // it, so that the same item can be put back.
    run(R"lua(
A = UIItem.create()
B = UIItem.create()
assert(A ~= B and A:getParent() == nil and B:getParent() == nil, 'two parentless widgets')
assert(A:getItemId() == 0 and A:getItemCount() == 0 and A:getItem() == nil and A:isDraggable())
function A:onItemChange() EVENTS[#EVENTS + 1] = 'change ' .. self:getItemId() end
A:setItemCount(5)
A:setItemId(103)
A:setItemCount(1)
assert(A:getItemCount() == 1 and A:getItemCountOrSubType() == 1)
local held = A:getItem()
A:setItem(nil)
assert(A:getItem() == nil and A:getItemId() == 0)
A:setItem(held)
A:clearItem()
A:setItem(Item.create(106))
A:setItemCount(7)
assert(A:getItemCount() == 1, 'a sword is one whatever its count')
A:destroy() B:destroy()
)lua");
    // In order: the count set on an empty widget (0), the id, the count of 1, setItem(nil), the
    // held item put back, clearItem, the sword, and the count the sword ignores.
    EXPECT_EQ(events(), "change 0,change 103,change 103,change 0,change 103,change 0,change 106,change 106");

    const UIItemPtr item = std::make_shared<UIItem>();
    item->setItemId(objectstest::Coins);
    // A single coin shows no number, unless a display count asks for one.
    item->setItemCount(1);
    EXPECT_EQ(item->shownCount(), 0);
    item->setDisplayCount(1);
    EXPECT_EQ(item->shownCount(), 1);
    item->setItemCount(40);
    EXPECT_EQ(item->shownCount(), 1) << "a display count stands until the item changes";
    // Setting the same id again is enough to drop the display count, while the item's own count of
    // 40 is kept.
    item->setItemId(objectstest::Coins);
    EXPECT_EQ(item->shownCount(), 40);
    item->setShowCount(false);
    EXPECT_EQ(item->shownCount(), 0);
    // setItem(nil) keeps the id asked for last: the next item held is turned back to it at the draw.
    item->setItem(nullptr);
    EXPECT_EQ(item->getItemId(), 0);
    const ItemPtr sword = Item::create(objectstest::Sword);
    item->setItem(sword);
    // No draw has run since setItem, so the sword still tells its own id here.
    EXPECT_EQ(item->getItemId(), objectstest::Sword);
}

TEST_F(GameWidgetTest, ItemStyleKeysApplyInOrderAndABadValueStopsThere)
{
    run(R"lua(
W = g_ui.loadUIFromString([[
UIItem
  id: slot
  item-id: 103
  item-count: 25
  always-show-count: false
  virtual: true
  flip-direction: 2
]], g_ui.getRootWidget())
assert(W:getId() == 'slot', 'the base keys are applied too')
assert(W:getItemId() == 103 and W:getItemCount() == 25 and W:isVirtual() and W:getFlipDirection() == 2)
)lua");
    const UIItemPtr shown = global<UIItem>("W");
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isShowingCount());
    // The item holds 25, but with always-show-count off the widget reports 0, meaning no number.
    EXPECT_EQ(shown->shownCount(), 0);

    // "item-count: many" does not read: the id before it stays, the keys after it never come, and
    // the widget's base keys, read after its own, are not reached either.
    const UIItemPtr item = std::make_shared<UIItem>();
    const QVMLNodePtr style = QVMLNode::create("UIItem");
    // The first pair is spelled out because the list's element type is deduced from it; the bare
    // braces after it could not supply one. The order of the list is the order in which the keys
    // are applied.
    for (const auto& [key, value] :
        { std::pair { "item-id", "106" }, { "item-count", "many" }, { "virtual", "true" }, { "id", "late" } })
        style->addChild(QVMLNode::create(key, value));
    try {
        item->applyStyle(style);
        ADD_FAILURE() << "the bad value was taken";
    } catch (const QVMLException& e) {
        EXPECT_NE(std::string(e.what()).find("failed to cast node value 'many'"), std::string::npos) << e.what();
    }
    // Nothing is rolled back when a key fails: a style that throws leaves the widget with the keys
    // applied before it.
    EXPECT_EQ(item->getItemId(), objectstest::Sword);
    EXPECT_FALSE(item->isVirtual());
    EXPECT_NE(item->getId(), "late");
}

TEST_F(GameWidgetTest, CreatureWidgetMakesItsCreatureAndKeepsItsOutfit)
{
    // Direction 8 is what the widget answers without a creature. setCreatureSize resizes the
    // widget itself, from 5 x 5 to 64 x 64, and keeps its top-left corner. In the markup
    // outfit-direction comes before outfit-id, so it is stored first and takes effect once the
    // outfit makes the creature.
    run(R"lua(
C = UICreature.create()
assert(C:getDirection() == 8 and C:getCreature() == nil)
g_ui.getRootWidget():addChild(C)
C:setRect({ x = 10, y = 20, width = 5, height = 5 })
C:setCreatureSize(64)
local r = C:getRect()
assert(r.x == 10 and r.y == 20 and r.width == 64 and r.height == 64 and C:getCreatureSize() == 64)
S = g_ui.loadUIFromString([[
UICreature
  outfit-direction: 1
  outfit-id: 1
  outfit-head: 3
  creature-center: true
]], g_ui.getRootWidget())
S:setRect({ x = 0, y = 0, width = 32, height = 32 })
local creature = S:getCreature()
assert(creature, 'the outfit key makes a creature')
local outfit = creature:getOutfit()
assert(outfit.type == 1 and outfit.head == 3, outfit.type .. ' ' .. outfit.head)
assert(S:isCentered() and S:getDirection() == 1)
)lua");
    const UICreaturePtr styled = global<UICreature>("S");
    ASSERT_TRUE(styled && styled->getCreature());
    const CreaturePtr creature = styled->getCreature();

    // Dressed otherwise from elsewhere, the creature wears the widget's outfit again after a draw.
    Outfit other = creature->getOutfit();
    other.setHead(9);
    creature->setOutfit(other);
    EXPECT_EQ(creature->getOutfit().getHead(), 9);
    // The draw is what restores the outfit: until it runs the creature keeps head 9, afterwards it
    // has the widget's 3 again.
    drawFrame();
    EXPECT_EQ(creature->getOutfit().getHead(), 3);

    // "outfit-direction" alone only stores the direction; the next outfit turns the creature.
    run(R"lua(
S:setDirection(2)
S:applyStyle({ ['outfit-direction'] = 3 })
assert(S:getDirection() == 2, 'not turned yet')
S:setOutfit(S:getCreature():getOutfit())
assert(S:getDirection() == 3)
S:setCreature(nil)
assert(S:getCreature() == nil and S:getDirection() == 8)
)lua");
}

TEST_F(GameWidgetTest, EffectAndMissileWidgetsHoldTheirThingsAndDirections)
{
    // Unlike the creature widget's outfit-direction, a missile direction set while there is no
    // missile is dropped, not stored. Setting an id turns the missile to 2 even when the id is
    // unchanged, so a direction has to follow the id: D loses its 1, F keeps its 6. E and M have
    // no parent, so TearDown's loop over the root's children would not reach them and the script
    // destroys them itself.
    run(R"lua(
E = UIEffect.create()
assert(E:getEffectId() == 0 and E:isEffectVisible() and not E:isVirtual())
E:setEffectId(1)
assert(E:getEffectId() == 1 and E:getEffect() ~= nil)
E:setEffect(nil)
assert(E:getEffectId() == 0 and E:getEffect() == nil)
E:setEffectId(1)
E:clearEffect()
assert(E:getEffect() == nil)

M = UIMissile.create()
assert(M:getDirection() == 8 and M:getMissileId() == 0)
M:setDirection(1)
assert(M:getDirection() == 8, 'nothing to turn')
M:setMissileId(1)
assert(M:getMissileId() == 1 and M:getDirection() == 2, 'a new missile faces south')
M:setDirection(3)
assert(M:getDirection() == 3)
M:setMissileId(1)
assert(M:getDirection() == 2, 'each id faces south again')
M:setMissileId(0)
assert(M:getMissile() == nil)

D = g_ui.loadUIFromString([[
UIMissile
  direction: 1
  missile-id: 1
  missile-visible: false
]], g_ui.getRootWidget())
assert(D:getMissileId() == 1 and D:getDirection() == 2, 'a direction before the missile has no effect')
assert(not D:isMissileVisible())
F = g_ui.loadUIFromString([[
UIMissile
  missile-id: 1
  direction: 6
]], g_ui.getRootWidget())
assert(F:getDirection() == 6)
G = g_ui.loadUIFromString([[
UIEffect
  effect-id: 1
  effect-visible: false
  virtual: true
]], g_ui.getRootWidget())
assert(G:getEffectId() == 1 and not G:isEffectVisible() and G:isVirtual())
E:destroy() M:destroy()
)lua");
}

TEST_F(GameWidgetTest, ThingWidgetsPassTheirShaderToTheThing)
{
    const UIItemPtr item = std::make_shared<UIItem>();
    EXPECT_FALSE(item->hasShader());
    // The shader is named before there is an item, so the request has to wait in the widget until
    // setItemId provides one.
    item->setShader("no-such-shader");
    item->setItemId(objectstest::Sword);
    EXPECT_EQ(item->getShader(), nullptr) << "the widget's own shader is untouched";
    EXPECT_EQ(item->getShaderName(), "");
    const UIEffectPtr effect = std::make_shared<UIEffect>();
    EXPECT_FALSE(effect->hasShader());
}

TEST_F(GameWidgetTest, ProgressRectFillsClockwiseAndRunsOverItsDuration)
{
    const Rect rect(0, 0, 100, 100);
    // A quarter sweeps from twelve to three o'clock through the top-right corner.
    EXPECT_EQ(UIProgressRect::fillOutline(rect, 0, 25),
        (std::vector<Point> { Point(50, 50), Point(50, 0), Point(100, 0), Point(100, 50) }));
    // Seven points: the centre, the top middle, the four corners and the top middle again to close
    // the sweep.
    EXPECT_EQ(UIProgressRect::fillOutline(rect, 0, 100).size(), 7u);
    EXPECT_TRUE(UIProgressRect::fillOutline(rect, 30, 30).empty());
    // The arguments are start and end percent, with 0 at twelve o'clock. Half way is six o'clock,
    // (50, 100), and the outline goes on through the two left corners back to the top. The far
    // edges lie at 100, one past the rect's last pixel.
    EXPECT_EQ(UIProgressRect::fillOutline(rect, 50, 100),
        (std::vector<Point> { Point(50, 50), Point(50, 100), Point(0, 100), Point(0, 0), Point(50, 0) }));

    // The clock counts microseconds while the widget's duration is in milliseconds. It is set
    // before start() so that the elapsed time has a known origin.
    g_clock.set(1'000'000);
    run(R"lua(
P = UIProgressRect.create()
P:setPercent(140)
assert(P:getPercent() == 100)
P:setPercent(-3)
assert(P:getPercent() == 0)
P:setDuration(2000)
P:showTime(true)
P:start()
assert(P:getText() == '2s')
)lua");
    // Half a second later 500 of 2000 ms have passed, which is 25 percent.
    g_clock.set(1'000'000 + 500'000);
    run(R"lua(
assert(P:getTimeElapsed() == 500 and P:getPercent() == 25, P:getPercent())
P:stop()
)lua");
    // One more second passes after stop(). A rectangle still running would read 1500 ms and 75
    // percent; the stopped one must stay at 500 and 25.
    g_clock.set(1'000'000 + 1'500'000);
    run(R"lua(
assert(P:getTimeElapsed() == 500 and P:getPercent() == 25 and P:getDuration() == 2000)
P:setPercentReverse(true)
assert(P:isPercentReverse())
P:destroy()
)lua");
}

} // namespace
