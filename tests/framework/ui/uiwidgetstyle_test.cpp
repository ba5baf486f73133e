// Widget states and state styles: the "$" sub-styles applied and reverted as states change, their
// conditions, "!" keys evaluated once, the first-apply auto-focus rule, and the property events.
#include <framework/qvml/qvmlnode.h>

#include "uifixture.h"

namespace {

using WidgetStyleTest = UITest;

// A style node from "key: value" lines and "$conditions" sub-styles of one key each.
QVMLNodePtr styleOf(const std::vector<std::pair<std::string, std::string>>& keys,
    const std::vector<std::tuple<std::string, std::string, std::string>>& subStyles = {})
{
    // Children are added in the order given, which matters where a later sub-style overrides an
    // earlier one.
    QVMLNodePtr style = QVMLNode::create("Test");
    for (const auto& [key, value] : keys)
        style->addChild(QVMLNode::create(key, value));
    for (const auto& [tag, key, value] : subStyles) {
        QVMLNodePtr sub = QVMLNode::create(tag, true);
        sub->addChild(QVMLNode::create(key, value));
        style->addChild(sub);
    }
    return style;
}

// Reads a key from the state style, the values the sub-styles produced, and not from the widget's
// own style. A missing state style and a missing key both give "(none)".
std::string stateValue(const UIWidgetPtr& widget, const std::string& key)
{
    const QVMLNodePtr state = widget->getStateStyle();
    const QVMLNodePtr node = state ? state->get(key) : nullptr;
    return node ? node->value<std::string>() : std::string("(none)");
}

TEST_F(WidgetStyleTest, HoverStyleAppliesAndFallsBackToTheBaseValue)
{
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 50, 50));
    expose("w", widget);
    // Only applications that carry a color are recorded, so the list shows each colour the widget
    // was given, in order.
    run("APPLIED = {} function w:onStyleApply(name, node) if node.color then APPLIED[#APPLIED + 1] = node.color end "
        "end");
    widget->setStyleFromNode(styleOf({ { "color", "white" } }, { { "$hover", "color", "red" } }));
    EXPECT_EQ(eval("APPLIED[1]"), "white");

    widget->setState(Fw::HoverState, true);
    EXPECT_EQ(stateValue(widget, "color"), "red");
    // No sub-style sets the color any more, so the base value is applied again and recorded a
    // third time.
    widget->setState(Fw::HoverState, false);
    EXPECT_EQ(stateValue(widget, "color"), "white") << "the key falls back to its base value";
    EXPECT_EQ(eval("table.concat(APPLIED, ',')"), "white,red,white");
}

TEST_F(WidgetStyleTest, SubStyleConditionsAllMustHold)
{
    struct Case
    {
        std::string tag;
        int32_t states;
        bool applies;
    };
    // A tag lists state names separated by any number of spaces, and "!" negates one. A bare "$"
    // has no condition and holds at all times. An unknown state counts as not set, so
    // "$nosuchstate" fails and "$!nosuchstate" holds.
    const std::vector<Case> cases {
        { "$!on", 0, true },
        { "$!on", Fw::OnState, false },
        { "$checked !disabled", Fw::CheckedState, true },
        { "$checked !disabled", Fw::CheckedState | Fw::DisabledState, false },
        { "$checked !disabled", 0, false },
        { "$", 0, true },
        { "$nosuchstate", Fw::OnState, false },
        { "$!nosuchstate", 0, true },
        { "$hover   focus", Fw::HoverState, false },
        { "$hover   focus", Fw::HoverState | Fw::FocusState, true },
    };
    for (const Case& c : cases) {
        // Without a parent nothing takes the focus on the first application.
        auto widget = make(nullptr);
        // The states are set one bit at a time and before the style is given, so the first
        // evaluation already sees them all.
        for (int32_t bit = 1; bit < Fw::LastWidgetState; bit <<= 1) {
            if (c.states & bit)
                widget->setState(static_cast<Fw::WidgetState>(bit), true);
        }
        widget->setStyleFromNode(styleOf({ { "color", "white" } }, { { c.tag, "color", "red" } }));
        // The expected "(none)" does not contradict the white base: the base value enters the
        // state style only when a sub-style that had set the key stops applying.
        EXPECT_EQ(stateValue(widget, "color"), c.applies ? "red" : "(none)") << c.tag << " with " << c.states;
    }
}

TEST_F(WidgetStyleTest, LaterSubStylesWinKeyByKey)
{
    auto widget = make();
    // While the widget is not on, both sub-styles hold and the later one gives green. Once it is
    // on, only "$" is left and gives blue.
    widget->setStyleFromNode(styleOf({}, { { "$", "color", "blue" }, { "$!on", "color", "green" } }));
    EXPECT_EQ(stateValue(widget, "color"), "green");
    widget->setOn(true);
    EXPECT_EQ(stateValue(widget, "color"), "blue");
}

