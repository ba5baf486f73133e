/*
 * Turns raw key downs and ups into input events with key repeat, and keeps the button, modifier
 * and geometry state that other threads read. processKeyDown and processKeyUp record a key and
 * send its events, fireKeysPress has to be called regularly to repeat held keys, and
 * releaseAllKeys ends them all. Key events pass through sendKeyEvent and sendInputEvent, which
 * fill the one shared record m_inputEvent and hand it to the callback. One mutex guards the
 * geometry, while buttons, modifiers and the HUD scale are atomics.
 */
#include "platformwindow.h"

#include <framework/core/logger.h>
#include <framework/stdext/time.h>

namespace {
constexpr int64_t KeyRepeatCheckInterval = 2;

bool isModifierKey(const uint8_t keyCode)
{
    return keyCode == Fw::KeyCtrl || keyCode == Fw::KeyShift || keyCode == Fw::KeyAlt || keyCode == Fw::KeyMeta;
}

int32_t modifierBitOf(const uint8_t keyCode)
{
    switch (keyCode) {
        case Fw::KeyCtrl:
            return Fw::KeyboardCtrlModifier;
        case Fw::KeyShift:
            return Fw::KeyboardShiftModifier;
        case Fw::KeyAlt:
            return Fw::KeyboardAltModifier;
        case Fw::KeyMeta:
            return Fw::KeyboardMetaModifier;
        default:
            return 0;
    }
}
} // namespace

// Modifier keys only change the modifier bits: they send no event and never enter m_keys, so
// isKeyPressed stays false for them. A second down of a held key is ignored, which leaves
// repeating to fireKeysPress.
void PlatformWindow::processKeyDown(const uint8_t keyCode)
{
    if (keyCode == Fw::KeyUnknown || keyCode > Fw::LastKey)
        return;

    if (isModifierKey(keyCode)) {
        setKeyboardModifiers(getKeyboardModifiers() | modifierBitOf(keyCode));
        return;
    }

    KeyState& key = m_keys[keyCode];
    if (key.pressed)
        return;
    // Marked before the events go out, so a handler that asks isKeyPressed already sees the key
    // down.
    key.pressed = 1;

    sendKeyEvent(Fw::KeyDownInputEvent, keyCode, 0);
    sendKeyEvent(Fw::KeyPressInputEvent, keyCode, 0);

    // Read after both events were handled, so a slow handler postpones the first repeat instead of
    // making it due at once.
    const int64_t now = stdext::millis();
    key.downTime = now;
    key.lastPressTime = now;
}

void PlatformWindow::processKeyUp(const uint8_t keyCode)
{
    if (keyCode == Fw::KeyUnknown || keyCode > Fw::LastKey)
        return;

    if (isModifierKey(keyCode)) {
        setKeyboardModifiers(getKeyboardModifiers() & ~modifierBitOf(keyCode));
        return;
    }

    // Keypad keys read as navigation keys only while Num Lock is off, so switching it must not
    // leave them held.
    if (keyCode == Fw::KeyNumLock) {
        for (uint8_t keypad = Fw::KeyNumpad0; keypad <= Fw::KeyNumpad9; ++keypad) {
            if (m_keys[keypad].pressed)
                processKeyUp(keypad);
        }
    }

    KeyState& key = m_keys[keyCode];
    if (!key.pressed)
        return;
    key.pressed = 0;

    if (m_onInputEvent)
        sendKeyEvent(Fw::KeyUpInputEvent, keyCode, 0);
}

// Key-ups go out before the modifiers are cleared, so their events still carry them; mouse buttons
// are dropped without an event.
void PlatformWindow::releaseAllKeys()
{
    for (unsigned keyCode = 0; keyCode <= Fw::LastKey; ++keyCode) {
        if (m_keys[keyCode].pressed)
            processKeyUp(static_cast<uint8_t>(keyCode));
    }
    setKeyboardModifiers(Fw::KeyboardNoModifier);
    m_mouseButtonStates.store(0);
}

void PlatformWindow::fireKeysPress()
{
    const int64_t now = stdext::millis();
    if (now - m_lastKeyRepeatCheck < KeyRepeatCheckInterval)
        return;
    m_lastKeyRepeatCheck = now;

    for (unsigned keyCode = 0; keyCode <= Fw::LastKey; ++keyCode) {
        KeyState& key = m_keys[keyCode];
        // With the default delay of 30, a key whose downTime is 1000 repeats from 1030 on. If the
        // check comes only at 1047, it sends one press with 47 ticks and the next is due at 1077,
        // so missed repeats are not made up.
        if (!key.pressed || now - key.lastPressTime < key.delay)
            continue;
        if (m_onInputEvent)
            sendKeyEvent(
                Fw::KeyPressInputEvent, static_cast<uint8_t>(keyCode), static_cast<int32_t>(now - key.downTime));
        key.lastPressTime = now;
    }
}

