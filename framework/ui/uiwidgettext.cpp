// The text of a widget: the drawn text made from the text as set (upper case, shortening, wrapping,
// text-event tags taken out), its layout in the widget's bitmap or TrueType font, the auto-resize
// rules, the text style keys and the drawing of the glyph quads, which are rebuilt only when the
// screen rect or the font's atlas place changed. Logic thread, except drawText, which runs on the
// builder of the interface pool while the logic thread leaves the tree alone.
#include <algorithm>
#include <sstream>

#include <framework/core/logger.h>
#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/textureatlas.h>
#include <framework/graphics/ttfloader.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/stdext/string.h>

#include "uiwidget.h"

namespace {

// Matched byte for byte. The sizes, 12 and 13 bytes, carry the parser over each tag.
constexpr std::string_view EventOpenTag = "[text-event]";
constexpr std::string_view EventCloseTag = "[/text-event]";
// The first byte of a piece that marks it; it is not drawn.
constexpr char MarkedPieceByte = 0x01;

// Underline dashes of a clickable piece: 2 pixels wide, every 4 pixels, 3 pixels high around the
// piece's bottom edge.
constexpr int DashWidth = 2;
constexpr int DashStep = 4;

// A line break or a carriage return ends a would-be piece: the tags pair up only on one line.
bool holdsLineEnd(const std::string_view text)
{
    return text.find_first_of("\n\r") != std::string_view::npos;
}

// The file's name without folder and extension, as the font key starts.
std::string baseName(std::string file)
{
    // "data/fonts/verdana.ttf" first loses ".ttf", then everything up to the last slash, which
    // leaves "verdana". Both kinds of slash count.
    if (const size_t dot = file.rfind('.'); dot != std::string::npos)
        file.erase(dot);
    if (const size_t slash = file.find_last_of("/\\"); slash != std::string::npos)
        file.erase(0, slash + 1);
    return file;
}

// Paddings and offset grow with the text, and the fraction is cut off: text 15, paddings 4 and
// offset 2 at scale 1.5 give 21 * 1.5 = 31.5, so 31.
int scaledSide(const int textSide, const int paddings, const int offset, const float scale)
{
    return static_cast<int>(static_cast<float>(textSide + paddings + offset) * scale);
}

// The scale must be above zero; drawText sees to that. Each value is cut on its own, so going down
// and up again can lose a pixel: 101 at 1.5 becomes 67, then 100.
Rect scaledDown(const Rect& rect, const float scale)
{
    const auto down = [scale](const int value) { return static_cast<int>(static_cast<float>(value) / scale); };
    return Rect(down(rect.x()), down(rect.y()), down(rect.width()), down(rect.height()));
}

Rect scaledUp(const Rect& rect, const float scale)
{
    const auto up = [scale](const int value) { return static_cast<int>(static_cast<float>(value) * scale); };
    return Rect(up(rect.x()), up(rect.y()), up(rect.width()), up(rect.height()));
}

// The offset of a text box inside a rect for an alignment, as the font's quads place it.
Point boxOffset(const Size& box, const Rect& rect, const Fw::AlignmentFlag align)
{
    // Left and top are the cases without a branch and stay at zero. A box larger than the rect
    // gives a negative offset: 120 wide in 100 is -10 centered and -20 at the right.
    Point offset;
    if (align & Fw::AlignBottom)
        offset.y = rect.height() - box.height();
    else if (align & Fw::AlignVerticalCenter)
        offset.y = (rect.height() - box.height()) / 2;
    if (align & Fw::AlignRight)
        offset.x = rect.width() - box.width();
    else if (align & Fw::AlignHorizontalCenter)
        offset.x = (rect.width() - box.width()) / 2;
    return offset;
}

} // namespace

