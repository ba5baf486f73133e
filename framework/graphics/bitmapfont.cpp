/*
 * Turns text into textured rectangles cut from a grid of glyph pictures, treating it byte by byte.
 * load fills tables of size, texture place, offset and advance per byte value; the layout gives
 * each printable byte a pen position from them, and each glyph is then cut to the target
 * rectangle. drawText hands the pieces to the draw pool at once, while the fill methods store them
 * in coordinate buffers. Lines are aligned to each other during layout, and the text box as a
 * whole is aligned in the rectangle afterwards, so both steps need the same text and alignment.
 */
#include "bitmapfont.h"

#include <algorithm>
#include <cstdlib>

#include <framework/core/logger.h>
#include <framework/events/eventdispatcher.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include "coordsbuffer.h"
#include "drawpoolmanager.h"
#include "graphics.h"
#include "image.h"
#include "texture.h"
#include "textureatlas.h"
#include "texturemanager.h"

namespace {

// Several threads build draw pools at once, each laying out text: every thread keeps its own
// scratch lists, which only grow.
struct LayoutScratch
{
    // Entries for bytes below 32 are not written and may hold values of an earlier text, so
    // readers must skip those bytes.
    std::vector<Point> positions;
    std::vector<int> lineWidths;
    std::vector<std::pair<Rect, Rect>> quads;
};

// The lists are shared by all fonts on the thread. A caller that holds one must not call another
// method that fills the same list until it is done with it.
LayoutScratch& scratch()
{
    thread_local LayoutScratch lists;
    return lists;
}

[[noreturn]] void refuse(const QVMLNode& node, const std::string_view key, const std::string_view error)
{
    throw QVMLException(node, stdext::format("font key '{}': {}", key, error));
}

// A key given with its node marked null counts as absent for the lookups; this one counts by its
// mere presence.
bool hasKey(const QVMLNode& node, const std::string_view key)
{
    for (int i = 0; i < node.size(); ++i) {
        if (node.get(i)->tag() == key)
            return true;
    }
    return false;
}

} // namespace

BitmapFont::BitmapFont(std::string name)
    : m_name(std::move(name))
{
    // Glyphs before the first one in the grid keep this size, which clipGlyphQuad rejects, unless
    // load sets it.
    m_glyphsSize.fill(Size(0, 0));
}

