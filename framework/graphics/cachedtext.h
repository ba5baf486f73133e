// A text drawn every frame that rarely changes (creature names, static and animated texts): it keeps
// the glyph positions, the text size and the quads of the last rectangle it was drawn into, and
// builds them again only when the rectangle, the font's atlas placement, the text, the font or the
// alignment changed. Owned and drawn by one thread at a time, the one building its draw pool.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <framework/const.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include "declarations.h"

class CachedText
{
public:
    CachedText();

    void setText(std::string_view text);
    void setFont(const BitmapFontPtr& font);
    void setAlign(Fw::AlignmentFlag align);
    // The text wrapped to the width with the default options; nothing without a font.
    void wrapText(int maxWidth);

    // One record in the calling thread's draw pool; nothing without a font.
    void draw(const Rect& rect, const Color& color);

    const std::string& getText() const { return m_text; }
    const BitmapFontPtr& getFont() const { return m_font; }
    Fw::AlignmentFlag getAlign() const { return m_align; }
    // (-1, -1) until a font laid the text out.
    const Size& getTextSize() const { return m_textSize; }
    // The quads of the last draw.
    const CoordsBufferPtr& getCoordsBuffer() const { return m_coordsBuffer; }

private:
    void update();

    std::string m_text;
    BitmapFontPtr m_font;
    Fw::AlignmentFlag m_align { Fw::AlignCenter };
    std::vector<Point> m_glyphsPositions;
    Size m_textSize { -1, -1 };
    Rect m_lastRect;
    const AtlasRegion* m_atlasRegion { nullptr };
    CoordsBufferPtr m_coordsBuffer;
};
