// The editor's keyboard, mouse, hover and focus handling. Each override offers the event to the
// script's handler first and stops there when it took it. Logic thread.
#include <cctype>

#include <framework/graphics/mouse.h>
#include <framework/platform/platformwindow.h>

#include "uitextedit.h"

namespace {

// onKeyPress compares the whole modifier word with these, not single bits, so Ctrl and Shift held
// together match no branch and the key stays unhandled.
constexpr int NoModifier = Fw::KeyboardNoModifier;
constexpr int ShiftModifier = Fw::KeyboardShiftModifier;
constexpr int CtrlModifier = Fw::KeyboardCtrlModifier;

bool isBlank(const char c)
{
    // The cast matters: std::isspace is undefined for a negative char, which bytes from 0x80 up
    // can be.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Letters, digits, '_' and every byte of a multi-byte character make up a word.
bool isWordByte(const char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || std::isalnum(byte) != 0 || c == '_';
}

// Sorts a byte into blank (0), word (1) or anything else (2), so that a double click can select
// the run of equal classes around it. In "foo, bar" the classes are 1 1 1 2 0 1 1 1, which makes
// the comma a run of its own.
int runClass(const char c)
{
    if (isBlank(c))
        return 0;
    return isWordByte(c) ? 1 : 2;
}

bool shiftHeld()
{
    return (g_window.getKeyboardModifiers() & Fw::KeyboardShiftModifier) != 0;
}

} // namespace

bool UITextEdit::onKeyText(const std::string& keyText)
{
    if (UIWidget::onKeyText(keyText))
        return true;
    // DEL arrives as a character from some keyboards; it is the Delete key, not text.
    if (keyText == "\x7f" || !isEditable())
        return false;
    // The key counts as handled even when appendText rejects the text, so a refused character is
    // not passed on.
    appendText(keyText);
    return true;
}

// Steps back over blanks, then over everything that is not blank, and erases what it passed. In
// "foo bar  " with the cursor at 9, start goes to 7 and then 4, leaving "foo ". Punctuation goes
// with its word here, unlike in a double click, which separates the two by runClass.
bool UITextEdit::removeWordBeforeCursor()
{
    std::string value = getText();
    if (value.empty())
        return false;
    int start = std::clamp(m_cursorPos, 0, static_cast<int>(value.size()));
    const int end = start;
    while (start > 0 && isBlank(value[start - 1]))
        --start;
    while (start > 0 && !isBlank(value[start - 1]))
        --start;
    value.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
    // The cursor is moved before the commit, because the text change clamps it and rebuilds the
    // text area around it.
    m_cursorPos = start;
    m_cursorPreferredX = -1;
    commitText(std::move(value));
    return true;
}

// Callers pass the cursor from before the move, since it becomes the anchor when nothing is
// selected yet. An existing selection keeps its anchor: started at 5, moves to 4 and then 3 select
// between 5 and 3. With shift navigation on, the cursor moves without selecting.
void UITextEdit::applyShiftMove(const int oldCursor, const int newCursor)
{
    if (isShiftNavigation()) {
        clearSelection();
        moveCursorTo(newCursor, true);
        return;
    }
    if (!hasSelection())
        m_selectionAnchor = oldCursor;
    setSelection(m_selectionAnchor, newCursor);
    moveCursorTo(newCursor, true);
}

bool UITextEdit::onKeyPress(const uint8_t keyCode, const int keyboardModifiers, const int autoRepeatTicks)
{
    if (UIWidget::onKeyPress(keyCode, keyboardModifiers, autoRepeatTicks))
        return true;

    // Read only after the script's handler has had the key, as that handler may change the text.
    const bool textEmpty = getText().empty();
    // The start or end of the cursor's displayed line, as a text index.
    const auto lineEdge = [this](const bool end) {
        // The search runs on the displayed text, so a wrapped line has its own start and end. With
        // "abc\ndef" shown and the cursor at 5, the start is 4 and the end 7.
        const int current = displayIndexOf(m_cursorPos);
        const std::string& shown = m_displayedText;
        if (end) {
            const size_t found = shown.find('\n', static_cast<size_t>(current));
            return textIndexOf(found == std::string::npos ? static_cast<int>(shown.size()) : static_cast<int>(found));
        }
        // The search starts one byte before the cursor, because a line feed at the cursor ends the
        // current line rather than the one above. At index 0 there is no such byte, hence the
        // separate case.
        const size_t found = current > 0 ? shown.rfind('\n', static_cast<size_t>(current - 1)) : std::string::npos;
        return textIndexOf(found == std::string::npos ? 0 : static_cast<int>(found) + 1);
    };

    if (keyboardModifiers == CtrlModifier) {
        switch (keyCode) {
            case Fw::KeyBackspace:
                if (hasSelection()) {
                    // The selection goes, and the key stays free for the handlers above.
                    deleteSelection();
                    return false;
                }
                return removeWordBeforeCursor();
            case Fw::KeyA:
                if (!isSelectable() || textEmpty)
                    return false;
                selectAll();
                return true;
            case Fw::KeyC:
                // Returning false leaves the key to other handlers when there is nothing to copy
                // or the text is hidden.
                if (!isSelectable() || !hasSelection() || isTextHidden())
                    return false;
                copy();
                return true;
            case Fw::KeyV:
                if (!isEditable())
                    return false;
                paste(g_window.getClipboardText());
                return true;
            case Fw::KeyX:
                if (!isEditable() || !isSelectable() || !hasSelection() || isTextHidden())
                    return false;
                cut();
                return true;
            default:
                return false;
        }
    }

    if (keyboardModifiers == ShiftModifier) {
        // Kept because the vertical and horizontal moves below change m_cursorPos before
        // applyShiftMove needs the old place.
        const int oldCursor = m_cursorPos;
        switch (keyCode) {
            case Fw::KeyTab:
                if (isShiftNavigation() || !getParent())
                    return false;
                getParent()->focusPreviousChild(Fw::KeyboardFocusReason, true);
                return true;
            case Fw::KeyHome:
            case Fw::KeyEnd:
                applyShiftMove(oldCursor, lineEdge(keyCode == Fw::KeyEnd));
                return true;
            case Fw::KeyUp:
            case Fw::KeyDown:
                if (!isMultiline())
                    return false;
                moveCursorVertically(keyCode == Fw::KeyUp);
                applyShiftMove(oldCursor, m_cursorPos);
                return true;
            case Fw::KeyLeft:
            case Fw::KeyRight:
                moveCursorHorizontally(keyCode == Fw::KeyRight);
                applyShiftMove(oldCursor, m_cursorPos);
                return true;
            default:
                return false;
        }
    }

    if (keyboardModifiers != NoModifier)
        return false;
    switch (keyCode) {
        case Fw::KeyTab:
            if (isShiftNavigation() || !getParent())
                return false;
            // Dropped here because losing the focus clears the selection only on a selectable
            // edit.
            clearSelection();
            getParent()->focusNextChild(Fw::KeyboardFocusReason, true);
            return true;
        case Fw::KeyBackspace:
        case Fw::KeyDelete:
            // Only an empty text without a selection leaves the key unhandled; at either end of a
            // longer text it is still taken, even with nothing to remove on that side.
            if (!isEditable() || (!hasSelection() && textEmpty))
                return false;
            del(keyCode == Fw::KeyDelete);
            return true;
        case Fw::KeyEnter:
            if (!isEditable() || !isMultiline())
                return false;
            insertCharacter('\n');
            return true;
        case Fw::KeyHome:
        case Fw::KeyEnd:
            clearSelection();
            moveCursorTo(lineEdge(keyCode == Fw::KeyEnd), true);
            return true;
        case Fw::KeyUp:
        case Fw::KeyDown:
            if (!isMultiline() || isShiftNavigation())
                return false;
            clearSelection();
            moveCursorVertically(keyCode == Fw::KeyUp);
            return true;
        case Fw::KeyLeft:
        case Fw::KeyRight:
            // With shift navigation on, plain arrows are left unhandled, and the Shift branch
            // above is what moves the cursor.
            if (isShiftNavigation())
                return false;
            clearSelection();
            moveCursorHorizontally(keyCode == Fw::KeyRight);
            return true;
        default:
            return false;
    }
}

// Places the cursor and sets the anchor that onMouseMove drags from. The moves pass false for
// scrolling, so the press does not ask for the text to shift under the pointer.
bool UITextEdit::onMousePress(const Point& mousePos, const Fw::MouseButton button)
{
    if (UIWidget::onMousePress(mousePos, button))
        return true;
    if (button != Fw::MouseLeftButton)
        return false;
    const int index = getTextPos(mousePos);
    if (isSelectable()) {
        if (shiftHeld()) {
            // The anchor has to be taken before the cursor moves. With the cursor at 2 and nothing
            // selected, a Shift click at 7 selects from 2 to 7.
            if (!hasSelection())
                m_selectionAnchor = m_cursorPos;
            moveCursorTo(index, false);
            setSelection(m_selectionAnchor, index);
        } else {
            moveCursorTo(index, false);
            m_selectionAnchor = index;
            // An empty range at the click drops the old selection while leaving the anchor ready
            // for a drag.
            setSelection(index, index);
        }
    } else {
        moveCursorTo(index, false);
    }
    return true;
}

bool UITextEdit::onMouseRelease(const Point& mousePos, const Fw::MouseButton button)
{
    return UIWidget::onMouseRelease(mousePos, button);
}

bool UITextEdit::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    if (UIWidget::onMouseMove(mousePos, mouseMoved))
        return true;
    if (!isSelectable() || !isPressed())
        return false;
    const int index = getTextPos(mousePos);
    // The anchor stays put while the other end follows the pointer, so index may be smaller than
    // the anchor when dragging backwards.
    setSelection(m_selectionAnchor, index);
    moveCursorTo(index, false);
    return true;
}

