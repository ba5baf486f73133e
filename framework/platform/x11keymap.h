// Translation of X11 key symbols into the framework's key codes, giving the same codes for the
// same keys as the other platform's virtual-key path. Pure functions of the key symbol, usable on
// any thread and without a display connection.
#pragma once

#include <cstdint>

namespace X11KeyMap {

// The key table itself: the code of an unshifted key symbol, modifier keys included, 0 when the
// symbol is not mapped. Keypad digits, decimal and operators are not mapped (their text arrives
// as key text); keypad navigation symbols map to their main-block keys.
uint8_t lookup(unsigned long keysym);

// The code the window reports for a key event: keypad navigation keys give the keypad codes while
// Num Lock is off and nothing while it is on, and modifier keys give nothing (the modifier bits
// are taken from the event state instead).
uint8_t translate(unsigned long keysym, bool numLockOn);

} // namespace X11KeyMap
