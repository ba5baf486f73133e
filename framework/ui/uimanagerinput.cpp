// The input dispatch of the widget manager. Mouse events go to the widget under the pointer inside
// the mouse receiver and then to its ancestors, until one takes the event; the widget that took a
// left press keeps the release and the drag; keys and text go down the keyboard receiver's chain
// of focused children and come back up from the deepest one. Logic thread.
#include <algorithm>

#include "uimanager.h"
#include "uiwidget.h"

UIWidgetVector UIManager::widgetsUnderPointer(const Point& pos) const
{
    // The chain holds shared pointers, so a handler that destroys widgets or changes the tree does
    // not disturb a caller's loop over it.
    UIWidgetVector chain;
    if (!m_mouseReceiver)
        return chain;
    UIWidgetPtr widget = m_mouseReceiver->recursiveGetChildByPos(pos, false);
    while (widget && widget != m_mouseReceiver) {
        // A phantom widget is left out, but the walk goes on to its ancestors, which can still
        // take the event.
        if (!widget->isPhantom())
            chain.push_back(widget);
        widget = widget->getParent();
    }
    // A receiver that grabbed the mouse hears of it also outside its rect.
    chain.push_back(m_mouseReceiver);
    return chain;
}

UIWidgetVector UIManager::focusedChain() const
{
    UIWidgetVector chain;
    // Walking down from the receiver gives window, panel, text field; reversing it offers a key to
    // the text field first.
    for (UIWidgetPtr widget = m_keyboardReceiver; widget; widget = widget->getFocusedChild())
        chain.push_back(widget);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

void UIManager::inputEvent(const InputEvent& event)
{
    if (!m_rootWidget)
        return;
    const auto toFocused = [this](const auto& deliver) {
        for (const UIWidgetPtr& widget : focusedChain()) {
            // The chain is fixed before the first delivery, so a widget may have been destroyed by
            // an earlier handler and is tested again at its turn. A disabled widget is skipped and
            // does not stop the event from reaching its ancestors.
            if (widget->isEnabled() && !widget->isDestroyed() && deliver(widget))
                break;
        }
    };
    const int modifiers = event.keyboardModifiers;
    switch (event.type) {
        case Fw::KeyTextInputEvent:
            toFocused([&](const UIWidgetPtr& widget) { return widget->onKeyText(event.keyText); });
            break;
        case Fw::KeyDownInputEvent:
            toFocused([&](const UIWidgetPtr& widget) { return widget->onKeyDown(event.keyCode, modifiers); });
            break;
        case Fw::KeyPressInputEvent:
            toFocused([&](const UIWidgetPtr& widget) {
                return widget->onKeyPress(event.keyCode, modifiers, event.autoRepeatTicks);
            });
            break;
        case Fw::KeyUpInputEvent:
            toFocused([&](const UIWidgetPtr& widget) { return widget->onKeyUp(event.keyCode, modifiers); });
            break;
        case Fw::MousePressInputEvent:
            dispatchMousePress(event);
            break;
        case Fw::MouseReleaseInputEvent:
            dispatchMouseRelease(event);
            break;
        case Fw::MouseMoveInputEvent:
            dispatchMouseMove(event);
            break;
        case Fw::MouseWheelInputEvent:
            m_mousePosition = event.mousePos;
            for (const UIWidgetPtr& widget : widgetsUnderPointer(event.mousePos)) {
                if (widget->isEnabled() && widget->onMouseWheel(event.mousePos, event.wheelDirection))
                    break;
            }
            break;
        default:
            break;
    }
}

void UIManager::dispatchMousePress(const InputEvent& event)
{
    m_mousePosition = event.mousePos;
    const UIWidgetVector chain = widgetsUnderPointer(event.mousePos);

    // A press focuses what it lands on, from the outermost widget inwards.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const UIWidgetPtr& widget = *it;
        // The parent does the focusing, so the root, which has none, is passed over. This happens
        // before the press is delivered, so press handlers run with the new focus in place.
        if (widget->isEnabled() && widget->isFocusable() && widget->getParent())
            widget->getParent()->focusChild(widget, Fw::MouseFocusReason);
    }

    UIWidgetPtr taker;
    UIWidgetPtr deepestEnabled;
    for (const UIWidgetPtr& widget : chain) {
        // The focus changes above can run handlers, so the state is tested here and not when the
        // chain is built.
        if (!widget->isEnabled() || widget->isDestroyed())
            continue;
        if (!deepestEnabled)
            deepestEnabled = widget;
        if (widget->onMousePress(event.mousePos, event.mouseButton)) {
            taker = widget;
            break;
        }
    }
    // Other buttons leave no pressed widget behind; their release is offered to the chain under
    // the pointer afresh.
    if (event.mouseButton != Fw::MouseLeftButton)
        return;
    // A widget that only answers clicks takes no press, yet it is the one pressed.
    UIWidgetPtr pressed = taker ? taker : deepestEnabled;
    // A press on empty space has the root as its deepest enabled widget, and that does not count
    // as pressed. The root is kept only if its own handler took the press.
    if (pressed == m_rootWidget && !taker)
        pressed = nullptr;
    setPressedWidget(pressed);
}

