// The widget manager: the style registry with inheritance, unique styles and device variants,
// widget trees loaded from .qvui markup, grabs, the delayed reference check of destroyed widgets,
// and the input dispatch from synthetic events to the widgets' Lua handlers.
#include <framework/qvml/qvmlnode.h>

#include "uifixture.h"

namespace {

using UIManagerTest = UITest;

// reset() runs before the position and button are written, so those two are the caller's values
// whatever reset() touches. Move and wheel events carry the default left button too.
InputEvent mouseEvent(
    const Fw::InputEventType type, const Point& pos, const Fw::MouseButton button = Fw::MouseLeftButton)
{
    InputEvent event;
    event.reset(type);
    event.mousePos = pos;
    event.mouseButton = button;
    return event;
}

// The key text stays as reset() leaves it, so a test that sends a text event must fill in keyText
// on the returned event.
InputEvent keyEvent(const Fw::InputEventType type, const Fw::Key key)
{
    InputEvent event;
    event.reset(type);
    event.keyCode = key;
    return event;
}

// A native class can be used as a style with no import before it. Lookup ignores case but wants
// the whole name: "uilabel" finds UILabel, while "Label" and "U" find nothing. An unknown name
// gives a null style and an empty style name, not an error.
TEST_F(UIManagerTest, NativeClassesAreStylesOfTheirOwnName)
{
    const QVMLNodePtr style = g_ui.getStyle("UILabel");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(g_ui.getStyleClass("UILabel"), "UILabel");
    EXPECT_EQ(g_ui.getStyle("uilabel"), style);
    EXPECT_EQ(g_ui.getStyle("Label"), nullptr);
    EXPECT_EQ(g_ui.getStyle("U"), nullptr);
    EXPECT_EQ(g_ui.getStyleName("Label"), "");
    EXPECT_FALSE(g_ui.isMouseGrabbed());
    EXPECT_FALSE(g_ui.isKeyboardGrabbed());
    EXPECT_EQ(g_ui.getRootWidget()->getId(), "root");
    EXPECT_EQ(g_ui.getRootWidget()->getSize(), Size(800, 600));
}

// BigButton takes its colour from Button and overrides only the size. Its class is found by
// following the bases down to the native one: BigButton, Button, UIWidget.
TEST_F(UIManagerTest, StylesInherit)
{
    // Button has to stand above BigButton, since a base that is not defined yet makes the import
    // fail.
    writeFile("/ui/styles.qvui",
        "Button < UIWidget\n  color: white\n  size: 10 10\n\n"
        "BigButton < Button\n  size: 20 20\n");
    ASSERT_TRUE(g_ui.importStyle("/ui/styles.qvui", false));
    const QVMLNodePtr big = g_ui.getStyle("BigButton");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->get("color")->value<std::string>(), "white");
    EXPECT_EQ(big->get("size")->value<std::string>(), "20 20");
    EXPECT_EQ(g_ui.getStyleClass("BigButton"), "UIWidget");
    EXPECT_EQ(g_ui.getStyle("bigbutton"), big);
    EXPECT_EQ(g_ui.getStyleName("bigbutton"), "BigButton");
}

// A leading "#" marks a declaration as unique. Traced here: the marked blue is stored, the
// unmarked green is dropped without effect, and the marked black replaces the blue. The mark is
// not part of the name, so the style is found as plain "Panel".
TEST_F(UIManagerTest, UniqueStylesStayUntilAMarkedOneComes)
{
    // Markup files read a leading "#" as a comment, so marked declarations come as nodes.
    const auto declare = [](const std::string& tag, const std::string& color) {
        // The tag holds the whole declaration head, name and base together, just as a line of
        // markup would.
        QVMLNodePtr node = QVMLNode::create(tag);
        node->addChild(QVMLNode::create("color", color));
        g_ui.importStyleFromQVML(node);
    };
    declare("#Panel < UIWidget", "blue");
    declare("Panel < UIWidget", "green");
    EXPECT_EQ(g_ui.getStyle("Panel")->get("color")->value<std::string>(), "blue");
    declare("#Panel < UIWidget", "black");
    EXPECT_EQ(g_ui.getStyle("Panel")->get("color")->value<std::string>(), "black");
    EXPECT_EQ(g_ui.getStyleName("Panel"), "Panel");
}

