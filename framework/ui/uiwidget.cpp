// The widget object: construction, properties, states, focus, event slots and destruction.
#include "uiwidget.h"

#include <array>

#include <fmt/format.h>

#include <framework/core/logger.h>
#include <framework/core/stats.h>
#include <framework/core/threadrole.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/fontmanager.h>
#include <framework/platform/platform.h>
#include <framework/qvml/qvmlnode.h>

#include "uianchorlayout.h"
#include "uimanager.h"

namespace {

// Lua places that only relay a call: a widget made there is reported at its caller.
constexpr std::array<std::string_view, 4> RelayPlaces { "corelib", "gamelib", "game_bot/functions/ui", "[C]" };

// Matches the place anywhere in the source text, so a path that merely contains "corelib" counts
// too.
bool isRelayPlace(const std::string_view source)
{
    for (const std::string_view place : RelayPlaces) {
        if (source.find(place) != std::string_view::npos)
            return true;
    }
    return false;
}

std::string creatingSource()
{
    // Tested before the Lua stack is read: a widget made without a Lua state or on another thread
    // gets an empty source.
    if (!g_lua.hasState() || !LuaInterface::isInLuaThread())
        return {};
    int level = 2;
    std::string source = g_lua.getSource(level);
    // Climbs one caller at a time while the place only relays. If levels 2 and 3 are relays and
    // level 4 is not, level 4 is reported; level 7 is the last one read, whatever it holds.
    while (isRelayPlace(source) && level < 7) {
        std::string outer = g_lua.getSource(++level);
        // A text of three characters or fewer is not taken as a caller, so the last relay place
        // found is kept.
        if (outer.size() <= 3)
            break;
        source = std::move(outer);
    }
    return source;
}

} // namespace

UIWidget::UIWidget()
    : m_source(creatingSource())
    , m_font(g_fonts.getDefaultWidgetFont())
    , m_textCoords(std::make_shared<CoordsBuffer>(64))
{
    // A stopped timer makes the first left press start a new count in onMousePress instead of
    // passing as the second half of a double click.
    m_clickTimer.stop();
    // fetch_add returns the value before the addition, hence the + 1. The atomic step gives
    // widgets distinct numbers even across threads; relaxed order is enough because only the
    // number matters.
    m_id = fmt::format("widget{}", s_widgetCounter.fetch_add(1, std::memory_order_relaxed) + 1);
    // The statistics get a raw pointer, so the destructor has to take it out again.
    g_stats.addWidget(this);
}

UIWidget::~UIWidget()
{
    g_stats.removeWidget(this);
}

template <typename... T> bool UIWidget::callLuaEvent(const std::string_view field, const T&... args)
{
    return luaCallLuaField<bool>(field, args...);
}

void UIWidget::statsChildren(std::vector<const StatsWidget*>& children) const
{
    // The raw pointers do not keep the children alive; they are good only as long as the children
    // exist.
    for (const UIWidgetPtr& child : m_children)
        children.push_back(child.get());
}

void UIWidget::setProp(const uint64_t prop, const bool value, const bool fireEvent)
{
    QUARVEL_ASSERT_LOGIC_THREAD("UIWidget::setProp");
    const bool oldValue = hasProp(prop);
    // The event goes out before the bits change, so a handler that reads the property still sees
    // the old value.
    if (fireEvent && oldValue != value)
        callLuaField("onPropertyChange", prop, value, oldValue);
    if (value)
        m_props |= prop;
    else
        m_props &= ~prop;
}

// Returns true only when the bits really changed. updateState and setChecked rely on this to send
// their events once per change.
bool UIWidget::setState(const Fw::WidgetState state, const bool on)
{
    if (state == Fw::InvalidState)
        return false;
    const int32_t oldStates = m_states;
    if (on)
        m_states |= state;
    else
        m_states &= ~state;
    if (oldStates == m_states)
        return false;
    // Runs after the new bits are stored, so the style is chosen for the new states.
    updateStyle();
    return true;
}

