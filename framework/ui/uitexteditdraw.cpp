// The editor's drawing: its glyphs from the rects of the last text-area update, the placeholder,
// the selection and the blinking cursor. Runs on the interface pool's builder while the logic
// thread leaves the tree alone; only the vertex caches and the blink phase change here.
#include <algorithm>
#include <iterator>

#include <framework/core/clock.h>
#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/textureatlas.h>

#include "uitextedit.h"

// Caches the selected glyphs and the boxes behind them for drawSelf, which calls this only when a
// selection exists and is stale or the atlas region changed. Both buffers are emptied first, so
// returning for lack of a selection or font leaves nothing old in them.
void UITextEdit::rebuildSelectionCache()
{
    m_selectionGlyphs->clear();
    m_selectionBackgrounds->clear();
    if (!hasSelection() || !m_font)
        return;
    // The displayed text can be longer than its glyph data while no update could run, so both ends
    // are clamped to bytes that have a position and a rect.
    const int glyphs = std::min(glyphCount(), static_cast<int>(m_glyphsPositions.size()));
    const int start = std::clamp(displayIndexOf(m_selectionStart), 0, glyphs);
    const int end = std::clamp(displayIndexOf(m_selectionEnd), 0, glyphs);
    const int fontHeight = m_font->getGlyphHeight();
    const int lineHeight = fontHeight + m_font->getGlyphSpacing().height();
    // With a glyph height of 14 and a vertical spacing of 2, lines step by 16 and a selected line
    // feed shows as a box 14 / 4 = 3 wide. The lower bound of 1 keeps it visible for very small
    // fonts.
    const int quarter = std::max(fontHeight / 4, 1);
    const AtlasRegion* region = m_font->getAtlasRegion();
    const Point atlasOffset = region ? Point(region->x, region->y) : Point();

    // The line is looked up once and then counted up at each line feed, so the loop has to pass
    // over the bytes out of view as well.
    int line = lineOfDisplayIndex(start);
    for (int at = start; at < end; ++at) {
        const auto glyph = static_cast<uint8_t>(m_displayedText[at]);
        if (m_glyphDest[at].isValid())
            m_selectionGlyphs->addRect(m_glyphDest[at], m_glyphSrc[at].translated(atlasOffset));

        const int top = m_textOrigin.y + line * lineHeight;
        Rect background;
        // A line feed's box starts where the glyph before it ends, or at the text origin on an
        // empty line. The line count goes up only afterwards, because the box belongs to the line
        // being ended.
        if (glyph == '\n') {
            const bool afterGlyph = at > 0 && static_cast<uint8_t>(m_displayedText[at - 1]) > 0x1F;
            const int x = afterGlyph ? m_textOrigin.x + m_glyphsPositions[at - 1].x
                    + m_font->getGlyphAdvance(static_cast<uint8_t>(m_displayedText[at - 1]))
                                     : m_textOrigin.x;
            background = Rect(x, top, quarter, fontHeight);
            ++line;
        } else if (glyph > 0x1F) {
            const int x = m_textOrigin.x + m_glyphsPositions[at].x;
            const bool nextOnLine = at + 1 < glyphs && static_cast<uint8_t>(m_displayedText[at + 1]) > 0x1F;
            // Reaching to the next glyph's position leaves no gap between neighbouring boxes; the
            // last glyph on a line has no neighbour and uses its own advance.
            int width
                = nextOnLine ? m_glyphsPositions[at + 1].x - m_glyphsPositions[at].x : m_font->getGlyphAdvance(glyph);
            if (glyph == ' ')
                width = std::max(width, quarter);
            background = Rect(x, top, width, fontHeight);
        }
        // Boxes are cut to the text area, so a line scrolled partly out of view does not paint
        // outside it.
        if (background.isValid() && background.intersects(m_textArea))
            m_selectionBackgrounds->addRect(background.intersection(m_textArea));
    }
}

