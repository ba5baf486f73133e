// The base keys of a widget style over markup nodes: shorthands, value forms, the name tables, the
// flex values and the errors a bad value raises.
#include <cmath>
#include <functional>
#include <sstream>

#include <framework/qvml/qvmlexception.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/ui/uianchorlayout.h>
#include <framework/ui/uiboxlayout.h>
#include <framework/ui/uiverticallayout.h>

#include "uifixture.h"

namespace {

using BaseStyleTest = UITest;

// Keys are added in the order given and are not merged, which the cases rely on, as a later key
// acts on what an earlier one set. Each node gets a source, since the errors tested below name it.
QVMLNodePtr styleOf(const std::vector<std::pair<std::string, std::string>>& keys)
{
    QVMLNodePtr style = QVMLNode::create("Test");
    style->setSource("/styles/test.qvui:1");
    for (const auto& [key, value] : keys) {
        QVMLNodePtr node = QVMLNode::create(key, value);
        node->setSource("/styles/test.qvui:1");
        style->addChild(node);
    }
    return style;
}

// The message a style application raised, or empty when it raised none.
std::string applyError(const UIWidgetPtr& widget, const QVMLNodePtr& style)
{
    try {
        widget->applyStyle(style);
    } catch (const QVMLException& e) {
        return e.what();
    }
    return {};
}

template <typename T> std::string str(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Gives the four margins and then the four auto flags, both in the order top, right, bottom, left:
// flags 1010 mean that top and bottom are auto.
std::string margins(const UIWidget& w)
{
    return fmt::format("{} {} {} {} auto {}{}{}{}", w.getMarginTop(), w.getMarginRight(), w.getMarginBottom(),
        w.getMarginLeft(), int(w.isMarginAuto(UIWidget::SideTop)), int(w.isMarginAuto(UIWidget::SideRight)),
        int(w.isMarginAuto(UIWidget::SideBottom)), int(w.isMarginAuto(UIWidget::SideLeft)));
}

std::string paddings(const UIWidget& w)
{
    return fmt::format("{} {} {} {}", w.getPaddingTop(), w.getPaddingRight(), w.getPaddingBottom(), w.getPaddingLeft());
}

// Each side ends with a blank, so the expected texts need one at their end as well. The colour is
// in hex with alpha first: #00ff00 reads ff00ff00.
std::string borders(const UIWidget& w)
{
    std::string out;
    for (const auto side : { UIWidget::SideTop, UIWidget::SideRight, UIWidget::SideBottom, UIWidget::SideLeft })
        out += fmt::format("{}:{:08x} ", w.getBorderWidth(side), w.getBorderColor(side).rgba());
    return out;
}

TEST_F(BaseStyleTest, KeysSetTheirProperties)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> keys;
        std::function<std::string(const UIWidget&)> read;
        // Some results are easy to misread. Visibility compares case, so Visible does not count as
        // visible. A background-offset replaces the rect's corner, 1 2 becoming 5 5, while
        // background-offset-x alone keeps the right edge, so an x of 3 makes the width -3. Color
        // with a capital is an unknown key and leaves the colour at ffffffff.
        std::string expected;
    };
    const auto rect = [](const UIWidget& w) { return str(w.getRect()); };
    const auto red = fmt::format("{:08x}", Color::red.rgba());
    // Shorthands go top, right, bottom, left: margin 1 2 3 gives 1 2 3 2. A fifth margin value is
    // ignored, but five padding values drop the whole key, so the earlier padding-top of 3 stays.
    // A later margin-top clears the auto flag of its side. Units do not scale: 2.5em is rounded to
    // 3, and 50% leaves the width at 0. In a border the first width and the first colour count, in
    // either order, so red 3 blue 4 is 3 in red.
    const std::vector<Case> cases {
        { { { "margin", "1 2 3" } }, margins, "1 2 3 2 auto 0000" },
        { { { "margin", "auto 4" } }, margins, "0 4 0 4 auto 1010" },
        { { { "margin", "1 2 3 4 5" } }, margins, "1 2 3 4 auto 0000" },
        { { { "margin", "auto" }, { "margin-top", "7" } }, margins, "7 0 0 0 auto 0111" },
        { { { "margin-left", "2.5em" } }, margins, "0 0 0 3 auto 0000" },
        { { { "padding", "1 2" } }, paddings, "1 2 1 2" },
        { { { "padding-top", "3" }, { "padding", "1 2 3 4 5" } }, paddings, "3 0 0 0" },
        { { { "padding-left", "12px" } }, paddings, "0 0 0 12" },
        { { { "border", "2px solid red" } }, borders, fmt::format("2:{0} 2:{0} 2:{0} 2:{0} ", red) },
        { { { "border", "thin #00ff00" } }, borders, "1:ff00ff00 1:ff00ff00 1:ff00ff00 1:ff00ff00 " },
        { { { "border", "red 3 blue 4" } }, borders, fmt::format("3:{0} 3:{0} 3:{0} 3:{0} ", red) },
        { { { "border-width", "3" }, { "border", "none" } }, borders, "0:00000000 0:00000000 0:00000000 0:00000000 " },
        { { { "border-width", "4" }, { "border-left-width", "1" }, { "border-color-top", "red" } }, borders,
            fmt::format("4:{} 4:ff000000 4:ff000000 1:ff000000 ", red) },
        { { { "display", "Flex" } }, [](const UIWidget& w) { return std::to_string(w.getDisplay()); }, "4" },
        { { { "display", "table-caption" } }, [](const UIWidget& w) { return std::to_string(w.getDisplay()); }, "16" },
        { { { "background-draw-order", "9" }, { "icon-draw-order", "260" }, { "text-draw-order", "256" } },
            [](const UIWidget& w) {
                // 9 is held to 4. 260 and 256 are first cut to one byte, 4 and 0; were the limit
                // applied first, 256 would read 4 as well.
                return fmt::format("{} {} {}", w.getDrawOrder(UIWidget::DrawBackground),
                    w.getDrawOrder(UIWidget::DrawIcon), w.getDrawOrder(UIWidget::DrawText));
            },
            "4 4 0" },
        { { { "min-width", "10.5" } }, [](const UIWidget& w) { return std::to_string(w.getMinWidth()); }, "11" },
        { { { "rect", "10 20 30 40" } }, rect, "10 20 30 40" },
        { { { "width", "30" }, { "height", "12px" }, { "pos", "5 6" } }, rect, "5 6 30 12" },
        { { { "size", "30 40" }, { "x", "3" } }, rect, "3 0 30 40" },
        { { { "width", "50%" } }, rect, "0 0 0 0" },
        { { { "visibility", "Visible" } }, [](const UIWidget& w) { return std::to_string(w.isExplicitlyVisible()); },
            "0" },
        { { { "visibility", "visible" } }, [](const UIWidget& w) { return std::to_string(w.isExplicitlyVisible()); },
            "1" },
        { { { "opacity", "2.5" } }, [](const UIWidget& w) { return fmt::format("{}", w.getOpacity()); }, "1" },
        { { { "opacity", "-1" } }, [](const UIWidget& w) { return fmt::format("{}", w.getOpacity()); }, "0" },
        { { { "pointer-events", "none" } }, [](const UIWidget& w) { return std::to_string(w.isPhantom()); }, "1" },
        { { { "phantom", "true" }, { "pointer-events", "auto" } },
            [](const UIWidget& w) { return std::to_string(w.isPhantom()); }, "0" },
        { { { "auto-focus", " First " } }, [](const UIWidget& w) { return std::to_string(w.getAutoFocusPolicy()); },
            "1" },
        { { { "auto-focus", "never" } }, [](const UIWidget& w) { return std::to_string(w.getAutoFocusPolicy()); },
            "0" },
        { { { "icon-align", "topLeft" } }, [](const UIWidget& w) { return std::to_string(w.getIconAlign()); }, "5" },
        { { { "background-rect", "1 2 30 40" }, { "background-offset", "5 5" } },
            [](const UIWidget& w) { return str(w.getBackgroundRect()); }, "5 5 30 40" },
        { { { "background-offset-x", "3" } }, [](const UIWidget& w) { return str(w.getBackgroundRect()); },
            "3 0 -3 0" },
        { { { "icon-size", "8 9" }, { "icon-offset", "1 2" } },
            [](const UIWidget& w) { return str(w.getIconRect()) + " " + str(w.getIconOffset()); }, "0 0 8 9 1 2" },
        { { { "click-sound", "7" }, { "display-sound", "9" } },
            [](const UIWidget& w) {
                return fmt::format("{} {}", w.getClickSound(), w.getSound(UIWidget::SoundDisplay));
            },
            "7 9" },
        { { { "events", "text-click bogus" } },
            [](const UIWidget& w) {
                // The unknown word is skipped without an error, and the listener that was not
                // named stays off.
                return fmt::format("{}{}", int(w.hasEventListener(UIWidget::EventTextClick)),
                    int(w.hasEventListener(UIWidget::EventTextHover)));
            },
            "10" },
        { { { "position", "ABSOLUTE" }, { "float", "inline-end" }, { "clear", "both" }, { "justify-items", "End" } },
            [](const UIWidget& w) {
                // Capitals are accepted for position, where ABSOLUTE reads 1, while End for
                // justify-items reads 0.
                return fmt::format(
                    "{} {} {} {}", int(w.getPositionType()), w.getFloat(), w.getClear(), w.getJustifyItems());
            },
            "1 4 3 0" },
        { { { "color", "#ff0000" } }, [](const UIWidget& w) { return fmt::format("{:08x}", w.getColor().rgba()); },
            red },
        { { { "unknown-key", "whatever" }, { "Color", "red" } },
            [](const UIWidget& w) { return fmt::format("{:08x}", w.getColor().rgba()); }, "ffffffff" },
    };
    for (const Case& c : cases) {
        // Each case gets a new widget without a parent: nothing carries over from the case before,
        // and no parent or its layout has a say in the rect.
        auto widget = make(nullptr);
        std::string keys;
        for (const auto& [key, value] : c.keys)
            keys += key + ": " + value + "; ";
        EXPECT_EQ(applyError(widget, styleOf(c.keys)), "") << keys;
        EXPECT_EQ(c.read(*widget), c.expected) << keys;
    }
}

