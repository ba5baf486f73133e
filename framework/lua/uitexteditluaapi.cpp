// The text editor class as scripts see it: UITextEdit, a UIWidget. Main thread, during start-up.
#include "luaapi.h"

#include <framework/luaengine/luabinder.h>
#include <framework/ui/uitextedit.h>

// Makes the text editor available to scripts as a class built on UIWidget, which therefore has to
// be registered earlier. A script gets an editor from create, or from native code, and passes it
// first to the other functions, normally with a colon. The binder unwraps that object and runs the
// member on it, so the script works on the native editor itself and not on a copy. Once the class
// is registered, the order of the binds makes no difference.
void registerTextEdit()
{
    using T = UITextEdit;
    g_lua.registerClass<T, UIWidget>();
    // The editor is made without arguments, so anything passed to create is dropped.
    g_lua.bindClassStaticFunction<T>("create", [] { return std::make_shared<UITextEdit>(); });
    // The editor fills stack slot 1 and the member's own parameters start at slot 2:
    // edit:setCursorPos(5) reads 5 from slot 2.
    g_lua.bindClassMemberFunction<T, &T::setCursorPos>("setCursorPos");
    g_lua.bindClassMemberFunction<T, &T::setSelection>("setSelection");
    g_lua.bindClassMemberFunction<T, &T::setCursorVisible>("setCursorVisible");
    g_lua.bindClassMemberFunction<T, &T::setChangeCursorImage>("setChangeCursorImage");
    g_lua.bindClassMemberFunction<T, &T::setTextHidden>("setTextHidden");
    g_lua.bindClassMemberFunction<T, &T::setValidCharacters>("setValidCharacters");
    g_lua.bindClassMemberFunction<T, &T::setShiftNavigation>("setShiftNavigation");
    g_lua.bindClassMemberFunction<T, &T::setMultiline>("setMultiline");
    g_lua.bindClassMemberFunction<T, &T::setEditable>("setEditable");
    g_lua.bindClassMemberFunction<T, &T::setSelectable>("setSelectable");
    g_lua.bindClassMemberFunction<T, &T::setSelectionColor>("setSelectionColor");
    g_lua.bindClassMemberFunction<T, &T::setSelectionBackgroundColor>("setSelectionBackgroundColor");
    g_lua.bindClassMemberFunction<T, &T::setMaxLength>("setMaxLength");
    g_lua.bindClassMemberFunction<T, &T::setTextVirtualOffset>("setTextVirtualOffset");
    g_lua.bindClassMemberFunction<T, &T::getTextVirtualOffset>("getTextVirtualOffset");
    g_lua.bindClassMemberFunction<T, &T::getTextVirtualSize>("getTextVirtualSize");
    g_lua.bindClassMemberFunction<T, &T::getTextTotalSize>("getTextTotalSize");
    g_lua.bindClassMemberFunction<T, &T::moveCursorHorizontally>("moveCursorHorizontally");
    g_lua.bindClassMemberFunction<T, &T::moveCursorVertically>("moveCursorVertically");
    // Where a member takes text, a number arrives as its digits and other non-text values as an
    // empty string: 42 becomes "42", nil becomes "".
    g_lua.bindClassMemberFunction<T, &T::appendText>("appendText");
    g_lua.bindClassMemberFunction<T, &T::wrapText>("wrapText");
    g_lua.bindClassMemberFunction<T, &T::removeCharacter>("removeCharacter");
    g_lua.bindClassMemberFunction<T, &T::blinkCursor>("blinkCursor");
    g_lua.bindClassMemberFunction<T, &T::del>("del");
    g_lua.bindClassMemberFunction<T, &T::paste>("paste");
    g_lua.bindClassMemberFunction<T, &T::copy>("copy");
    g_lua.bindClassMemberFunction<T, &T::cut>("cut");
    g_lua.bindClassMemberFunction<T, &T::selectAll>("selectAll");
    g_lua.bindClassMemberFunction<T, &T::clearSelection>("clearSelection");
    g_lua.bindClassMemberFunction<T, &T::getDisplayedText>("getDisplayedText");
    g_lua.bindClassMemberFunction<T, &T::getSelection>("getSelection");
    g_lua.bindClassMemberFunction<T, &T::getTextPos>("getTextPos");
    g_lua.bindClassMemberFunction<T, &T::getCursorPos>("getCursorPos");
    g_lua.bindClassMemberFunction<T, &T::getMaxLength>("getMaxLength");
    g_lua.bindClassMemberFunction<T, &T::getSelectionStart>("getSelectionStart");
    g_lua.bindClassMemberFunction<T, &T::getSelectionEnd>("getSelectionEnd");
    g_lua.bindClassMemberFunction<T, &T::getSelectionColor>("getSelectionColor");
    g_lua.bindClassMemberFunction<T, &T::getSelectionBackgroundColor>("getSelectionBackgroundColor");
    // Called on nil, a query logs a warning and returns the default of its result type, which is
    // false for a bool. A number in the editor's place is a Lua error instead.
    g_lua.bindClassMemberFunction<T, &T::hasSelection>("hasSelection");
    g_lua.bindClassMemberFunction<T, &T::isEditable>("isEditable");
    g_lua.bindClassMemberFunction<T, &T::isSelectable>("isSelectable");
    g_lua.bindClassMemberFunction<T, &T::isCursorVisible>("isCursorVisible");
    g_lua.bindClassMemberFunction<T, &T::isChangingCursorImage>("isChangingCursorImage");
    g_lua.bindClassMemberFunction<T, &T::isTextHidden>("isTextHidden");
    g_lua.bindClassMemberFunction<T, &T::isShiftNavigation>("isShiftNavigation");
    g_lua.bindClassMemberFunction<T, &T::isMultiline>("isMultiline");
}
