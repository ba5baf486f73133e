// The geometry of one or more draws as plain triangle lists: vertices in pixels and, for textured
// draws, texture coordinates in texels of the bound texture (the painter's texture matrix turns
// them into the 0..1 range), both as x, y pairs of floats. Built by one thread, then handed over
// whole to the render thread with its draw.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include <framework/util/point.h>
#include <framework/util/rect.h>

class CoordsBuffer
{
public:
    // Both arrays reserve this many floats.
    explicit CoordsBuffer(size_t reserve = 64);

    // One quad (two triangles) over the rectangle's pixels: (x1, y1, x2, y2) spans x1 .. x2 + 1.
    // With a valid source the quad carries the source's edges as texture coordinates.
    void addRect(const Rect& dest);
    void addRect(const Rect& dest, const Rect& src);
    // Textured quads as (destination, source) pairs, each array grown once: for builders that add
    // many at a time, such as the glyphs of a text.
    void addRects(std::span<const std::pair<Rect, Rect>> rects);
    // As addRect, with the source turned upside down.
    void addUpsideDownRect(const Rect& dest, const Rect& src);
    // Tiles of the source's size over the destination, row after row from its top-left corner;
    // the tiles at the right and bottom edges are cut, their texture coordinates with them.
    void addRepeatedRects(const Rect& dest, const Rect& src);
    // A frame of the given width inside the rectangle, as four quads that do not overlap.
    void addBoundingRect(const Rect& dest, int lineWidth);
    void addTriangle(const Point& a, const Point& b, const Point& c);
    // A connected line through the points, width pixels thick: one quad per segment, centred on it,
    // and a square of the width on every point where two segments meet, so that bends have no
    // gaps. Fewer than two points, or a width below 1, add nothing; two equal neighbours add only
    // their square.
    void addLineStrip(std::span<const PointF> points, float width);
    // One quad from its edges, with the texture coordinates of its corners in the same order: u1, v1
    // at the top-left corner and u2, v2 at the bottom-right one (mirrored when u2 < u1 or v2 < v1).
    void addQuad(float left, float top, float right, float bottom, float u1, float v1, float u2, float v2);
    void append(const CoordsBuffer& other);
    // Empties both arrays and keeps their storage.
    void clear();

    size_t getVertexCount() const { return m_vertices.size() / 2; }
    size_t getTextureCoordCount() const { return m_textureCoords.size() / 2; }
    bool isEmpty() const { return m_vertices.empty(); }
    bool isTextured() const { return !m_textureCoords.empty(); }
    const float* getVertices() const { return m_vertices.data(); }
    const float* getTextureCoords() const { return m_textureCoords.data(); }
    const std::vector<float>& vertices() const { return m_vertices; }
    const std::vector<float>& textureCoords() const { return m_textureCoords; }

private:
    static void addQuad(std::vector<float>& to, float left, float top, float right, float bottom);
    static float* writeQuad(float* to, const Rect& rect);

    std::vector<float> m_vertices;
    std::vector<float> m_textureCoords;
};