TEST_F(BaseStyleTest, BadValuesRaiseTheirErrorAndStopTheNode)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> keys;
        std::string error;
    };
    // Layout names are strict about case: verticalBox installs a layout in a later test,
    // VerticalBox is refused. Display lowers its word first, so the message shows box for Box. A
    // border needs both a width and a colour; solid alone has neither. order takes whole numbers,
    // hence the error for 1.5.
    const std::vector<Case> cases {
        { { { "border", "solid" } }, "border param must include width and color" },
        { { { "border", "2px dashed" } }, "border param must include width and color" },
        { { { "border", "red" } }, "border param must include width and color" },
        { { { "display", "Box" } }, "Invalid display value 'box'" },
        { { { "layout", "stack" } }, "cannot determine layout type" },
        { { { "layout", "VerticalBox" } }, "cannot determine layout type" },
        { { { "x", "left" } }, "failed to cast node value 'left' to type" },
        { { { "enabled", "yes" } }, "failed to cast node value 'yes' to type" },
        { { { "flex-grow", "much" } }, "failed to cast node value 'much' to type" },
        { { { "order", "1.5" } }, "failed to cast node value '1.5' to type" },
        { { { "anchors.top", "parent.top" } }, "cannot create anchor, there is no parent widget!" },
    };
    for (const Case& c : cases) {
        auto widget = make(nullptr);
        auto keys = c.keys;
        // Puts a valid key on either side of the failing one. The first must be applied and the
        // second left unread, which shows that the error stops the node there and undoes nothing.
        keys.insert(keys.begin(), { "margin-top", "5" });
        keys.push_back({ "margin-left", "6" });
        const std::string error = applyError(widget, styleOf(keys));
        EXPECT_NE(error.find(c.error), std::string::npos) << c.keys[0].first << ": " << error;
        EXPECT_NE(error.find("/styles/test.qvui:1"), std::string::npos) << "the node's source is named: " << error;
        EXPECT_EQ(widget->getMarginTop(), 5) << "keys before the failing one stay applied";
        EXPECT_EQ(widget->getMarginLeft(), 0) << "keys after it are not read";
    }
}