// Reads and checks the measures first, then gets the texture, measures the glyphs and builds the
// tables. A refused value throws before the texture is replaced, but height, spacing and first
// glyph may have changed by then.
void BitmapFont::load(const QVMLNode& fontNode)
{
    const QVMLNodePtr textureNode = fontNode.at("texture");
    const std::string textureFile = stdext::resolve_path(textureNode->value<std::string>(), fontNode.source());
    const QVMLNodePtr cellNode = fontNode.at("glyph-size");
    const Size cellSize = cellNode->value<Size>();
    const int spaceWidth = fontNode.valueAt<int>("space-width", cellSize.width());
    m_glyphHeight = fontNode.at("height")->value<int>();
    m_yOffset = fontNode.valueAt<int>("y-offset", 0);
    m_firstGlyph = fontNode.valueAt<int>("first-glyph", 32);
    m_glyphSpacing = fontNode.valueAt<Size>("spacing", Size(0, 0));

    // The tables have one entry per byte value and the grid is divided by the cell size: a font
    // outside them is refused before anything is read into them.
    if (m_firstGlyph < 0 || m_firstGlyph >= GlyphCount)
        refuse(*fontNode.get("first-glyph"), "first-glyph", stdext::format("{} is outside 0..255", m_firstGlyph));
    // Both sizes are divisors further down, so zero must be stopped here.
    if (cellSize.width() <= 0 || cellSize.height() <= 0)
        refuse(*cellNode, "glyph-size",
            stdext::format("a cell of {} x {} pixels holds no glyph", cellSize.width(), cellSize.height()));
    // No glyph is larger than the largest texture: a measure past it is a damaged file, and would
    // overflow the pen as the glyphs of a text add up.
    const auto checkMeasure = [&](const char* key, const int value) {
        // The error points at the key's own node, or at the font's node when the value is a
        // default and the key is not there.
        if (value < -Image::MaxDimension || value > Image::MaxDimension)
            refuse(fontNode.get(key) ? *fontNode.get(key) : fontNode, key,
                stdext::format("{} is beyond the {} pixels of any texture", value, Image::MaxDimension));
    };
    // Both sides are known to be positive here, so checking the larger one is enough. Spacing may
    // be negative, hence the absolute values below.
    checkMeasure("glyph-size", std::max(cellSize.width(), cellSize.height()));
    checkMeasure("space-width", spaceWidth);
    checkMeasure("height", m_glyphHeight);
    checkMeasure("y-offset", m_yOffset);
    checkMeasure("spacing", std::max(std::abs(m_glyphSpacing.width()), std::abs(m_glyphSpacing.height())));
    const bool fixedWidth = hasKey(fontNode, "fixed-glyph-width");
    const int glyphWidth = fixedWidth ? fontNode.valueAt<int>("fixed-glyph-width", 0) : 0;
    checkMeasure("fixed-glyph-width", glyphWidth);

    const TexturePtr texture = g_textures.getTexture(textureFile, false);
    // The font keeps the texture and glyph tables it had; for a new font that means nothing is
    // drawn.
    if (!texture || texture->getWidth() <= 0 || texture->getHeight() <= 0)
        return;
    // Whole cells only: a texture 256 pixels wide with cells of 10 has 25 columns, and the last 6
    // pixels are not used.
    const int columns = texture->getWidth() / cellSize.width();
    if (columns == 0)
        refuse(*cellNode, "glyph-size",
            stdext::format("cells {} pixels wide do not fit the {} pixels of '{}'", cellSize.width(),
                texture->getWidth(), textureFile));
    m_texture = texture;
    // GL objects are made on the render thread only; a font loaded elsewhere has its texture made
    // there before the first frame that draws it.
    if (g_graphics.isRenderThread())
        m_texture->create();
    else
        g_renderDispatcher.addEvent([texture] { texture->create(); });

    if (fixedWidth) {
        for (int glyph = m_firstGlyph; glyph < GlyphCount; ++glyph)
            m_glyphsSize[glyph] = Size(glyphWidth, m_glyphHeight);
    } else {
        // The picture the texture was made from, found by the same name rule.
        measureGlyphs(TextureManager::imageFileOf(textureFile), cellSize);
    }
    // These widths are set after the measuring, which would overwrite them: an empty cell measures
    // as a full cell, so a space would come out too wide.
    m_glyphsSize[' '].setWidth(spaceWidth);
    m_glyphsSize[127].setWidth(1);
    m_glyphsSize['\n'] = Size(1, m_glyphHeight);

    const int textureHeight = texture->getHeight();
    for (int glyph = m_firstGlyph; glyph < GlyphCount; ++glyph) {
        const int index = glyph - m_firstGlyph;
        // The grid is read row by row. With first-glyph 32, 16 columns and cells of 16 x 16, 'A'
        // (65) has index 33 and lies in column 1 of row 2, at (16, 32).
        const Point cell((index % columns) * cellSize.width(), (index / columns) * cellSize.height());
        m_glyphsTextureCoords[glyph] = Rect(cell.x, cell.y, m_glyphsSize[glyph].width(), m_glyphHeight);
        m_glyphsOffset[glyph] = Point(0, 0);
        // Taken from the width before the height may be set to 0 below, so a glyph without pixels
        // still moves the pen.
        m_glyphsAdvance[glyph] = m_glyphsSize[glyph].width();
        // A grid with fewer rows than glyphs: the cells past the picture have no pixels of their
        // own (in the atlas they would show a neighbour's), so those glyphs only move the pen.
        if (cell.y >= textureHeight)
            m_glyphsSize[glyph].setHeight(0);
    }
}