// Stores the text, throws away all that was derived from the old one, lays the new one out or
// schedules that for HTML, and only then reports the change.
void UIWidget::setText(const std::string_view text, const bool dontFireLuaCall)
{
    std::string newText(text);
    if (hasProp(PropTextOnlyUpperCase))
        stdext::toupper(newText);
    // Compared after upper-casing, so "abc" over a stored "ABC" is no change. Equal text still
    // goes on when color ranges exist, because plain text has to remove them.
    if (newText == m_text && m_colorRanges.empty())
        return;

    // updateText parses tags only while the piece list is empty. Pieces left from the old text
    // would keep it from parsing and would apply their offsets to the wrong bytes.
    m_colorRanges.clear();
    m_wrappedColorRanges.clear();
    m_colorCoords.clear();
    m_textEventPieces.clear();
    m_eventFreeText.clear();
    m_textEvents.clear();
    const std::string oldText = std::exchange(m_text, std::move(newText));
    if (isOnHtml() && !isTextEdit()) {
        // The HTML pass lays the text out once the boxes around it are sized.
        applyHtmlWhiteSpace();
        scheduleHtmlUpdate(PropHtmlLayoutScheduled);
        refreshHtmlAutoSize(true);
    } else {
        updateText();
    }

    if (!dontFireLuaCall)
        onTextChange(m_text, oldText);
}

// Splits m_text into the text without tags and the pieces that stood between them. "Buy
// [text-event]sword[/text-event] now" gives "Buy sword now" and the piece "sword" at 4 to 9, the
// end not included. Offsets count bytes. "from" is the first byte not yet copied, "search" the
// place where the next opening tag is looked for.
void UIWidget::parseTextEvents()
{
    m_textEventPieces.clear();
    m_eventFreeText.clear();
    const std::string_view text = m_text;
    size_t from = 0;
    size_t search = 0;
    while (true) {
        const size_t open = text.find(EventOpenTag, search);
        if (open == std::string_view::npos)
            break;
        const size_t contentStart = open + EventOpenTag.size();
        const size_t close = text.find(EventCloseTag, contentStart);
        if (close == std::string_view::npos)
            break;
        std::string_view piece = text.substr(contentStart, close - contentStart);
        // The closing tag is on a later line: this opening tag starts no piece, a later one may.
        if (holdsLineEnd(piece)) {
            // "from" stays behind, so the unpaired tag is copied later as ordinary text.
            search = open + 1;
            continue;
        }
        m_eventFreeText.append(text.substr(from, open - from));
        // The mark is removed before the offsets are taken, so they count drawn bytes only. A
        // piece of nothing but the mark becomes empty and gets no hit area later.
        const bool marked = !piece.empty() && piece.front() == MarkedPieceByte;
        if (marked)
            piece.remove_prefix(1);
        const int start = static_cast<int>(m_eventFreeText.size());
        m_textEventPieces.push_back({ std::string(piece), start, start + static_cast<int>(piece.size()), marked });
        m_eventFreeText.append(piece);
        from = search = close + EventCloseTag.size();
    }
    // The rest after the last pair, with any tag that was never closed left in it as text.
    m_eventFreeText.append(text.substr(from));
}

// Rebuilds the drawn text in a fixed order: tags out, shortening, wrapping, glyph positions,
// auto-resize. Each step works on the result of the one before, so a setter that changes an input
// of any of them calls this method.
void UIWidget::updateText()
{
    // Without a click or hover listener nothing is parsed and the tags are laid out like any other
    // text.
    if ((hasEventListener(EventTextClick) || hasEventListener(EventTextHover)) && m_textEventPieces.empty())
        parseTextEvents();
    // The width this layout is made for, taken before the auto-resize can change it.
    m_lastWrapWidth = m_rect.width();

    // The tags never reach the layout: while pieces exist, their offsets refer to the text
    // without them.
    const std::string& source = m_textEventPieces.empty() ? m_text : m_eventFreeText;
    std::string working;
    // A limit of 0 means none. The limit counts bytes and includes the marker: limit 10 with "..."
    // keeps 7 bytes of a longer text. With limit 2 the marker does not fit, and "sword" becomes
    // "sword...".
    if (m_textOverflowLength != 0 && m_textOverflowLength < source.size()) {
        // A marker longer than the limit cuts nothing: the whole text is followed by it.
        const size_t kept = m_textOverflowLength >= m_textOverflowCharacter.size()
            ? m_textOverflowLength - m_textOverflowCharacter.size()
            : source.size();
        working = source.substr(0, std::min(source.size(), kept)) + m_textOverflowCharacter;
    } else {
        working = source;
    }

    // wrapText gets a pointer to this copy, so that it can adjust the ranges to the wrapped text.
    // m_colorRanges keeps the offsets of the unwrapped text for the next layout.
    m_wrappedColorRanges = m_colorRanges;
    // Without a valid rect there is no width to wrap to; the text then stays unwrapped and the
    // auto-resize gives the widget its size. The text offset takes room from the line: width 200
    // with offset 10 wraps at 190.
    if (hasProp(PropTextWrap) && m_rect.isValid() && m_font) {
        // A text node wraps by the options of the element it stands in.
        const UIWidget& owner = isHtmlTextNode() && m_parent ? *m_parent : *this;
        m_drawText = m_font->wrapText(working, m_rect.width() - m_textOffset.x, owner.textWrapOptions(),
            m_wrappedColorRanges.empty() ? nullptr : &m_wrappedColorRanges);
    } else {
        m_drawText = std::move(working);
    }

    if (m_font)
        m_font->calculateGlyphsPositions(m_drawText, m_textAlign, m_glyphsPositions, &m_textSize);

    // Needs the m_textSize just measured.
    applyTextAutoResize();

    // An invalid rect makes drawText build the quads again even when the widget has not moved.
    m_textCachedScreenCoords = Rect();
    repaint();
}

