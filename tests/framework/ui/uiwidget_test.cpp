// The widget object, its tree and its geometry: ids and sources, properties, destruction order and
// callbacks, child order with the index states after one poll, locks, lookups, the rect with its
// limits and its one notification per dispatcher cycle, moves and the anchor hooks.
#include <vector>

#include <thread>

#include <framework/core/logicthread.h>
#include <framework/core/threadrole.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/ui/uianchorlayout.h>

#include "testsupport.h"
#include "uifixture.h"

namespace {

using WidgetTest = UITest;

// Built before the statistics in link order, so destroyed after them unless they outlive every
// other global.
UIWidgetPtr heldUntilExit;

std::vector<std::string> ids(const UIWidgetList& widgets)
{
    std::vector<std::string> result;
    for (const auto& widget : widgets)
        result.push_back(widget->getId());
    return result;
}

TEST_F(WidgetTest, IdsCountAcrossDestroyedWidgetsAndSourcesSkipRelays)
{
    // The counter runs over all widgets made so far, so the expected numbers start from its
    // current value. Destroying the first widget does not give its number back: the second gets
    // before + 2, not before + 1 again.
    const uint32_t before = UIWidget::getWidgetCounter();
    auto first = make();
    EXPECT_EQ(first->getId(), "widget" + std::to_string(before + 1));
    first->destroy();
    auto second = make();
    EXPECT_EQ(second->getId(), "widget" + std::to_string(before + 2));

    // A widget made through a relay library is reported at the relay's caller.
    writeFile("/modules/corelib/ui.lua", "function makeThroughRelay() return g_ui.createWidget('UIWidget') end\n");
    writeFile("/modules/game/panel.lua", "\n\nRELAYED = makeThroughRelay()\nDIRECT = g_ui.createWidget('UIWidget')\n");
    run("dofile('/modules/corelib/ui.lua') dofile('/modules/game/panel.lua')");
    const std::string relayed = eval("RELAYED:getSource()");
    const std::string direct = eval("DIRECT:getSource()");
    EXPECT_NE(relayed.find("panel.lua:3"), std::string::npos) << relayed;
    EXPECT_NE(direct.find("panel.lua:4"), std::string::npos) << direct;
}

TEST_F(WidgetTest, PropertyChangeFiresOnlyWhenAskedAndChanged)
{
    auto widget = make();
    expose("w", widget);
    run("CHANGES = {} function w:onPropertyChange(p, v, o) CHANGES[#CHANGES + 1] = p .. ':' .. tostring(v) .. ':' .. "
        "tostring(o) end");
    // Without the third argument the value changes silently. The next call turns true into false
    // with the callback asked for and fires once; the one after it repeats false and changes
    // nothing, so the list ends with one entry.
    widget->setProp(UIWidget::PropDraggable, true);
    widget->setProp(UIWidget::PropDraggable, false, true);
    widget->setProp(UIWidget::PropDraggable, false, true);
    EXPECT_EQ(eval("#CHANGES"), "1");
    EXPECT_EQ(eval("CHANGES[1]"), "512:false:true");
    EXPECT_FALSE(widget->isDraggable());
}

TEST_F(WidgetTest, DestructionRunsChildrenFirstAndFinishesPastAnEmptyCallback)
{
    auto parent = make();
    auto child = make(parent);
    expose("parent", parent);
    expose("child", child);
    run("ORDER = {} function parent:onDestroy() ORDER[#ORDER + 1] = 'parent' end "
        "function child:onDestroy() ORDER[#ORDER + 1] = 'child' end");
    std::vector<std::string> calls;
    child->addOnDestroyCallback("a", [&] { calls.push_back("child a"); });
    // The name 'a' is already taken, so this callback is not added: the first one stays and
    // 'second a' is missing from the calls below.
    child->addOnDestroyCallback("a", [&] { calls.push_back("second a"); });
    parent->addOnDestroyCallback("b", [&] { calls.push_back("parent b"); });
    // A null function must not end the destruction half way: the parent still has to be marked
    // destroyed and leave the root, with the name 'empty' in the log.
    parent->addOnDestroyCallback("empty", nullptr);

    parent->destroy();
    EXPECT_EQ(calls, std::vector<std::string>({ "child a", "parent b" }));
    EXPECT_EQ(eval("ORDER[1] .. ',' .. ORDER[2]"), "child,parent");
    EXPECT_TRUE(parent->isDestroyed() && child->isDestroyed());
    EXPECT_EQ(g_ui.getRootWidget()->getChildCount(), 0);
    EXPECT_TRUE(logged("empty destroy callback 'empty'"));

    // Both calls act on widgets that are already destroyed. The second destroy is answered with
    // one log message.
    child->removeOnDestroyCallback("a");
    parent->destroy();
    EXPECT_EQ(countLogged("Attempt to destroy widget '" + parent->getId() + "'"), 1u);
}

TEST_F(WidgetTest, IndexStatesFollowTheOrderAfterOnePoll)
{
    auto parent = make();
    auto a = make(parent);
    auto b = make(parent);
    auto c = make(parent);
    // The states are brought up to date by the poll, so each change of the order is followed by
    // one before they are read. Alternate marks odd positions counted from 1: a and c, at 1 and 3,
    // have it and b, at 2, does not.
    poll();
    EXPECT_TRUE(a->isFirst() && !a->isMiddle() && !a->isLast() && a->isAlternate());
    EXPECT_TRUE(!b->isFirst() && b->isMiddle() && !b->isLast() && !b->isAlternate());
    EXPECT_TRUE(c->isLast() && c->isAlternate());

    parent->reorderChildren({ c, b, a });
    poll();
    EXPECT_EQ(ids(parent->getChildren()), (std::vector { c->getId(), b->getId(), a->getId() }));
    EXPECT_EQ(c->getChildIndex(), 1);
    EXPECT_EQ(a->getChildIndex(), 3);
    EXPECT_TRUE(c->isFirst() && a->isLast());

    // With both neighbours gone a is first and last at once, and that does not make it middle. A
    // removed child reports index -1 and no parent.
    parent->removeChild(b);
    parent->removeChild(c);
    poll();
    EXPECT_TRUE(a->isFirst() && a->isLast() && !a->isMiddle());
    EXPECT_EQ(b->getChildIndex(), -1);
    EXPECT_EQ(b->getParent(), nullptr);
}

TEST_F(WidgetTest, ReorderingAcceptsOnlyAPermutationOfTheChildren)
{
    auto parent = make();
    auto a = make(parent);
    auto b = make(parent);
    auto stranger = make();
    // One list for each way to fail: too short, a widget of another parent, a child named twice,
    // and a null entry. The last three have the right length, so comparing sizes alone would let
    // them through.
    const std::vector<UIWidgetVector> badLists { { a }, { a, stranger }, { a, a }, { a, nullptr } };
    for (const auto& list : badLists) {
        const size_t before = countLogged("Invalid parameter for reorderChildren");
        parent->reorderChildren(list);
        EXPECT_EQ(countLogged("Invalid parameter for reorderChildren"), before + 1);
        EXPECT_EQ(ids(parent->getChildren()), (std::vector { a->getId(), b->getId() }));
        EXPECT_EQ(stranger->getParent(), g_ui.getRootWidget());
    }
}

TEST_F(WidgetTest, LookupsByIndexPositionAndNearness)
{
    auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 100, 100));
    parent->setPadding(10);
    // The rects overlap: b covers (40, 40) to (59, 59) and a reaches (49, 49), so (48, 48) lies in
    // a, b and the hidden child. The later of the visible ones, b, is hit. (5, 5) lies in a too,
    // but within the parent's padding of 10.
    auto a = make(parent, Rect(0, 0, 50, 50));
    auto b = make(parent, Rect(40, 40, 20, 20));
    auto hidden = make(parent, Rect(45, 45, 10, 10));
    hidden->hide();

    // Indexes count from 1, and negative ones from the end: with three children -1 is the third
    // and -3 the first. 0 and the values past either end give null. Hidden children count here,
    // unlike in the lookup by position.
    const std::vector<std::pair<int, UIWidgetPtr>> byIndex { { 0, nullptr }, { 1, a }, { -1, hidden }, { 3, hidden },
        { 4, nullptr }, { -3, a }, { -4, nullptr } };
    for (const auto& [index, expected] : byIndex)
        EXPECT_EQ(parent->getChildByIndex(index), expected) << index;

    EXPECT_EQ(parent->getChildByPos(Point(48, 48)), b) << "hidden children are passed over";
    EXPECT_EQ(parent->getChildByPos(Point(5, 5)), nullptr) << "the padding takes no hits";
    EXPECT_EQ(parent->getChildByPos(Point(20, 20)), a);

    // a's centre is (24, 24) and b's (49, 49): equal distances from (36, 36) and (37, 37) differ.
    auto twin = make(parent, Rect(0, 0, 50, 50));
    EXPECT_EQ(parent->getNearestChild(Point(24, 24)), a) << "the earlier of two equally near children";
    EXPECT_EQ(parent->getNearestChild(Point(45, 45)), b);

    EXPECT_EQ(parent->getChildAfter(a), b);
    EXPECT_EQ(parent->getChildBefore(a), nullptr);
    EXPECT_EQ(parent->getChildAfter(make()), nullptr) << "a foreign widget has no neighbour here";
    EXPECT_EQ(twin->getNextWidget(), nullptr);
    EXPECT_EQ(a->getPrevWidget(), nullptr);
}