// Works a state out afresh from the parent, the UI manager or the properties; the caller cannot
// give the value. Returns true only on a change, and only a change travels to the children, so a
// subtree whose top is unaffected is not walked.
bool UIWidget::updateState(const Fw::WidgetState state)
{
    if (isDestroyed())
        return false;

    bool newStatus = hasState(state);
    switch (state) {
        case Fw::ActiveState:
            // Active: enabled and on the focus path from the root, so keyboard input can reach it.
            newStatus = !hasState(Fw::DisabledState)
                && (!m_parent || (m_parent->isActive() && m_parent->m_focusedChild.get() == this));
            break;
        case Fw::FocusState:
            newStatus = m_parent && m_parent->m_focusedChild.get() == this;
            break;
        case Fw::HoverState:
            newStatus = g_ui.getHoveredWidget().get() == this;
            break;
        case Fw::PressedState:
            newStatus = g_ui.getPressedWidget().get() == this;
            break;
        case Fw::DraggingState:
            newStatus = g_ui.getDraggingWidget().get() == this;
            break;
        case Fw::DisabledState:
            // The state combines the widget's own flag with the parent's state. The child's flag
            // is left alone, so enabling the parent again revives only those children that are
            // enabled themselves.
            newStatus = !hasProp(PropEnabled) || (m_parent && m_parent->isDisabled());
            break;
        case Fw::HiddenState:
            newStatus = !hasProp(PropVisible) || (m_parent && m_parent->isHidden());
            break;
        case Fw::FirstState:
            // Child indexes count from 1, so the last child's index equals the child count.
            newStatus = m_parent && m_childIndex == 1;
            break;
        case Fw::MiddleState:
            // Among three children only index 2 is in the middle; an only child is first and last
            // at once, and not middle.
            newStatus = !(m_parent && (m_childIndex == 1 || m_childIndex == m_parent->getChildCount()));
            break;
        case Fw::LastState:
            newStatus = m_parent && m_childIndex == m_parent->getChildCount();
            break;
        case Fw::AlternateState:
            // Odd indexes alternate: 1, 3, 5 and so on.
            newStatus = m_parent && m_childIndex % 2 == 1;
            break;
        case Fw::MobileState:
            newStatus = g_platform.isMobile();
            break;
        default:
            // Checked and on are set by scripts, not derived.
            return false;
    }

    if (!setState(state, newStatus))
        return false;

    // States that follow from the parent's pass on to the children.
    switch (state) {
        case Fw::ActiveState:
            // An active widget must be its parent's focused child, so no other child can gain the
            // state here.
            if (m_focusedChild)
                m_focusedChild->updateState(Fw::ActiveState);
            break;
        case Fw::DisabledState:
        case Fw::HiddenState: {
            // Style changes and Lua handlers run inside the loop and may alter m_children; the
            // copy keeps the iteration valid and the children alive.
            const UIWidgetList children = m_children;
            for (const UIWidgetPtr& child : children)
                child->updateState(state);
            // The state says hidden while the event says visible, hence the negation. The children
            // have had their own events by now. A changed disabled state needs the active state
            // worked out again, because a disabled widget is never active.
            if (state == Fw::HiddenState)
                onVisibilityChange(!newStatus);
            else
                updateState(Fw::ActiveState);
            break;
        }
        case Fw::HoverState:
            onHoverChange(newStatus);
            break;
        default:
            break;
    }
    return true;
}

void UIWidget::updateStates()
{
    // Each state is one bit, so the loop doubles: 1, 2, 4 and so on. LastWidgetState is the end
    // marker and is not visited itself; it must be a power of two or the loop would step past it.
    for (int32_t state = 1; state != Fw::LastWidgetState; state <<= 1)
        updateState(static_cast<Fw::WidgetState>(state));
}

void UIWidget::setEnabled(const bool enabled)
{
    if (enabled == hasProp(PropEnabled))
        return;
    setProp(PropEnabled, enabled);
    updateState(Fw::DisabledState);
    updateState(Fw::ActiveState);
    // Reports the widget's own flag: under a disabled parent the disabled state stays set, yet
    // this still fires.
    callLuaField("onEnabled", enabled);
}

void UIWidget::setVisible(const bool visible)
{
    if (visible == hasProp(PropVisible))
        return;
    // Handlers called below may drop other references to the widget; this one keeps it alive to
    // the end of the method.
    const UIWidgetPtr self = static_self_cast();
    if (visible) {
        setProp(PropVisible, true);
        if (!isDestroyed())
            updateParentLayout();
        updateState(Fw::ActiveState);
        updateState(Fw::HiddenState);
        g_ui.onWidgetAppear(self);
        playSound(SoundDisplay);
    } else {
        setProp(PropVisible, false);
        // Focus moves on to the nearest earlier sibling that can take it, wrapping round at the
        // start. If there is none, the parent's focused child stays as it is.
        if (isFocused() && m_parent)
            m_parent->focusPreviousChild(Fw::ActiveFocusReason, true);
        if (!isDestroyed())
            updateParentLayout();
        updateState(Fw::ActiveState);
        updateState(Fw::HiddenState);
        g_ui.onWidgetDisappear(self);
    }
}

