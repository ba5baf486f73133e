// A 2D rectangle of the painter, the widgets and the map view. It keeps two inclusive corners, so
// its width is right - left + 1; the empty rectangle is left 0, top 0, right -1, bottom -1.
// A plain value type, used on any thread.
#pragma once

#include <algorithm>
#include <istream>
#include <limits>
#include <ostream>
#include <type_traits>

#include "declarations.h"
#include "point.h"
#include "size.h"

template <typename T> class TRect
{
public:
    constexpr TRect() = default;
    constexpr TRect(const T x, const T y, const T width, const T height)
        : m_x1(x)
        , m_y1(y)
        , m_x2(x + width - 1)
        , m_y2(y + height - 1)
    { }
    constexpr TRect(const TPoint<T>& topLeft, const TPoint<T>& bottomRight)
        : m_x1(topLeft.x)
        , m_y1(topLeft.y)
        , m_x2(bottomRight.x)
        , m_y2(bottomRight.y)
    { }
    constexpr TRect(const TPoint<T>& topLeft, const TSize<T>& size)
        : TRect(topLeft.x, topLeft.y, size.width(), size.height())
    { }

    template <typename U>
    constexpr explicit TRect(const TRect<U>& other)
        : m_x1(static_cast<T>(other.left()))
        , m_y1(static_cast<T>(other.top()))
        , m_x2(static_cast<T>(other.right()))
        , m_y2(static_cast<T>(other.bottom()))
    { }

    // Null: the default rectangle; empty: no cell at all; valid: at least one cell.
    constexpr bool isNull() const { return m_x2 == m_x1 - 1 && m_y2 == m_y1 - 1; }
    constexpr bool isEmpty() const { return m_x1 > m_x2 || m_y1 > m_y2; }
    constexpr bool isValid() const { return m_x1 <= m_x2 && m_y1 <= m_y2; }

    constexpr T left() const { return m_x1; }
    constexpr T top() const { return m_y1; }
    constexpr T right() const { return m_x2; }
    constexpr T bottom() const { return m_y2; }
    constexpr T x() const { return m_x1; }
    constexpr T y() const { return m_y1; }
    constexpr T horizontalCenter() const { return m_x1 + (m_x2 - m_x1) / 2; }
    constexpr T verticalCenter() const { return m_y1 + (m_y2 - m_y1) / 2; }
    constexpr T width() const { return m_x2 - m_x1 + 1; }
    constexpr T height() const { return m_y2 - m_y1 + 1; }
    constexpr TSize<T> size() const { return { width(), height() }; }
    constexpr TPoint<T> topLeft() const { return { m_x1, m_y1 }; }
    constexpr TPoint<T> bottomRight() const { return { m_x2, m_y2 }; }
    constexpr TPoint<T> topRight() const { return { m_x2, m_y1 }; }
    constexpr TPoint<T> bottomLeft() const { return { m_x1, m_y2 }; }
    constexpr TPoint<T> center() const { return { horizontalCenter(), verticalCenter() }; }

    // Moving one edge keeps the opposite edge where it is.
    constexpr void setLeft(const T left) { m_x1 = left; }
    constexpr void setTop(const T top) { m_y1 = top; }
    constexpr void setRight(const T right) { m_x2 = right; }
    constexpr void setBottom(const T bottom) { m_y2 = bottom; }
    constexpr void setTopLeft(const TPoint<T>& point) { m_x1 = point.x, m_y1 = point.y; }
    constexpr void setBottomRight(const TPoint<T>& point) { m_x2 = point.x, m_y2 = point.y; }
    // Changing the extent keeps the top-left corner.
    constexpr void setWidth(const T width) { m_x2 = m_x1 + width - 1; }
    constexpr void setHeight(const T height) { m_y2 = m_y1 + height - 1; }
    constexpr void setSize(const TSize<T>& size) { setWidth(size.width()), setHeight(size.height()); }
    constexpr void setRect(const T x, const T y, const T width, const T height) { *this = TRect(x, y, width, height); }
    constexpr void setCoords(const T left, const T top, const T right, const T bottom)
    {
        m_x1 = left;
        m_y1 = top;
        m_x2 = right;
        m_y2 = bottom;
    }

    // Moving keeps the size.
    constexpr void translate(const T dx, const T dy) { m_x1 += dx, m_y1 += dy, m_x2 += dx, m_y2 += dy; }
    constexpr void translate(const TPoint<T>& offset) { translate(offset.x, offset.y); }
    constexpr TRect translated(const TPoint<T>& offset) const
    {
        TRect moved = *this;
        moved.translate(offset);
        return moved;
    }
    constexpr void moveTo(const T x, const T y) { translate(x - m_x1, y - m_y1); }
    constexpr void moveTo(const TPoint<T>& point) { moveTo(point.x, point.y); }
    constexpr void moveCenter(const TPoint<T>& point) { translate(point - center()); }

    // Grows (or, with negative values, shrinks) each edge outwards.
    constexpr void expand(const T top, const T right, const T bottom, const T left)
    {
        m_x1 -= left;
        m_y1 -= top;
        m_x2 += right;
        m_y2 += bottom;
    }
    constexpr void expand(const T add) { expand(add, add, add, add); }
    constexpr TRect expanded(const T add) const
    {
        TRect grown = *this;
        grown.expand(add);
        return grown;
    }

    // Inclusive corners: the right and bottom edges belong to the rectangle.
    constexpr bool contains(const TPoint<T>& point) const
    {
        return isValid() && point.x >= m_x1 && point.x <= m_x2 && point.y >= m_y1 && point.y <= m_y2;
    }
    constexpr bool contains(const TRect& other) const
    {
        return isValid() && other.isValid() && contains(other.topLeft()) && contains(other.bottomRight());
    }
    constexpr bool intersects(const TRect& other) const
    {
        return isValid() && other.isValid() && m_x1 <= other.m_x2 && other.m_x1 <= m_x2 && m_y1 <= other.m_y2
            && other.m_y1 <= m_y2;
    }
    // The common part; the empty rectangle when there is none.
    constexpr TRect intersection(const TRect& other) const
    {
        if (!intersects(other))
            return {};
        return TRect(TPoint<T>(std::max(m_x1, other.m_x1), std::max(m_y1, other.m_y1)),
            TPoint<T>(std::min(m_x2, other.m_x2), std::min(m_y2, other.m_y2)));
    }
    // The smallest rectangle holding both; an empty side contributes nothing.
    constexpr TRect united(const TRect& other) const
    {
        if (!other.isValid())
            return *this;
        if (!isValid())
            return other;
        return TRect(TPoint<T>(std::min(m_x1, other.m_x1), std::min(m_y1, other.m_y1)),
            TPoint<T>(std::max(m_x2, other.m_x2), std::max(m_y2, other.m_y2)));
    }

    constexpr TRect operator&(const TRect& other) const { return intersection(other); }
    constexpr TRect operator|(const TRect& other) const { return united(other); }
    constexpr bool operator==(const TRect&) const = default;

private:
    T m_x1 { 0 };
    T m_y1 { 0 };
    T m_x2 { -1 };
    T m_y2 { -1 };
};

// Text form "x y w h".
template <typename T> std::ostream& operator<<(std::ostream& out, const TRect<T>& rect)
{
    return out << rect.x() << ' ' << rect.y() << ' ' << rect.width() << ' ' << rect.height();
}

// A text whose corners do not fit the coordinate type is no rectangle: the read fails.
template <typename T> std::istream& operator>>(std::istream& in, TRect<T>& rect)
{
    T x {}, y {}, width {}, height {};
    if (!(in >> x >> y >> width >> height))
        return in;
    if constexpr (std::is_integral_v<T>) {
        const auto fits = [](const long long value) {
            return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
        };
        if (!fits(static_cast<long long>(x) + width - 1) || !fits(static_cast<long long>(y) + height - 1)) {
            in.setstate(std::ios::failbit);
            return in;
        }
    }
    rect.setRect(x, y, width, height);
    return in;
}