TEST_F(BaseStyleTest, AnchorKeysNeedAnAnchoredParentAndAValidDescription)
{
    auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 100, 100));
    parent->setId("box");
    auto widget = make(parent, Rect(0, 0, 10, 10));
    EXPECT_EQ(applyError(widget, styleOf({ { "anchors.top", "parent.top" } })),
        "QVML error in '/styles/test.qvui:1': cannot create anchor, the parent widget doesn't use anchor layout!");

    parent->setLayout(std::make_shared<UIAnchorLayout>(parent));
    // A description is one widget and one edge with a dot between: too few parts, too many and an
    // empty part are all refused. An unknown edge has two messages, one for the widget's own edge
    // in the key and one for the target's in the value.
    const std::vector<std::pair<std::pair<std::string, std::string>, std::string>> errors {
        { { "anchors.top", "parent" }, "invalid anchor description" },
        { { "anchors.top", "parent.top.x" }, "invalid anchor description" },
        { { "anchors.top", "parent..top" }, "invalid anchor description" },
        { { "anchors.top", ".top" }, "invalid anchor description" },
        { { "anchors.middle", "parent.top" }, "invalid anchor edge" },
        { { "anchors.top", "parent.middle" }, "invalid anchor target edge" },
    };
    for (const auto& [key, error] : errors) {
        const std::string raised = applyError(widget, styleOf({ key }));
        EXPECT_NE(raised.find(error), std::string::npos) << key.first << ": " << key.second << " gave " << raised;
    }

    // Edge names are read without regard to case, in the key and in the value. The top is 0 plus
    // the margin of 5 and the bottom is the parent's centre at 50, so the height becomes 45. The
    // width keeps its 10, as the right edge has no anchor.
    EXPECT_EQ(applyError(widget,
                  styleOf({ { "margin-top", "5" }, { "anchors.top", "parent.top" }, { "anchors.Left", "parent.left" },
                      { "anchors.bottom", "parent.VerticalCenter" } })),
        "");
    EXPECT_EQ(widget->getRect(), Rect(0, 5, 10, 45)) << "top moves, bottom stretches to the centre";
    EXPECT_EQ(applyError(widget, styleOf({ { "anchors.bottom", "none" } })), "");
    EXPECT_EQ(widget->getAnchorType(Fw::AnchorBottom), Fw::AnchorNone);
    // The fill stretches the widget to all four edges, and the margin-top of 5 set before still
    // counts: y 5 and height 95.
    EXPECT_EQ(applyError(widget, styleOf({ { "anchors.fill", "parent" } })), "");
    EXPECT_EQ(widget->getRect(), Rect(0, 5, 100, 95));
    // The size stays 100 by 95 once the fill is gone. The 5 spare rows halve to 2, rounded down,
    // and the top margin adds 5, which gives y 7.
    EXPECT_EQ(applyError(widget, styleOf({ { "anchors.fill", "none" }, { "anchors.centerIn", "parent" } })), "");
    EXPECT_EQ(widget->getRect(), Rect(0, 7, 100, 95)) << "centred with the top margin, odd sizes to the top left";

    // Without a parent an anchor key is an error only on the first application.
    auto orphan = make(nullptr);
    const QVMLNodePtr style = styleOf({ { "anchors.top", "parent.top" }, { "margin-top", "3" } });
    EXPECT_NE(applyError(orphan, style), "");
    // Clearing the flag makes the next application count as a later one: the anchor key is passed
    // over in silence and the margin-top after it is reached.
    orphan->setProp(UIWidget::PropFirstOnStyle, false);
    EXPECT_EQ(applyError(orphan, style), "");
    EXPECT_EQ(orphan->getMarginTop(), 3);
}