void UIWidget::setFocusable(const bool focusable)
{
    if (focusable == hasProp(PropFocusable))
        return;
    setProp(PropFocusable, focusable);
    if (!m_parent)
        return;
    // Becoming focusable takes the focus only when no sibling has it and the parent's policy
    // allows automatic focus.
    if (focusable) {
        if (!m_parent->getFocusedChild() && m_parent->getAutoFocusPolicy() != Fw::AutoFocusNone)
            focus();
    } else if (isFocused()) {
        m_parent->focusPreviousChild(Fw::ActiveFocusReason, true);
    }
}

void UIWidget::setPhantom(const bool phantom)
{
    setProp(PropPhantom, phantom);
}

void UIWidget::setDraggable(const bool draggable)
{
    setProp(PropDraggable, draggable);
}

void UIWidget::setFixedSize(const bool fixed)
{
    setProp(PropFixedSize, fixed);
    if (!isDestroyed())
        updateParentLayout();
}

void UIWidget::setClipping(const bool clipping)
{
    setProp(PropClipping, clipping);
}

void UIWidget::setChecked(const bool checked)
{
    // Setting the value it already has sends no event.
    if (setState(Fw::CheckedState, checked))
        callLuaField("onCheckChange", checked);
}

void UIWidget::setOn(const bool on)
{
    setState(Fw::OnState, on);
}

void UIWidget::focus()
{
    if (!isFocusable() || isDestroyed() || !m_parent)
        return;
    // The parent holds the focus, so this changes one level only. If an ancestor is off the focus
    // path, the widget gets the focus state but not the active state.
    m_parent->focusChild(static_self_cast(), Fw::ActiveFocusReason);
}

void UIWidget::grabMouse()
{
    if (!isDestroyed())
        g_ui.setMouseReceiver(static_self_cast());
}

void UIWidget::ungrabMouse()
{
    // The test stops a widget from taking the mouse away from another one that grabbed it later.
    // The root widget is the resting receiver; ungrabKeyboard follows the same rule.
    if (g_ui.getMouseReceiver().get() == this)
        g_ui.setMouseReceiver(g_ui.getRootWidget());
}

void UIWidget::grabKeyboard()
{
    if (!isDestroyed())
        g_ui.setKeyboardReceiver(static_self_cast());
}

void UIWidget::ungrabKeyboard()
{
    if (g_ui.getKeyboardReceiver().get() == this)
        g_ui.setKeyboardReceiver(g_ui.getRootWidget());
}

bool UIWidget::isHovered(const bool orChild) const
{
    if (hasState(Fw::HoverState))
        return true;
    return orChild && isChildHovered();
}

UIWidgetPtr UIWidget::getHoveredChild() const
{
    const UIWidgetPtr hovered = g_ui.getHoveredWidget();
    if (!hovered)
        return nullptr;
    return getChildById(hovered->getId());
}

void UIWidget::setId(const std::string& id)
{
    QUARVEL_ASSERT_LOGIC_THREAD("UIWidget::setId");
    if (isDestroyed())
        return;
    if (id != m_id) {
        const UIWidgetPtr self = static_self_cast();
        if (m_parent) {
            // Unregistering must come before m_id changes and registering after it, since both
            // work with the widget's current id.
            m_parent->unregisterChildId(self);
            // Only a name given through setId is cleared from the parent's Lua fields, and only if
            // the field exists.
            if (hasProp(PropCustomId) && m_parent->hasLuaField(m_id))
                m_parent->clearLuaField(m_id);
        }
        m_id = id;
        if (m_parent) {
            m_parent->registerChildId(self);
            // Makes the child reachable from scripts as a field of its parent: a child with id
            // "ok" becomes parent.ok.
            m_parent->luaSetField(m_id, self);
        }
    }
    // Set even when the id is unchanged, so passing a widget its generated name turns that name
    // into a custom one. onIdChange is sent in that case too.
    setProp(PropCustomId, true);
    callLuaField("onIdChange", id);
}

void UIWidget::addOnDestroyCallback(const std::string& name, std::function<void()> callback)
{
    // try_emplace keeps an existing entry, so the first callback under a name wins; to replace it,
    // remove the old one first.
    m_onDestroyCallbacks.try_emplace(name, std::move(callback));
}