// Finds each glyph's width by scanning its cell from the right for the first column with a pixel
// that is not fully transparent. Ink in columns 0 to 6 of a 16-pixel cell gives a width of 7. If
// the picture cannot be loaded, the sizes stay as they were and load goes on.
void BitmapFont::measureGlyphs(const std::string& imageFile, const Size& cellSize)
{
    ImagePtr image;
    try {
        image = Image::load(imageFile);
    } catch (const std::exception& error) {
        g_logger.error("Unable to measure the glyphs of font '{}': {}", m_name, error.what());
        return;
    }
    if (!image)
        return;
    // Counted from the picture itself, so left + column stays inside its width below; only the
    // rows need clipping.
    const int columns = image->getWidth() / cellSize.width();
    if (columns == 0)
        return;
    for (int glyph = m_firstGlyph; glyph < GlyphCount; ++glyph) {
        const int index = glyph - m_firstGlyph;
        const int left = (index % columns) * cellSize.width();
        const int top = (index / columns) * cellSize.height();
        // Only pixels inside the picture are read; a cell without any keeps the full cell width.
        const int bottom = std::min(top + m_glyphHeight, image->getHeight());
        int width = cellSize.width();
        for (int column = cellSize.width() - 1; column >= 0; --column) {
            bool opaque = false;
            // The top byte of a pixel is its alpha. When the cell lies below the picture, bottom
            // is not past top and no pixel is read.
            for (int y = top; y < bottom && !opaque; ++y)
                opaque = (image->getPixel(left + column, y) >> 24) != 0;
            if (opaque) {
                width = column + 1;
                break;
            }
        }
        m_glyphsSize[glyph] = Size(width, m_glyphHeight);
    }
}

int BitmapFont::lineWidth(const std::string_view line) const
{
    LineMeasure measure(*this);
    measure.add(line);
    return measure.width();
}

// Works in two passes: the first measures the lines when a result or the alignment needs their
// widths, the second moves the pen. The list of positions grows but does not shrink, so it can be
// longer than the text.
void BitmapFont::calculateGlyphsPositions(const std::string_view text, const Fw::AlignmentFlag align,
    std::vector<Point>& positions, Size* const textBoxSize, TextLines* const textLines) const
{
    if (textLines) {
        // Empty text counts as one line that starts at 0 and has no width.
        textLines->starts.assign(1, 0);
        textLines->widths.assign(1, 0);
    }
    if (text.empty()) {
        if (textBoxSize)
            *textBoxSize = Size(0, m_glyphHeight + m_yOffset);
        return;
    }
    if (positions.size() < text.size())
        positions.resize(text.size());

    std::vector<int>& lineWidths = scratch().lineWidths;
    size_t lines = 0;
    int textWidth = 0;
    // Left-aligned text without a box or line list skips the measuring; its lines start at 0 and
    // no result depends on the widths.
    const bool measure = textBoxSize || textLines || (align & (Fw::AlignRight | Fw::AlignHorizontalCenter)) != 0;
    if (measure) {
        if (textLines) {
            textLines->starts.clear();
            textLines->widths.clear();
        }
        size_t start = 0;
        // The comparison includes the end of the text, so a final newline adds an empty line:
        // "ab\n" gives lines starting at 0 and 3.
        while (start <= text.size()) {
            const size_t end = std::min(text.find('\n', start), text.size());
            // The list is reused and may hold widths of earlier texts; lines counts those that
            // belong to this one.
            if (lineWidths.size() <= lines)
                lineWidths.resize(lines + 1);
            const int width = lineWidth(text.substr(start, end - start));
            lineWidths[lines++] = width;
            textWidth = std::max(textWidth, width);
            if (textLines) {
                textLines->starts.push_back(static_cast<int>(start));
                textLines->widths.push_back(width);
            }
            start = end + 1;
        }
    }
    const auto lineStart = [&](const size_t line) {
        if (!measure)
            return 0;
        if (align & Fw::AlignRight)
            return textWidth - lineWidths[line];
        if (align & Fw::AlignHorizontalCenter)
            return (textWidth - lineWidths[line]) / 2;
        return 0;
    };

    size_t line = 0;
    Point pen(lineStart(0), 0);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto glyph = static_cast<uint8_t>(text[i]);
        if (glyph == '\n') {
            // The first pass counted one line more than there are newlines, so the raised index
            // has a width.
            pen = Point(lineStart(++line), pen.y + m_glyphHeight + m_glyphSpacing.height());
        } else if (glyph >= 32) {
            positions[i] = pen;
            pen.x += m_glyphsAdvance[glyph] + m_glyphSpacing.width();
        }
    }
    // pen.y is the top of the last line. Two lines of height 12 with spacing 2 and no y-offset
    // give 14 + 12 = 26.
    if (textBoxSize)
        *textBoxSize = Size(textWidth, pen.y + m_glyphHeight + m_yOffset);
}

