/*
 * Setters store a changed value and lay the text out again through update(), which also resets the
 * remembered rectangle. The quads stay stale until draw() finds its rectangle differs and refills
 * them. Several setters in a row therefore cost several layouts but one refill.
 */
#include "cachedtext.h"

#include "bitmapfont.h"
#include "coordsbuffer.h"
#include "drawpoolmanager.h"
#include "textureatlas.h"

CachedText::CachedText()
    : m_coordsBuffer(std::make_shared<CoordsBuffer>(64))
{ }

void CachedText::setText(const std::string_view text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void CachedText::setFont(const BitmapFontPtr& font)
{
    if (font == m_font)
        return;
    m_font = font;
    update();
}

void CachedText::setAlign(const Fw::AlignmentFlag align)
{
    if (align == m_align)
        return;
    m_align = align;
    update();
}

// The wrapped text replaces the stored one, so a later, wider wrap keeps the newlines put in
// earlier; setText() with the unwrapped text starts afresh.
void CachedText::wrapText(const int maxWidth)
{
    if (!m_font)
        return;
    m_text = m_font->wrapText(m_text, maxWidth);
    update();
}

void CachedText::update()
{
    if (m_font)
        m_font->calculateGlyphsPositions(m_text, m_align, m_glyphsPositions, &m_textSize);
    m_lastRect = Rect();
}

void CachedText::draw(const Rect& rect, const Color& color)
{
    if (!m_font)
        return;
    // The quads' texture coordinates are in the atlas layer while the font texture is there, so a
    // move into or out of the atlas builds them again.
    const AtlasRegion* region = m_font->getAtlasRegion();
    if (region != m_atlasRegion) {
        m_atlasRegion = region;
        m_lastRect = Rect();
    }
    if (rect != m_lastRect) {
        m_lastRect = rect;
        m_font->fillTextCoords(*m_coordsBuffer, m_text, m_textSize, m_align, rect, m_glyphsPositions);
    }
    // Colour travels with the record, so changing it rebuilds no quads.
    g_drawPool.addTexturedCoordsBuffer(region ? region->layerTexture : m_font->getTexture(), m_coordsBuffer, color);
}