void UIManager::dispatchMouseRelease(const InputEvent& event)
{
    m_mousePosition = event.mousePos;
    const Point& pos = event.mousePos;
    if (event.mouseButton == Fw::MouseLeftButton && m_pressedWidget) {
        // Local copies keep both widgets alive and known after the members are cleared, which
        // happens before the handlers run.
        const UIWidgetPtr pressed = m_pressedWidget;
        const UIWidgetPtr dragged = m_draggingWidget;
        setPressedWidget(nullptr);
        if (dragged) {
            UIWidgetPtr target;
            for (const UIWidgetPtr& widget : widgetsUnderPointer(pos)) {
                // The dragged widget may itself lie under the pointer, so it is skipped and those
                // behind it get a chance. If none accepts, the target stays null and onDragLeave
                // is told so.
                if (widget == dragged || !widget->isEnabled())
                    continue;
                if (widget->onDrop(dragged, pos)) {
                    target = widget;
                    break;
                }
            }
            // The drag ends after onDrop and before onDragLeave, so a drop handler can still ask
            // the manager what is being dragged.
            setDraggingWidget(nullptr);
            dragged->onDragLeave(target, pos);
        }
        // The release goes to the pressed widget wherever the pointer is. A click also needs the
        // pointer to be still on it and no drag: pressing a button and letting go beside it gives
        // a release but no click.
        pressed->onMouseRelease(pos, event.mouseButton);
        if (!dragged && !pressed->isDestroyed() && pressed->isEnabled() && pressed->containsPoint(pos))
            pressed->onClick(pos);
        return;
    }
    for (const UIWidgetPtr& widget : widgetsUnderPointer(pos)) {
        if (widget->isEnabled() && widget->onMouseRelease(pos, event.mouseButton))
            break;
    }
}

void UIManager::dispatchMouseMove(const InputEvent& event)
{
    m_mousePosition = event.mousePos;
    const Point& pos = event.mousePos;
    updateHoveredWidget();

    // onDragEnter is asked only when the earlier tests pass. If it refuses, it is asked again at
    // the next move while the button is held.
    if (m_pressedWidget && !m_draggingWidget && m_pressedWidget->isDraggable() && m_pressedWidget->onDragEnter(pos))
        setDraggingWidget(m_pressedWidget);
    if (m_draggingWidget) {
        // During a drag no widget gets onMouseMove, though the hovered widget has already been
        // updated above.
        m_draggingWidget->onDragMove(pos, event.mouseMoved);
        return;
    }
    if (m_pressedWidget && m_pressedWidget->onMouseMove(pos, event.mouseMoved))
        return;
    for (const UIWidgetPtr& widget : widgetsUnderPointer(pos)) {
        // The pressed widget has already declined this move, so it is not offered it a second
        // time.
        if (widget != m_pressedWidget && widget->isEnabled() && widget->onMouseMove(pos, event.mouseMoved))
            break;
    }
}

void UIManager::updateHoveredWidget()
{
    if (!m_rootWidget || !m_mouseReceiver)
        return;
    UIWidgetPtr hovered = m_mouseReceiver->recursiveGetChildByPos(m_mousePosition, false);
    // With no child at that point the receiver itself is hovered, but only inside its rect. Beyond
    // a grabbing receiver nothing is hovered, even if other widgets lie there.
    if (!hovered && m_mouseReceiver->containsPoint(m_mousePosition))
        hovered = m_mouseReceiver;
    if (hovered == m_hoveredWidget)
        return;
    const UIWidgetPtr old = m_hoveredWidget;
    // The member changes before either update, so both widgets work out their state with the new
    // one already in place.
    m_hoveredWidget = hovered;
    if (old)
        old->updateState(Fw::HoverState);
    if (hovered)
        hovered->updateState(Fw::HoverState);
}

namespace {

// Moves a one-widget state (pressed, dragging) from the widget that held it to the new one.
void handOver(UIWidgetPtr& holder, const UIWidgetPtr& widget, const Fw::WidgetState state)
{
    const UIWidgetPtr old = holder;
    holder = widget;
    // Setting the same widget again updates it once, through the second test, and a null widget
    // just releases the old holder.
    if (old && old != widget)
        old->updateState(state);
    if (widget)
        widget->updateState(state);
}

} // namespace

void UIManager::setPressedWidget(const UIWidgetPtr& widget)
{
    handOver(m_pressedWidget, widget, Fw::PressedState);
}

void UIManager::setDraggingWidget(const UIWidgetPtr& widget)
{
    handOver(m_draggingWidget, widget, Fw::DraggingState);
}