TextWrapOptions UIWidget::textWrapOptions() const
{
    TextWrapOptions options;
    options.wordBreak = m_wordBreak;
    options.overflowWrap = m_overflowWrap;
    options.hyphens = m_hyphens;
    return options;
}

// A side below 1 pixel takes the text's size whatever the flags say; a side with a real size
// changes only under its own flag. The top left corner stays in place.
void UIWidget::applyTextAutoResize()
{
    const bool widthInvalid = m_rect.width() < 1;
    const bool heightInvalid = m_rect.height() < 1;
    const bool vertical = hasProp(PropTextVerticalAutoResize);
    const bool horizontal = hasProp(PropTextHorizontalAutoResize);
    if (widthInvalid || heightInvalid || vertical || horizontal) {
        // A font scale below 1 does not shrink the box: at 0.5 the sides come out as at 1.
        const float scale = std::max(m_fontScale, 1.0f);
        Size size = m_rect.size();
        // A wrapping text takes its width from the widget, so it cannot give the widget one.
        if (widthInvalid || (horizontal && !hasProp(PropTextWrap)))
            size.setWidth(scaledSide(m_textSize.width(), m_paddingLeft + m_paddingRight, m_textOffset.x, scale));
        if (heightInvalid || vertical)
            size.setHeight(scaledSide(m_textSize.height(), m_paddingTop + m_paddingBottom, m_textOffset.y, scale));
        setRect(Rect(m_rect.topLeft(), size));
    }
}

void UIWidget::onTextChange(const std::string& text, const std::string& oldText)
{
    callLuaField("onTextChange", text, oldText);
}

void UIWidget::onFontChange(const std::string& font)
{
    callLuaField("onFontChange", font);
}

// The font is set first because measuring and layout read it. The TrueType fields are cleared
// since they would describe a font no longer in use. Scripts hear of the change after the new
// layout.
void UIWidget::setFont(const std::string& fontName)
{
    m_font = g_fonts.getFont(fontName);
    m_ttfFile.clear();
    m_ttfName.clear();
    m_ttfSize = 0;
    measureHtmlText();
    updateText();
    onFontChange(fontName);
    scheduleHtmlUpdate(PropHtmlLayoutScheduled);
    refreshHtmlAutoSize(true);
}

// The key is made from file, size and stroke, so a combination that is already loaded is used
// again. A failed load returns before any field changes, and the widget keeps its former font.
void UIWidget::setTTFFont(const std::string& file, const int size, const int strokeWidth, const Color& strokeColor)
{
    std::string key = TTFLoader::fontName(file, size, strokeWidth, strokeColor);
    if (!g_fonts.fontExists(key)) {
        key = g_fonts.loadTTFFont(file, size, strokeWidth, strokeColor);
        if (key.empty()) {
            g_logger.error("Failed to load TTF font: {}", file);
            return;
        }
    }
    m_ttfStrokeWidth = strokeWidth;
    m_ttfStrokeColor = strokeColor;
    m_ttfFile = file;
    m_ttfName = baseName(file);
    m_ttfSize = size;
    m_font = g_fonts.getFont(key);
    measureHtmlText();
    updateText();
    // Reports the file as given, not the font key, whereas setFont reports the font's name.
    onFontChange(file);
    scheduleHtmlUpdate(PropHtmlLayoutScheduled);
    refreshHtmlAutoSize(true);
}