void UIWidget::removeOnDestroyCallback(const std::string& name)
{
    if (isDestroyed())
        return;
    m_onDestroyCallbacks.erase(name);
}

void UIWidget::destroy()
{
    QUARVEL_ASSERT_LOGIC_THREAD("UIWidget::destroy");
    if (isDestroyed()) {
        g_logger.warning("Attempt to destroy widget '{}' ({}) two times", m_id, m_source);
        return;
    }
    // The parent's reference may be the last one.
    const UIWidgetPtr self = static_self_cast();
    // Done while m_parent is still set, so that the parent can drop the child from its own
    // records; internalDestroy does not touch the parent's list of this widget.
    if (m_parent && m_parent->hasChild(self))
        m_parent->removeChild(self);
    internalDestroy();
}

void UIWidget::internalDestroy()
{
    // Trees of any depth are destroyed without recursion, each widget's children before its own
    // callbacks run, in the order a depth-first walk gives.
    struct Pending
    {
        UIWidgetPtr widget;
        UIWidgetList children;
        size_t next;
    };
    std::vector<Pending> pending;
    pending.push_back({ static_self_cast(), detachForDestroy(), 0 });
    // The stack stands in for recursion. For A with children B and C, and D under B, the widgets
    // are detached in the order A, B, D, C and finished in the order D, B, C, A.
    while (!pending.empty()) {
        Pending& top = pending.back();
        if (top.next < top.children.size()) {
            // The child is copied out because push_back may move the vector's storage and leave
            // top dangling; for the same reason the loop starts over right after the push.
            const UIWidgetPtr child = top.children[top.next++];
            pending.push_back({ child, child->detachForDestroy(), 0 });
            continue;
        }
        // Moved out before pop_back destroys the entry, so the widget stays alive through
        // finishDestroy.
        const UIWidgetPtr widget = std::move(top.widget);
        pending.pop_back();
        widget->finishDestroy();
    }
}

UIWidgetList UIWidget::detachForDestroy()
{
    // Written straight to the bits in one step, so no property event is sent and no handler runs
    // while the widget is half taken apart.
    m_props = (m_props & ~(PropEnabled | PropVisible)) | PropDestroyed;
    m_focusedChild = nullptr;
    if (m_layout) {
        // The layout may still be referenced elsewhere, so it is told that its widget is gone
        // before this reference is dropped.
        m_layout->setParent(nullptr);
        m_layout = nullptr;
    }
    m_parent = nullptr;
    m_lockedChildren.clear();
    m_childrenById.clear();

    UIWidgetList children = std::move(m_children);
    // A moved-from container holds unspecified contents, so it is cleared explicitly.
    m_children.clear();
    return children;
}

void UIWidget::finishDestroy()
{
    const UIWidgetPtr self = static_self_cast();
    // A callback may add or remove callbacks of this widget; run the ones present now.
    const auto callbacks = std::move(m_onDestroyCallbacks);
    m_onDestroyCallbacks.clear();
    for (const auto& [name, callback] : callbacks) {
        // An empty callback would leave the rest of the destruction undone.
        if (callback)
            callback();
        else
            g_logger.error("widget '{}' has an empty destroy callback '{}'", m_id, name);
    }

    // Must come before the fields table is released, since a handler stored on the widget lives in
    // that table.
    callLuaField("onDestroy");
    releaseLuaFieldsTable();
    if (m_htmlBox) {
        // The node and the widget hold each other; the node leaves its tree and the pair is freed.
        m_htmlBox->detachHtmlNode();
        m_htmlBox = nullptr;
    }
    g_ui.onWidgetDestroy(self);
}

void UIWidget::focusChild(const UIWidgetPtr& child, const Fw::FocusReason reason)
{
    // A null child is allowed and clears the focus; choosing the child that is already focused
    // does nothing.
    if (isDestroyed() || child == m_focusedChild)
        return;
    if (child && !hasChild(child)) {
        g_logger.error("Attempt to focus an unknown child in a UIWidget");
        return;
    }

    const UIWidgetPtr oldFocused = m_focusedChild;
    // Assigned before any state is updated, because updateState compares each child with the
    // parent's m_focusedChild. The new child is updated and told first, then the old one, and the
    // parent's own event closes the sequence.
    m_focusedChild = child;
    if (child) {
        child->setLastFocusReason(reason);
        child->updateState(Fw::FocusState);
        child->updateState(Fw::ActiveState);
        child->onFocusChange(true, reason);
    }
    if (oldFocused) {
        oldFocused->setLastFocusReason(reason);
        oldFocused->updateState(Fw::FocusState);
        oldFocused->updateState(Fw::ActiveState);
        oldFocused->onFocusChange(false, reason);
    }
    onChildFocusChange(child, oldFocused, reason);
}

