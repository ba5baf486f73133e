// The text editor class as scripts see it: UITextEdit, a UIWidget. Main thread, during start-up.
#include "luaapi.h"

#include <framework/luaengine/luainterface.h>
#include <framework/ui/uitextedit.h>

void registerTextEdit()
{
    using T = UITextEdit;
    g_lua.registerClass<T, UIWidget>();
    g_lua.bindClassStaticFunction<T>("create", [] { return std::make_shared<UITextEdit>(); });
    g_lua.bindClassMemberFunction<T>("setCursorPos", &T::setCursorPos);
    g_lua.bindClassMemberFunction<T>("setSelection", &T::setSelection);
    g_lua.bindClassMemberFunction<T>("setCursorVisible", &T::setCursorVisible);
    g_lua.bindClassMemberFunction<T>("setChangeCursorImage", &T::setChangeCursorImage);
    g_lua.bindClassMemberFunction<T>("setTextHidden", &T::setTextHidden);
    g_lua.bindClassMemberFunction<T>("setValidCharacters", &T::setValidCharacters);
    g_lua.bindClassMemberFunction<T>("setShiftNavigation", &T::setShiftNavigation);
    g_lua.bindClassMemberFunction<T>("setMultiline", &T::setMultiline);
    g_lua.bindClassMemberFunction<T>("setEditable", &T::setEditable);
    g_lua.bindClassMemberFunction<T>("setSelectable", &T::setSelectable);
    g_lua.bindClassMemberFunction<T>("setSelectionColor", &T::setSelectionColor);
    g_lua.bindClassMemberFunction<T>("setSelectionBackgroundColor", &T::setSelectionBackgroundColor);
    g_lua.bindClassMemberFunction<T>("setMaxLength", &T::setMaxLength);
    g_lua.bindClassMemberFunction<T>("setTextVirtualOffset", &T::setTextVirtualOffset);
    g_lua.bindClassMemberFunction<T>("getTextVirtualOffset", &T::getTextVirtualOffset);
    g_lua.bindClassMemberFunction<T>("getTextVirtualSize", &T::getTextVirtualSize);
    g_lua.bindClassMemberFunction<T>("getTextTotalSize", &T::getTextTotalSize);
    g_lua.bindClassMemberFunction<T>("moveCursorHorizontally", &T::moveCursorHorizontally);
    g_lua.bindClassMemberFunction<T>("moveCursorVertically", &T::moveCursorVertically);
    g_lua.bindClassMemberFunction<T>("appendText", &T::appendText);
    g_lua.bindClassMemberFunction<T>("wrapText", &T::wrapText);
    g_lua.bindClassMemberFunction<T>("removeCharacter", &T::removeCharacter);
    g_lua.bindClassMemberFunction<T>("blinkCursor", &T::blinkCursor);
    g_lua.bindClassMemberFunction<T>("del", &T::del);
    g_lua.bindClassMemberFunction<T>("paste", &T::paste);
    g_lua.bindClassMemberFunction<T>("copy", &T::copy);
    g_lua.bindClassMemberFunction<T>("cut", &T::cut);
    g_lua.bindClassMemberFunction<T>("selectAll", &T::selectAll);
    g_lua.bindClassMemberFunction<T>("clearSelection", &T::clearSelection);
    g_lua.bindClassMemberFunction<T>("getDisplayedText", &T::getDisplayedText);
    g_lua.bindClassMemberFunction<T>("getSelection", &T::getSelection);
    g_lua.bindClassMemberFunction<T>("getTextPos", &T::getTextPos);
    g_lua.bindClassMemberFunction<T>("getCursorPos", &T::getCursorPos);
    g_lua.bindClassMemberFunction<T>("getMaxLength", &T::getMaxLength);
    g_lua.bindClassMemberFunction<T>("getSelectionStart", &T::getSelectionStart);
    g_lua.bindClassMemberFunction<T>("getSelectionEnd", &T::getSelectionEnd);
    g_lua.bindClassMemberFunction<T>("getSelectionColor", &T::getSelectionColor);
    g_lua.bindClassMemberFunction<T>("getSelectionBackgroundColor", &T::getSelectionBackgroundColor);
    g_lua.bindClassMemberFunction<T>("hasSelection", &T::hasSelection);
    g_lua.bindClassMemberFunction<T>("isEditable", &T::isEditable);
    g_lua.bindClassMemberFunction<T>("isSelectable", &T::isSelectable);
    g_lua.bindClassMemberFunction<T>("isCursorVisible", &T::isCursorVisible);
    g_lua.bindClassMemberFunction<T>("isChangingCursorImage", &T::isChangingCursorImage);
    g_lua.bindClassMemberFunction<T>("isTextHidden", &T::isTextHidden);
    g_lua.bindClassMemberFunction<T>("isShiftNavigation", &T::isShiftNavigation);
    g_lua.bindClassMemberFunction<T>("isMultiline", &T::isMultiline);
}