bool PlatformWindow::isKeyPressed(const uint8_t keyCode) const
{
    if (keyCode > Fw::LastKey)
        return false;
    return m_keys[keyCode].pressed != 0;
}

void PlatformWindow::setKeyDelay(const uint8_t keyCode, const uint8_t delay)
{
    if (keyCode > Fw::LastKey)
        return;
    m_keys[keyCode].delay = delay;
}

bool PlatformWindow::isMouseButtonPressed(const uint8_t button) const
{
    if (button > Fw::MouseXButton2)
        return false;
    // Each button owns the bit of its number: button 2 tests mask 4.
    return (m_mouseButtonStates.load() & (1 << button)) != 0;
}

void PlatformWindow::setMouseButtonBit(const uint8_t button)
{
    if (button <= Fw::MouseXButton2)
        m_mouseButtonStates.fetch_or(1 << button);
}

void PlatformWindow::clearMouseButtonBit(const uint8_t button)
{
    if (button <= Fw::MouseXButton2)
        m_mouseButtonStates.fetch_and(~(1 << button));
}

void PlatformWindow::sendKeyEvent(const Fw::InputEventType type, const uint8_t keyCode, const int32_t repeatTicks)
{
    m_inputEvent.reset(type);
    m_inputEvent.keyCode = static_cast<Fw::Key>(keyCode);
    m_inputEvent.autoRepeatTicks = repeatTicks;
    sendInputEvent();
}

void PlatformWindow::sendInputEvent()
{
    // Modifiers and mouse position are taken at sending time. getMousePosition lets go of the
    // mutex before the callback runs, so a handler may call the geometry getters.
    m_inputEvent.keyboardModifiers = getKeyboardModifiers();
    m_inputEvent.mousePos = getMousePosition();
    if (m_onInputEvent)
        m_onInputEvent(m_inputEvent);
}

void PlatformWindow::callKeyListeners()
{
    m_inputEvent.keyboardModifiers = getKeyboardModifiers();
    for (const auto& listener : m_keyListeners)
        listener(m_inputEvent);
}

// A maximized or fullscreen geometry must not replace the stored normal one, so the two state
// flags have to be current before this call.
void PlatformWindow::updateUnmaximizedCoords()
{
    if (isMaximized() || isFullscreen())
        return;
    const std::lock_guard lock(m_geometryMutex);
    // Reads the fields directly, because getSize would lock the same non-recursive mutex again.
    m_unmaximizedSize = m_size;
    m_unmaximizedPos = m_position;
}

int PlatformWindow::loadMouseCursor(const WindowImagePtr& image, const std::string& file, const Point& hotSpot)
{
    if (!image) {
        g_logger.error("unable to load cursor image file {}", file);
        return -1;
    }
    if (image->bpp != 4) {
        g_logger.error("The cursor image must have 4 channels");
        return -1;
    }
    return createMouseCursor(*image, hotSpot);
}

void PlatformWindow::setHudScale(const float scale)
{
    // The exchange returns the old scale, so setting the same value again triggers no
    // notification.
    if (m_hudScale.exchange(scale) != scale)
        onHudScaleChange();
}

void PlatformWindow::postRenderTask(Task task)
{
    if (m_renderTaskPoster)
        m_renderTaskPoster(std::move(task));
    else
        task();
}

void PlatformWindow::postLogicTask(Task task)
{
    if (m_logicTaskPoster)
        m_logicTaskPoster(std::move(task));
    else
        task();
}

// The copy is made under the lock, so width and height belong together; separate getWidth and
// getHeight calls may straddle a resize.
Size PlatformWindow::getSize() const
{
    const std::lock_guard lock(m_geometryMutex);
    return m_size;
}

Size PlatformWindow::getMinimumSize() const
{
    const std::lock_guard lock(m_geometryMutex);
    return m_minimumSize;
}

Point PlatformWindow::getPosition() const
{
    const std::lock_guard lock(m_geometryMutex);
    return m_position;
}

Size PlatformWindow::getUnmaximizedSize() const
{
    const std::lock_guard lock(m_geometryMutex);
    return m_unmaximizedSize;
}

Point PlatformWindow::getUnmaximizedPos() const
{
    const std::lock_guard lock(m_geometryMutex);
    return m_unmaximizedPos;
}

Point PlatformWindow::getMousePosition() const
{
    const std::lock_guard lock(m_geometryMutex);
    return m_mousePosition;
}

void PlatformWindow::setSizeField(const Size& size)
{
    const std::lock_guard lock(m_geometryMutex);
    m_size = size;
}

void PlatformWindow::setPositionField(const Point& pos)
{
    const std::lock_guard lock(m_geometryMutex);
    m_position = pos;
}

void PlatformWindow::setMinimumSizeField(const Size& size)
{
    const std::lock_guard lock(m_geometryMutex);
    m_minimumSize = size;
}

void PlatformWindow::setMousePositionField(const Point& pos)
{
    const std::lock_guard lock(m_geometryMutex);
    m_mousePosition = pos;
}