std::string UIWidget::getFontName() const
{
    return m_font ? m_font->getName() : std::string();
}

// Sizes both sides to the text regardless of the auto-resize and wrap flags, from the m_textSize
// of the last layout.
void UIWidget::resizeToText()
{
    const float scale = std::max(m_fontScale, 1.0f);
    setRect(Rect(m_rect.topLeft(),
        Size(scaledSide(m_textSize.width(), m_paddingLeft + m_paddingRight, m_textOffset.x, scale),
            scaledSide(m_textSize.height(), m_paddingTop + m_paddingBottom, m_textOffset.y, scale))));
}

void UIWidget::setTextAlign(const Fw::AlignmentFlag align)
{
    if (align == m_textAlign)
        return;
    m_textAlign = align;
    // Box layouts place fixed-size children by their text alignment.
    updateParentLayout();
    updateText();
}

void UIWidget::setTextOffset(const Point& offset)
{
    if (offset == m_textOffset)
        return;
    m_textOffset = offset;
    updateText();
}

void UIWidget::setTextWrap(const bool wrap)
{
    if (wrap == hasProp(PropTextWrap))
        return;
    setProp(PropTextWrap, wrap, true);
    updateText();
}

// Returns only when both flags already have the value; if one differs, both are set.
void UIWidget::setTextAutoResize(const bool autoResize)
{
    if (autoResize == hasProp(PropTextHorizontalAutoResize) && autoResize == hasProp(PropTextVerticalAutoResize))
        return;
    setProp(PropTextHorizontalAutoResize, autoResize, true);
    setProp(PropTextVerticalAutoResize, autoResize, true);
    updateText();
}

void UIWidget::setTextVerticalAutoResize(const bool autoResize)
{
    if (autoResize == hasProp(PropTextVerticalAutoResize))
        return;
    setProp(PropTextVerticalAutoResize, autoResize, true);
    updateText();
}

void UIWidget::setTextHorizontalAutoResize(const bool autoResize)
{
    if (autoResize == hasProp(PropTextHorizontalAutoResize))
        return;
    setProp(PropTextHorizontalAutoResize, autoResize, true);
    updateText();
}

// m_text itself holds the upper-cased letters, so turning the rule off leaves them as they are
// until another text is set.
void UIWidget::setTextOnlyUpperCase(const bool upperCase)
{
    setProp(PropTextOnlyUpperCase, upperCase, true);
    // The rule applies to the current text too.
    setText(std::string(m_text));
}

void UIWidget::setTextOverflowLength(const uint16_t length)
{
    if (length == m_textOverflowLength)
        return;
    m_textOverflowLength = length;
    updateText();
}

void UIWidget::setTextOverflowCharacter(const std::string& marker)
{
    if (marker == m_textOverflowCharacter)
        return;
    m_textOverflowCharacter = marker;
    updateText();
}

void UIWidget::setFontScale(const float scale)
{
    m_fontScale = scale;
    m_textCachedScreenCoords = Rect();
    updateText();
}

// Only stores the options; the next updateText wraps by them.
void UIWidget::setTextWrapOptions(
    const int wordBreak, const int overflowWrap, const int hyphens, const std::string& lang)
{
    m_wordBreak = wordBreak;
    m_overflowWrap = overflowWrap;
    m_hyphens = hyphens;
    m_textLang = lang;
}

