// Feeds pasted text and keys to a text editor, as another program's clipboard and a user's keyboard
// reach one: the first bytes choose multiline, wrap, hidden text, the max length and the width;
// then pairs of bytes are keys (key code, modifier choice) or, after a 0xFF, a paste of the next
// bytes up to a 0xFE. After every step the cursor, the selection and both index maps stay inside
// their texts, and a draw of the editor stays inside its pool.
#include <cstdlib>
#include <string>

#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texturemanager.h>
#include <framework/lua/luaapi.h>
#include <framework/luaengine/luainterface.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uitextedit.h>

#include <fuzz/fuzzsupport.h>

#include "fontfuzzsetup.h"

namespace {

void checkInvariants(const UITextEdit& edit)
{
    const int length = static_cast<int>(edit.getText().size());
    const int shown = static_cast<int>(edit.getDisplayedText().size());
    fuzz::check(edit.getCursorPos() >= 0 && edit.getCursorPos() <= length);
    fuzz::check(edit.getSelectionStart() >= 0 && edit.getSelectionStart() <= edit.getSelectionEnd());
    fuzz::check(edit.getSelectionEnd() <= length);
    fuzz::check(edit.getTextToDisplayMap().size() == static_cast<size_t>(length) + 1);
    fuzz::check(edit.getDisplayToTextMap().size() == static_cast<size_t>(shown) + 1);
    for (const int index : edit.getTextToDisplayMap())
        fuzz::check(index >= 0 && index <= shown);
    for (const int index : edit.getDisplayToTextMap())
        fuzz::check(index >= 0 && index <= length);
    if (edit.isTextHidden())
        fuzz::check(edit.getDisplayedText().find_first_not_of("*\n-") == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = (fuzz::setUpInterfaceWithFont("fuzzedit"), true);
    (void)ready;
    if (size < 3)
        return 0;

    const uint8_t flags = data[0];
    const auto edit = std::make_shared<UITextEdit>();
    g_ui.getRootWidget()->addChild(edit);
    edit->setRect(Rect(5, 5, 1 + data[1] * 2, 1 + data[2] % 64 * 3));
    edit->setMultiline((flags & 0x1) != 0);
    edit->setTextWrap((flags & 0x2) != 0);
    edit->setTextHidden((flags & 0x4) != 0);
    edit->setMaxLength(flags & 0x8 ? 64 : 0);
    edit->setShiftNavigation((flags & 0x10) != 0);
    edit->setTextAlign(static_cast<Fw::AlignmentFlag>(flags >> 2 & 0x3F));

    constexpr int Modifiers[] = { Fw::KeyboardNoModifier, Fw::KeyboardShiftModifier, Fw::KeyboardCtrlModifier, 0x15 };
    size_t at = 3;
    while (at < size) {
        if (data[at] == 0xFF) {
            size_t end = at + 1;
            while (end < size && data[end] != 0xFE)
                ++end;
            edit->paste(std::string(fuzz::asText(data + at + 1, end - at - 1)));
            at = end + 1;
        } else if (at + 1 < size) {
            // Ctrl+V would read the real clipboard; pastes come from the input instead.
            const uint8_t key = data[at];
            const int modifiers = Modifiers[data[at + 1] % 4];
            if (!(key == Fw::KeyV && modifiers == Fw::KeyboardCtrlModifier)) {
                if (data[at + 1] & 0x80)
                    edit->onKeyText(std::string(1, static_cast<char>(key)));
                else
                    edit->onKeyPress(key, modifiers, 0);
            }
            if (data[at + 1] & 0x40)
                edit->onDoubleClick(Point(key * 3, data[at + 1] % 64 * 2));
            at += 2;
        } else {
            break;
        }
        checkInvariants(*edit);
    }

    g_drawPool.preDraw(FOREGROUND, [&] { g_ui.getRootWidget()->draw(g_ui.getRootWidget()->getRect(), FOREGROUND); });
    g_drawPool.get(FOREGROUND)->takeFrame();

    edit->destroy();
    g_dispatcher.poll();
    g_lua.clearStack();
    return 0;
}