// The first case names a base that does not exist, the second has two "<" in one head. Both must
// return false and log the file's path as well as the particular reason.
TEST_F(UIManagerTest, BadDeclarationsFailTheImportWithTheirMessage)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "Orphan < Nothing\n  color: red\n", "base style 'Nothing', is not defined" },
        { "A < B < UIWidget\n  color: red\n", "not a valid style declaration" },
    };
    for (const auto& [text, message] : cases) {
        writeFile("/ui/bad.qvui", text);
        EXPECT_FALSE(g_ui.importStyle("/ui/bad.qvui", false)) << text;
        EXPECT_TRUE(logged("Failed to import UI styles from '/ui/bad.qvui': ")) << text;
        EXPECT_TRUE(logged(message)) << message;
    }
    EXPECT_EQ(g_ui.getStyle("Orphan"), nullptr) << "the failed import leaves an empty entry";
}

// With true as its second argument, importStyle also looks for files with the device and system
// name in front of the file name. The desktop file redeclares Button, so its grey wins over the
// white of the plain file. The names expected here hold for a desktop device running Linux.
TEST_F(UIManagerTest, DeviceAndSystemVariantsOfStyles)
{
    writeFile("/ui/b.qvui", "Button < UIWidget\n  color: white\n");
    writeFile("/ui/desktop.b.qvui", "Button < UIWidget\n  color: grey\n");
    EXPECT_TRUE(g_ui.importStyle("/ui/b.qvui", true));
    EXPECT_EQ(g_ui.getStyle("Button")->get("color")->value<std::string>(), "grey");
    // The missing system variant is reported and otherwise ignored.
    EXPECT_TRUE(logged("Failed to import UI styles from '/ui/linux.b.qvui'"));
}

// The markup goes through most of its syntax: "&" defines a variable and "$buttonColor" reads it,
// "$hover:" opens a block for a state, and "!text" is evaluated as Lua, so 'can' .. 'cel' becomes
// "cancel". The style MainWindow sets one id and the main widget overrides it with "window".
TEST_F(UIManagerTest, WindowFromMarkupWithChildrenAndStyles)
{
    writeFile("/ui/window.qvui",
        "&buttonColor: red\n"
        "Button < UIWidget\n  color: $buttonColor\n  $hover:\n    color: yellow\n\n"
        "MainWindow < UIWidget\n  id: mainWindow\n\n"
        "MainWindow\n  id: window\n  Button\n    id: ok\n  Button\n    id: cancel\n"
        "    !text: 'can' .. 'cel'\n");
    // The hook must be on the class before the window is loaded, because onSetup runs during
    // loading and the order could not be recorded afterwards.
    run("ORDER = {} function UIWidget:onSetup() ORDER[#ORDER + 1] = self:getId() end");
    const UIWidgetPtr window = g_ui.displayUI("/ui/window");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getId(), "window");
    EXPECT_EQ(window->getParent(), g_ui.getRootWidget());
    EXPECT_EQ(window->getStyleName(), "MainWindow");
    ASSERT_EQ(window->getChildCount(), 2);
    const UIWidgetPtr ok = window->getChildById("ok");
    const UIWidgetPtr cancel = window->getChildById("cancel");
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->getStyleName(), "Button");
    EXPECT_EQ(ok->getStyle()->get("color")->value<std::string>(), "red");
    EXPECT_EQ(cancel->getStyle()->get("text")->value<std::string>(), "cancel");
    EXPECT_FALSE(window->getStyle()->get("Button")) << "child nodes leave the style once made";
    EXPECT_EQ(eval("table.concat(ORDER, ',')"), "ok,cancel,window") << "children are set up before their parent";

    // The state is set directly, with no pointer event. The yellow shows up in the state style,
    // which is kept apart from the widget's own style.
    ok->setState(Fw::HoverState, true);
    EXPECT_EQ(ok->getStateStyle()->get("color")->value<std::string>(), "yellow");
    EXPECT_EQ(window->recursiveGetChildrenByStyleName("Button").size(), 2u);
}