// Lays out a single line from the given pen. The caller provides room for line.size() positions;
// entries for bytes below 32 are left untouched. The returned width comes from lineWidth, not from
// how far the pen moved.
int BitmapFont::layoutLine(const std::string_view line, Point pen, Point* const positions) const
{
    for (size_t i = 0; i < line.size(); ++i) {
        const auto glyph = static_cast<uint8_t>(line[i]);
        if (glyph >= 32) {
            positions[i] = pen;
            pen.x += m_glyphsAdvance[glyph] + m_glyphSpacing.width();
        }
    }
    return lineWidth(line);
}

// Only the size is wanted, but the layout still overwrites this thread's scratch positions.
Size BitmapFont::calculateTextBoxSize(const std::string_view text) const
{
    Size box;
    calculateGlyphsPositions(text, Fw::AlignTopLeft, scratch().positions, &box);
    return box;
}

// Calls quad with the byte index, the screen rectangle and the texture rectangle of each glyph
// that is at least partly visible, in text order. The index lets a caller match a glyph to its
// place in the text.
template <typename Quad>
void BitmapFont::forEachGlyphQuad(const std::string_view text, const Size& textBoxSize, const Fw::AlignmentFlag align,
    const Rect& screenRect, const std::vector<Point>& positions, Quad&& quad) const
{
    if (!screenRect.isValid() || !m_texture)
        return;
    const size_t count = std::min(text.size(), positions.size());

    // The offset is negative when the text is larger than the rectangle: a box 120 wide,
    // right-aligned in 100, moves by -20, and clipping cuts off its left part.
    Point alignOffset;
    if (align & Fw::AlignBottom)
        alignOffset.y = screenRect.height() - textBoxSize.height();
    else if (align & Fw::AlignVerticalCenter)
        alignOffset.y = (screenRect.height() - textBoxSize.height()) / 2;
    if (align & Fw::AlignRight)
        alignOffset.x = screenRect.width() - textBoxSize.width();
    else if (align & Fw::AlignHorizontalCenter)
        alignOffset.x = (screenRect.width() - textBoxSize.width()) / 2;

    for (size_t i = 0; i < count; ++i) {
        const auto glyph = static_cast<uint8_t>(text[i]);
        if (glyph < 32)
            continue;
        Rect dest;
        Rect src;
        if (clipGlyphQuad(glyph, positions[i] + alignOffset, screenRect, dest, src))
            quad(i, dest, src);
    }
}

// Cuts the screen and texture rectangles by the same number of pixels, so the glyph is cropped and
// not scaled. A glyph 10 wide at x -3 loses 3 columns on the left of src, and the 7 left start at
// the clip's edge. On false, dest and src may already be changed and must not be used.
bool BitmapFont::clipGlyphQuad(const uint8_t glyph, const Point& pen, const Rect& clip, Rect& dest, Rect& src) const
{
    const Size& size = m_glyphsSize[glyph];
    if (size.width() <= 0 || size.height() <= 0 || !clip.isValid())
        return false;
    // Relative to the rectangle's top-left.
    const int x = pen.x + m_glyphsOffset[glyph].x;
    const int y = pen.y + m_glyphsOffset[glyph].y;
    if (x + size.width() - 1 < 0 || y + size.height() - 1 < 0)
        return false;

    src = m_glyphsTextureCoords[glyph];
    // y is negative here, so subtracting it moves the top edge down into the glyph.
    if (y < 0)
        src.setTop(src.top() - y);
    if (x < 0)
        src.setLeft(src.left() - x);
    // The far corner uses the unclamped x and y, so the part cut off at the left or top also
    // shortens dest. Corners are inclusive, hence the - 1.
    dest = Rect(Point(std::max(x, 0) + clip.left(), std::max(y, 0) + clip.top()),
        Point(x + size.width() - 1 + clip.left(), y + size.height() - 1 + clip.top()));
    // Must come before the cuts below, which would turn a glyph wholly past the edge into an
    // inverted rectangle.
    if (dest.left() > clip.right() || dest.top() > clip.bottom())
        return false;
    if (const int excess = dest.bottom() - clip.bottom(); excess > 0) {
        src.setBottom(src.bottom() - excess);
        dest.setBottom(clip.bottom());
    }
    if (const int excess = dest.right() - clip.right(); excess > 0) {
        src.setRight(src.right() - excess);
        dest.setRight(clip.right());
    }
    return true;
}

