/*
 * Turns rectangles, outlines, triangles and lines into plain triangle lists of floats, x then y.
 * Positions and texture coordinates sit in two arrays that are matched by index, so a textured
 * buffer must grow both by the same amount. A quad is two triangles, 12 floats in each array. Rect
 * edges are inclusive, hence the + 1 on right and bottom: left 10 and width 4 give right 13 and an
 * outer edge at 14.
 */
#include "coordsbuffer.h"

#include <algorithm>
#include <cmath>

// The reserve counts floats, not vertices: 64 holds five quads (60 floats) before either array
// grows.
CoordsBuffer::CoordsBuffer(const size_t reserve)
{
    m_vertices.reserve(reserve);
    m_textureCoords.reserve(reserve);
}

void CoordsBuffer::addQuad(
    std::vector<float>& to, const float left, const float top, const float right, const float bottom)
{
    to.insert(to.end(), { left, top, right, top, left, bottom, left, bottom, right, top, right, bottom });
}

void CoordsBuffer::addRect(const Rect& dest)
{
    addQuad(m_vertices, dest.left(), dest.top(), dest.right() + 1, dest.bottom() + 1);
}

// An invalid source adds positions alone, so such rectangles don't belong in a buffer that also
// holds textured ones: later texture coordinates would pair with the wrong vertices.
void CoordsBuffer::addRect(const Rect& dest, const Rect& src)
{
    addRect(dest);
    if (src.isValid())
        addQuad(m_textureCoords, src.left(), src.top(), src.right() + 1, src.bottom() + 1);
}

// Must keep the corner order of the vector addQuad; the caller provides room for 12 floats.
float* CoordsBuffer::writeQuad(float* const to, const Rect& rect)
{
    const auto left = static_cast<float>(rect.left());
    const auto top = static_cast<float>(rect.top());
    const auto right = static_cast<float>(rect.right() + 1);
    const auto bottom = static_cast<float>(rect.bottom() + 1);
    to[0] = left, to[1] = top, to[2] = right, to[3] = top, to[4] = left, to[5] = bottom;
    to[6] = left, to[7] = bottom, to[8] = right, to[9] = top, to[10] = right, to[11] = bottom;
    return to + 12;
}

void CoordsBuffer::addRects(const std::span<const std::pair<Rect, Rect>> rects)
{
    const size_t vertices = m_vertices.size();
    const size_t textureCoords = m_textureCoords.size();
    m_vertices.resize(vertices + rects.size() * 12);
    m_textureCoords.resize(textureCoords + rects.size() * 12);
    // Taken only after both resizes, which may move the storage.
    float* vertex = m_vertices.data() + vertices;
    float* textureCoord = m_textureCoords.data() + textureCoords;
    for (const auto& [dest, src] : rects) {
        vertex = writeQuad(vertex, dest);
        textureCoord = writeQuad(textureCoord, src);
    }
}

void CoordsBuffer::addUpsideDownRect(const Rect& dest, const Rect& src)
{
    addRect(dest);
    // Top and bottom trade places in the texture only, so the destination's top edge samples the
    // source's bottom edge.
    if (src.isValid())
        addQuad(m_textureCoords, src.left(), src.bottom() + 1, src.right() + 1, src.top());
}

void CoordsBuffer::addRepeatedRects(const Rect& dest, const Rect& src)
{
    if (!dest.isValid() || !src.isValid())
        return;
    const int tileWidth = src.width();
    const int tileHeight = src.height();
    for (int y = dest.top(); y <= dest.bottom(); y += tileHeight) {
        // Tiles at the far edges are cut, not squeezed: a 32 pixel source across 70 pixels gives
        // widths 32, 32 and 6, the last sampling just the source's first 6 columns.
        const int height = std::min(tileHeight, dest.bottom() - y + 1);
        for (int x = dest.left(); x <= dest.right(); x += tileWidth) {
            const int width = std::min(tileWidth, dest.right() - x + 1);
            addQuad(m_vertices, x, y, x + width, y + height);
            addQuad(m_textureCoords, src.left(), src.top(), src.left() + width, src.top() + height);
        }
    }
}

void CoordsBuffer::addBoundingRect(const Rect& dest, const int lineWidth)
{
    const float w = lineWidth;
    const float left = dest.left();
    const float top = dest.top();
    const float right = dest.right() + 1;
    const float bottom = dest.bottom() + 1;
    // Each strip stops one line width short of a corner that the next one covers, so no pixel is
    // blended twice: a 10x10 outline of width 1 is four strips of 9 pixels.
    addQuad(m_vertices, left, top, right - w, top + w);
    addQuad(m_vertices, right - w, top, right, bottom - w);
    addQuad(m_vertices, left + w, bottom - w, right, bottom);
    addQuad(m_vertices, left, top + w, left + w, bottom);
}

void CoordsBuffer::addTriangle(const Point& a, const Point& b, const Point& c)
{
    m_vertices.insert(m_vertices.end(),
        { static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y),
            static_cast<float>(c.x), static_cast<float>(c.y) });
}

void CoordsBuffer::addLineStrip(const std::span<const PointF> points, const float width)
{
    // Written as a negation so that a NaN width is turned away too.
    if (points.size() < 2 || !(width >= 1.0f))
        return;
    const float half = width / 2.0f;
    // At most 12 floats per segment and 12 per joint.
    m_vertices.reserve(m_vertices.size() + points.size() * 24);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const PointF& a = points[i];
        const PointF& b = points[i + 1];
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float length = std::hypot(dx, dy);
        // Coincident points have no direction, and dividing by their zero length would put NaN
        // into the vertices.
        if (length > 0.0f) {
            // The normal of the segment, half the width long.
            const float nx = -dy / length * half;
            // From (0,0) to (10,0) with width 4 the normal is (0,2), so the quad spans y from -2
            // to 2.
            const float ny = dx / length * half;
            m_vertices.insert(m_vertices.end(),
                { a.x + nx, a.y + ny, b.x + nx, b.y + ny, a.x - nx, a.y - ny, b.x + nx, b.y + ny, b.x - nx, b.y - ny,
                    a.x - nx, a.y - ny });
        }
        // A square on each inner point fills the wedge left open where two segments meet at an
        // angle; the strip's two ends get none.
        if (i > 0)
            addQuad(m_vertices, a.x - half, a.y - half, a.x + half, a.y + half);
    }
}

// Edges are taken as given, with no + 1, unlike the Rect overloads.
void CoordsBuffer::addQuad(const float left, const float top, const float right, const float bottom, const float u1,
    const float v1, const float u2, const float v2)
{
    addQuad(m_vertices, left, top, right, bottom);
    addQuad(m_textureCoords, u1, v1, u2, v2);
}

void CoordsBuffer::append(const CoordsBuffer& other)
{
    m_vertices.insert(m_vertices.end(), other.m_vertices.begin(), other.m_vertices.end());
    m_textureCoords.insert(m_textureCoords.end(), other.m_textureCoords.begin(), other.m_textureCoords.end());
}

// Capacity is kept, so refilling a buffer of similar size allocates nothing.
void CoordsBuffer::clear()
{
    m_vertices.clear();
    m_textureCoords.clear();
}
