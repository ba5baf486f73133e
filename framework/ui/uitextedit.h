// The editable text widget: the widget text is the edited value, shown as a displayed text (masked
// when hidden, wrapped when the widget wraps) with index maps both ways, a cursor, a selection, a
// scrollable text area and the glyph rects that drawing and hit tests use. Logic thread, except
// drawSelf, which runs on the interface pool's builder while the logic thread leaves the tree alone.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/declarations.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include "uiwidget.h"

class UITextEdit : public UIWidget
{
public:
    // Bits of the flag word.
    enum Flag : uint32_t
    {
        FlagTextHidden = 0x1,
        FlagShiftNavigation = 0x2,
        FlagMultiline = 0x4,
        FlagCursorInRange = 0x8,
        FlagCursorVisible = 0x10,
        FlagEditable = 0x20,
        FlagChangeCursorImage = 0x40,
        FlagUpdatesEnabled = 0x80,
        FlagAutoScroll = 0x100,
        FlagSelectable = 0x200,
        FlagSelectionStale = 0x400,
    };
    static constexpr uint32_t DefaultFlags = 0x7F8;
    // The cursor shows for this long after a blink restart, then hides until the next restart.
    static constexpr int64_t BlinkShownMs = 333;
    static constexpr int64_t BlinkPeriodMs = 665;

    UITextEdit();

    // Cursor and selection. A negative position means the end of the text.
    void setCursorPos(int pos, bool scroll = true);
    void setSelection(int start, int end);
    void selectAll() { setSelection(0, static_cast<int>(getText().size())); }
    void clearSelection() { setSelection(0, 0); }
    bool hasSelection() const { return m_selectionStart < m_selectionEnd; }
    int getSelectionStart() const { return m_selectionStart; }
    int getSelectionEnd() const { return m_selectionEnd; }
    std::string getSelection() const;
    int getCursorPos() const { return m_cursorPos; }

    // Editing. A rejected insertion (too long, a byte outside the valid characters, empty after
    // normalising) changes nothing.
    void appendText(const std::string& text);
    void removeCharacter(bool right);
    void del(bool right);
    void paste(const std::string& text);
    // The selected text onto the system clipboard; a hidden edit never hands its text out.
    std::string copy();
    std::string cut();
    void wrapText();
    void moveCursorHorizontally(bool right);
    void moveCursorVertically(bool up);
    void blinkCursor();

    // The text index at a screen point.
    int getTextPos(const Point& pos) const;

    void setTextHidden(bool hidden);
    void setTextVirtualOffset(const Point& offset);
    void setCursorVisible(bool visible) { setFlag(FlagCursorVisible, visible); }
    void setChangeCursorImage(bool change) { setFlag(FlagChangeCursorImage, change); }
    void setValidCharacters(const std::string& characters) { m_validCharacters = characters; }
    void setShiftNavigation(bool on) { setFlag(FlagShiftNavigation, on); }
    void setMultiline(bool on) { setFlag(FlagMultiline, on); }
    void setEditable(bool on) { setFlag(FlagEditable, on); }
    void setSelectable(bool on) { setFlag(FlagSelectable, on); }
    void setAutoScroll(bool on) { setFlag(FlagAutoScroll, on); }
    void setSelectionColor(const Color& color) { m_selectionColor = color; }
    void setSelectionBackgroundColor(const Color& color) { m_selectionBackgroundColor = color; }
    void setMaxLength(const uint32_t length) { m_maxLength = length; }
    void setPlaceholder(const std::string& text) { m_placeholder = text; }
    void setPlaceholderColor(const Color& color) { m_placeholderColor = color; }
    void setPlaceholderAlign(const Fw::AlignmentFlag align) { m_placeholderAlign = align; }