bool UITextEdit::onDoubleClick(const Point& mousePos)
{
    if (UIWidget::onDoubleClick(mousePos))
        return true;
    const std::string& text = getText();
    if (!isSelectable() || text.empty())
        return false;
    const int length = static_cast<int>(text.size());
    // A click behind the text gives the length as its index, which has no byte, so the last byte
    // is used. In "foo, bar" that is index 7, and the run selected is 5 to 8.
    const int at = std::min(getTextPos(mousePos), length - 1);
    const int kind = runClass(text[at]);
    int start = at;
    int end = at + 1;
    while (start > 0 && runClass(text[start - 1]) == kind)
        --start;
    while (end < length && runClass(text[end]) == kind)
        ++end;

    if (!shiftHeld()) {
        setSelection(start, end);
        moveCursorTo(end, false);
        // Anchoring at the start of the run lets a later drag or Shift click extend from there.
        m_selectionAnchor = start;
        return true;
    }
    const int fixed = hasSelection() ? m_selectionAnchor : m_cursorPos;
    // The edge farther from the fixed end is taken, so the whole run is included. With the fixed
    // end at 5 in "foo, bar", a click at 1 moves the other end to 0; with it at 0, a click at 6
    // moves it to 8.
    const int moving = at < fixed ? start : end;
    setSelection(fixed, moving);
    moveCursorTo(moving, false);
    return true;
}

