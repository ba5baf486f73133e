// The editor's model: the displayed text and its index maps, the editing operations, cursor and
// selection, the text area with its scrolling and glyph rects, and the style keys. Logic thread.
#include "uitextedit.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>
#include <sstream>

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/fontmanager.h>
#include <framework/platform/platformwindow.h>
#include <framework/qvml/qvmlnode.h>

namespace {

// Where the editor's text lies: the rect less the padding, with its top-left moved in by the text
// offset. The lines wrap to its width, so that the text shown and the text wrapped agree.
Rect textAreaOf(const UIWidget& edit)
{
    const Rect& rect = edit.getRect();
    const Point& offset = edit.getTextOffset();
    return Rect(rect.left() + edit.getPaddingLeft() + offset.x, rect.top() + edit.getPaddingTop() + offset.y,
        rect.width() - edit.getPaddingLeft() - edit.getPaddingRight() - offset.x,
        rect.height() - edit.getPaddingTop() - edit.getPaddingBottom() - offset.y);
}

bool isBlank(const char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Offsets of a text box inside a larger one for an alignment: the whole difference for bottom and
// right, half of it for the centres.
Point alignShift(const Size& box, const Size& total, const Fw::AlignmentFlag align)
{
    Point shift;
    if (align & Fw::AlignBottom)
        shift.y = total.height() - box.height();
    else if (align & Fw::AlignVerticalCenter)
        shift.y = (total.height() - box.height()) / 2;
    if (align & Fw::AlignRight)
        shift.x = total.width() - box.width();
    else if (align & Fw::AlignHorizontalCenter)
        shift.x = (total.width() - box.width()) / 2;
    return shift;
}

// The length of the common start of two texts, and of their common end within what is left; a
// block compare first, as texts differ in one place after an edit.
size_t commonPrefix(const std::string_view a, const std::string_view b)
{
    constexpr size_t Block = 64;
    const size_t limit = std::min(a.size(), b.size());
    size_t at = 0;
    while (at + Block <= limit && std::memcmp(a.data() + at, b.data() + at, Block) == 0)
        at += Block;
    while (at < limit && a[at] == b[at])
        ++at;
    return at;
}

size_t commonSuffix(const std::string_view a, const std::string_view b, const size_t limit)
{
    constexpr size_t Block = 64;
    const char* const aEnd = a.data() + a.size();
    const char* const bEnd = b.data() + b.size();
    size_t length = 0;
    while (length + Block <= limit && std::memcmp(aEnd - length - Block, bEnd - length - Block, Block) == 0)
        length += Block;
    while (length < limit && aEnd[-static_cast<ptrdiff_t>(length) - 1] == bEnd[-static_cast<ptrdiff_t>(length) - 1])
        ++length;
    return length;
}

// Floor division for a positive divisor.
int floorDiv(const int value, const int divisor)
{
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

void replaceAll(std::string& text, const std::string_view from, const std::string_view to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

UITextEdit::UITextEdit()
{
    m_textAlign = Fw::AlignTopLeft;
    m_fontScale = 1.0f;
    m_cursorBlinkStart = g_clock.millis();
    m_placeholderFont = g_fonts.getDefaultFont();
    m_glyphCoords = std::make_shared<CoordsBuffer>(256);
    m_selectionGlyphs = std::make_shared<CoordsBuffer>(64);
    m_selectionBackgrounds = std::make_shared<CoordsBuffer>(64);
}

void UITextEdit::restartBlink()
{
    m_cursorBlinkStart = g_clock.millis();
}

void UITextEdit::blinkCursor()
{
    restartBlink();
    repaint();
}

void UITextEdit::materializeIdentityMaps() const
{
    if (!m_identityMaps || m_identityMapsWritten)
        return;
    m_textToDisplay.resize(m_displayedText.size() + 1);
    std::iota(m_textToDisplay.begin(), m_textToDisplay.end(), 0);
    m_displayToText = m_textToDisplay;
    m_identityMapsWritten = true;
}

int UITextEdit::displayIndexOf(const int textIndex) const
{
    if (m_identityMaps)
        return std::clamp(textIndex, 0, static_cast<int>(m_displayedText.size()));
    const int last = static_cast<int>(m_textToDisplay.size()) - 1;
    return m_textToDisplay[std::clamp(textIndex, 0, last)];
}

int UITextEdit::glyphCount() const
{
    return static_cast<int>(std::min(m_glyphDest.size(), m_displayedText.size()));
}

int UITextEdit::textIndexOf(const int displayIndex) const
{
    if (m_identityMaps)
        return std::clamp(displayIndex, 0, static_cast<int>(std::min(m_displayedText.size(), getText().size())));
    const int last = static_cast<int>(m_displayToText.size()) - 1;
    return std::clamp(m_displayToText[std::clamp(displayIndex, 0, last)], 0, static_cast<int>(getText().size()));
}

void UITextEdit::setCursorPos(int pos, const bool scroll)
{
    if (pos < 0)
        pos = static_cast<int>(getText().size());
    if (pos == m_cursorPos)
        return;
    moveCursorTo(pos, scroll);
}

void UITextEdit::moveCursorTo(const int pos, const bool scroll)
{
    m_cursorPos = std::clamp(pos, 0, static_cast<int>(getText().size()));
    m_cursorPreferredX = -1;
    restartBlink();
    updateTextArea(scroll);
}

void UITextEdit::setSelection(int start, int end)
{
    if (start == m_selectionStart && end == m_selectionEnd)
        return;
    const int length = static_cast<int>(getText().size());
    if (start == -1)
        start = length;
    if (end == -1)
        end = length;
    m_selectionStart = std::clamp(std::min(start, end), 0, length);
    m_selectionEnd = std::clamp(std::max(start, end), 0, length);
    setFlag(FlagSelectionStale, true);
    repaint();
}

std::string UITextEdit::getSelection() const
{
    if (!hasSelection())
        return {};
    return getText().substr(
        static_cast<size_t>(m_selectionStart), static_cast<size_t>(m_selectionEnd - m_selectionStart));
}

void UITextEdit::commitText(std::string text)
{
    setText(text);
}

bool UITextEdit::acceptsInsertion(const std::string& text) const
{
    if (text.empty())
        return false;
    if (m_maxLength > 0 && getText().size() + text.size() > m_maxLength)
        return false;
    if (!m_validCharacters.empty() && text.find_first_not_of(m_validCharacters) != std::string::npos)
        return false;
    return true;
}

void UITextEdit::appendText(const std::string& text)
{
    if (hasSelection())
        deleteSelection();
    if (m_cursorPos < 0)
        return;

    std::string inserted = text;
    if (!isMultiline())
        std::replace(inserted.begin(), inserted.end(), '\n', ' ');
    std::erase(inserted, '\r');
    replaceAll(inserted, "\t", "    ");
    if (!acceptsInsertion(inserted))
        return;

    std::string value = getText();
    const int cursor = std::min(m_cursorPos, static_cast<int>(value.size()));
    value.insert(static_cast<size_t>(cursor), inserted);
    m_cursorPos = cursor + static_cast<int>(inserted.size());
    commitText(std::move(value));
}

void UITextEdit::insertCharacter(const char character)
{
    if (character == '\r' || (character == '\n' && !isMultiline()))
        return;
    if (hasSelection())
        deleteSelection();
    const std::string inserted(1, character);
    if (m_cursorPos < 0 || !acceptsInsertion(inserted))
        return;
    std::string value = getText();
    const int cursor = std::min(m_cursorPos, static_cast<int>(value.size()));
    value.insert(static_cast<size_t>(cursor), inserted);
    m_cursorPos = cursor + 1;
    commitText(std::move(value));
}

void UITextEdit::removeCharacter(const bool right)
{
    std::string value = getText();
    if (value.empty())
        return;
    const int length = static_cast<int>(value.size());
    if (m_cursorPos >= length) {
        value.erase(static_cast<size_t>(length - 1), 1);
        m_cursorPos = length - 1;
    } else if (right) {
        value.erase(static_cast<size_t>(std::max(m_cursorPos, 0)), 1);
    } else if (m_cursorPos > 0) {
        value.erase(static_cast<size_t>(m_cursorPos - 1), 1);
        --m_cursorPos;
    } else {
        return;
    }
    commitText(std::move(value));
}

void UITextEdit::deleteSelection()
{
    std::string value = getText();
    const int start = m_selectionStart;
    value.erase(static_cast<size_t>(start), static_cast<size_t>(m_selectionEnd - start));
    m_cursorPos = start;
    m_cursorPreferredX = -1;
    m_selectionStart = m_selectionEnd = 0;
    setFlag(FlagSelectionStale, true);
    commitText(std::move(value));
}

void UITextEdit::del(const bool right)
{
    if (hasSelection())
        deleteSelection();
    else
        removeCharacter(right);
}

void UITextEdit::paste(const std::string& text)
{
    if (hasSelection())
        deleteSelection();
    appendText(text);
}

std::string UITextEdit::copy()
{
    // A masked edit holds a secret: it never reaches the clipboard, which every program may read.
    if (isTextHidden() || !hasSelection())
        return {};
    std::string selected = getSelection();
    g_window.setClipboardText(selected);
    return selected;
}

std::string UITextEdit::cut()
{
    if (isTextHidden())
        return {};
    std::string selected = copy();
    if (hasSelection())
        deleteSelection();
    else
        removeCharacter(false);
    return selected;
}

void UITextEdit::wrapText()
{
    if (!m_font)
        return;
    setText(m_font->wrapText(getText(), wrapWidth(), textWrapOptions()));
}

int UITextEdit::wrapWidth() const
{
    return textAreaOf(*this).width();
}

void UITextEdit::setTextHidden(const bool hidden)
{
    if (hidden == isTextHidden())
        return;
    setFlag(FlagTextHidden, hidden);
    // What a text change does: the mask has the text's length, and a selectable edit loses its
    // selection.
    refreshAfterTextChange(false);
}

void UITextEdit::setTextVirtualOffset(const Point& offset)
{
    m_textVirtualOffset = offset;
    updateTextArea(false);
}

void UITextEdit::updateText()
{
    refreshAfterTextChange(false);
}

void UITextEdit::refreshAfterTextChange(const bool keepSelection)
{
    m_cursorPos = std::clamp(m_cursorPos, 0, static_cast<int>(getText().size()));
    if (!keepSelection && isSelectable()) {
        m_selectionStart = m_selectionEnd = 0;
        setFlag(FlagSelectionStale, true);
    }
    restartBlink();
    repaint();
    updateDisplayedText();
    updateTextArea(true);
}

void UITextEdit::updateDisplayedText()
{
    m_layoutStale = true;
    const std::string& text = getText();
    const std::string masked = isTextHidden() ? std::string(text.size(), '*') : std::string();
    const std::string& source = isTextHidden() ? masked : text;
    const bool wraps = hasProp(PropTextWrap) && getRect().isValid() && m_font;
    if (wraps)
        m_displayedText = m_font->wrapText(source, wrapWidth(), textWrapOptions());
    else
        m_displayedText = source;

    if (!wraps || m_displayedText == source) {
        // Unwrapped: every byte shows at its own index.
        m_identityMaps = true;
        m_identityMapsWritten = false;
    } else {
        mapWrappedText(source);
    }

    // The colour ranges follow their bytes to the displayed indices; a range landing where the
    // one before it starts takes its place.
    m_wrappedColorRanges.clear();
    for (const auto& [position, color] : m_colorRanges) {
        const int shownAt = displayIndexOf(position);
        if (!m_wrappedColorRanges.empty() && m_wrappedColorRanges.back().first == shownAt)
            m_wrappedColorRanges.back().second = color;
        else
            m_wrappedColorRanges.emplace_back(shownAt, color);
    }
}

void UITextEdit::mapWrappedText(const std::string& source)
{
    const std::string& shown = m_displayedText;
    const size_t n = source.size();
    const size_t m = shown.size();
    m_identityMaps = false;
    m_identityMapsWritten = true;
    m_textToDisplay.assign(n + 1, static_cast<int>(m));
    m_displayToText.assign(m + 1, static_cast<int>(n));
    size_t i = 0;
    size_t j = 0;
    while (i < n && j < m) {
        m_textToDisplay[i] = static_cast<int>(j);
        m_displayToText[j] = static_cast<int>(i);
        if (source[i] == shown[j]) {
            ++i;
            ++j;
        } else if (shown[j] == '\n' && isBlank(source[i])) {
            ++i;
            ++j;
        } else if (shown[j] == '\n' || shown[j] == '-') {
            ++j;
        } else {
            ++i;
        }
    }
    for (; i < n; ++i)
        m_textToDisplay[i] = static_cast<int>(j);
    for (; j < m; ++j)
        m_displayToText[j] = static_cast<int>(i);
    m_textToDisplay[n] = static_cast<int>(m);
    m_displayToText[m] = static_cast<int>(n);
}

void UITextEdit::updateLayout()
{
    const bool sameSetup = m_font && m_layoutFont == m_font.get() && m_layoutAlign == m_textAlign;
    if (!m_layoutStale && sameSetup && m_drawText.size() == m_displayedText.size())
        return;
    if (!sameSetup || !layoutEditedLine())
        layoutWholeText();
    m_layoutStale = false;
    m_layoutFont = m_font.get();
    m_layoutAlign = m_textAlign;
}

void UITextEdit::layoutWholeText()
{
    m_drawText = m_displayedText;
    if (!m_font) {
        m_lines.starts.assign(1, 0);
        m_lines.widths.assign(1, 0);
        for (size_t at = 0; at < m_drawText.size(); ++at) {
            if (m_drawText[at] == '\n') {
                m_lines.starts.push_back(static_cast<int>(at) + 1);
                m_lines.widths.push_back(0);
            }
        }
        m_layoutBox = m_textSize;
        return;
    }
    m_font->calculateGlyphsPositions(m_drawText, m_textAlign, m_glyphsPositions, &m_layoutBox, &m_lines);
    m_textSize = m_layoutBox;
    m_glyphReachTop = 0;
    m_glyphReachBottom = 0;
    for (int glyph = 32; glyph < 256; ++glyph) {
        const Size& size = m_font->getGlyphSize(static_cast<uint8_t>(glyph));
        if (size.width() <= 0 || size.height() <= 0)
            continue;
        const int top = m_font->getGlyphOffset(static_cast<uint8_t>(glyph)).y;
        m_glyphReachTop = std::min(m_glyphReachTop, top);
        m_glyphReachBottom = std::max(m_glyphReachBottom, top + size.height());
    }
}

bool UITextEdit::layoutEditedLine()
{
    // Right and centred lines move with the widest line, so any edit may move every glyph.
    if (m_textAlign & (Fw::AlignRight | Fw::AlignHorizontalCenter))
        return false;
    const std::string_view before = m_drawText;
    const std::string_view after = m_displayedText;
    if (before.empty() || after.empty() || m_glyphsPositions.size() < before.size() || m_lines.starts.empty())
        return false;
    const size_t prefix = commonPrefix(before, after);
    const size_t suffix = commonSuffix(before, after, std::min(before.size(), after.size()) - prefix);
    const std::string_view removed = before.substr(prefix, before.size() - suffix - prefix);
    const std::string_view inserted = after.substr(prefix, after.size() - suffix - prefix);
    // A line break added or taken away moves every line below it.
    if (removed.find('\n') != std::string_view::npos || inserted.find('\n') != std::string_view::npos)
        return false;

    std::vector<int>& starts = m_lines.starts;
    const auto line = static_cast<size_t>(
        std::upper_bound(starts.begin(), starts.end(), static_cast<int>(prefix)) - starts.begin() - 1);
    const auto delta = static_cast<ptrdiff_t>(after.size()) - static_cast<ptrdiff_t>(before.size());
    // The glyphs after the edit keep their positions at their new indices.
    const auto tail = static_cast<ptrdiff_t>(before.size() - suffix);
    if (delta > 0)
        m_glyphsPositions.insert(m_glyphsPositions.begin() + tail, static_cast<size_t>(delta), Point());
    else if (delta < 0)
        m_glyphsPositions.erase(m_glyphsPositions.begin() + tail + delta, m_glyphsPositions.begin() + tail);
    for (size_t below = line + 1; below < starts.size(); ++below)
        starts[below] += static_cast<int>(delta);

    const auto start = static_cast<size_t>(starts[line]);
    const size_t end = std::min(after.find('\n', prefix), after.size());
    const int lineTop = static_cast<int>(line) * (m_font->getGlyphHeight() + m_font->getGlyphSpacing().height());
    const int width
        = m_font->layoutLine(after.substr(start, end - start), Point(0, lineTop), &m_glyphsPositions[start]);

    const int oldWidth = std::exchange(m_lines.widths[line], width);
    int textWidth = m_layoutBox.width();
    if (width >= textWidth)
        textWidth = width;
    else if (oldWidth == textWidth)
        textWidth = *std::max_element(m_lines.widths.begin(), m_lines.widths.end());
    m_layoutBox.setWidth(textWidth);
    m_textSize = m_layoutBox;
    m_drawText = m_displayedText;
    return true;
}

int UITextEdit::lineOfDisplayIndex(const int displayIndex) const
{
    if (layoutIsCurrent() && !m_lines.starts.empty()) {
        const auto& starts = m_lines.starts;
        return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), displayIndex) - starts.begin()) - 1;
    }
    const int end = std::clamp(displayIndex, 0, static_cast<int>(m_displayedText.size()));
    return static_cast<int>(std::count(m_displayedText.begin(), m_displayedText.begin() + end, '\n'));
}

void UITextEdit::updateGlyphRects(const Rect& area, const Point& pen)
{
    const int displayed = static_cast<int>(m_displayedText.size());
    // Every rect outside the range computed last is invalid already: only that range is cleared.
    m_glyphDest.resize(m_displayedText.size());
    m_glyphSrc.resize(m_displayedText.size());
    for (int at = m_rectsBegin; at < std::min(m_rectsEnd, displayed); ++at) {
        m_glyphDest[at] = Rect();
        m_glyphSrc[at] = Rect();
    }
    m_rectsBegin = m_rectsEnd = 0;
    if (!m_font || !layoutIsCurrent())
        return;

    // The lines that may show a glyph inside the area, from the font's reach above and below a
    // line's top.
    const auto& starts = m_lines.starts;
    const int lines = static_cast<int>(starts.size());
    const int step = m_font->getGlyphHeight() + m_font->getGlyphSpacing().height();
    int first = 0;
    int last = lines - 1;
    if (step > 0) {
        first = std::clamp(floorDiv(-pen.y - m_glyphReachBottom, step), 0, lines - 1);
        last = std::clamp(floorDiv(area.height() - pen.y - m_glyphReachTop, step) + 1, 0, lines - 1);
    }
    if (first > last)
        return;
    m_rectsBegin = starts[first];
    m_rectsEnd = last + 1 < lines ? starts[last + 1] : displayed;
    for (int at = m_rectsBegin; at < m_rectsEnd; ++at) {
        const auto glyph = static_cast<uint8_t>(m_displayedText[at]);
        // A glyph that does not show keeps no rect, so nothing draws it outside the area.
        if (glyph > 0x1F
            && !m_font->clipGlyphQuad(glyph, m_glyphsPositions[at] + pen, area, m_glyphDest[at], m_glyphSrc[at])) {
            m_glyphDest[at] = Rect();
            m_glyphSrc[at] = Rect();
        }
    }
}

void UITextEdit::updateTextArea(const bool scrollToCursor, const bool silent)
{
    const Rect& rect = getRect();
    if (!hasFlag(FlagUpdatesEnabled) || !rect.isValid())
        return;
    setFlag(FlagSelectionStale, true);
    m_glyphCoordsStale = true;

    const bool textListener = hasEventListener(EventTextClick) || hasEventListener(EventTextHover);
    if (textListener && m_textEventPieces.empty())
        parseTextEvents();
    updateLayout();
    applyTextAutoResize();

    const Rect area = textAreaOf(*this);
    const Size textSize = m_textSize;
    const Size total(std::max(textSize.width(), area.width()), std::max(textSize.height(), area.height()));
    const Point shift = alignShift(textSize, total, m_textAlign);
    if (area.width() >= textSize.width())
        m_textVirtualOffset.x = 0;
    if (area.height() >= textSize.height())
        m_textVirtualOffset.y = 0;

    // The cursor's place in the text box: the left edge of its glyph, the right edge of the glyph
    // before it at a line end, or the line's left edge.
    const int fontHeight = m_font ? m_font->getGlyphHeight() : 0;
    const int lineHeight = m_font ? m_font->getGlyphHeight() + m_font->getGlyphSpacing().height() : 0;
    const int displayed = static_cast<int>(m_displayedText.size());
    const int cursor = std::clamp(displayIndexOf(m_cursorPos), 0, displayed);
    Point cursorAt(0, lineOfDisplayIndex(cursor) * lineHeight);
    if (m_font) {
        const auto glyphAt = [this, displayed](const int at) {
            return at >= 0 && at<displayed&& static_cast<uint8_t>(m_displayedText[at])> 0x1F;
        };
        if (glyphAt(cursor)) {
            const auto glyph = static_cast<uint8_t>(m_displayedText[cursor]);
            cursorAt.x = m_glyphsPositions[cursor].x + m_font->getGlyphOffset(glyph).x;
        } else if (glyphAt(cursor - 1)) {
            const auto glyph = static_cast<uint8_t>(m_displayedText[cursor - 1]);
            cursorAt.x = m_glyphsPositions[cursor - 1].x + m_font->getGlyphOffset(glyph).x
                + m_font->getGlyphSize(glyph).width();
        } else if (m_textAlign & Fw::AlignRight) {
            cursorAt.x = textSize.width();
        } else if (m_textAlign & Fw::AlignHorizontalCenter) {
            cursorAt.x = textSize.width() / 2;
        }
    }
    cursorAt += shift;

    if (hasFlag(FlagAutoScroll) && scrollToCursor) {
        Point& offset = m_textVirtualOffset;
        if (cursorAt.x < offset.x)
            offset.x = std::max(cursorAt.x, 0);
        else if (cursorAt.x >= offset.x + area.width())
            offset.x = cursorAt.x - area.width() + 1;
        if (cursorAt.y < offset.y)
            offset.y = std::max(cursorAt.y, 0);
        else if (cursorAt.y + fontHeight > offset.y + area.height())
            offset.y = cursorAt.y + fontHeight - area.height();
        setFlag(FlagCursorInRange, true);
    } else {
        const Point visible = cursorAt - m_textVirtualOffset;
        setFlag(FlagCursorInRange,
            visible.x >= 0 && visible.x < area.width() && visible.y >= 0 && visible.y + fontHeight <= area.height());
    }
    m_cursorRect = Rect(area.topLeft() + cursorAt - m_textVirtualOffset, Size(1, fontHeight));

    const Size oldVirtualSize = std::exchange(m_textVirtualSize, area.size());
    const Size oldTotalSize = std::exchange(m_textTotalSize, total);
    m_textArea = area;
    m_textOrigin = area.topLeft() + shift - m_textVirtualOffset;

    updateGlyphRects(area, shift - m_textVirtualOffset);
    if (textListener) {
        m_glyphRects = m_glyphDest;
        updateTextLineCache();
    }

    if (!silent
        && (m_textVirtualOffset != m_lastReportedOffset || oldVirtualSize != m_textVirtualSize
            || oldTotalSize != m_textTotalSize)) {
        m_lastReportedOffset = m_textVirtualOffset;
        onTextAreaUpdate(m_textVirtualOffset, m_textVirtualSize, m_textTotalSize);
    }
    repaint();
}

void UITextEdit::onTextAreaUpdate(const Point& virtualOffset, const Size& virtualSize, const Size& totalSize)
{
    callLuaField("onTextAreaUpdate", virtualOffset, virtualSize, totalSize);
}

std::vector<UITextEdit::Line> UITextEdit::measureLines() const
{
    std::vector<Line> lines;
    const int displayed = static_cast<int>(m_displayedText.size());
    const int glyphs = glyphCount();
    const int lineHeight = m_font ? m_font->getGlyphHeight() + m_font->getGlyphSpacing().height() : 0;
    const bool known = layoutIsCurrent();
    if (known)
        lines.reserve(m_lines.starts.size());
    // Glyphs outside the computed range have no rects: their lines need no look.
    const int rectsEnd = std::min(m_rectsEnd, glyphs);
    int start = 0;
    while (true) {
        int end = displayed;
        if (known) {
            if (lines.size() + 1 < m_lines.starts.size())
                end = m_lines.starts[lines.size() + 1] - 1;
        } else if (const size_t found = m_displayedText.find('\n', static_cast<size_t>(start));
                   found != std::string::npos) {
            end = static_cast<int>(found);
        }
        Line line { start, end, 0, 0, 0 };
        bool visible = false;
        for (int at = std::max(start, m_rectsBegin); at < std::min(end, rectsEnd); ++at) {
            const Rect& glyph = m_glyphDest[at];
            if (!glyph.isValid())
                continue;
            if (!visible) {
                line.top = glyph.top();
                line.bottom = glyph.bottom();
                line.left = glyph.left();
                visible = true;
            } else {
                line.top = std::min(line.top, glyph.top());
                line.bottom = std::max(line.bottom, glyph.bottom());
            }
        }
        if (!visible) {
            // Laid out like the glyph lines, so that scrolled and aligned text keeps its empty
            // lines where they show.
            line.top = m_textOrigin.y + static_cast<int>(lines.size()) * lineHeight;
            line.bottom = line.top + std::max(lineHeight, 1) - 1;
            line.left = m_textOrigin.x;
        }
        lines.push_back(line);
        if (end >= displayed)
            break;
        start = end + 1;
    }
    return lines;
}

int UITextEdit::lineIndexOf(const std::vector<Line>& lines, const int displayIndex)
{
    // Line ends grow from line to line: the first line ending at or after the index holds it.
    const auto found = std::lower_bound(
        lines.begin(), lines.end(), displayIndex, [](const Line& line, const int index) { return line.end < index; });
    if (found == lines.end())
        return static_cast<int>(lines.size()) - 1;
    return static_cast<int>(found - lines.begin());
}

int UITextEdit::cursorX(const Line& line, const int displayIndex) const
{
    const int glyphs = glyphCount();
    if (displayIndex < glyphs && displayIndex < line.end && m_glyphDest[displayIndex].isValid())
        return m_glyphDest[displayIndex].left();
    if (displayIndex > line.start && displayIndex - 1 < glyphs && m_glyphDest[displayIndex - 1].isValid())
        return m_glyphDest[displayIndex - 1].right() + 1;
    return line.left;
}

void UITextEdit::moveCursorHorizontally(const bool right)
{
    const int length = static_cast<int>(getText().size());
    if (right)
        m_cursorPos = m_cursorPos + 1 > length ? 0 : m_cursorPos + 1;
    else
        m_cursorPos = m_cursorPos - 1 < 0 ? length : m_cursorPos - 1;
    m_cursorPreferredX = -1;
    restartBlink();
    repaint();
    updateTextArea(true);
}

void UITextEdit::moveCursorVertically(const bool up)
{
    const std::vector<Line> lines = measureLines();
    const int current = displayIndexOf(m_cursorPos);
    const int lineIndex = lineIndexOf(lines, current);
    if (m_cursorPreferredX == -1)
        m_cursorPreferredX = lines.empty() ? m_textArea.left() : cursorX(lines[lineIndex], current);

    const int target = lineIndex + (up ? -1 : 1);
    int textIndex = 0;
    if (target < 0) {
        textIndex = 0;
    } else if (target >= static_cast<int>(lines.size())) {
        textIndex = static_cast<int>(getText().size());
    } else {
        // The line's left edge, each visible glyph's left edge, and past the last glyph the line's
        // end, so that a short line is reached at its end from further right.
        const Line& line = lines[target];
        int best = line.start;
        int bestDistance = std::abs(line.left - m_cursorPreferredX);
        int lastRight = -1;
        for (int at = line.start; at < std::min(line.end, glyphCount()); ++at) {
            const Rect& glyph = m_glyphDest[at];
            if (!glyph.isValid())
                continue;
            if (const int distance = std::abs(glyph.left() - m_cursorPreferredX); distance < bestDistance) {
                best = at;
                bestDistance = distance;
            }
            lastRight = glyph.right() + 1;
        }
        if (lastRight >= 0 && std::abs(lastRight - m_cursorPreferredX) < bestDistance)
            best = line.end;
        textIndex = textIndexOf(best);
    }
    m_cursorPos = textIndex;
    restartBlink();
    updateTextArea(true);
}

int UITextEdit::getTextPos(const Point& pos) const
{
    if (m_displayedText.empty())
        return 0;
    const std::vector<Line> lines = measureLines();
    // Above the first line is the first line, below the last is the last.
    const Line* chosen = &lines.front();
    if (pos.y > lines.back().bottom) {
        chosen = &lines.back();
    } else {
        for (const Line& line : lines) {
            if (pos.y >= line.top && pos.y <= line.bottom) {
                chosen = &line;
                break;
            }
        }
    }
    // A point right of every glyph of the line is the line's end, where a user clicking there
    // expects the cursor.
    int index = chosen->end;
    for (int at = chosen->start; at < std::min(chosen->end, glyphCount()); ++at) {
        const Rect& glyph = m_glyphDest[at];
        if (glyph.isValid() && glyph.right() > pos.x) {
            index = at;
            break;
        }
    }
    return textIndexOf(index);
}

void UITextEdit::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "text") {
            setText(node->value<std::string>());
            setCursorPos(static_cast<int>(getText().size()));
        } else if (tag == "text-hidden") {
            setTextHidden(node->value<bool>());
        } else if (tag == "shift-navigation") {
            setShiftNavigation(node->value<bool>());
        } else if (tag == "multiline") {
            setMultiline(node->value<bool>());
        } else if (tag == "max-length") {
            setMaxLength(static_cast<uint32_t>(std::max(node->value<int>(), 0)));
        } else if (tag == "editable") {
            setEditable(node->value<bool>());
        } else if (tag == "selectable") {
            setSelectable(node->value<bool>());
        } else if (tag == "selection-color") {
            setSelectionColor(node->value<Color>());
        } else if (tag == "selection-background-color") {
            setSelectionBackgroundColor(node->value<Color>());
        } else if (tag == "selection") {
            std::istringstream in(node->value<std::string>());
            int start = 0;
            int end = 0;
            if (in >> start >> end)
                setSelection(start, end);
            else
                g_logger.error(
                    "{}: 'selection' takes two numbers, not '{}'", node->source(), node->value<std::string>());
        } else if (tag == "cursor-visible") {
            setCursorVisible(node->value<bool>());
        } else if (tag == "change-cursor-image") {
            setChangeCursorImage(node->value<bool>());
        } else if (tag == "auto-scroll") {
            setAutoScroll(node->value<bool>());
        } else if (tag == "placeholder") {
            setPlaceholder(node->value<std::string>());
        } else if (tag == "placeholder-color") {
            setPlaceholderColor(node->value<Color>());
        } else if (tag == "placeholder-align") {
            setPlaceholderAlign(Fw::translateAlignment(node->value<std::string>()));
        } else if (tag == "placeholder-font") {
            m_placeholderFont = g_fonts.getFont(node->value<std::string>());
        }
    }
    m_fontScale = 1.0f;
    // A multiline text grows downwards from the top.
    if (isMultiline() && (m_textAlign & (Fw::AlignBottom | Fw::AlignVerticalCenter)))
        m_textAlign = static_cast<Fw::AlignmentFlag>((m_textAlign & ~0x2C) | Fw::AlignTop);
    refreshAfterTextChange(true);
}

void UITextEdit::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    updateTextArea(true);
    UIWidget::onGeometryChange(oldRect, newRect);
}