    const std::string& getDisplayedText() const { return m_displayedText; }
    const std::vector<int>& getTextToDisplayMap() const
    {
        materializeIdentityMaps();
        return m_textToDisplay;
    }
    const std::vector<int>& getDisplayToTextMap() const
    {
        materializeIdentityMaps();
        return m_displayToText;
    }
    const Point& getTextVirtualOffset() const { return m_textVirtualOffset; }
    const Size& getTextVirtualSize() const { return m_textVirtualSize; }
    const Size& getTextTotalSize() const { return m_textTotalSize; }
    const Rect& getTextArea() const { return m_textArea; }
    // One screen rect per displayed byte; an invalid one is not visible. Only the bytes of the lines
    // in view can have valid ones.
    const std::vector<Rect>& getGlyphDestRects() const { return m_glyphDest; }
    uint32_t getMaxLength() const { return m_maxLength; }
    const std::string& getValidCharacters() const { return m_validCharacters; }
    const Color& getSelectionColor() const { return m_selectionColor; }
    const Color& getSelectionBackgroundColor() const { return m_selectionBackgroundColor; }
    const std::string& getPlaceholder() const { return m_placeholder; }
    int64_t getCursorBlinkStart() const { return m_cursorBlinkStart; }
    bool hasFlag(const Flag flag) const { return (m_flags & flag) != 0; }
    bool isEditable() const { return hasFlag(FlagEditable); }
    bool isSelectable() const { return hasFlag(FlagSelectable); }
    bool isCursorVisible() const { return hasFlag(FlagCursorVisible); }
    bool isChangingCursorImage() const { return hasFlag(FlagChangeCursorImage); }
    bool isTextHidden() const { return hasFlag(FlagTextHidden); }
    bool isShiftNavigation() const { return hasFlag(FlagShiftNavigation); }
    bool isMultiline() const { return hasFlag(FlagMultiline); }
    bool isTextEdit() const override { return true; }

    // Events.
    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onFocusChange(bool focused, Fw::FocusReason reason) override;
    void onHoverChange(bool hovered) override;
    bool onKeyText(const std::string& keyText) override;
    bool onKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks) override;
    bool onMousePress(const Point& mousePos, Fw::MouseButton button) override;
    bool onMouseRelease(const Point& mousePos, Fw::MouseButton button) override;
    bool onMouseMove(const Point& mousePos, const Point& mouseMoved) override;
    bool onDoubleClick(const Point& mousePos) override;
    void updateText() override;
    virtual void onTextAreaUpdate(const Point& virtualOffset, const Size& virtualSize, const Size& totalSize);