TEST_F(BaseStyleTest, LayoutKeyInstallsTheLayoutAndPassesItsChildren)
{
    auto widget = make();
    QVMLNodePtr style = QVMLNode::create("Test");
    // The layout key has no value of its own here; the type is one of its children, next to the
    // keys meant for the layout object.
    QVMLNodePtr layout = QVMLNode::create("layout");
    layout->addChild(QVMLNode::create("type", "verticalBox"));
    // 261 does not fit a signed byte and wraps to 261 - 256 = 5; the -3 further down fits and
    // stays.
    layout->addChild(QVMLNode::create("spacing", "261"));
    layout->addChild(QVMLNode::create("align-bottom", "true"));
    style->addChild(layout);
    widget->applyStyle(style);
    ASSERT_TRUE(widget->getLayout());
    ASSERT_TRUE(widget->getLayout()->isUIVerticalLayout());
    // This cast does not check the type; the ASSERT above is what makes it valid.
    const auto vertical = std::static_pointer_cast<UIVerticalLayout>(widget->getLayout());
    EXPECT_EQ(vertical->getSpacing(), 5) << "spacing is a signed byte";
    EXPECT_TRUE(vertical->isAlignBottom());

    // An empty type keeps the layout and still hands it the keys.
    QVMLNodePtr again = QVMLNode::create("Test");
    QVMLNodePtr keys = QVMLNode::create("layout");
    keys->addChild(QVMLNode::create("spacing", "-3"));
    again->addChild(keys);
    widget->applyStyle(again);
    EXPECT_EQ(widget->getLayout(), vertical);
    EXPECT_EQ(vertical->getSpacing(), -3);

    QVMLNodePtr bad = QVMLNode::create("Test");
    // This time the type is the value of the layout key itself. It is a valid one and the error
    // comes from a child key, so it must pass from the layout's keys out through the widget's
    // applyStyle.
    QVMLNodePtr badLayout = QVMLNode::create("layout", "verticalBox");
    badLayout->addChild(QVMLNode::create("align-bottom", "yes"));
    bad->addChild(badLayout);
    EXPECT_NE(applyError(widget, bad).find("failed to cast node value 'yes'"), std::string::npos);

    // Each name is paired with the query that is true for its layout. One widget takes the types
    // in turn, so each has to replace the layout before it.
    for (const auto& [type, test] :
        std::vector<std::pair<std::string, bool (UILayout::*)() const>> { { "anchor", &UILayout::isUIAnchorLayout },
            { "horizontalBox", &UILayout::isUIHorizontalLayout }, { "grid", &UILayout::isUIGridLayout } }) {
        widget->applyStyle(styleOf({ { "layout", type } }));
        EXPECT_TRUE((*widget->getLayout().*test)()) << type;
    }
}