void BitmapFont::drawText(
    const std::string_view text, const Rect& screenRect, const Color& color, const Fw::AlignmentFlag align) const
{
    // Shared scratch, filled and read within this call; the layout keeps its line widths in a
    // separate list.
    std::vector<Point>& positions = scratch().positions;
    Size box;
    calculateGlyphsPositions(text, align, positions, &box);
    forEachGlyphQuad(text, box, align, screenRect, positions,
        [&](size_t, const Rect& dest, const Rect& src) { g_drawPool.addTexturedRect(dest, m_texture, src, color); });
}

void BitmapFont::drawText(const std::string_view text, const Point& startPos, const Color& color) const
{
    // The window's size, which builders may read from any thread.
    const Size screen = g_graphics.getViewportSize();
    // The rectangle runs from startPos to the window's last pixel, so the text is clipped at the
    // right and bottom and not wrapped.
    drawText(text, Rect(startPos, Point(screen.width() - 1, screen.height() - 1)), color, Fw::AlignTopLeft);
}

// Stores texture coordinates that fit the returned region: with a region they are moved to its
// place in the atlas, and with null they refer to the font's own texture. The caller must draw
// with the matching texture. The choice depends on the draw pool current at the time of the call.
const AtlasRegion* BitmapFont::fillTextCoords(CoordsBuffer& coords, const std::string_view text,
    const Size& textBoxSize, const Fw::AlignmentFlag align, const Rect& screenRect,
    const std::vector<Point>& positions) const
{
    coords.clear();
    const AtlasRegion* region = getAtlasRegion();
    const Point atlasOffset = region ? Point(region->x, region->y) : Point(0, 0);
    // Collected first, so that the buffer grows once for the whole text.
    std::vector<std::pair<Rect, Rect>>& quads = scratch().quads;
    quads.clear();
    forEachGlyphQuad(text, textBoxSize, align, screenRect, positions,
        [&](size_t, const Rect& dest, const Rect& src) { quads.emplace_back(dest, src.translated(atlasOffset)); });
    coords.addRects(quads);
    return region;
}

// Sorts the glyphs into one buffer per colour. Texture coordinates are moved into the atlas as in
// fillTextCoords, but the region is not returned; getAtlasRegion gives it while the same pool is
// current.
void BitmapFont::fillTextColorCoords(ColorCoords& colorCoords, const std::string_view text,
    const ColorRanges& textColors, const Size& textBoxSize, const Fw::AlignmentFlag align, const Rect& screenRect,
    const std::vector<Point>& positions) const
{
    colorCoords.clear();
    const AtlasRegion* region = getAtlasRegion();
    const Point atlasOffset = region ? Point(region->x, region->y) : Point(0, 0);
    size_t range = 0;
    forEachGlyphQuad(
        text, textBoxSize, align, screenRect, positions, [&](const size_t i, const Rect& dest, const Rect& src) {
            // Each range holds from its first byte index up to the next range, so the ranges must
            // be in rising order. With ranges at 0 and 5, byte 4 takes the first colour and byte 5
            // the second. It loops because clipped glyphs are not reported and whole ranges may be
            // skipped.
            while (range + 1 < textColors.size() && static_cast<int64_t>(i) >= textColors[range + 1].first)
                ++range;
            // Colours equal in 8-bit RGBA share one buffer, whichever range they come from.
            const uint32_t key = textColors.empty() ? Color::white.rgba() : textColors[range].second.rgba();
            auto found = std::find_if(
                colorCoords.begin(), colorCoords.end(), [key](const auto& entry) { return entry.first.rgba() == key; });
            if (found == colorCoords.end()) {
                colorCoords.emplace_back(Color(key), std::make_shared<CoordsBuffer>(64));
                // Adding an entry can move the list's storage, so the old iterator may no longer
                // be used.
                found = colorCoords.end() - 1;
            }
            found->second->addRect(dest, src.translated(atlasOffset));
        });
}

// Null when there is no texture, no current pool or no atlas in that pool; glyphs are then drawn
// from the font's own texture.
const AtlasRegion* BitmapFont::getAtlasRegion() const
{
    const DrawPool* pool = g_drawPool.getCurrentPool();
    if (!m_texture || !pool || !pool->getAtlas())
        return nullptr;
    return TextureAtlas::usableRegion(*m_texture, pool->getAtlas()->getKind());
}