// For a main widget the device name sits before the extension, window.desktop.qvui, and not in
// front of the file name as for styles. The variant is loaded instead of the plain file's widget,
// not next to it.
TEST_F(UIManagerTest, AVariantMainWidgetReplacesTheFilesOwn)
{
    writeFile("/ui/window.qvui", "UIWidget\n  id: plain\n");
    writeFile("/ui/window.desktop.qvui", "UIWidget\n  id: forDesktop\n");
    const UIWidgetPtr window = g_ui.loadUI("/ui/window.qvui", g_ui.getRootWidget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getId(), "forDesktop");
    EXPECT_TRUE(logged("Found device style 'desktop' for '/ui/window.qvui'"));
}

// Each failure returns null and logs two things: what was being loaded and why it failed. The
// child count at the end shows that none of the attempts left a widget under the root.
TEST_F(UIManagerTest, LoadingFailuresAreLoggedAndGiveNothing)
{
    writeFile("/ui/two.qvui", "UIWidget\n  id: one\nUIWidget\n  id: two\n");
    EXPECT_EQ(g_ui.loadUI("/ui/two", g_ui.getRootWidget()), nullptr);
    EXPECT_TRUE(logged("Failed to load UI from '/ui/two': "));
    EXPECT_TRUE(logged("cannot have multiple main widgets in qvui files"));

    EXPECT_EQ(g_ui.createWidget("NoSuchStyle", nullptr), nullptr);
    EXPECT_TRUE(logged("Failed to create widget from style 'NoSuchStyle': "));
    EXPECT_TRUE(logged("'NoSuchStyle' is not a defined style"));

    // The bad class name is found out when a widget of the style is created, which is why the
    // string has a main widget and not just the declaration.
    EXPECT_EQ(g_ui.loadUIFromString("Broken < UIWidget\n  __class: NoSuchClass\nBroken\n", nullptr), nullptr);
    EXPECT_TRUE(logged("Failed to load UI from string: "));
    EXPECT_TRUE(logged("unable to create widget of type 'NoSuchClass'"));

    EXPECT_EQ(g_ui.loadUIFromString("Only < UIWidget\n  color: red\n", nullptr), nullptr);
    EXPECT_NE(g_ui.getStyle("Only"), nullptr) << "the styles of a file without a main widget stay";
    EXPECT_EQ(g_ui.getRootWidget()->getChildCount(), 0);
}

TEST_F(UIManagerTest, AStyleHoldingItsOwnKindFailsWithoutLeavingHalfATree)
{
    // The button's child derives from the button, so each button would hold another without end.
    const UIWidgetPtr root = g_ui.getRootWidget();
    // Button names BigButton before that style is declared, which works because a child's style is
    // looked up when the widget is made. BigButton then inherits the child "inner", itself a
    // BigButton, so ok holds inner, which holds another inner, until the depth limit ends the
    // load.
    EXPECT_EQ(g_ui.loadUIFromString("Button < UIWidget\n  BigButton\n    id: inner\n\n"
                                    "BigButton < Button\n  size: 20 20\n\n"
                                    "UIWidget\n  id: window\n  Button\n    id: ok\n",
                  root),
        nullptr);
    EXPECT_TRUE(logged("Failed to load UI from string: "));
    EXPECT_TRUE(logged("widgets nest deeper than 100 levels at 'BigButton'"));
    EXPECT_EQ(root->getChildCount(), 0);

    // A failing child takes its half-built parents with it, but not the widget it was loaded into.
    EXPECT_EQ(g_ui.loadUIFromString("UIWidget\n  id: outer\n  UIWidget\n    NoSuchStyle\n", root), nullptr);
    EXPECT_TRUE(logged("'NoSuchStyle' is not a defined style"));
    EXPECT_EQ(root->getChildCount(), 0);
    EXPECT_FALSE(root->isDestroyed());
}