// Runs over the keys twice. The first pass gathers the TrueType keys so that one load sees them
// all, in whatever order they stand; the second applies the rest in order. Size and stroke keys
// without a "ttf-font" have no effect.
void UIWidget::parseTextStyle(const QVMLNodePtr& styleNode)
{
    // The TrueType keys first, so that a "font" key of the same style knows it is overridden.
    std::string ttfFile;
    int ttfSize = 12;
    int strokeWidth = 0;
    Color strokeColor = Color::black;
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "ttf-font") {
            ttfFile = node->value<std::string>();
        } else if (tag == "ttf-font-size") {
            ttfSize = node->value<int>();
        } else if (tag == "ttf-stroke-width") {
            strokeWidth = node->value<int>();
        } else if (tag == "ttf-stroke-color") {
            strokeColor = node->value<Color>();
        } else if (tag == "ttf-stroke" || tag == "stroke") {
            // Expects the width, then optionally a color. If the width cannot be read, neither
            // value changes.
            std::istringstream in(node->value<std::string>());
            int width = 0;
            if (in >> width) {
                strokeWidth = width;
                // Read into a variable of its own, so a missing or bad color leaves the earlier
                // one alone.
                Color color;
                if (in >> color)
                    strokeColor = color;
            }
        }
    }
    if (!ttfFile.empty()) {
        g_logger.debug("ParseTextStyle: setting TTF font '{}' size {} stroke {} rgba({},{},{},{})", ttfFile, ttfSize,
            strokeWidth, strokeColor.r8(), strokeColor.g8(), strokeColor.b8(), strokeColor.a8());
        setTTFFont(ttfFile, ttfSize, strokeWidth, strokeColor);
    }

    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "text") {
            setText(node->value<std::string>());
        } else if (tag == "text-align") {
            setTextAlign(Fw::translateAlignment(node->value<std::string>()));
        } else if (tag == "text-offset") {
            setTextOffset(node->value<Point>());
        } else if (tag == "text-wrap") {
            setTextWrap(node->value<bool>());
        } else if (tag == "text-auto-resize") {
            setTextAutoResize(node->value<bool>());
        } else if (tag == "text-vertical-auto-resize") {
            setTextVerticalAutoResize(node->value<bool>());
        } else if (tag == "text-horizontal-auto-resize") {
            setTextHorizontalAutoResize(node->value<bool>());
        } else if (tag == "text-only-upper-case") {
            setTextOnlyUpperCase(node->value<bool>());
        } else if (tag == "font") {
            // "ttf-font" wins wherever it stands in the style, even when its file failed to load.
            if (ttfFile.empty())
                setFont(node->value<std::string>());
        } else if (tag == "font-size") {
            // The size becomes a scale with 10 as the unit: 10 gives 1.0 and 15 gives 1.5. Sizes
            // below 1 are ignored.
            if (const int size = node->value<int>(); size >= 1) {
                m_fontScale = static_cast<float>(size) / 10.0f;
                updateText();
            }
        } else if (tag == "font-scale") {
            m_fontScale = node->value<float>();
            updateText();
        } else if (tag == "word-break") {
            // An unknown word falls back to normal, and for "hyphens" further down to manual.
            // These keys change only the field, which the next layout reads.
            const std::string value = node->value<std::string>();
            m_wordBreak = value == "keep-all" ? TextWrapOptions::WordBreakKeepAll
                : value == "break-all"        ? TextWrapOptions::WordBreakAll
                                              : TextWrapOptions::WordBreakNormal;
        } else if (tag == "overflow-wrap") {
            const std::string value = node->value<std::string>();
            m_overflowWrap = value == "anywhere" ? TextWrapOptions::OverflowWrapAnywhere
                : value == "break-word"          ? TextWrapOptions::OverflowWrapBreakWord
                                                 : TextWrapOptions::OverflowWrapNormal;
        } else if (tag == "hyphens") {
            const std::string value = node->value<std::string>();
            m_hyphens = value == "none" ? TextWrapOptions::HyphensNone
                : value == "auto"       ? TextWrapOptions::HyphensAuto
                                        : TextWrapOptions::HyphensManual;
        } else if (tag == "text-lang") {
            m_textLang = node->value<std::string>();
        } else if (tag == "text-overflow-length") {
            setTextOverflowLength(node->value<uint16_t>());
        } else if (tag == "text-overflow-character") {
            setTextOverflowCharacter(node->value<std::string>());
        }
    }
}