// A lookup by id gives the first holder. Removing b must leave that entry alone, since it belongs
// to a; removing a must find another child with the same id and hand the entry over.
TEST_F(WidgetTest, SharedIdsKeepTheirEntryWhenOneLeaves)
{
    auto parent = make();
    auto a = make(parent);
    auto b = make(parent);
    a->setId("twin");
    b->setId("twin");
    EXPECT_EQ(parent->getChildById("twin"), a);
    parent->removeChild(b);
    EXPECT_EQ(parent->getChildById("twin"), a);
    parent->addChild(b);
    parent->removeChild(a);
    EXPECT_EQ(parent->getChildById("twin"), b) << "the other holder of the id takes the entry";
    EXPECT_EQ(g_ui.getRootWidget()->recursiveGetChildById("twin"), b);
}

TEST_F(WidgetTest, CustomIdsAreLuaFieldsOfTheParent)
{
    auto parent = make();
    auto child = make(parent);
    expose("parent", parent);
    // The id is set after the child joined the parent, so the rename itself has to make the field
    // appear on the parent. The removal has to clear it, or scripts would keep reaching a child
    // that is gone.
    child->setId("okButton");
    EXPECT_EQ(eval("parent.okButton:getId()"), "okButton");
    parent->removeChild(child);
    EXPECT_EQ(eval("parent.okButton"), "nil");
}

