// A 2D point of the painter, widgets and window; a plain value usable from any thread.
#pragma once

template <typename T> class TPoint
{
public:
    constexpr TPoint() = default;
    constexpr TPoint(const T xValue, const T yValue)
        : x(xValue)
        , y(yValue)
    { }

    constexpr bool isNull() const { return x == 0 && y == 0; }

    constexpr TPoint operator+(const TPoint& other) const { return { x + other.x, y + other.y }; }
    constexpr TPoint operator-(const TPoint& other) const { return { x - other.x, y - other.y }; }
    constexpr TPoint& operator+=(const TPoint& other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    constexpr TPoint& operator-=(const TPoint& other)
    {
        x -= other.x;
        y -= other.y;
        return *this;
    }
    constexpr bool operator==(const TPoint& other) const = default;

    T x {};
    T y {};
};

using Point = TPoint<int>;
using PointF = TPoint<float>;