// The insert index serves one creation only. It goes back to -1, meaning none, so the widget made
// after that is appended at the end.
TEST_F(UIManagerTest, InsertIndexPlacesTheNextCreatedWidget)
{
    auto parent = make();
    auto a = make(parent);
    auto b = make(parent);
    parent->setInsertIndex(2);
    const UIWidgetPtr inserted = g_ui.createWidget("UIWidget", parent);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(parent->getChildByIndex(2), inserted);
    EXPECT_EQ(parent->getInsertIndex(), -1);
    const UIWidgetPtr appended = g_ui.createWidget("UIWidget", parent);
    EXPECT_EQ(appended, parent->getLastChild());
}

// Each grab is released in a different way: the mouse by its receiver, the keyboard by destroying
// the widget. The keyboard grab is left in place until then so that destroy() is what has to clear
// it.
TEST_F(UIManagerTest, GrabsFallBackToTheRootWhenTheWidgetGoes)
{
    auto widget = make();
    widget->grabMouse();
    widget->grabKeyboard();
    EXPECT_TRUE(g_ui.isMouseGrabbed() && g_ui.isKeyboardGrabbed());
    make()->ungrabMouse();
    EXPECT_TRUE(g_ui.isMouseGrabbed()) << "only the receiver ungrabs";
    widget->ungrabMouse();
    EXPECT_FALSE(g_ui.isMouseGrabbed());
    widget->destroy();
    EXPECT_FALSE(g_ui.isKeyboardGrabbed());
}

TEST_F(UIManagerTest, DestroyedWidgetsStillReferencedAreReported)
{
    g_ui.setReferenceCheck(true);
    // The global HELD keeps one reference to its widget, which is the 1 in the message. The local
    // "free" goes out of scope at the end of its block, so nothing but garbage waiting to be
    // collected refers to that widget.
    run("HELD = g_ui.createWidget('UIWidget', g_ui.getRootWidget()) HELD:setId('held') HELD:destroy() "
        "do local free = g_ui.createWidget('UIWidget', g_ui.getRootWidget()) free:setId('free') free:destroy() end");
    ASSERT_TRUE(pollUntilLogged("Widget 'held' destroyed but still have 1 reference(s) left"));
    EXPECT_FALSE(logged("Widget 'free' destroyed"));

    // The root is never checked, and with the switch off nothing waits for a check.
    const UIWidgetPtr root = g_ui.getRootWidget();
    // A widget queued for the check would gain an owner, so an unchanged count shows that the root
    // was not queued.
    const long rootOwners = root.use_count();
    root->destroy();
    EXPECT_EQ(root.use_count(), rootOwners);
    g_ui.setReferenceCheck(false);
    auto widget = make();
    // A weak pointer watches the widget without owning it. It expires only if no one, a pending
    // check included, still holds the widget.
    const std::weak_ptr<UIWidget> watch = widget;
    widget->destroy();
    widget.reset();
    // Lua let go of the widget it was handed in onDestroy.
    g_lua.collectGarbage();
    EXPECT_TRUE(watch.expired());
}

