/*
 * Turns an X key symbol into a one-byte key code. lookup uses arithmetic for letters and other
 * printable ASCII keys and a hash map for the rest; translate settles the keypad by Num Lock first
 * and asks lookup only for what is left. The maps are built from constant tables on first use and
 * only read afterwards, so the calls need no lock and no order.
 */
#include "x11keymap.h"

#include <X11/keysym.h>

#include <absl/container/flat_hash_map.h>

namespace {

// Field order matters: buildMap unpacks an entry by position, the key symbol first and then the
// code.
struct KeyEntry
{
    unsigned long keysym;
    uint8_t keyCode;
};

// Non-printable keys. Printable ASCII keys are looked up by their code below.
constexpr KeyEntry KeyTable[] = {
    { XK_Escape, 1 },
    { XK_Tab, 2 },
    { XK_ISO_Left_Tab, 2 },
    { XK_BackSpace, 3 },
    { XK_Return, 5 },
    { XK_KP_Enter, 5 },
    { XK_Insert, 6 },
    { XK_Delete, 7 },
    { XK_Pause, 8 },
    { XK_Print, 9 },
    { XK_Home, 10 },
    { XK_End, 11 },
    { XK_Prior, 12 },
    { XK_Next, 13 },
    { XK_Up, 14 },
    { XK_Down, 15 },
    { XK_Left, 16 },
    { XK_Right, 17 },
    { XK_Num_Lock, 18 },
    { XK_Scroll_Lock, 19 },
    { XK_Caps_Lock, 20 },
    { XK_Control_L, 21 },
    { XK_Control_R, 21 },
    { XK_Shift_L, 22 },
    { XK_Shift_R, 22 },
    { XK_Alt_L, 23 },
    { XK_Alt_R, 23 },
    { XK_ISO_Level3_Shift, 23 },
    { XK_Super_L, 25 },
    { XK_Super_R, 25 },
    { XK_Menu, 26 },
    { XK_F1, 128 },
    { XK_F2, 129 },
    { XK_F3, 130 },
    { XK_F4, 131 },
    { XK_F5, 132 },
    { XK_F6, 134 },
    { XK_F7, 135 },
    { XK_F8, 136 },
    { XK_F9, 137 },
    { XK_F10, 138 },
    { XK_F11, 139 },
    { XK_F12, 140 },
    // Keypad keys outside the navigation set behave as their main-block keys.
    { XK_KP_Delete, 7 },
};

// Keypad navigation symbols: the main-block key and the keypad code used while Num Lock is off.
struct KeypadEntry
{
    unsigned long keysym;
    uint8_t keypadCode;
};

constexpr KeypadEntry KeypadTable[] = {
    { XK_KP_Insert, 141 },
    { XK_KP_End, 142 },
    { XK_KP_Down, 143 },
    { XK_KP_Next, 144 },
    { XK_KP_Left, 145 },
    { XK_KP_Begin, 146 },
    { XK_KP_Right, 147 },
    { XK_KP_Home, 148 },
    { XK_KP_Up, 149 },
    { XK_KP_Prior, 150 },
};

// Builds the lookup once from a table of {keysym, code} entries.
template <typename Entry, size_t Count>
absl::flat_hash_map<unsigned long, uint8_t> buildMap(const Entry (&table)[Count])
{
    absl::flat_hash_map<unsigned long, uint8_t> result;
    for (const auto& [keysym, code] : table)
        result.emplace(keysym, code);
    return result;
}

// A static inside a function is built once even when several threads arrive together, and later
// calls get the same map.
const absl::flat_hash_map<unsigned long, uint8_t>& keyMap()
{
    static const auto map = buildMap(KeyTable);
    return map;
}

const absl::flat_hash_map<unsigned long, uint8_t>& keypadMap()
{
    static const auto map = buildMap(KeypadTable);
    return map;
}

// X gives these symbols the number of their ASCII character, which is why lookup can return the
// symbol itself: XK_comma is 44.
bool isPrintableKey(const unsigned long keysym)
{
    switch (keysym) {
        case XK_space:
        case XK_apostrophe:
        case XK_comma:
        case XK_minus:
        case XK_period:
        case XK_slash:
        case XK_semicolon:
        case XK_equal:
        case XK_bracketleft:
        case XK_backslash:
        case XK_bracketright:
        case XK_grave:
            return true;
        default:
            return (keysym >= XK_0 && keysym <= XK_9) || (keysym >= XK_A && keysym <= XK_Z);
    }
}

} // namespace

namespace X11KeyMap {

// Small letters give the code of the capital, so XK_c becomes 67, the same as XK_C. A result of 0
// means that the symbol has no code.
uint8_t lookup(const unsigned long keysym)
{
    if (keysym >= XK_a && keysym <= XK_z)
        return static_cast<uint8_t>(keysym - XK_a + 'A');
    if (isPrintableKey(keysym))
        return static_cast<uint8_t>(keysym);

    const auto& map = keyMap();
    if (const auto it = map.find(keysym); it != map.end())
        return it->second;
    return 0;
}

uint8_t translate(const unsigned long keysym, const bool numLockOn)
{
    const auto& keypad = keypadMap();
    // XK_KP_Home gives 148 with Num Lock off and 0 with it on, when the key types a digit instead.
    if (const auto it = keypad.find(keysym); it != keypad.end())
        return numLockOn ? 0 : it->second;

    // The keypad's decimal key deletes only while Num Lock is off; otherwise it types.
    if (keysym == XK_KP_Delete && numLockOn)
        return 0;

    const uint8_t keyCode = lookup(keysym);
    // These are the codes that KeyTable gives to the modifier keys. A caller that must know which
    // modifier it was asks lookup, as the window's key handler does.
    switch (keyCode) {
        case 21:
        case 22:
        case 23:
        case 25:
            return 0;
        default:
            return keyCode;
    }
}

} // namespace X11KeyMap
