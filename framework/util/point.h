// A 2D point of the painter, the widgets and the map view. A plain value type, used on any thread.
#pragma once

#include <cmath>
#include <istream>
#include <ostream>

#include "declarations.h"

template <typename T> struct TPoint
{
    constexpr TPoint() = default;
    constexpr TPoint(const T x, const T y)
        : x(x)
        , y(y)
    { }

    // Between the int and float variants; a float coordinate is truncated towards zero.
    template <typename U>
    constexpr explicit TPoint(const TPoint<U>& other)
        : x(static_cast<T>(other.x))
        , y(static_cast<T>(other.y))
    { }

    constexpr bool isNull() const { return x == 0 && y == 0; }
    constexpr T manhattanLength() const { return std::abs(x) + std::abs(y); }
    float length() const { return std::hypot(static_cast<float>(x), static_cast<float>(y)); }
    float distanceFrom(const TPoint& other) const { return (*this - other).length(); }

    constexpr TPoint operator-() const { return { -x, -y }; }
    constexpr TPoint operator+(const TPoint& other) const { return { x + other.x, y + other.y }; }
    constexpr TPoint operator-(const TPoint& other) const { return { x - other.x, y - other.y }; }
    constexpr TPoint operator*(const T factor) const { return { x * factor, y * factor }; }
    constexpr TPoint operator/(const T divisor) const { return { x / divisor, y / divisor }; }
    constexpr TPoint& operator+=(const TPoint& other) { return *this = *this + other; }
    constexpr TPoint& operator-=(const TPoint& other) { return *this = *this - other; }
    constexpr TPoint& operator*=(const T factor) { return *this = *this * factor; }
    constexpr TPoint& operator/=(const T divisor) { return *this = *this / divisor; }

    constexpr bool operator==(const TPoint&) const = default;

    T x {};
    T y {};
};

// Text form "x y"; the reader keeps to the stream's own locale (the casts use the classic one).
template <typename T> std::ostream& operator<<(std::ostream& out, const TPoint<T>& point)
{
    return out << point.x << ' ' << point.y;
}

template <typename T> std::istream& operator>>(std::istream& in, TPoint<T>& point)
{
    T x {}, y {};
    if (in >> x >> y)
        point = { x, y };
    return in;
}