// Three widgets with recording Lua handlers. The child covers 50 to 99 on both axes inside the
// parent, and other lies apart from both. So (60, 60) hits child and parent, (10, 10) the parent
// alone, and (320, 20) other alone.
class InputDispatchTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        parent = make(g_ui.getRootWidget(), Rect(0, 0, 200, 200));
        child = make(parent, Rect(50, 50, 50, 50));
        other = make(g_ui.getRootWidget(), Rect(300, 0, 100, 100));
        parent->setId("parent");
        child->setId("child");
        other->setId("other");
        expose("parent", parent);
        expose("child", child);
        expose("other", other);
        // Every handler notes "id.event" and returns whether TAKE holds true under that same key,
        // so a test decides who takes an event by setting one entry. The loop needs the three
        // globals, so they are exposed first. Hover changes are noted as " in" or " out" and
        // return nothing.
        run("LOG = {} function note(text) LOG[#LOG + 1] = text end "
            "TAKE = {} for _, w in ipairs({ parent, child, other }) do "
            "  for _, event in ipairs({ 'onMousePress', 'onMouseRelease', 'onClick', 'onKeyDown', 'onKeyText', "
            "'onMouseWheel', 'onDrop', 'onDragEnter', 'onDragLeave' }) do "
            "    w[event] = function(self, a) note(self:getId() .. '.' .. event) return TAKE[self:getId() .. '.' .. "
            "event] == true end end "
            "  function w:onHoverChange(h) note(self:getId() .. (h and ' in' or ' out')) end end");
    }

    // Reading also empties the log, so each expectation sees only what happened since the previous
    // call. A bare call throws away notes that do not matter.
    std::string log()
    {
        const std::string text = eval("table.concat(LOG, ' ')");
        run("LOG = {}");
        return text;
    }

    UIWidgetPtr parent;
    UIWidgetPtr child;
    UIWidgetPtr other;
};

TEST_F(InputDispatchTest, PressesGoInnermostFirstUntilOneTakesThem)
{
    g_ui.inputEvent(mouseEvent(Fw::MousePressInputEvent, Point(60, 60)));
    EXPECT_EQ(log(), "child.onMousePress parent.onMousePress");
    EXPECT_EQ(g_ui.getPressedWidget(), child) << "nothing took it: the innermost is pressed";
    EXPECT_TRUE(child->isPressed());
    EXPECT_EQ(parent->getFocusedChild(), child) << "a press focuses what it lands on";
    // The release need not be at the point of the press: (61, 61) is still inside the child, so a
    // click follows. It goes to the pressed widget alone; the parent hears nothing although the
    // child did not take it.
    g_ui.inputEvent(mouseEvent(Fw::MouseReleaseInputEvent, Point(61, 61)));
    EXPECT_EQ(log(), "child.onMouseRelease child.onClick");
    EXPECT_FALSE(child->isPressed());

    run("TAKE['child.onMousePress'] = true");
    g_ui.inputEvent(mouseEvent(Fw::MousePressInputEvent, Point(60, 60), Fw::MouseRightButton));
    EXPECT_EQ(log(), "child.onMousePress");
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr) << "only the left button presses";

    // The pressed widget keeps the release, and outside it there is no click.
    run("TAKE['child.onMousePress'] = false TAKE['parent.onMousePress'] = true");
    // Only the parent lies under (10, 10). The release at (350, 50) is over other, which still
    // hears nothing.
    g_ui.inputEvent(mouseEvent(Fw::MousePressInputEvent, Point(10, 10)));
    EXPECT_EQ(g_ui.getPressedWidget(), parent);
    g_ui.inputEvent(mouseEvent(Fw::MouseReleaseInputEvent, Point(350, 50)));
    EXPECT_EQ(log(), "parent.onMousePress parent.onMouseRelease");
}

// A disabled or phantom widget is passed over and the event goes to what lies around it. The child
// is enabled again before it becomes phantom, so each half tests one condition.
TEST_F(InputDispatchTest, DisabledAndPhantomWidgetsAreSkipped)
{
    child->disable();
    g_ui.inputEvent(mouseEvent(Fw::MousePressInputEvent, Point(60, 60)));
    EXPECT_EQ(log(), "parent.onMousePress");
    child->enable();
    child->setPhantom(true);
    g_ui.inputEvent(mouseEvent(Fw::MouseWheelInputEvent, Point(60, 60)));
    EXPECT_EQ(log(), "parent.onMouseWheel");
}