TEST_F(BaseStyleTest, LuaKeysDefineMethodsOnceAndValuesEveryTime)
{
    auto widget = make();
    expose("w", widget);
    run("COUNT = 0 function bump() COUNT = COUNT + 1 return COUNT end");
    // A key with @ becomes a method with self, one with & a value computed by Lua. The text for
    // tint starts with # after a blank; Lua would take # as its length operator, so it has to be
    // kept as text, with the blank removed.
    const QVMLNodePtr style = styleOf({ { "@onClick", "return 'clicked ' .. self:getId()" }, { "&sum", "1 + 2" },
        { "&tint", " #ff0000" }, { "&calls", "bump()" } });
    widget->setId("knob");
    widget->applyStyle(style);
    EXPECT_EQ(eval("w:onClick()"), "clicked knob");
    EXPECT_EQ(eval("w.sum"), "3");
    EXPECT_EQ(eval("w.tint"), "#ff0000") << "a colour text is kept as a string";
    // Removing the method shows whether the second application would bring it back. In the same
    // pass bump() runs again, so calls goes from 1 to 2.
    run("w.onClick = nil");
    widget->applyStyle(style);
    EXPECT_EQ(eval("w.onClick"), "nil") << "a method is compiled on the first application only";
    EXPECT_EQ(eval("w.calls"), "2") << "values are evaluated on every application";
}

TEST_F(BaseStyleTest, SoundsByEvent)
{
    auto widget = make(nullptr);
    // The click key fills event 1 and the display key event 2, as getSound shows below. A sound
    // added for event 0 is not kept.
    widget->applyStyle(styleOf({ { "click-sound", "7" }, { "display-sound", "9" } }));
    widget->addSound(3, 4);
    widget->addSound(0, 5);
    EXPECT_EQ(
        fmt::format("{} {} {} {}", widget->getSound(1), widget->getSound(2), widget->getSound(3), widget->getSound(0)),
        "7 9 4 0");
    // Sound 0 takes the entry of its event out, and a click sound of -1 reads back as 0; event 2
    // is left alone.
    widget->addSound(3, 0);
    widget->setClickSound(-1);
    EXPECT_EQ(fmt::format("{} {} {}", widget->getSound(1), widget->getSound(2), widget->getSound(3)), "0 9 0");
    widget->removeSound(0);
    EXPECT_EQ(widget->getSound(2), 0) << "event 0 clears every sound";
}

TEST(UITranslatorTest, NameTables)
{
    // Alignment words are trimmed and case is ignored, but a hyphen makes the word unknown, which
    // gives 0.
    const std::vector<std::pair<std::string, int>> alignments { { "left", 33 }, { " Left ", 33 }, { "right", 34 },
        { "topleft", 5 }, { "TopRight", 6 }, { "bottomleft", 9 }, { "bottomright", 10 }, { "top", 20 },
        { "bottom", 24 }, { "center", 48 }, { "top-left", 0 }, { "", 0 } };
    for (const auto& [word, value] : alignments)
        EXPECT_EQ(Fw::translateAlignment(word), value) << "alignment '" << word << "'";

    // Placements share the numbers of the alignments but not the rules: words carry a hyphen, the
    // centred ones in either order, case is ignored, blanks are not trimmed, and an unknown word
    // falls back to 5, the top left. So ' center' gives 5 while 'center' gives 48.
    const std::vector<std::pair<std::string, int>> placements { { "", 0 }, { "auto", 0 }, { "top-left", 5 },
        { "Top-Right", 6 }, { "bottom-left", 9 }, { "bottom-right", 10 }, { "left-center", 33 }, { "center-left", 33 },
        { "right-center", 34 }, { "center-right", 34 }, { "top-center", 20 }, { "center-top", 20 },
        { "bottom-center", 24 }, { "center-bottom", 24 }, { "center", 48 }, { "middle", 48 }, { " center", 5 },
        { "topleft", 5 }, { "nowhere", 5 } };
    for (const auto& [word, value] : placements)
        EXPECT_EQ(Fw::translatePlacement(word), value) << "placement '" << word << "'";

    // Edge words are trimmed and case is ignored; a word that names no edge gives 0.
    const std::vector<std::pair<std::string, int>> edges { { "top", 1 }, { "bottom", 2 }, { "left", 3 }, { "right", 4 },
        { "VerticalCenter", 5 }, { " horizontalcenter ", 6 }, { "centre", 0 }, { "", 0 } };
    for (const auto& [word, value] : edges)
        EXPECT_EQ(Fw::translateAnchorEdge(word), value) << "edge '" << word << "'";
}