// Turns pieces into hit rects, one for each line a piece covers, and into the dashes below them.
// It reads m_glyphRects, which has one rect per byte of the drawn text, so drawText fills that
// first. The old results are cleared before the early return; otherwise a text without pieces
// would keep the former hit areas.
void UIWidget::updateTextLineCache()
{
    m_textEvents.clear();
    if (m_textDecoration)
        m_textDecoration->clear();
    if (m_glyphRects.empty() || m_textEventPieces.empty())
        return;
    if (!m_textDecoration)
        m_textDecoration = std::make_shared<CoordsBuffer>(64);

    // Piece offsets refer to the text without tags; wrapping put line feeds (and hyphens) into the
    // drawn text and may have dropped the blank it broke at, so the offsets are walked across.
    const std::string& text = m_eventFreeText;
    const bool mapped = hasProp(PropTextWrap) && m_rect.isValid() && m_drawText != text;
    std::vector<int> drawnIndex;
    if (mapped) {
        // One entry more than the text has bytes, because a piece may end at text.size(). Bytes
        // the walk does not reach map to the end of the drawn text.
        drawnIndex.assign(text.size() + 1, static_cast<int>(m_drawText.size()));
        size_t i = 0;
        size_t j = 0;
        // With "red sword" drawn as "red \nsword", the line feed is stepped over and the "s" at 4
        // maps to 5, so a piece at 4 to 9 becomes 5 to 10. Every branch moves at least one index
        // on, so the loop ends.
        while (i < text.size() && j < m_drawText.size()) {
            // Written again on each pass for the same byte; the last write counts, after any
            // inserted bytes were skipped.
            drawnIndex[i] = static_cast<int>(j);
            // Equality is tested first, so a hyphen that belongs to the text is not taken for an
            // inserted one.
            if (text[i] == m_drawText[j]) {
                ++i;
                ++j;
            } else if (m_drawText[j] == '-' || m_drawText[j] == '\n') {
                ++j;
            } else if (text[i] == ' ') {
                ++i;
            } else {
                ++i;
                ++j;
            }
        }
    }
    const int drawnLength = static_cast<int>(m_drawText.size());
    const int glyphCount = static_cast<int>(m_glyphRects.size());

    for (const TextEventPiece& piece : m_textEventPieces) {
        int start = piece.start;
        int end = piece.end;
        if (mapped) {
            // A piece that is empty or starts past the text gets an empty range, which is skipped
            // below.
            if (start >= std::min(end, static_cast<int>(text.size()))) {
                start = end = 0;
            } else {
                start = std::min(drawnIndex[start], drawnLength);
                end = std::min(drawnIndex[std::min<size_t>(end, text.size())], drawnLength);
            }
        }
        // A shortened text has fewer glyphs than the piece offsets assume. The clamp cuts such a
        // piece at the last glyph or makes it empty.
        start = std::clamp(start, 0, glyphCount);
        end = std::clamp(end, 0, glyphCount);
        if (start >= end)
            continue;

        // Ends one line of the piece. A line without any visible glyph has no valid rect and adds
        // nothing; a marked piece gets its hit rect but no dashes.
        const auto close = [this, &piece](const Rect& line) {
            if (!line.isValid())
                return;
            m_textEvents.push_back({ line, piece.text });
            if (piece.marked)
                return;
            // For a line from 10 to 19 the dashes start at 10, 14 and 18. With its bottom at 30
            // they begin at 29 and are 3 high.
            for (int x = line.left(); x <= line.right(); x += DashStep)
                m_textDecoration->addRect(Rect(x, line.bottom() - 1, DashWidth, 3));
        };
        Rect line;
        for (int at = start; at < end; ++at) {
            if (m_drawText[at] == '\n') {
                close(line);
                line = Rect();
                continue;
            }
            // Control bytes have no valid rect and must not start or widen a line.
            const Rect& glyph = m_glyphRects[at];
            if (!glyph.isValid())
                continue;
            // The first glyph gives the line its position and height; later ones only add their
            // width.
            if (!line.isValid())
                line = glyph;
            else
                line.setRight(line.right() + glyph.width());
        }
        // The last line has no line feed after it to close it.
        close(line);
    }
}