TEST_F(WidgetTest, MovingToAnIndexChecksTheRange)
{
    auto parent = make();
    parent->setId("panel");
    auto a = make(parent);
    auto b = make(parent);
    a->setId("a");
    // Indexes run from 1 to the number of children. With two children 0 and 3 are the nearest
    // values outside, and each is logged with the ids of the child and the parent.
    for (const int index : { 0, 3 }) {
        parent->moveChildToIndex(a, index);
        EXPECT_TRUE(logged("moving a to index " + std::to_string(index) + " on panel")) << index;
    }
    const LogCapture log;
    parent->moveChildToIndex(a, 1);
    EXPECT_TRUE(log.messages().empty()) << "its own index is no error";
    parent->moveChildToIndex(a, 2);
    EXPECT_EQ(ids(parent->getChildren()), (std::vector { b->getId(), std::string("a") }));
    // b is first already, so a lower that did nothing would pass on its own; the raise before it
    // gives it something to undo.
    parent->raiseChild(b);
    parent->lowerChild(b);
    EXPECT_EQ(parent->getFirstChild(), b);
    parent->lowerChild(make());
    EXPECT_TRUE(logged("cannot find child"));
}

TEST_F(WidgetTest, LocksEnableOnlyTheHolderAndTellOnlyTheChanged)
{
    auto parent = make();
    auto a = make(parent);
    auto b = make(parent);
    auto c = make(parent);
    // c is disabled before the handlers exist and before the lock, so locking a changes b alone
    // and the event text holds nothing for c or for the holder.
    c->disable();
    expose("a", a);
    expose("b", b);
    expose("c", c);
    run("EVENTS = '' for _, w in ipairs({ a, b, c }) do function w:onEnabled(e) EVENTS = EVENTS .. self:getId() .. "
        "'=' .. tostring(e) .. ' ' end end");
    a->setId("a");
    b->setId("b");
    c->setId("c");

    parent->lockChild(a);
    EXPECT_EQ(eval("EVENTS"), "b=false ");
    EXPECT_TRUE(a->isEnabled() && b->isDisabled() && c->isDisabled());
    EXPECT_TRUE(parent->isChildLocked(a));
    EXPECT_EQ(parent->getFocusedChild(), a);

    run("EVENTS = ''");
    // Unlocking enables the other children again, c included, although c was disabled before the
    // lock: the earlier state is not brought back.
    parent->unlockChild(a);
    EXPECT_EQ(eval("EVENTS"), "b=true c=true ");
    EXPECT_TRUE(a->isEnabled() && b->isEnabled() && c->isEnabled());

    // Two locks: unlocking the newer hands the lock back to the older one.
    parent->lockChild(a);
    parent->lockChild(b);
    parent->unlockChild(b);
    EXPECT_TRUE(a->isEnabled() && b->isDisabled());
    parent->removeChild(a);
    EXPECT_FALSE(parent->isChildLocked(a));
    EXPECT_TRUE(b->isEnabled()) << "removing the holder unlocks the rest";
}