TEST_F(WidgetStyleTest, ExpressionKeysAreEvaluatedOnceInPlace)
{
    auto widget = make();
    run("CALLS = 0 function countCall() CALLS = CALLS + 1 return 7 end");
    // The first application replaces "!text" with a plain "text" holding the result "2" in this
    // same node. The second finds no expression left, so countCall runs once. A caller that needs
    // a fresh evaluation has to apply a clone made beforehand.
    const QVMLNodePtr style = styleOf({ { "!text", "1+1" }, { "!label", "countCall()" } });
    widget->applyStyle(style);
    widget->applyStyle(style);
    ASSERT_TRUE(style->get("text"));
    EXPECT_EQ(style->get("text")->value<std::string>(), "2");
    EXPECT_EQ(style->get("label")->value<std::string>(), "7");
    EXPECT_FALSE(style->get("!text"));
    EXPECT_EQ(eval("CALLS"), "1");
}

TEST_F(WidgetStyleTest, FirstApplicationFocusesByTheParentsPolicy)
{
    auto parent = make();
    parent->setAutoFocusPolicy(Fw::AutoFocusFirst);
    auto a = make(parent);
    auto b = make(parent);
    const QVMLNodePtr style = styleOf({ { "color", "white" } });
    a->applyStyle(style->clone());
    b->applyStyle(style->clone());
    EXPECT_EQ(parent->getFocusedChild(), a) << "policy first: only while nothing is focused";

    parent->setAutoFocusPolicy(Fw::AutoFocusLast);
    auto c = make(parent);
    // With the last-child policy a new widget takes the focus even though another child holds it.
    c->applyStyle(style->clone());
    EXPECT_EQ(parent->getFocusedChild(), c);
    // The focus goes back to a first, so that c could win it again if its second application still
    // counted as a first one.
    parent->focusChild(a, Fw::ActiveFocusReason);
    c->applyStyle(style->clone());
    EXPECT_EQ(parent->getFocusedChild(), a) << "a second application moves nothing";
    EXPECT_FALSE(c->isFirstOnStyle());
}

TEST_F(WidgetStyleTest, StateChangesDuringAnApplicationWaitForOneUpdate)
{
    auto widget = make();
    widget->setStyleFromNode(styleOf({ { "color", "white" } }, { { "$on", "color", "red" } }));
    expose("w", widget);
    run("function w:onStyleApply(name, node) self:setOn(true) end");
    // The applied style has no color, so red can come only from the "$on" sub-style.
    widget->applyStyle(styleOf({ { "size", "10 10" } }));
    EXPECT_TRUE(widget->isOn());
    EXPECT_EQ(stateValue(widget, "color"), "(none)") << "the change waits for the application to end";
    // The state flag changed at once; only the styling waited for this poll. Applying red calls
    // the handler again, but setOn(true) then changes nothing, so it does not go round in circles.
    poll();
    EXPECT_EQ(stateValue(widget, "color"), "red");
}

TEST_F(WidgetStyleTest, PropertiesFireTheirEventsOnlyOnChange)
{
    auto widget = make();
    expose("w", widget);
    run("CHECKS = 0 ENABLED = '' function w:onCheckChange(c) CHECKS = CHECKS + 1 end "
        "function w:onEnabled(e) ENABLED = ENABLED .. tostring(e) .. ' ' end");
    widget->setChecked(true);
    widget->setChecked(true);
    EXPECT_EQ(eval("CHECKS"), "1");
    widget->disable();
    widget->disable();
    // Of the two disable calls only the first fires, so the log reads "false true " with a space
    // after each entry.
    widget->enable();
    EXPECT_EQ(eval("ENABLED"), "false true ");

    // Derived states follow the parent: a disabled or hidden parent takes its children along.
    auto child = make(widget);
    widget->disable();
    EXPECT_TRUE(child->isDisabled());
    // The child's own enabled flag is untouched by the parent, which is why enabling the parent
    // brings the child back without a call on it.
    EXPECT_TRUE(child->isExplicitlyEnabled());
    widget->hide();
    EXPECT_TRUE(child->isHidden());
    widget->show();
    widget->enable();
    EXPECT_TRUE(child->isVisible() && child->isEnabled());
}

TEST_F(WidgetStyleTest, NamedStylesComeFromTheManager)
{
    auto widget = make();
    // An unknown name is logged, not thrown, and leaves the widget without a style.
    widget->setStyle("NoSuchStyle");
    EXPECT_TRUE(logged("unable to retrieve style 'NoSuchStyle': not a defined style"));
    EXPECT_EQ(widget->getStyle(), nullptr);
    widget->setStyle("UIWidget");
    ASSERT_NE(widget->getStyle(), nullptr);
    EXPECT_EQ(widget->getStyleName(), "UIWidget");
    EXPECT_NE(widget->getStyle(), g_ui.getStyle("UIWidget")) << "the widget holds a copy";

    // The merged node is tagged "Test", and that tag must not replace the style name. Since the
    // widget holds a copy, the merge goes into that copy and not into the manager's style.
    widget->mergeStyle(styleOf({ { "color", "red" } }));
    EXPECT_EQ(widget->getStyleName(), "UIWidget") << "merging keeps the widget's own style name";
    EXPECT_EQ(widget->getStyle()->get("color")->value<std::string>(), "red");
}

} // namespace