// One widget at a time is hovered, the innermost, and the old one is told it lost the hover before
// the new one is told it gained it. With the pointer on the child, the parent counts as hovered
// only when isHovered(true) is asked, which includes its children.
TEST_F(InputDispatchTest, HoverFollowsThePointer)
{
    g_ui.inputEvent(mouseEvent(Fw::MouseMoveInputEvent, Point(60, 60)));
    EXPECT_EQ(log(), "child in");
    EXPECT_TRUE(child->isHovered());
    EXPECT_EQ(parent->getHoveredChild(), child);
    EXPECT_TRUE(parent->isHovered(true) && !parent->isHovered(false));
    g_ui.inputEvent(mouseEvent(Fw::MouseMoveInputEvent, Point(10, 10)));
    EXPECT_EQ(log(), "child out parent in");

    // A widget that appears under the pointer takes the hover at the next poll.
    auto cover = make(parent, Rect(0, 0, 30, 30));
    expose("cover", cover);
    run("function cover:onHoverChange(h) note('cover ' .. tostring(h)) end");
    EXPECT_EQ(log(), "");
    poll();
    EXPECT_EQ(log(), "parent out cover true");
    cover->destroy();
    poll();
    EXPECT_EQ(g_ui.getHoveredWidget(), parent);
}

// The chain is built link by link, root to parent and parent to child. A key is offered to the
// deepest focused widget first and climbs until a handler returns true.
TEST_F(InputDispatchTest, KeysGoDownTheFocusChain)
{
    g_ui.getRootWidget()->focusChild(parent, Fw::ActiveFocusReason);
    parent->focusChild(child, Fw::ActiveFocusReason);
    EXPECT_TRUE(child->isActive() && parent->isActive());
    InputEvent text = keyEvent(Fw::KeyTextInputEvent, Fw::KeyA);
    text.keyText = "a";
    g_ui.inputEvent(keyEvent(Fw::KeyDownInputEvent, Fw::KeyEnter));
    g_ui.inputEvent(text);
    EXPECT_EQ(log(), "child.onKeyDown parent.onKeyDown child.onKeyText parent.onKeyText");
    run("TAKE['child.onKeyDown'] = true");
    g_ui.inputEvent(keyEvent(Fw::KeyDownInputEvent, Fw::KeyEnter));
    EXPECT_EQ(log(), "child.onKeyDown");

    // A keyboard grab starts the chain at the grabbing widget.
    other->grabKeyboard();
    // The child still takes key downs and still has the focus, yet it hears nothing: the grab
    // replaces the focus chain.
    g_ui.inputEvent(keyEvent(Fw::KeyDownInputEvent, Fw::KeyEscape));
    EXPECT_EQ(log(), "other.onKeyDown");
}

// The press and move start a drag that the child accepts. On release the widget under the pointer
// gets the drop first, then the dragged one gets its drag leave and its release.
TEST_F(InputDispatchTest, DragsEndWithADropOnTheWidgetBelow)
{
    child->setDraggable(true);
    run("TAKE['child.onDragEnter'] = true TAKE['other.onDrop'] = true");
    g_ui.inputEvent(mouseEvent(Fw::MousePressInputEvent, Point(60, 60)));
    g_ui.inputEvent(mouseEvent(Fw::MouseMoveInputEvent, Point(320, 20)));
    EXPECT_EQ(g_ui.getDraggingWidget(), child);
    EXPECT_TRUE(child->isDragging());
    log();
    g_ui.inputEvent(mouseEvent(Fw::MouseReleaseInputEvent, Point(320, 20)));
    EXPECT_EQ(log(), "other.onDrop child.onDragLeave child.onMouseRelease") << "no click after a drag";
    EXPECT_EQ(g_ui.getDraggingWidget(), nullptr);
    EXPECT_FALSE(child->isDragging());
}

// The press at (60, 60) is over the child but reaches only the grabbing widget, which becomes the
// pressed one. That outlasts the grab, so the release still goes to it, and no click follows
// because the point is outside it.
TEST_F(InputDispatchTest, AGrabbingWidgetHearsTheMouseOutsideItself)
{
    other->grabMouse();
    g_ui.inputEvent(mouseEvent(Fw::MousePressInputEvent, Point(60, 60)));
    EXPECT_EQ(log(), "other.onMousePress");
    other->ungrabMouse();
    g_ui.inputEvent(mouseEvent(Fw::MouseReleaseInputEvent, Point(60, 60)));
    EXPECT_EQ(log(), "other.onMouseRelease") << "the pressed widget keeps the release";
}

} // namespace
