// The editor's drawing: its glyphs from the rects of the last text-area update, the placeholder,
// the selection and the blinking cursor. Runs on the interface pool's builder while the logic
// thread leaves the tree alone; only the vertex caches and the blink phase change here.
#include <framework/core/clock.h>
#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/textureatlas.h>

#include "uitextedit.h"

void UITextEdit::rebuildSelectionCache()
{
    m_selectionGlyphs->clear();
    m_selectionBackgrounds->clear();
    if (!hasSelection() || !m_font)
        return;
    const int glyphs = std::min(glyphCount(), static_cast<int>(m_glyphsPositions.size()));
    const int start = std::clamp(displayIndexOf(m_selectionStart), 0, glyphs);
    const int end = std::clamp(displayIndexOf(m_selectionEnd), 0, glyphs);
    const int fontHeight = m_font->getGlyphHeight();
    const int lineHeight = fontHeight + m_font->getGlyphSpacing().height();
    const int quarter = std::max(fontHeight / 4, 1);
    const AtlasRegion* region = m_font->getAtlasRegion();
    const Point atlasOffset = region ? Point(region->x, region->y) : Point();

    int line = 0;
    for (int at = 0; at < start; ++at)
        line += m_displayedText[at] == '\n';
    for (int at = start; at < end; ++at) {
        const auto glyph = static_cast<uint8_t>(m_displayedText[at]);
        if (m_glyphDest[at].isValid())
            m_selectionGlyphs->addRect(m_glyphDest[at], m_glyphSrc[at].translated(atlasOffset));

        const int top = m_textOrigin.y + line * lineHeight;
        Rect background;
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
            int width
                = nextOnLine ? m_glyphsPositions[at + 1].x - m_glyphsPositions[at].x : m_font->getGlyphAdvance(glyph);
            if (glyph == ' ')
                width = std::max(width, quarter);
            background = Rect(x, top, width, fontHeight);
        }
        if (background.isValid() && background.intersects(m_textArea))
            m_selectionBackgrounds->addRect(background.intersection(m_textArea));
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

    if (!m_font || !m_font->getTexture())
        return;
    const bool selectionStale = hasFlag(FlagSelectionStale);
    setFlag(FlagSelectionStale, false);
    // The texture coordinates are in the atlas layer while the font texture is there.
    const AtlasRegion* region = m_font->getAtlasRegion();
    const bool regionChanged = region != m_glyphCoordsRegion;
    m_glyphCoordsRegion = region;
    const TexturePtr& texture = region ? region->layerTexture : m_font->getTexture();

    if (m_glyphCoordsStale || regionChanged) {
        m_glyphCoordsStale = false;
        m_glyphCoords->clear();
        const Point atlasOffset = region ? Point(region->x, region->y) : Point();
        for (size_t at = 0; at < m_glyphDest.size(); ++at) {
            if (m_glyphDest[at].isValid())
                m_glyphCoords->addRect(m_glyphDest[at], m_glyphSrc[at].translated(atlasOffset));
        }
    }
    const Color& color = getColor();
    const bool glyphsShown = m_glyphCoords->getVertexCount() > 0;
    if (glyphsShown && color.a8() != 0)
        g_drawPool.addTexturedCoordsBuffer(texture, m_glyphCoords, color);
    if (!glyphsShown && !m_placeholder.empty() && m_placeholderColor.a8() != 0 && m_placeholderFont)
        m_placeholderFont->drawText(m_placeholder, m_textArea, m_placeholderColor, m_placeholderAlign);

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
        if (elapsed <= BlinkShownMs) {
            const bool inSelection = hasSelection() && m_cursorPos >= m_selectionStart && m_cursorPos < m_selectionEnd;
            g_drawPool.addFilledRect(m_cursorRect, inSelection ? m_selectionColor : color);
        } else if (elapsed > BlinkPeriodMs) {
            m_cursorBlinkStart = now;
        }
    }
}
