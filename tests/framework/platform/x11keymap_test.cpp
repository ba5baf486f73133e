/*
 * Checks X11KeyMap in isolation, with no display: keysym constants go in and the framework's
 * uint8_t key codes come out. Most cases call translate(), whose second argument says whether Num
 * Lock is on, and expect 0 where a keysym gives no key. The tables are walked in both Num Lock
 * states where that matters, and one test sweeps a whole range of keysyms. lookup() is compared
 * with translate() for the modifiers, where the two answer differently.
 */
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <framework/const.h>
#include <framework/platform/x11keymap.h>

TEST(X11KeyMap, TranslatesKeysymsToFrameworkKeys)
{
    // Several keysyms may share one code, such as both Enter keys, or XK_a and XK_A, which both
    // give 65. The function keys leave a gap: F5 is 132 and F6 is 134, so F12 ends at 134 + 6 =
    // 140.
    const struct
    {
        unsigned long keysym;
        uint8_t expected;
    } cases[] = {
        { XK_Escape, Fw::KeyEscape },
        { XK_Tab, Fw::KeyTab },
        { XK_ISO_Left_Tab, Fw::KeyTab },
        { XK_BackSpace, Fw::KeyBackspace },
        { XK_Return, Fw::KeyEnter },
        { XK_KP_Enter, Fw::KeyEnter },
        { XK_Insert, Fw::KeyInsert },
        { XK_Delete, Fw::KeyDelete },
        { XK_Pause, Fw::KeyPause },
        { XK_Print, Fw::KeyPrintScreen },
        { XK_Home, Fw::KeyHome },
        { XK_End, Fw::KeyEnd },
        { XK_Prior, Fw::KeyPageUp },
        { XK_Next, Fw::KeyPageDown },
        { XK_Up, Fw::KeyUp },
        { XK_Down, Fw::KeyDown },
        { XK_Left, Fw::KeyLeft },
        { XK_Right, Fw::KeyRight },
        { XK_Num_Lock, Fw::KeyNumLock },
        { XK_Scroll_Lock, Fw::KeyScrollLock },
        { XK_Caps_Lock, Fw::KeyCapsLock },
        { XK_Menu, Fw::KeyMenu },
        { XK_space, 32 },
        { XK_apostrophe, 39 },
        { XK_comma, 44 },
        { XK_minus, 45 },
        { XK_period, 46 },
        { XK_slash, 47 },
        { XK_0, 48 },
        { XK_9, 57 },
        { XK_semicolon, 59 },
        { XK_equal, 61 },
        { XK_a, 65 },
        { XK_z, 90 },
        { XK_A, 65 },
        { XK_Q, 81 },
        { XK_bracketleft, 91 },
        { XK_backslash, 92 },
        { XK_bracketright, 93 },
        { XK_grave, 96 },
        { XK_F1, 128 },
        { XK_F5, 132 },
        { XK_F6, 134 },
        { XK_F12, 140 },
        // Not keys of the table: shifted symbols, other letters, keypad digits and operators.
        { XK_exclam, 0 },
        { XK_adiaeresis, 0 },
        { XK_F13, 0 },
        { XK_KP_7, 0 },
        { XK_KP_Add, 0 },
        { XK_KP_Decimal, 0 },
        { XK_KP_Separator, 0 },
    };
    for (const auto& testCase : cases) {
        // The loop's failures share one source line, so the trace adds the keysym that tells the
        // cases apart.
        SCOPED_TRACE(testCase.keysym);
        EXPECT_EQ(X11KeyMap::translate(testCase.keysym, false), testCase.expected);
        EXPECT_EQ(X11KeyMap::translate(testCase.keysym, true), testCase.expected);
    }
}

TEST(X11KeyMap, NothingTranslatesToTheUnusedCode133)
{
    // The sweep reaches 0xFFFF because the function, cursor and modifier keysyms lie at 0xFFxx; a
    // shorter range would miss them.
    for (unsigned long keysym = 0; keysym <= 0xFFFF; ++keysym) {
        EXPECT_NE(X11KeyMap::translate(keysym, false), 133) << keysym;
        EXPECT_LE(X11KeyMap::translate(keysym, false), Fw::LastKey) << keysym;
    }
}

TEST(X11KeyMap, KeypadGivesKeypadCodesOnlyWithoutNumLock)
{
    const struct
    {
        unsigned long keysym;
        uint8_t withoutNumLock;
    } cases[] = {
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
        { XK_KP_Delete, Fw::KeyDelete },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.keysym);
        EXPECT_EQ(X11KeyMap::translate(testCase.keysym, false), testCase.withoutNumLock);
        // With Num Lock on these keysyms must give 0, otherwise a keypad digit would be reported
        // as navigation as well as text.
        EXPECT_EQ(X11KeyMap::translate(testCase.keysym, true), 0);
    }
}

TEST(X11KeyMap, ModifierKeysAreInTheTableButReportNoKey)
{
    const struct
    {
        unsigned long keysym;
        uint8_t code;
    } cases[] = {
        { XK_Control_L, Fw::KeyCtrl },
        { XK_Control_R, Fw::KeyCtrl },
        { XK_Shift_L, Fw::KeyShift },
        { XK_Shift_R, Fw::KeyShift },
        { XK_Alt_L, Fw::KeyAlt },
        { XK_Alt_R, Fw::KeyAlt },
        { XK_ISO_Level3_Shift, Fw::KeyAlt },
        { XK_Super_L, Fw::KeyMeta },
        { XK_Super_R, Fw::KeyMeta },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.keysym);
        // lookup() reads the plain table entry, while translate() turns the same entry into 0.
        // Checking both shows that the 0 is a choice for modifiers and not a missing entry.
        EXPECT_EQ(X11KeyMap::lookup(testCase.keysym), testCase.code);
        EXPECT_EQ(X11KeyMap::translate(testCase.keysym, false), 0);
    }
}