TEST_F(WidgetTest, FocusMovesBackWhenTheFocusedChildLeavesOrHides)
{
    auto parent = make();
    auto a = make(parent);
    auto b = make(parent);
    auto c = make(parent);
    parent->focusChild(c, Fw::MouseFocusReason);
    EXPECT_TRUE(c->isFocused());
    EXPECT_EQ(c->getLastFocusReason(), Fw::MouseFocusReason);
    c->hide();
    EXPECT_EQ(parent->getFocusedChild(), b);
    parent->removeChild(b);
    EXPECT_EQ(parent->getFocusedChild(), a);
    EXPECT_FALSE(b->isFocused());

    parent->focusChild(make(), Fw::ActiveFocusReason);
    EXPECT_TRUE(logged("Attempt to focus an unknown child in a UIWidget"));
    EXPECT_EQ(parent->getFocusedChild(), a);

    // Navigation skips disabled and hidden children and wraps only when asked.
    auto d = make(parent);
    auto e = make(parent);
    d->disable();
    // The children are now a, the hidden c, the disabled d and e, with the focus on a. Forward
    // goes past c and d to e, stays there without wrapping, and returns to a with it; backwards
    // from a wraps to e.
    parent->focusNextChild(Fw::KeyboardFocusReason, false);
    EXPECT_EQ(parent->getFocusedChild(), e);
    parent->focusNextChild(Fw::KeyboardFocusReason, false);
    EXPECT_EQ(parent->getFocusedChild(), e);
    parent->focusNextChild(Fw::KeyboardFocusReason, true);
    EXPECT_EQ(parent->getFocusedChild(), a);
    parent->focusPreviousChild(Fw::KeyboardFocusReason, true);
    EXPECT_EQ(parent->getFocusedChild(), e);
}