TEST(UITranslatorTest, FlexWords)
{
    struct Case
    {
        // Each row names its own parser, as the same word can have another number elsewhere:
        // center is 2 for justify-content, 3 for align-items and 4 for align-self.
        uint8_t (*parse)(std::string_view);
        std::string word;
        int value;
    };
    // Unknown words fall back to a default and raise nothing: diagonal gives 0 as row does, and
    // sideways gives 1 for align-self, the number of stretch, since 0 is taken by auto there.
    const std::vector<Case> cases {
        { Fw::translateFlexDirection, "row", 0 },
        { Fw::translateFlexDirection, "Row-Reverse", 1 },
        { Fw::translateFlexDirection, "column", 2 },
        { Fw::translateFlexDirection, "column-reverse", 3 },
        { Fw::translateFlexDirection, "diagonal", 0 },
        { Fw::translateFlexWrap, "wrap", 1 },
        { Fw::translateFlexWrap, "WRAP-REVERSE", 2 },
        { Fw::translateFlexWrap, "nowrap", 0 },
        { Fw::translateJustifyContent, "right", 1 },
        { Fw::translateJustifyContent, "flex-end", 1 },
        { Fw::translateJustifyContent, "center", 2 },
        { Fw::translateJustifyContent, "space-between", 3 },
        { Fw::translateJustifyContent, "space-around", 4 },
        { Fw::translateJustifyContent, "space-evenly", 5 },
        { Fw::translateJustifyContent, "left", 0 },
        { Fw::translateAlignItems, "top", 1 },
        { Fw::translateAlignItems, "bottom", 2 },
        { Fw::translateAlignItems, "center", 3 },
        { Fw::translateAlignItems, "baseline", 4 },
        { Fw::translateAlignItems, "stretch", 0 },
        { Fw::translateAlignContent, "flex-start", 1 },
        { Fw::translateAlignContent, "space-between", 4 },
        { Fw::translateAlignContent, "space-evenly", 6 },
        { Fw::translateAlignContent, "baseline", 0 },
        { Fw::translateAlignSelf, "auto", 0 },
        { Fw::translateAlignSelf, "stretch", 1 },
        { Fw::translateAlignSelf, "sideways", 1 },
        { Fw::translateAlignSelf, "start", 2 },
        { Fw::translateAlignSelf, "end", 3 },
        { Fw::translateAlignSelf, "center", 4 },
        { Fw::translateAlignSelf, "baseline", 5 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parse(c.word), c.value) << c.word;

    // A gap drops its unit and rounds, so 1em is 1 and 2.5px is 3; a word such as Normal gives 0.
    for (const auto& [text, value] : std::vector<std::pair<std::string, int>> {
             { "8px", 8 }, { " 8 ", 8 }, { "Normal", 0 }, { "", 0 }, { "2.5px", 3 }, { "1em", 1 } })
        EXPECT_EQ(Fw::parseGapLength(text), value) << text;

    struct Basis
    {
        std::string text;
        FlexBasis::Unit unit;
        float value;
    };
    // A basis keeps fractions and looks at the unit: 10em falls back to auto, where a gap would
    // drop the em. Without a unit the number is in pixels, and a lone % is 0 percent.
    for (const Basis& b : std::vector<Basis> { { "50%", FlexBasis::Percent, 50 }, { "12px", FlexBasis::Pixels, 12 },
             { "7.5", FlexBasis::Pixels, 7.5f }, { "10em", FlexBasis::Auto, 0 }, { " Content ", FlexBasis::Content, 0 },
             { "auto", FlexBasis::Auto, 0 }, { "%", FlexBasis::Percent, 0 }, { "12.5%", FlexBasis::Percent, 12.5f } }) {
        const FlexBasis basis = Fw::parseFlexBasis(b.text);
        EXPECT_EQ(basis.unit, b.unit) << b.text;
        EXPECT_FLOAT_EQ(basis.value, b.value) << b.text;
    }
}

TEST_F(BaseStyleTest, FlexKeysAndTheShorthand)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> keys;
        std::string expected; // grow shrink unit value
    };
    // A widget starts with grow 0, shrink 1 and an auto basis, as the rows that set one key show.
    // A flex of 2 also turns the basis into 0 pixels. A second word with a unit is the basis, so 1
    // 30px leaves shrink at 1; a lone 100px sets grow to 1 as well. None clears shrink too.
    // Negative numbers, nan and both infinities end as 0, and 0.0000001 is too small a change from
    // 0 to be stored.
    const std::vector<Case> cases {
        { { { "flex", "auto" } }, "1 1 0 0" },
        { { { "flex", "None" } }, "0 0 0 0" },
        { { { "flex", "2" } }, "2 1 1 0" },
        { { { "flex", "1 1 0" } }, "1 1 1 0" },
        { { { "flex", "3 2 25%" } }, "3 2 2 25" },
        { { { "flex", "1 30px" } }, "1 1 1 30" },
        { { { "flex", "100px" } }, "1 1 1 100" },
        { { { "flex", "" }, { "flex-grow", "4" } }, "4 1 0 0" },
        { { { "flex-grow", "-2" }, { "flex-shrink", "nan" } }, "0 0 0 0" },
        { { { "flex-grow", "0.0000001" } }, "0 1 0 0" },
        { { { "flex-grow", "inf" }, { "flex-shrink", "-inf" } }, "0 0 0 0" },
        { { { "flex-basis", "content" } }, "0 1 3 0" },
    };
    for (const Case& c : cases) {
        auto widget = make(nullptr);
        EXPECT_EQ(applyError(widget, styleOf(c.keys)), "") << c.keys[0].second;
        const FlexBasis basis = widget->getFlexBasis();
        EXPECT_EQ(
            fmt::format("{} {} {} {}", widget->getFlexGrow(), widget->getFlexShrink(), int(basis.unit), basis.value),
            c.expected)
            << c.keys[0].first << ": " << c.keys[0].second;
    }

    auto widget = make(nullptr);
    // The two blanks in flex-flow do not make an empty word. gap sets both gaps to 8 and the
    // row-gap after it replaces the row's alone, so the order of these keys matters.
    widget->applyStyle(styleOf({ { "flex-flow", "column  wrap" }, { "gap", "8px" }, { "row-gap", "-3" },
        { "justify-content", "space-between" }, { "align-items", "center" }, { "align-content", "end" },
        { "align-self", "stretch" }, { "order", "-2" } }));
    EXPECT_EQ(widget->getFlexDirection(), 2);
    EXPECT_EQ(widget->getFlexWrap(), 1);
    EXPECT_EQ(widget->getColumnGap(), 8);
    EXPECT_EQ(widget->getRowGap(), 0) << "a negative gap is none";
    EXPECT_EQ(widget->getJustifyContent(), 3);
    EXPECT_EQ(widget->getAlignItems(), 3);
    EXPECT_EQ(widget->getAlignContent(), 2);
    EXPECT_EQ(widget->getAlignSelf(), 1);
    EXPECT_EQ(widget->getOrder(), -2);
    const FlexLayoutSnapshot snapshot = widget->getFlexLayoutSnapshot();
    EXPECT_EQ(snapshot.direction, 2);
    EXPECT_EQ(snapshot.columnGap, 8);
    EXPECT_EQ(snapshot.order, -2);
}

