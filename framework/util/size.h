// A 2D extent (width and height) of the painter, the widgets and the map view. A plain value type.
#pragma once

#include <algorithm>
#include <istream>
#include <ostream>

#include "declarations.h"
#include "point.h"

// Keeps two numbers without checking them, so a side may be zero or negative and callers sort the
// cases with isNull, isEmpty and isValid. Arithmetic, expandedTo and boundedTo work on each side
// separately and return a new value; the compound operators assign that result back. The stream
// operators write and read the same pair of numbers.
template <typename T> class TSize
{
public:
    // The default size is -1 by -1: not valid, so "no size given" can be told from a zero size.
    constexpr TSize() = default;
    constexpr TSize(const T width, const T height)
        : m_width(width)
        , m_height(height)
    { }
    constexpr explicit TSize(const T side)
        : m_width(side)
        , m_height(side)
    { }

    // A fraction is cut towards zero, so a SizeF of 2.9 by -0.5 becomes the Size 2 by 0, valid
    // although its source was not.
    template <typename U>
    constexpr explicit TSize(const TSize<U>& other)
        : m_width(static_cast<T>(other.width()))
        , m_height(static_cast<T>(other.height()))
    { }

    constexpr T width() const { return m_width; }
    constexpr T height() const { return m_height; }
    constexpr void setWidth(const T width) { m_width = width; }
    constexpr void setHeight(const T height) { m_height = height; }
    constexpr void resize(const T width, const T height)
    {
        m_width = width;
        m_height = height;
    }

    // The three tests differ: 0 by 5 is empty and valid but not null, while the default -1 by -1
    // is empty and neither null nor valid.
    constexpr bool isNull() const { return m_width == 0 && m_height == 0; }
    constexpr bool isEmpty() const { return m_width < 1 || m_height < 1; }
    constexpr bool isValid() const { return m_width >= 0 && m_height >= 0; }
    // Meaningful for a valid size only: the default -1 by -1 multiplies to 1.
    constexpr T area() const { return m_width * m_height; }
    constexpr TPoint<T> toPoint() const { return { m_width, m_height }; }

    constexpr TSize expandedTo(const TSize& other) const
    {
        return { std::max(m_width, other.m_width), std::max(m_height, other.m_height) };
    }
    constexpr TSize boundedTo(const TSize& other) const
    {
        return { std::min(m_width, other.m_width), std::min(m_height, other.m_height) };
    }

    constexpr TSize operator-() const { return { -m_width, -m_height }; }
    constexpr TSize operator+(const TSize& other) const
    {
        return { m_width + other.m_width, m_height + other.m_height };
    }
    constexpr TSize operator-(const TSize& other) const
    {
        return { m_width - other.m_width, m_height - other.m_height };
    }
    constexpr TSize operator*(const T factor) const { return { m_width * factor, m_height * factor }; }
    // Integer sides are cut towards zero, 7 by 5 over 2 giving 3 by 2, and an integer divisor must
    // not be 0.
    constexpr TSize operator/(const T divisor) const { return { m_width / divisor, m_height / divisor }; }
    constexpr TSize& operator+=(const TSize& other) { return *this = *this + other; }
    constexpr TSize& operator-=(const TSize& other) { return *this = *this - other; }
    constexpr TSize& operator*=(const T factor) { return *this = *this * factor; }
    constexpr TSize& operator/=(const T divisor) { return *this = *this / divisor; }

    constexpr bool operator==(const TSize&) const = default;

private:
    T m_width { -1 };
    T m_height { -1 };
};

// Text form "w h".
template <typename T> std::ostream& operator<<(std::ostream& out, const TSize<T>& size)
{
    return out << size.width() << ' ' << size.height();
}

template <typename T> std::istream& operator>>(std::istream& in, TSize<T>& size)
{
    T width {}, height {};
    // Both numbers must be read before size changes: "12 x" fails the stream and leaves the old
    // value.
    if (in >> width >> height)
        size.resize(width, height);
    return in;
}