// Sorts the glyph quads in view by colour, since drawSelf draws each buffer with a single colour.
// Buffers of colours no longer used are emptied but kept, and drawSelf passes over them by their
// vertex count.
void UITextEdit::rebuildGlyphCoords(const Point& atlasOffset)
{
    m_glyphCoords->clear();
    for (auto& [rangeColor, coords] : m_colorCoords)
        coords->clear();
    // Only the lines in view have glyph rects. A glyph takes the colour of the range it lies in,
    // the widget's before the first range.
    const auto& ranges = m_wrappedColorRanges;
    const int end = std::min(m_rectsEnd, static_cast<int>(m_glyphDest.size()));
    // Finds the first range starting after the first byte in view, so the one before it is in
    // force; the ranges must be sorted by start. With starts 0, 5 and 9 and a first byte of 6,
    // this points at 9 and std::prev gives 5.
    auto range = std::upper_bound(ranges.begin(), ranges.end(), m_rectsBegin,
        [](const int at, const std::pair<int, Color>& entry) { return at < entry.first; });
    CoordsBuffer* target = nullptr;
    for (int at = m_rectsBegin; at < end; ++at) {
        while (range != ranges.end() && range->first <= at) {
            ++range;
            target = nullptr;
        }
        if (!m_glyphDest[at].isValid())
            continue;
        // The buffer is looked up at the first visible glyph after a range change, so a range with
        // nothing in view adds no buffer.
        if (!target) {
            target = m_glyphCoords.get();
            if (range != ranges.begin()) {
                const Color& rangeColor = std::prev(range)->second;
                auto found = std::find_if(m_colorCoords.begin(), m_colorCoords.end(),
                    [&rangeColor](const auto& entry) { return entry.first == rangeColor; });
                if (found == m_colorCoords.end())
                    found
                        = m_colorCoords.insert(m_colorCoords.end(), { rangeColor, std::make_shared<CoordsBuffer>(64) });
                target = found->second.get();
            }
        }
        target->addRect(m_glyphDest[at], m_glyphSrc[at].translated(atlasOffset));
    }
}

void UITextEdit::drawSelf(const DrawPoolType drawPane)
{
    if (drawPane != FOREGROUND)
        return;
    const Rect& rect = getRect();
    drawBackground(rect);
    drawBorder(rect);
    drawImage(rect);
    drawIcon(rect);

    // Leaving before the stale marks are cleared keeps them set, so the caches are rebuilt at the
    // first draw that has a font texture.
    if (!m_font || !m_font->getTexture())
        return;
    const bool selectionStale = hasFlag(FlagSelectionStale);
    setFlag(FlagSelectionStale, false);
    // The texture coordinates are in the atlas layer while the font texture is there.
    const AtlasRegion* region = m_font->getAtlasRegion();
    // The cached texture coordinates include the region's offset, so a changed region outdates
    // both caches even when text and selection stayed the same.
    const bool regionChanged = region != m_glyphCoordsRegion;
    m_glyphCoordsRegion = region;
    const TexturePtr& texture = region ? region->layerTexture : m_font->getTexture();

    if (m_glyphCoordsStale || regionChanged) {
        m_glyphCoordsStale = false;
        rebuildGlyphCoords(region ? Point(region->x, region->y) : Point());
    }
    const Color& color = getColor();
    bool glyphsShown = m_glyphCoords->getVertexCount() > 0;
    for (const auto& [rangeColor, coords] : m_colorCoords)
        glyphsShown = glyphsShown || coords->getVertexCount() > 0;
    // A fully transparent widget colour hides the coloured ranges too. glyphsShown stays true
    // then, so the placeholder does not appear in their place.
    if (glyphsShown && color.a8() != 0) {
        if (m_glyphCoords->getVertexCount() > 0)
            g_drawPool.addTexturedCoordsBuffer(texture, m_glyphCoords, color);
        for (const auto& [rangeColor, coords] : m_colorCoords) {
            if (coords->getVertexCount() > 0)
                g_drawPool.addTexturedCoordsBuffer(texture, coords, rangeColor);
        }
    }
    if (!glyphsShown && !m_placeholder.empty() && m_placeholderColor.a8() != 0 && m_placeholderFont)
        m_placeholderFont->drawText(m_placeholder, m_textArea, m_placeholderColor, m_placeholderAlign);
    if (m_textDecoration && m_textDecoration->getVertexCount() > 0)
        g_drawPool.addTexturedCoordsBuffer(nullptr, m_textDecoration, color);

    // The selection comes after the plain text: its boxes cover the glyphs already drawn, and the
    // selected ones are drawn again on top in their own colour.
    if (hasSelection()) {
        if (selectionStale || regionChanged)
            rebuildSelectionCache();
        if (m_selectionBackgrounds->getVertexCount() > 0)
            g_drawPool.addTexturedCoordsBuffer(nullptr, m_selectionBackgrounds, m_selectionBackgroundColor);
        if (m_selectionGlyphs->getVertexCount() > 0)
            g_drawPool.addTexturedCoordsBuffer(texture, m_selectionGlyphs, m_selectionColor);
    }

    if (isEnabled() && isCursorVisible() && hasFlag(FlagCursorInRange) && isActive()) {
        const int64_t now = g_clock.millis();
        const int64_t elapsed = now - m_cursorBlinkStart;
        // With a blink start of 1000 the cursor shows up to 1333 and is hidden up to 1665. The
        // first draw after that only restarts the phase, so the cursor is back at the following
        // draw.
        if (elapsed <= BlinkShownMs) {
            const bool inSelection = hasSelection() && m_cursorPos >= m_selectionStart && m_cursorPos < m_selectionEnd;
            g_drawPool.addFilledRect(m_cursorRect, inSelection ? m_selectionColor : color);
        } else if (elapsed > BlinkPeriodMs) {
            m_cursorBlinkStart = now;
        }
    }
}
