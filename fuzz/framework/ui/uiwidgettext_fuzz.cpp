// Feeds a text to a label as a server message would reach one: the first bytes choose the wrap,
// the listener, the overflow length, the width, the alignment and plain or coloured text; the rest
// is the text, with or without text-event tags and colour groups. The label lays it out and draws
// it into the interface pool. Pieces come in order, each on one line and, in an unwrapped text,
// the very bytes drawn at its place; every clickable rect starts on a glyph drawn.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <framework/events/eventdispatcher.h>
#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texturemanager.h>
#include <framework/lua/luaapi.h>
#include <framework/luaengine/luainterface.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiwidget.h>

#include <fuzz/fuzzsupport.h>

#include "fontfuzzsetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = (fuzz::setUpInterfaceWithFont("fuzzlabel"), true);
    (void)ready;
    if (size < 3)
        return 0;

    const uint8_t flags = data[0];
    const uint8_t width = data[1];
    const uint8_t overflow = data[2];
    const std::string text(fuzz::asText(data + 3, size - 3));

    const UIWidgetPtr label = std::make_shared<UIWidget>();
    g_ui.getRootWidget()->addChild(label);
    label->setRect(Rect(5, 5, 1 + width * 3, 200));
    label->setTextAlign(static_cast<Fw::AlignmentFlag>(flags & 0x3F));
    if (flags & 0x40)
        label->setEventListener(UIWidget::EventTextClick);
    label->setTextWrap((flags & 0x80) != 0);
    label->setTextOverflowLength(overflow % 4 == 0 ? 0 : overflow);
    // Bit 0x40 of the overflow byte reads the text as coloured groups.
    const bool colored = (overflow & 0x40) != 0;
    if (colored)
        label->setColoredText(text);
    else
        label->setText(text);
    int lastRange = -1;
    for (const auto& [start, color] : label->getColorRanges()) {
        fuzz::check(start >= lastRange && static_cast<size_t>(start) <= label->getText().size());
        lastRange = start;
    }

    const std::string& drawn = label->getDrawText();
    const auto& pieces = label->getTextEventPieces();
    if (!(flags & 0x40) && !colored)
        fuzz::check(pieces.empty());
    int lastEnd = 0;
    for (const UIWidget::TextEventPiece& piece : pieces) {
        fuzz::check(piece.start >= lastEnd && piece.start <= piece.end);
        fuzz::check(static_cast<size_t>(piece.end - piece.start) == piece.text.size());
        fuzz::check(piece.text.find('\n') == std::string::npos);
        lastEnd = piece.end;
    }
    // Unshortened and unwrapped, the text drawn is the text without its tags.
    if (!pieces.empty() && !label->isTextWrap() && label->getTextOverflowLength() == 0) {
        for (const UIWidget::TextEventPiece& piece : pieces)
            fuzz::check(drawn.compare(static_cast<size_t>(piece.start), piece.text.size(), piece.text) == 0);
    }

    g_drawPool.preDraw(FOREGROUND, [&] { g_ui.getRootWidget()->draw(g_ui.getRootWidget()->getRect(), FOREGROUND); });
    g_drawPool.get(FOREGROUND)->takeFrame();

    // Each clickable rect covers glyphs of the drawn text: it starts at one of them.
    const auto& glyphs = label->getGlyphRects();
    for (const UIWidget::TextEvent& event : label->getTextEvents()) {
        fuzz::check(event.rect.isValid());
        const bool onGlyph = std::any_of(glyphs.begin(), glyphs.end(),
            [&event](const Rect& glyph) { return glyph.topLeft() == event.rect.topLeft(); });
        fuzz::check(onGlyph);
    }
    fuzz::check(glyphs.empty() || glyphs.size() == drawn.size());

    label->destroy();
    g_dispatcher.poll();
    g_lua.clearStack();
    return 0;
}
