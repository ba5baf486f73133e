// The widget and layout classes as scripts call them: what each accessor stores, clamps and
// answers, the layout kinds' tests through either entry, and calls on nil.
#include <string>

#include <gtest/gtest.h>

#include "../ui/uifixture.h"

namespace {

using WidgetLuaApiTest = UITest;

// Each chunk runs on a fresh widget w under the root, with children a, b and c.
struct AccessorCase
{
    // Shown with any failure of the case, so it should tell the cases apart.
    const char* name;
    // Lua text that uses the globals w, a, b and c and reports a failure through assert.
    const char* chunk;
};

// Order matters within several chunks. In the condition case the second false must not save the
// hidden display 0 over the remembered 3, or the following true would restore 0. A true with
// nothing hidden leaves display 1 alone. In the border case the common width comes first, so the
// left side still shows 1 after the other three are set. Child indexes start at 1, a missing
// argument asks for the widget's own place in its parent, and a widget that is no child gives -1.
const AccessorCase AccessorCases[] = {
    { "opacity is clamped",
        "w:setOpacity(-1) assert(w:getOpacity() == 0) w:setOpacity(2) assert(w:getOpacity() == 1)" },
    { "a condition restores the display it hid",
        "w:setDisplay(3) w:setConditionIf(false) assert(w:getDisplay() == 0)\n"
        "w:setConditionIf(false) w:setConditionIf(true) assert(w:getDisplay() == 3)\n"
        "w:setDisplay(1) w:setConditionIf(true) assert(w:getDisplay() == 1)" },
    { "child indexes",
        "assert(a:getChildIndex(nil) == 1 and c:getChildIndex() == 3 and w:getChildIndex(b) == 2)\n"
        "assert(w:getChildIndex(w) == -1 and a:getChildIndex(b) == -1)" },
    { "neighbours end at the ends",
        "assert(a:getPrevWidget() == nil and c:getNextWidget() == nil and w:getNextWidget() == nil)\n"
        "assert(a:getNextWidget() == b and c:getPrevWidget() == b)" },
    { "children lists",
        "local l = w:getChildren() assert(#l == 3 and l[1] == a and l[3] == c)\n"
        "local r = w:getReverseChildren() assert(r[1] == c and r[3] == a)\n"
        "assert(#a:getChildren() == 0 and w:getFirstChild() == a and w:getLastChild() == c)" },
    { "the widget id setters are one", "w:setWidgetId('named') assert(w:getId() == 'named')" },
    { "background rectangle",
        "w:setBackgroundRect({ x = 5, y = 6, width = 20, height = 30 }) w:setBackgroundWidth(10)\n"
        "assert(w:getBackgroundRect().width == 10 and w:getBackgroundWidth() == 10)\n"
        "assert(w:getBackgroundOffsetX() == 5 and w:getBackgroundOffsetY() == 6 and w:getBackgroundHeight() == 30)\n"
        "local p = w:getBackgroundOffset() local s = w:getBackgroundSize()\n"
        "assert(p.x == 5 and p.y == 6 and s.width == 10 and s.height == 30)" },
    { "icon rectangle and offset",
        "w:setIconRect({ x = 1, y = 2, width = 16, height = 8 }) w:setIconOffset({ x = 3, y = 4 })\n"
        "assert(w:getIconWidth() == 16 and w:getIconHeight() == 8 and w:getIconSize().width == 16)\n"
        "assert(w:getIconOffsetX() == 3 and w:getIconOffsetY() == 4)" },
    { "border sides",
        "w:setBorderWidth(1) w:setBorderWidthTop(2) w:setBorderWidthRight(3) w:setBorderWidthBottom(4)\n"
        "assert(w:getBorderTopWidth() == 2 and w:getBorderRightWidth() == 3 and w:getBorderBottomWidth() == 4)\n"
        "assert(w:getBorderLeftWidth() == 1)\n"
        "w:setBorderColor('#000000ff') w:setBorderColorTop('#ff0000ff') w:setBorderColorLeft('#00ff00ff')\n"
        "w:setBorderColorRight('#0000ffff') w:setBorderColorBottom('#ffffffff')\n"
        "assert(colortostring(w:getBorderTopColor()) == '#ff0000ff')\n"
        "assert(colortostring(w:getBorderLeftColor()) == '#00ff00ff')\n"
        "assert(colortostring(w:getBorderRightColor()) == '#0000ffff')\n"
        "assert(colortostring(w:getBorderBottomColor()) == '#ffffffff')" },
    { "rotate is the rotation",
        "w:rotate(45) assert(w:getRotation() == 45) w:setRotation(10) assert(w:getRotation() == 10)" },
    { "auto-repeat delay",
        "assert(w:getAutoRepeatDelay() == 500) w:setAutoRepeatDelay(120)\n"
        "assert(w:getAutoRepeatDelay() == 120)" },
    { "a hidden widget is effectively visible while it keeps a display",
        "assert(w:isEffectivelyVisible()) w:hide() assert(not w:isVisible() and w:isEffectivelyVisible())\n"
        "w:setDisplay(0) assert(not w:isEffectivelyVisible()) w:show() assert(w:isEffectivelyVisible())" },
    { "enable and disable",
        "w:disable() assert(w:isDisabled() and not w:isEnabled()) w:setDisabled(false)\n"
        "assert(w:isEnabled()) w:setClipping(true) assert(w:isClipping())" },
};

TEST_F(WidgetLuaApiTest, AccessorsStoreClampAndAnswer)
{
    // The names are assigned without local so that the chunk that follows can see them. Each call
    // adds another widget under the root without destroying the earlier ones, which makes the new
    // w the root's last child. The neighbour case relies on that when it expects w to have no next
    // widget.
    run("function fresh()\n"
        "  w = g_ui.createWidget('UIWidget', g_ui.getRootWidget())\n"
        "  a = g_ui.createWidget('UIWidget', w) b = g_ui.createWidget('UIWidget', w)\n"
        "  c = g_ui.createWidget('UIWidget', w)\n"
        "end");
    for (const AccessorCase& entry : AccessorCases) {
        // The trace lasts for one pass of the loop, so a failure names only the case it belongs
        // to.
        SCOPED_TRACE(entry.name);
        // The std::string is needed because two C string pointers cannot be joined with +. The
        // line break keeps the call and the case's code apart.
        run(std::string("fresh()\n") + entry.chunk);
        poll();
    }
    // Draw orders above 4 are stored as 4.
    run("fresh() w:setBackgroundDrawOrder(7) w:setImageDrawOrder(3) w:setIconDrawOrder(4) w:setBorderDrawOrder(9)");
    // This is w: the children a, b and c hang under w, not under the root.
    const UIWidgetPtr last = g_ui.getRootWidget()->getLastChild();
    // 7 and 9 are cut to 4, while 3 and the limit 4 itself are kept.
    EXPECT_EQ(last->getDrawOrder(UIWidget::DrawBackground), 4);
    EXPECT_EQ(last->getDrawOrder(UIWidget::DrawImage), 3);
    EXPECT_EQ(last->getDrawOrder(UIWidget::DrawIcon), 4);
    EXPECT_EQ(last->getDrawOrder(UIWidget::DrawBorder), 4);

    // The offset setters store pixel offsets; a side nobody set stays auto.
    run("fresh() w:setTop(12) w:setLeft(-3)");
    // The widget is fetched again because fresh() has made a new w, and the earlier pointer still
    // refers to the one before.
    const UIWidgetPtr offset = g_ui.getRootWidget()->getLastChild();
    EXPECT_TRUE(offset->isCssOffsetSet(UIWidget::SideTop));
    EXPECT_EQ(offset->getCssOffsetPixels(UIWidget::SideTop), 12);
    EXPECT_EQ(offset->getCssOffsetPixels(UIWidget::SideLeft), -3);
    EXPECT_FALSE(offset->isCssOffsetSet(UIWidget::SideBottom));
}

// Which kind each layout says it is, through the base entry and, for the grid, its own.
TEST_F(WidgetLuaApiTest, LayoutKindsAnswerThroughTheirChain)
{
    auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 100, 100));
    expose("p", parent);
    // The third column encodes the expected answers: a leading B means a box layout, and the whole
    // code picks the one kind that may answer true. Calling through UILayout with a dot reaches
    // the base entry even when the class has its own. rawget ignores inheritance, so it shows
    // which table really holds a name. Disabling counts: two disables and three enables go 1, 2,
    // 1, 0, 0. The surplus enable must not go below zero, or the next single disable would not
    // take effect.
    run(R"lua(
local kinds = {
  { UIVerticalLayout, 'UIVerticalLayout', 'BV' },
  { UIHorizontalLayout, 'UIHorizontalLayout', 'BH' },
  { UIGridLayout, 'UIGridLayout', 'G' },
  { UIAnchorLayout, 'UIAnchorLayout', 'A' },
}
for _, kind in ipairs(kinds) do
  local l = kind[1].create(p)
  local want = kind[3]
  assert(l:getClassName() == kind[2], kind[2])
  assert(l:getParentWidget() == p, kind[2])
  assert(UILayout.isUIBoxLayout(l) == (want:sub(1, 1) == 'B'), kind[2])
  assert(l:isUIVerticalLayout() == (want == 'BV'), kind[2])
  assert(l:isUIHorizontalLayout() == (want == 'BH'), kind[2])
  assert(UILayout.isUIGridLayout(l) == (want == 'G'), kind[2])
  assert(l:isUIAnchorLayout() == (want == 'A'), kind[2])
end
local g = UIGridLayout.create(p)
assert(rawget(UIGridLayout, 'isUIGridLayout') ~= nil and UIGridLayout.isUIGridLayout(g) == true)
local v = UIVerticalLayout.create(p)
assert(v:isUIGridLayout() == false)
v:setSpacing(3) v:update() v:setFitChildren(false)
v:disableUpdates() v:disableUpdates() assert(v:isUpdateDisabled())
v:enableUpdates() v:enableUpdates() v:enableUpdates() assert(not v:isUpdateDisabled())
v:disableUpdates() assert(v:isUpdateDisabled()) v:enableUpdates() assert(not v:isUpdateDisabled())
assert(rawget(UIVerticalLayout, 'setSpacing') == nil and rawget(UIGridLayout, 'setFitChildren') == nil)
)lua");
}

// Every method on nil logs the warning once and gives the default value, for each kind of result.
TEST_F(WidgetLuaApiTest, MethodsOnNilWarnAndGiveTheDefault)
{
    // The dot form is required, since a colon call on nil fails in Lua before any bound function
    // is reached. The rectangle's default is still a table, so its fields can be read without an
    // error.
    run(R"lua(
assert(UIWidget.getId(nil) == '')
assert(UIWidget.isVisible(nil) == false)
assert(UIWidget.getChildCount(nil) == 0)
assert(UIWidget.getParent(nil) == nil)
local r = UIWidget.getRect(nil) assert(r.width == 0 and r.height == 0)
UIWidget.setConditionIf(nil, false)
assert(UILayout.isUIGridLayout(nil) == false)
)lua");
    // One warning for each of the seven calls above, including the setter that returns nothing.
    // Adding a call to the chunk changes this number.
    EXPECT_EQ(countLogged("Lua warning: member function call skipped because the passed object is nil"), 7u);
}

} // namespace