private:
    // A displayed line: its byte range [start, end) in the displayed text and its vertical extent.
    struct Line
    {
        int start { 0 };
        int end { 0 };
        int top { 0 };
        int bottom { 0 };
        int left { 0 };
    };

    void setFlag(const Flag flag, const bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    // The common tail of every text change: cursor clamped, selection dropped, displayed text and
    // text area rebuilt.
    void refreshAfterTextChange(bool keepSelection);
    void updateDisplayedText();
    // The index maps of a wrapped text, walking the source and displayed bytes together: wrapping
    // only puts breaks (and hyphens) in and turns the blank it breaks at into the line feed.
    void mapWrappedText(const std::string& source);
    // The width the text wraps to: the rect less the paddings and the text offset.
    int wrapWidth() const;
    void updateTextArea(bool scrollToCursor, bool silent = false);
    // Lays the displayed text out when it, the font or the alignment changed since the last time:
    // an edit inside one line of left-aligned text moves the other lines' glyph positions along
    // and lays out that line alone, anything else lays out the whole text.
    void updateLayout();
    void layoutWholeText();
    bool layoutEditedLine();
    // The glyph rects of the lines in view, the others left invalid.
    void updateGlyphRects(const Rect& area, const Point& pen);
    // The displayed line holding a displayed index.
    int lineOfDisplayIndex(int displayIndex) const;
    bool layoutIsCurrent() const { return !m_layoutStale && m_drawText.size() == m_displayedText.size(); }
    // An unwrapped, unmasked text maps every index to itself: the maps are only written out when
    // someone asks for them.
    void materializeIdentityMaps() const;
    void deleteSelection();
    // Puts the text in place of the current one through setText, so every edit fires onTextChange.
    void commitText(std::string text);
    // One byte typed at the cursor (the line break of Enter).
    void insertCharacter(char character);
    // The byte text passes the max length and valid characters; false drops it.
    bool acceptsInsertion(const std::string& text) const;
    void moveCursorTo(int pos, bool scroll);
    // Grows the selection from the anchor (or the cursor before the move) to the cursor now.
    void applyShiftMove(int oldCursor, int newCursor);
    bool removeWordBeforeCursor();
    // The lines of the displayed text with their extents from the glyph rects.
    std::vector<Line> measureLines() const;
    static int lineIndexOf(const std::vector<Line>& lines, int displayIndex);
    int displayIndexOf(int textIndex) const;
    // The displayed bytes that have glyph rects; fewer than displayed while no update could run.
    int glyphCount() const;
    int textIndexOf(int displayIndex) const;
    // The screen x of the cursor at a displayed index on a line.
    int cursorX(const Line& line, int displayIndex) const;
    void restartBlink();
    void rebuildSelectionCache();
    // The glyph quads of the lines in view, one buffer for the widget colour and one for each colour
    // of the colour ranges.
    void rebuildGlyphCoords(const Point& atlasOffset);

    int m_cursorPos { 0 };
    int m_cursorPreferredX { -1 };
    int m_selectionStart { 0 };
    int m_selectionEnd { 0 };
    int m_selectionAnchor { 0 };
    int64_t m_cursorBlinkStart { 0 };
    uint32_t m_flags { DefaultFlags };
    uint32_t m_maxLength { 0 };
    std::string m_validCharacters;

    std::string m_displayedText;
    bool m_identityMaps { true };
    mutable bool m_identityMapsWritten { true };
    mutable std::vector<int> m_textToDisplay { 0 };
    mutable std::vector<int> m_displayToText { 0 };

    // The layout of m_drawText (the displayed text as last laid out): its lines, its text box, and
    // what it was laid out with.
    BitmapFont::TextLines m_lines;
    Size m_layoutBox;
    const BitmapFont* m_layoutFont { nullptr };
    Fw::AlignmentFlag m_layoutAlign { Fw::AlignNone };
    bool m_layoutStale { true };
    // How far above and below its line's top any glyph of the layout's font reaches.
    int m_glyphReachTop { 0 };
    int m_glyphReachBottom { 0 };
    // Displayed bytes [m_rectsBegin, m_rectsEnd) are the ones whose glyph rects were last computed.
    int m_rectsBegin { 0 };
    int m_rectsEnd { 0 };

    Rect m_textArea;
    Point m_textVirtualOffset;
    Size m_textVirtualSize { -1, -1 };
    Size m_textTotalSize { -1, -1 };
    // The cursor's place at the last text-area update, for drawing.
    Rect m_cursorRect;
    // Where the text box's top-left shows on the screen: the area, aligned, less the scroll.
    Point m_textOrigin;
    Point m_lastReportedOffset;
    std::vector<Rect> m_glyphDest;
    std::vector<Rect> m_glyphSrc;
    CoordsBufferPtr m_glyphCoords;
    const AtlasRegion* m_glyphCoordsRegion { nullptr };
    bool m_glyphCoordsStale { true };
    CoordsBufferPtr m_selectionGlyphs;
    CoordsBufferPtr m_selectionBackgrounds;

    Color m_selectionColor { Color::white };
    Color m_selectionBackgroundColor { Color::black };
    std::string m_placeholder;
    Color m_placeholderColor { Color::from8bit(160, 160, 160, 255) };
    Fw::AlignmentFlag m_placeholderAlign { Fw::AlignLeftCenter };
    BitmapFontPtr m_placeholderFont;
};
