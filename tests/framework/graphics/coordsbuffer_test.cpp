// The triangle lists of coordinate buffers: the corners of a quad and their order, texture
// coordinates of plain, upside-down and tiled sources, the frame of a bounding rectangle counted
// pixel by pixel, and appending and clearing.
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include <framework/graphics/coordsbuffer.h>

namespace {

using Floats = std::vector<float>;

// The quad's six corners in drawing order.
Floats quad(const float left, const float top, const float right, const float bottom)
{
    return { left, top, right, top, left, bottom, left, bottom, right, top, right, bottom };
}

// How often each pixel of a 16 x 16 area lies inside one of the buffer's triangles. The point taken
// is a little off the pixel's centre, so that it never lies on a quad's diagonal.
std::map<std::pair<int, int>, int> coverage(const CoordsBuffer& buffer)
{
    const Floats& v = buffer.vertices();
    std::map<std::pair<int, int>, int> covered;
    for (size_t t = 0; t + 6 <= v.size(); t += 6) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const float px = x + 0.51f;
                const float py = y + 0.47f;
                const auto side = [&](const size_t a, const size_t b) {
                    return (v[t + b] - v[t + a]) * (py - v[t + a + 1])
                        - (v[t + b + 1] - v[t + a + 1]) * (px - v[t + a]);
                };
                const float d0 = side(0, 2);
                const float d1 = side(2, 4);
                const float d2 = side(4, 0);
                if ((d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0))
                    ++covered[{ x, y }];
            }
        }
    }
    return covered;
}

} // namespace

TEST(CoordsBufferTest, RectanglesBecomeTwoTrianglesOverTheirPixels)
{
    CoordsBuffer plain;
    plain.addRect(Rect(0, 0, 10, 10));
    EXPECT_EQ(plain.vertices(), quad(0, 0, 10, 10));
    EXPECT_FALSE(plain.isTextured());

    // An invalid source gives vertices only.
    CoordsBuffer noSource;
    noSource.addRect(Rect(2, 3, 4, 5), Rect());
    EXPECT_EQ(noSource.vertices(), quad(2, 3, 6, 8));
    EXPECT_TRUE(noSource.textureCoords().empty());

    CoordsBuffer textured;
    textured.addRect(Rect(2, 3, 4, 5), Rect(10, 20, 4, 5));
    EXPECT_EQ(textured.textureCoords(), quad(10, 20, 14, 25));

    // Upside down: the top corners take the source's bottom edge.
    CoordsBuffer flipped;
    flipped.addUpsideDownRect(Rect(2, 3, 4, 5), Rect(10, 20, 4, 5));
    EXPECT_EQ(flipped.vertices(), quad(2, 3, 6, 8));
    EXPECT_EQ(flipped.textureCoords(), quad(10, 25, 14, 20));

    CoordsBuffer triangle;
    triangle.addTriangle(Point(1, 2), Point(3, 4), Point(5, 6));
    EXPECT_EQ(triangle.vertices(), Floats({ 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(triangle.getVertexCount(), 3u);
}

TEST(CoordsBufferTest, RepeatedRectanglesCutTheTilesAtTheEdges)
{
    CoordsBuffer buffer;
    buffer.addRepeatedRects(Rect(0, 0, 10, 10), Rect(8, 8, 4, 4));
    ASSERT_EQ(buffer.getVertexCount(), 9u * 6);
    ASSERT_EQ(buffer.getTextureCoordCount(), 9u * 6);
    // Row after row from the top-left corner; the last column and row are 2 pixels and 2 texels.
    const float edges[] = { 0, 4, 8, 10 };
    size_t tile = 0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column, ++tile) {
            const Floats vertices(buffer.vertices().begin() + tile * 12, buffer.vertices().begin() + tile * 12 + 12);
            const Floats coords(
                buffer.textureCoords().begin() + tile * 12, buffer.textureCoords().begin() + tile * 12 + 12);
            EXPECT_EQ(vertices, quad(edges[column], edges[row], edges[column + 1], edges[row + 1])) << tile;
            EXPECT_EQ(coords, quad(8, 8, 8 + edges[column + 1] - edges[column], 8 + edges[row + 1] - edges[row]))
                << tile;
        }
    }

    CoordsBuffer none;
    none.addRepeatedRects(Rect(0, 0, 10, 10), Rect());
    none.addRepeatedRects(Rect(), Rect(0, 0, 4, 4));
    EXPECT_TRUE(none.isEmpty());
}

TEST(CoordsBufferTest, BoundingRectangleCoversEachBorderPixelOnce)
{
    for (const int width : { 1, 2 }) {
        CoordsBuffer buffer;
        buffer.addBoundingRect(Rect(0, 0, 10, 10), width);
        EXPECT_EQ(buffer.getVertexCount(), 24u);
        EXPECT_FALSE(buffer.isTextured());
        const auto covered = coverage(buffer);
        int border = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool inside = x < 10 && y < 10;
                const bool onBorder = inside && (x < width || y < width || x >= 10 - width || y >= 10 - width);
                const auto it = covered.find({ x, y });
                EXPECT_EQ(it == covered.end() ? 0 : it->second, onBorder ? 1 : 0) << x << "," << y;
                border += onBorder;
            }
        }
        EXPECT_EQ(border, width == 1 ? 36 : 64);
    }
}