// Looks for the next enabled, focusable and visible child in one direction, and returns null when
// there is none. The focused child itself is never returned.
UIWidgetPtr UIWidget::findFocusCandidate(const bool forward, const bool rotate) const
{
    const auto isCandidate = [](const UIWidgetPtr& child) {
        return child->hasProp(PropEnabled) && child->hasProp(PropFocusable) && !child->isHidden();
    };
    const int count = getChildCount();
    if (count == 0)
        return nullptr;
    // Positions are 0-based here; -1 stands for "before the first" in the walking direction.
    const int focusedAt = m_focusedChild ? m_focusedChild->getChildIndex() - 1 : -1;
    const int step = forward ? 1 : -1;
    int start;
    // With no focused child the walk begins at the near end: position 0 going forward, the last
    // one going back.
    if (focusedAt >= 0)
        start = focusedAt + step;
    else
        start = forward ? 0 : count - 1;

    // At most count steps, so each position is tried once and a rotating search ends even when no
    // child qualifies.
    for (int n = 0; n < count; ++n) {
        int at = start + n * step;
        // The remainder of a negative number is negative in C++, hence the added count. With four
        // children, focus at 0 and walking back, at is -1 and becomes 3; the following steps give
        // 2 and 1.
        if (rotate)
            at = ((at % count) + count) % count;
        else if (at < 0 || at >= count)
            break;
        const UIWidgetPtr& child = m_children[static_cast<size_t>(at)];
        if (child == m_focusedChild)
            continue;
        if (isCandidate(child))
            return child;
    }
    return nullptr;
}

void UIWidget::focusNextChild(const Fw::FocusReason reason, const bool rotate)
{
    if (isDestroyed())
        return;
    // Without a candidate the focus stays where it is.
    if (const UIWidgetPtr child = findFocusCandidate(true, rotate); child && child != m_focusedChild)
        focusChild(child, reason);
}

void UIWidget::focusPreviousChild(const Fw::FocusReason reason, const bool rotate)
{
    if (isDestroyed())
        return;
    if (const UIWidgetPtr child = findFocusCandidate(false, rotate); child && child != m_focusedChild)
        focusChild(child, reason);
}

void UIWidget::onStyleApply(const std::string&, const QVMLNodePtr& styleNode)
{
    if (isDestroyed())
        return;
    // The id comes first, so that the keys after it and the Lua handlers see the widget's name.
    for (const QVMLNodePtr& node : styleNode->children()) {
        // Several id keys are applied in turn, so the last one wins.
        if (node->tag() == "id")
            setId(node->value<std::string>());
    }
    parseBaseStyle(styleNode);
    parseImageStyle(styleNode);
    parseTextStyle(styleNode);
    parseCustomStyle(styleNode);
}

void UIWidget::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    // Moving the widget without resizing it does not wrap the text again. The stored width catches
    // the case where the rect keeps its size but the text was last wrapped for another width.
    if (hasProp(PropTextWrap)
        && (oldRect.width() != newRect.width() || oldRect.height() != newRect.height()
            || m_lastWrapWidth != newRect.width()))
        updateText();
    // Children that no layout places are kept inside the new rect.
    const auto anchors = std::dynamic_pointer_cast<UIAnchorLayout>(m_layout);
    const UIWidgetList children = m_children;
    for (const UIWidgetPtr& child : children) {
        // An anchor layout places only the children that have anchors, so its other children still
        // need binding; any other layout is taken to place them all.
        const bool placed = m_layout && (!anchors || anchors->hasAnchors(child));
        if (!child->isHidden() && !placed)
            child->bindRectToParent();
    }
    // Sent after the children have been bound, so a handler sees them at their corrected
    // positions.
    callLuaField("onGeometryChange", oldRect, newRect);
}

void UIWidget::onLayoutUpdate()
{
    callLuaField("onLayoutUpdate");
}

void UIWidget::onFocusChange(const bool focused, const Fw::FocusReason reason)
{
    callLuaField("onFocusChange", focused, reason);
}

void UIWidget::onChildFocusChange(
    const UIWidgetPtr& focusedChild, const UIWidgetPtr& unfocusedChild, const Fw::FocusReason reason)
{
    callLuaField("onChildFocusChange", focusedChild, unfocusedChild, reason);
}