TEST_F(BaseStyleTest, SmallFlexChangesDoNotUpdateTheLayout)
{
    auto parent = make(g_ui.getRootWidget(), Rect(0, 0, 100, 100));
    auto layout = std::make_shared<UIVerticalLayout>(parent);
    parent->setLayout(layout);
    auto child = make(parent, Rect(0, 0, 10, 10));
    expose("p", parent);
    // Set after the child joined the parent, so the updates of the set-up are not counted.
    run("UPDATES = 0 function p:onLayoutUpdate() UPDATES = UPDATES + 1 end");
    // Changes of 0.0000001, in grow and in the basis value, are taken as equal and cost no layout
    // update; 0.5 is a real change and gives exactly one, without a poll.
    child->setFlexGrow(0.0000001f);
    child->setFlexBasis(FlexBasis { FlexBasis::Auto, 0.0000001f });
    EXPECT_EQ(eval("UPDATES"), "0");
    child->setFlexGrow(0.5f);
    EXPECT_EQ(eval("UPDATES"), "1");
}

} // namespace

namespace {

// Coordinates and sizes far past any screen, from a style, from the style text of a rectangle and
// from a script, are held to the widget range with a warning naming the key; a child placed in such
// a parent, and moved past it, stays in range, so no sum of the geometry can overflow.
TEST_F(BaseStyleTest, GeometryPastTheRangeIsHeldWithAWarningNamingTheKey)
{
    // This is 16777216. Twice that is 2^25, far below the int limit, so a position and a size can
    // be added without overflow.
    constexpr int Max = 1 << 24;
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> keys;
        std::string expectedRect;
        std::string warning;
    };
    // A value past the range becomes the nearest end: size keeps a negative width of -Max, and
    // 9999999999, which is past int as well, gives Max. The lowest int in margin-left is named one
    // higher in the warning, -2147483647. Padding and margin leave the widget's own rect at 0 0 10
    // 10.
    const std::vector<Case> cases {
        { { { "size", "-2147483647 10" } }, fmt::format("0 0 {} 10", -Max), "size -2147483647 is out of range" },
        { { { "x", "2147483647" } }, fmt::format("{} 0 0 0", Max), "x 2147483647 is out of range" },
        { { { "rect", "2147483647 -5 2147483647 9999999999" } }, fmt::format("{} -5 {} {}", Max, Max, Max),
            "rect 2147483647 is out of range" },
        { { { "padding", "2147483647" }, { "size", "10 10" } }, "0 0 10 10", "padding 2147483647 is out of range" },
        { { { "margin-left", "-2147483648" }, { "size", "10 10" } }, "0 0 10 10",
            "margin-left -2147483647 is out of range" },
    };
    for (const Case& c : cases) {
        const UIWidgetPtr parent = make();
        const std::string id = "huge-" + c.keys[0].first;
        parent->setId(id);
        const UIWidgetPtr child = make(parent, Rect(0, 0, 5, 5));
        const LogCapture log;
        EXPECT_EQ(applyError(parent, styleOf(c.keys)), "") << c.keys[0].first;
        EXPECT_EQ(str(parent->getRect()), c.expectedRect) << c.keys[0].first;
        EXPECT_EQ(log.count("Widget '" + id + "': " + c.warning, Fw::LogWarning), 1u)
            << c.keys[0].first << ": " << log.last();
        child->bindRectToParent();
        // Aims at the parent's far corner, where x plus width can reach 2 * Max, so the move has
        // to hold the position again. The right edge may lie past Max by the child's own size,
        // hence the wider bound.
        child->move(parent->getX() + parent->getWidth(), parent->getY() + parent->getHeight());
        poll();
        EXPECT_LE(std::abs(child->getX()), Max) << c.keys[0].first;
        EXPECT_LE(std::abs(child->getRect().right()), 2 * Max) << c.keys[0].first;
        // Takes the huge parent out of the tree before the next case builds its own.
        parent->destroy();
    }

    const UIWidgetPtr scripted = make();
    scripted->setId("scripted");
    expose("W", scripted);
    const LogCapture log;
    // The script calls the setters directly and not through a style, so the range must hold on
    // this path too. The warnings still use the names of the style keys, such as margin-top for
    // setMarginTop.
    run("W:setRect({ x = 2147483647, y = -2147483648, width = 2147483647, height = 3 })\n"
        "W:setMarginTop(2147483647) W:setPaddingLeft(-2147483647) W:setMinWidth(2147483647)");
    EXPECT_EQ(str(scripted->getRect().topLeft()), fmt::format("{} {}", Max, -Max));
    EXPECT_EQ(scripted->getMarginTop(), Max);
    EXPECT_EQ(scripted->getPaddingLeft(), -Max);
    EXPECT_EQ(scripted->getWidth(), Max);
    // The blank after the key ends the match at the whole name. The rect has three values out of
    // range and is still reported once.
    for (const std::string key : { "rect", "margin-top", "padding-left", "min-width" })
        EXPECT_EQ(log.count("Widget 'scripted': " + key + " ", Fw::LogWarning), 1u) << key;
    // Drops the script's reference, so the global does not keep the widget past this test.
    run("W = nil");
}

} // namespace