void UITextEdit::onHoverChange(const bool hovered)
{
    if (isChangingCursorImage()) {
        if (g_mouse.isUsingNativeCursor()) {
            if (hovered)
                g_window.setSystemCursor("text");
            else
                g_window.restoreMouseCursor();
        } else if (!hovered || g_mouse.isCursorChanged()) {
            g_mouse.popCursor("text");
        } else {
            g_mouse.pushCursor("text");
        }
    }
    // Comes after the cursor image work and returns nothing, so a script's handler cannot hold
    // that work back.
    UIWidget::onHoverChange(hovered);
}

void UITextEdit::onFocusChange(const bool focused, const Fw::FocusReason reason)
{
    if (focused) {
        if (reason == Fw::KeyboardFocusReason) {
            // Keyboard focus puts the cursor behind the last byte; other reasons leave it where it
            // was. It must be set before updateTextArea(true) below, which scrolls to it.
            m_cursorPreferredX = -1;
            m_cursorPos = static_cast<int>(getText().size());
        }
        restartBlink();
        repaint();
        updateTextArea(true);
        if (reason == Fw::MouseFocusReason && isEditable()) {
            UIWidgetPtr child = static_self_cast();
            // Walks up to the root, making each ancestor focus the child on the path to this edit.
            // child takes the old parent before parent moves up, so the pair stays one level
            // apart.
            for (UIWidgetPtr parent = getParent(); parent; child = parent, parent = parent->getParent())
                parent->focusChild(child, Fw::MouseFocusReason);
        }
    } else if (isSelectable()) {
        clearSelection();
    }
    UIWidget::onFocusChange(focused, reason);
}