// Builds quads, hit rects and dashes only when the cached screen rect is stale, then hands the
// buffers to the pool on each call.
void UIWidget::drawText(const Rect& screenCoords)
{
    if (m_drawText.empty() || m_color.a8() == 0 || !m_font)
        return;

    // The quads' texture coordinates are in the atlas layer while the font texture is there, so a
    // move into or out of the atlas builds them again.
    const AtlasRegion* region = m_font->getAtlasRegion();
    if (region != m_textCachedRegion) {
        m_textCachedRegion = region;
        m_textCachedScreenCoords = Rect();
    }

    // A scale of zero or less is drawn like 1, which also keeps the divisions below from dividing
    // by zero.
    const bool scaled = m_fontScale != 1.0f && m_fontScale > 0.0f;
    if (!m_textCachedScreenCoords.isValid() || screenCoords != m_textCachedScreenCoords) {
        // Kept as the unscaled screen rect, since that is what the next call compares with.
        m_textCachedScreenCoords = screenCoords;
        // The pool scales what is drawn at a font scale, so the text is laid out in unscaled room.
        Rect rect = scaled ? scaledDown(screenCoords, m_fontScale) : screenCoords;
        // Divided because the pool multiplies again: an offset of 15 at scale 1.5 is laid out as
        // 10 and shows as 15.
        const Point offset = scaled ? Point(static_cast<int>(static_cast<float>(m_textOffset.x) / m_fontScale),
                                 static_cast<int>(static_cast<float>(m_textOffset.y) / m_fontScale))
                                    : m_textOffset;
        rect.translate(offset);

        if (hasEventListener(EventTextClick) || hasEventListener(EventTextHover)) {
            const Point origin = rect.topLeft() + boxOffset(m_textSize, rect, m_textAlign);
            m_glyphRects.assign(m_drawText.size(), Rect());
            for (size_t at = 0; at < m_drawText.size() && at < m_glyphsPositions.size(); ++at) {
                // Unsigned, because a plain char above 127 can be negative and would pass for a
                // control byte.
                const auto glyph = static_cast<uint8_t>(m_drawText[at]);
                if (glyph < 32)
                    continue;
                const Rect place(
                    origin + m_glyphsPositions[at], Size(m_font->getGlyphAdvance(glyph), m_font->getGlyphHeight()));
                // Scaled back up, so that hit rects and dashes are in screen coordinates.
                m_glyphRects[at] = scaled ? scaledUp(place, m_fontScale) : place;
            }
            updateTextLineCache();
        }
        if (m_wrappedColorRanges.empty())
            m_font->fillTextCoords(*m_textCoords, m_drawText, m_textSize, m_textAlign, rect, m_glyphsPositions);
        else
            m_font->fillTextColorCoords(
                m_colorCoords, m_drawText, m_wrappedColorRanges, m_textSize, m_textAlign, rect, m_glyphsPositions);
    }

    g_drawPool.setDrawOrder(m_drawOrders[DrawText]);
    if (scaled)
        g_drawPool.setScaleFactor(m_fontScale);
    // Has to match the quads: their coordinates refer to the atlas layer while there is a region,
    // else to the font's own texture.
    const TexturePtr& texture = region ? region->layerTexture : m_font->getTexture();
    // The same test as when filling above, so the buffer drawn is the one that was filled.
    if (m_wrappedColorRanges.empty()) {
        g_drawPool.addTexturedCoordsBuffer(texture, m_textCoords, m_color);
    } else {
        // Each color has a buffer of its own and replaces m_color here. A fully transparent
        // m_color still hides the whole text, by the check at the top.
        for (const auto& [color, coords] : m_colorCoords)
            g_drawPool.addTexturedCoordsBuffer(texture, coords, color);
    }
    // Reset before the dashes are drawn, as they are already in screen coordinates and would be
    // scaled twice.
    if (scaled)
        g_drawPool.setScaleFactor(1.0f);
    g_drawPool.setDrawOrder(0);

    if (m_textDecoration && m_textDecoration->getVertexCount() > 0)
        g_drawPool.addTexturedCoordsBuffer(nullptr, m_textDecoration, m_color);
}