TEST(CoordsBufferTest, AppendingKeepsBothArraysInStepAndClearingKeepsTheStorage)
{
    CoordsBuffer first;
    first.addRect(Rect(0, 0, 2, 2), Rect(0, 0, 2, 2));
    CoordsBuffer second;
    second.addRect(Rect(5, 5, 1, 1), Rect(3, 3, 1, 1));
    first.append(second);
    EXPECT_EQ(first.getVertexCount(), 12u);
    EXPECT_EQ(first.getTextureCoordCount(), 12u);
    EXPECT_EQ(Floats(first.vertices().begin() + 12, first.vertices().end()), quad(5, 5, 6, 6));
    EXPECT_EQ(Floats(first.textureCoords().begin() + 12, first.textureCoords().end()), quad(3, 3, 4, 4));

    const size_t capacity = first.vertices().capacity();
    first.clear();
    EXPECT_TRUE(first.isEmpty());
    EXPECT_FALSE(first.isTextured());
    EXPECT_EQ(first.vertices().capacity(), capacity);
}

TEST(CoordsBufferTest, ManyRectanglesAtOnceEqualThemOneByOne)
{
    const std::vector<std::pair<Rect, Rect>> rects {
        { Rect(0, 0, 4, 3), Rect(8, 20, 4, 3) },
        { Rect(-2, 5, 1, 1), Rect(0, 0, 1, 1) },
        { Rect(10, 10, 7, 9), Rect(3, 4, 7, 9) },
    };
    CoordsBuffer oneByOne;
    CoordsBuffer atOnce;
    for (CoordsBuffer* buffer : { &oneByOne, &atOnce })
        buffer->addRect(Rect(1, 1, 2, 2), Rect(5, 5, 2, 2));
    for (const auto& [dest, src] : rects)
        oneByOne.addRect(dest, src);
    atOnce.addRects(rects);
    EXPECT_EQ(atOnce.vertices(), oneByOne.vertices());
    EXPECT_EQ(atOnce.textureCoords(), oneByOne.textureCoords());
    EXPECT_EQ(atOnce.getVertexCount(), 24u);
    atOnce.addRects({});
    EXPECT_EQ(atOnce.getVertexCount(), 24u);
}

TEST(CoordsBufferTest, LineStripsAreQuadsAlongTheSegmentsWithSquaresAtTheBends)
{
    CoordsBuffer coords;
    const std::vector<PointF> one { PointF(5, 5) };
    coords.addLineStrip(one, 2);
    const std::vector<PointF> bend { PointF(0, 10), PointF(20, 10), PointF(20, 30) };
    coords.addLineStrip(bend, 0.5f);
    EXPECT_TRUE(coords.isEmpty()) << "a single point or a width below 1 draws nothing";

    coords.addLineStrip(bend, 2);
    // Two segments of two triangles, one square at the bend.
    ASSERT_EQ(coords.getVertexCount(), 18u);
    const std::vector<float>& v = coords.vertices();
    // The horizontal segment lies 1 pixel above and below y 10, from x 0 to 20.
    const std::vector<float> first(v.begin(), v.begin() + 12);
    EXPECT_EQ(first, (std::vector<float> { 0, 11, 20, 11, 0, 9, 20, 11, 20, 9, 0, 9 }));
    // The vertical one 1 pixel left and right of x 20, from y 10 to 30.
    const std::vector<float> second(v.begin() + 12, v.begin() + 24);
    EXPECT_EQ(second, (std::vector<float> { 19, 10, 19, 30, 21, 10, 19, 30, 21, 30, 21, 10 }));
    // The square at the bend covers 19 .. 21 both ways.
    const std::vector<float> square(v.begin() + 24, v.end());
    EXPECT_EQ(square, (std::vector<float> { 19, 9, 21, 9, 19, 11, 19, 11, 21, 9, 21, 11 }));
}