TEST_F(WidgetTest, GeometryReachesLuaOncePerCycle)
{
    auto widget = make(g_ui.getRootWidget(), Rect(10, 10, 100, 50));
    // Delivers what the first rect left pending before the handlers exist, so the log below holds
    // later changes alone.
    poll();
    expose("w", widget);
    run("LOG = '' function w:onWidthChange(n, o) LOG = LOG .. 'width ' .. n .. ' ' .. o .. ';' end "
        "function w:onHeightChange(n, o) LOG = LOG .. 'height ' .. n .. ' ' .. o .. ';' end "
        "function w:onResize(o, n) LOG = LOG .. 'resize ' .. o.x .. ' ' .. n.x .. ';' end");

    EXPECT_FALSE(widget->setRect(widget->getRect()));
    widget->resize(120, 50);
    // Two resizes in one cycle are reported as one step, 100 to 140, with 120 left out. The width
    // handler gets the new value first, the resize handler the old rect first. The height handler
    // is silent, as 50 did not change.
    widget->resize(140, 50);
    EXPECT_EQ(eval("LOG"), "") << "nothing reaches Lua before the poll";
    poll();
    EXPECT_EQ(eval("LOG"), "width 140 100;resize 10 10;");

    run("LOG = ''");
    widget->resize(160, 50);
    widget->resize(140, 50);
    poll();
    EXPECT_EQ(eval("LOG"), "") << "a change and its reversal in one cycle";

    widget->move(30, 10);
    EXPECT_EQ(widget->getRect(), Rect(30, 10, 140, 50)) << "a move shows at once";
    widget->move(40, 10);
    poll();
    EXPECT_EQ(eval("LOG"), "resize 10 40;") << "a pure move reports no size change";
    EXPECT_EQ(widget->getRect(), Rect(40, 10, 140, 50));
}

TEST_F(WidgetTest, SizeLimitsApplyAtOnce)
{
    auto widget = make(g_ui.getRootWidget(), Rect(5, 5, 80, 20));
    widget->setMinWidth(50);
    // The width asked for, 10, is raised to 50. setMaxSize then cuts the current height from 20 to
    // 10 without another resize, while the width of 50 fits below 60.
    widget->resize(10, 20);
    EXPECT_EQ(widget->getRect(), Rect(5, 5, 50, 20));
    widget->setMaxSize(Size(60, 10));
    EXPECT_EQ(widget->getRect(), Rect(5, 5, 50, 10));
    widget->setMinHeight(-1);
    // The width is cut from 200 to 60. A minimum height of -1 does not let a negative height
    // through: -5 becomes 0.
    widget->resize(200, -5);
    EXPECT_EQ(widget->getRect(), Rect(5, 5, 60, 0));
}

TEST_F(WidgetTest, RectsOfTheBoxAndBindingToTheParent)
{
    auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 220, 100));
    parent->setPadding(10);
    EXPECT_EQ(parent->getChildrenRect(), parent->getPaddingRect()) << "no visible children";
    // The padding rect is (10, 10, 200, 80). A child 300 wide cannot fit, so its left edge goes to
    // 10, and its y of 20 stays.
    auto wide = make(parent, Rect(50, 20, 300, 30));
    wide->bindRectToParent();
    EXPECT_EQ(wide->getRect(), Rect(10, 20, 300, 30)) << "too wide: aligned to the padding's left edge";
    // The right edge at 209 is the last column inside the padding, so x stays. The bottom at 99 is
    // ten rows past 89, which moves y from 80 to 70.
    auto child = make(parent, Rect(190, 80, 20, 20));
    child->bindRectToParent();
    EXPECT_EQ(child->getRect(), Rect(190, 70, 20, 20));
    child->setMargin(5);
    EXPECT_EQ(child->getMarginRect(), Rect(185, 65, 30, 30));
    wide->hide();
    // The corner is that of the child's margin rect, while the size is the padding rect's 200 by
    // 80 and not the child's 30 by 30.
    EXPECT_EQ(parent->getChildrenRect(), Rect(185, 65, 200, 80));
}

