/*
 * Pins down the integer geometry types and their text form. A Rect's right and bottom are
 * inclusive, so right is left + width - 1, and most expected values follow from that. The cast
 * tests read position before size and refuse missing, extra or malformed numbers; the later ones
 * cover containment, combining, moving and arithmetic.
 */
#include <framework/stdext/cast.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include <sstream>

#include <gtest/gtest.h>

namespace {

TEST(GeometryCastTest, RectFromPositionAndSize)
{
    Rect rect;
    ASSERT_TRUE(stdext::cast("10 20 30 40", rect));
    EXPECT_EQ(rect.topLeft(), Point(10, 20));
    // The corner is the last cell inside: 10 + 30 - 1 = 39 and 20 + 40 - 1 = 59.
    EXPECT_EQ(rect.bottomRight(), Point(39, 59));
    EXPECT_EQ(rect.width(), 30);
    EXPECT_EQ(rect.height(), 40);

    for (const char* bad : { "10 20 30", "10 20 30 40 50", "", "a b c d", "1 2 3 4.5" })
        EXPECT_FALSE(stdext::cast(bad, rect)) << bad;
}

TEST(GeometryCastTest, PointsAndSizes)
{
    Point point;
    ASSERT_TRUE(stdext::cast("-1 2", point));
    EXPECT_EQ(point, Point(-1, 2));
    EXPECT_FALSE(stdext::cast("1 2 3", point));
    EXPECT_FALSE(stdext::cast("1", point));
    EXPECT_FALSE(stdext::cast("1.5 2", point));

    PointF pointF;
    ASSERT_TRUE(stdext::cast("1.5 -2.25", pointF));
    EXPECT_FLOAT_EQ(pointF.x, 1.5f);
    EXPECT_FLOAT_EQ(pointF.y, -2.25f);
    // The separator is a point even when the tests run under a locale that writes a comma.
    EXPECT_FALSE(stdext::cast("1,5 2", pointF));

    Size size;
    ASSERT_TRUE(stdext::cast("32 16", size));
    EXPECT_EQ(size, Size(32, 16));
    EXPECT_FALSE(stdext::cast("32", size));
}

TEST(GeometryCastTest, WrittenTextReadsBack)
{
    std::ostringstream out;
    out << Rect(1, 2, 3, 4) << '|' << Point(5, -6) << '|' << Size(7, 8);
    EXPECT_EQ(out.str(), "1 2 3 4|5 -6|7 8");
    EXPECT_EQ(stdext::safe_cast<Rect>("1 2 3 4"), Rect(1, 2, 3, 4));
}

TEST(GeometryCastTest, ARectWhoseCornersDoNotFitIsNoRect)
{
    // Starts with a value of its own, so the check after the loop shows that a refused text leaves
    // the target as it was.
    Rect rect(1, 2, 3, 4);
    // Each number fits an int but a corner does not: 2147483000 + 1000 - 1 is too large,
    // -2147483647 - 5 - 1 too small, and 2 + 2147483647 - 1 is one past the maximum.
    for (const char* text : { "2147483000 0 1000 10", "0 -2147483647 10 -5", "2 0 2147483647 2" })
        EXPECT_FALSE(stdext::cast(std::string(text), rect)) << text;
    EXPECT_EQ(rect, Rect(1, 2, 3, 4));
    ASSERT_TRUE(stdext::cast(std::string("2147483000 0 647 10"), rect));
    EXPECT_EQ(rect.right(), 2147483646);
}

TEST(RectTest, EmptyRectangleAndInclusiveCorners)
{
    const Rect empty;
    EXPECT_EQ(empty.left(), 0);
    EXPECT_EQ(empty.top(), 0);
    // With inclusive corners, zero width at left 0 puts the right edge at 0 + 0 - 1 = -1.
    EXPECT_EQ(empty.right(), -1);
    EXPECT_EQ(empty.bottom(), -1);
    EXPECT_EQ(empty.width(), 0);
    EXPECT_TRUE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(empty.contains(Point(0, 0)));

    const Rect cell(5, 5, 1, 1);
    EXPECT_TRUE(cell.isValid());
    EXPECT_EQ(cell.topLeft(), cell.bottomRight());
    EXPECT_TRUE(cell.contains(Point(5, 5)));
    EXPECT_FALSE(cell.contains(Point(6, 5)));

    const Rect rect(Point(2, 3), Size(4, 5));
    EXPECT_EQ(rect.bottomRight(), Point(5, 7));
    EXPECT_EQ(rect.size(), Size(4, 5));
    EXPECT_TRUE(rect.contains(Point(5, 7)));
    EXPECT_FALSE(rect.contains(Point(6, 7)));
}

TEST(RectTest, IntersectionAndUnion)
{
    // In columns a covers 0 to 9, b 5 to 14 and c 10 to 14, so a and c touch without sharing a
    // cell.
    const Rect a(0, 0, 10, 10), b(5, 5, 10, 10), c(10, 0, 5, 5);
    EXPECT_TRUE(a.intersects(b));
    EXPECT_EQ(a.intersection(b), Rect(5, 5, 5, 5));
    EXPECT_FALSE(a.intersects(c)); // a's right edge is 9
    EXPECT_TRUE(a.intersection(c).isNull());
    EXPECT_EQ(a.united(c), Rect(0, 0, 15, 10));
    EXPECT_EQ(a.united(Rect()), a);
    // An empty rectangle adds nothing; taking its corner at 0, 0 into account would have pulled
    // b's top left from 5, 5 to the origin.
    EXPECT_EQ(Rect().united(b), b);
    EXPECT_TRUE(a.contains(Rect(1, 1, 9, 9)));
    EXPECT_FALSE(a.contains(Rect(1, 1, 10, 9)));
}

TEST(RectTest, MovingAndResizing)
{
    // Each step works on the result of the one before, so their order matters.
    Rect rect(1, 1, 4, 3);
    rect.moveTo(10, 20);
    EXPECT_EQ(rect, Rect(10, 20, 4, 3));
    rect.translate(Point(-10, -20));
    EXPECT_EQ(rect, Rect(0, 0, 4, 3));
    rect.setWidth(8);
    EXPECT_EQ(rect.right(), 7);
    rect.expand(1);
    // Every side moves out by one, so 8 by 3 becomes 10 by 5.
    EXPECT_EQ(rect, Rect(-1, -1, 10, 5));
    rect.setLeft(2);
    // Setting the left edge keeps the right one and changes the width: 8 - 2 + 1 = 7.
    EXPECT_EQ(rect.right(), 8);
    EXPECT_EQ(rect.width(), 7);
    Rect centred(0, 0, 5, 5);
    centred.moveCenter(Point(10, 10));
    EXPECT_EQ(centred, Rect(8, 8, 5, 5));
}

TEST(RectTest, PointAndSizeArithmetic)
{
    EXPECT_EQ(Point(1, 2) + Point(3, 4), Point(4, 6));
    EXPECT_EQ(Point(1, 2) - Point(3, 4), Point(-2, -2));
    EXPECT_EQ(Point(3, -4) * 2, Point(6, -8));
    EXPECT_EQ(Point(3, -4).manhattanLength(), 7);
    EXPECT_FLOAT_EQ(Point(3, -4).length(), 5.0f);
    EXPECT_EQ(Size(4, 6) / 2, Size(2, 3));
    EXPECT_EQ(Size(4, 6).area(), 24);
    EXPECT_TRUE(Size().isEmpty());
    EXPECT_FALSE(Size().isValid());
    EXPECT_EQ(Size(4, 1).expandedTo(Size(2, 3)), Size(4, 3));
    // Conversion cuts towards zero; rounding down would give -2 for -1.9.
    EXPECT_EQ(Point(PointF(1.9f, -1.9f)), Point(1, -1));
    EXPECT_EQ(RectF(Rect(1, 2, 3, 4)).width(), 3.0f);
}

} // namespace