void UIWidget::onHoverChange(const bool hovered)
{
    callLuaField("onHoverChange", hovered);
}

void UIWidget::onVisibilityChange(const bool visible)
{
    // An anchored widget gets its position from its layout; others are brought back inside the
    // parent whenever visibility changes.
    if (!isAnchored())
        bindRectToParent();
    callLuaField("onVisibilityChange", visible);
}

bool UIWidget::onDragEnter(const Point& mousePos)
{
    // As with the other input events that go through callLuaEvent, the handler's bool is returned
    // to the caller unchanged.
    return callLuaEvent("onDragEnter", mousePos);
}

bool UIWidget::onDragLeave(const UIWidgetPtr& droppedWidget, const Point& mousePos)
{
    return callLuaEvent("onDragLeave", droppedWidget, mousePos);
}

bool UIWidget::onDragMove(const Point& mousePos, const Point& mouseMoved)
{
    return callLuaEvent("onDragMove", mousePos, mouseMoved);
}

bool UIWidget::onDrop(const UIWidgetPtr& draggedWidget, const Point& mousePos)
{
    return callLuaEvent("onDrop", draggedWidget, mousePos);
}

bool UIWidget::onKeyText(const std::string& keyText)
{
    return callLuaEvent("onKeyText", keyText);
}

bool UIWidget::onKeyDown(const uint8_t keyCode, const int keyboardModifiers)
{
    return callLuaEvent("onKeyDown", keyCode, keyboardModifiers);
}

bool UIWidget::onKeyPress(const uint8_t keyCode, const int keyboardModifiers, const int autoRepeatTicks)
{
    return callLuaEvent("onKeyPress", keyCode, keyboardModifiers, autoRepeatTicks);
}

bool UIWidget::onKeyUp(const uint8_t keyCode, const int keyboardModifiers)
{
    return callLuaEvent("onKeyUp", keyCode, keyboardModifiers);
}

bool UIWidget::onMousePress(const Point& mousePos, const Fw::MouseButton button)
{
    if (button == Fw::MouseLeftButton) {
        // A second left press within 200 ticks of the first, 200 included, is a double click.
        // Presses at 0 and 150 make one; a press at 0 and another at 250 only restart the timer.
        if (m_clickTimer.isStopped() || m_clickTimer.ticksElapsed() > 200) {
            m_clickTimer.restart();
        } else {
            // A handled double click ends here: onMousePress is not sent, and the timer and last
            // position stay as they were. An unhandled one stops the timer, so a third press
            // starts a new count, and goes on as a normal press.
            if (onDoubleClick(mousePos))
                return true;
            m_clickTimer.stop();
        }
        m_lastClickPosition = mousePos;
    }
    return callLuaEvent("onMousePress", mousePos, button);
}

bool UIWidget::onMouseRelease(const Point& mousePos, const Fw::MouseButton button)
{
    return callLuaEvent("onMouseRelease", mousePos, button);
}

bool UIWidget::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    return callLuaEvent("onMouseMove", mousePos, mouseMoved);
}

bool UIWidget::onMouseWheel(const Point& mousePos, const Fw::MouseWheelDirection direction)
{
    return callLuaEvent("onMouseWheel", mousePos, direction);
}

bool UIWidget::onClick(const Point& mousePos)
{
    // Plays whatever the handlers below return.
    playSound(SoundClick);
    // A click on a marked span of the text tells the span; the widget's own handler still decides.
    if (hasEventListener(EventTextClick)) {
        // An empty text means that the click hit no marked span.
        if (const std::string text = getTextByPos(mousePos); !text.empty())
            callLuaField("onTextClick", text, mousePos);
    }
    return callLuaEvent("onClick", mousePos);
}

std::string UIWidget::getTextByPos(const Point& point) const
{
    for (const TextEvent& event : m_textEvents) {
        // The first span that contains the point wins if rects overlap.
        if (event.rect.contains(point))
            return event.text;
    }
    return {};
}

void UIWidget::playSound(const int soundEvent) const
{
    if (soundEvent <= 0)
        return;
    // A sound id of 0 or below means that the widget has no sound for this event.
    if (const int soundId = getSound(soundEvent); soundId > 0)
        g_ui.playClientSound(soundId);
}

bool UIWidget::onDoubleClick(const Point& mousePos)
{
    // The result decides in onMousePress whether the press is used up.
    return callLuaEvent("onDoubleClick", mousePos);
}