TEST_F(WidgetTest, AnchorHooksNeedTheParentsAnchorLayout)
{
    auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 200, 100));
    auto child = make(parent, Rect(0, 0, 20, 10));
    child->setId("child");
    child->fill("parent");
    EXPECT_EQ(countLogged("cannot add anchors to widget 'child': the parent doesn't use anchors layout"), 1u);
    EXPECT_EQ(errorOf([&] { parent->setLayout(nullptr); }), "attempt to set a nil layout to a widget");

    parent->setLayout(std::make_shared<UIAnchorLayout>(parent));
    // The centring shows without a poll: (200 - 20) / 2 is 90 and (100 - 10) / 2 is 45.
    child->centerIn("parent");
    EXPECT_EQ(child->getRect(), Rect(90, 45, 20, 10));
    EXPECT_TRUE(child->isAnchored());
    EXPECT_EQ(child->getAnchors(), (std::vector { Fw::AnchorHorizontalCenter, Fw::AnchorVerticalCenter }));
    child->removeAnchor(Fw::AnchorTop);
    EXPECT_EQ(child->getAnchors().size(), 2u) << "an edge without an anchor gets none";
    child->removeAnchor(Fw::AnchorVerticalCenter);
    EXPECT_EQ(child->getAnchorType(Fw::AnchorVerticalCenter), Fw::AnchorNone);
    child->breakAnchors();
    EXPECT_FALSE(child->isAnchored());
}

TEST_F(WidgetTest, OnlyTheLogicThreadChangesWidgets)
{
    EXPECT_TRUE(ThreadRole::mayChangeLogicState());
    {
        const ThreadRole::FrameWorker worker;
        EXPECT_TRUE(ThreadRole::isFrameWorker());
        EXPECT_FALSE(ThreadRole::mayChangeLogicState());
    }
    EXPECT_TRUE(ThreadRole::mayChangeLogicState());
    LogicThread::claim();
    // Starts as true so that a thread that never stored its answer fails the check. The join comes
    // before the value is read, which keeps the two threads from touching it at once.
    bool elsewhere = true;
    std::thread([&] { elsewhere = ThreadRole::mayChangeLogicState(); }).join();
    EXPECT_TRUE(ThreadRole::mayChangeLogicState());
    LogicThread::release();
    EXPECT_FALSE(elsewhere);

    if (!ThreadRole::checksEnabled)
        GTEST_SKIP() << "this build does not check threads";
    auto widget = make();
    // This style starts the test binary anew for each death test instead of going on in a forked
    // copy, which matters in a process that has run other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A frame worker that builds the interface's frame must not change the tree it draws.
    EXPECT_DEATH(
        {
            const ThreadRole::FrameWorker worker;
            widget->setId("moved");
        },
        "UIWidget::setId changed outside the logic thread \\(by a frame worker\\)");
    EXPECT_DEATH(
        {
            const ThreadRole::FrameWorker worker;
            widget->addChild(make());
        },
        "UIWidget::insertChild changed outside the logic thread");
}

} // namespace

TEST(WidgetExitTest, AWidgetThatAGlobalHoldsUntilExitIsDestroyedCleanly)
{
    // The address sanitizer turns a report to statistics already torn down into a failed exit. The
    // child starts afresh, so the exit joins the worker threads it really has.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The global is set in the child process alone. std::exit runs the destructors of globals
    // there, so the widget is released during the exit, and a status other than 0 fails the test.
    EXPECT_EXIT(
        {
            heldUntilExit = std::make_shared<UIWidget>();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
